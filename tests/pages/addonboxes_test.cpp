// The add-on telemetry boxes filled from the add-on block of an identification.
#include "pages/addonboxes.h"

#include <gtest/gtest.h>

namespace
{

// A model of `boxes` display parameters from index 2 on, its "max" pointing at the first;
// kind 0 for the parameter listed at `otherKind` (-1: none).
VERSION telemetryModel(int otherKind = -1)
{
    VERSION m;
    m.tab = 1;
    m.addon = 1;
    m.item = 6;
    m.max = 2;
    m.tabs[0]._group = QStringLiteral("0,1,2,3,4,5");
    for (int k = 0; k < m.item; ++k) {
        ITEM &it = m.items[size_t(k)];
        it._mode = k >= 2 && k != otherKind ? imDisplay : imComboInt;
        it._evalue = QStringLiteral("A|B");
        it._min = it._max = QStringLiteral("0");
        it._unit1 = QStringLiteral("C");
        it._unit2 = QStringLiteral("F");
    }
    m.items[4]._eunit = QStringLiteral("V");
    m.items[5]._eunit = QStringLiteral("s");
    return m;
}

DeviceBlock blockOf(const char *bytes)
{
    DeviceBlock block{};
    for (size_t i = 0; i < block.size() && bytes[i]; ++i)
        block[i] = uint8_t(bytes[i] == '_' ? 0 : bytes[i]);
    return block;
}

QStringList boxTexts(const PageValues &values)
{
    QStringList texts;
    for (int k = 2; k < 6; ++k)
        texts << values.items[size_t(k)].text;
    return texts;
}

TEST(AddonBoxes, FieldsFillTheBoxesInTheirUnits)
{
    const VERSION m = telemetryModel();
    // Byte 0 is not a field; "_" stands for a zero byte, which ends its field.
    const struct {
        const char *block;
        QStringList texts; // "-": the box keeps its text
    } cases[] = {
        // 45 C is 45 * 9/5 + 32 = 113 F; 7 C is 44.6 F; 123 tenths of a volt are 12.3 V.
        {"x045007123009001", {"45 C / 113.00 F", "7 C / 44.60 F", "12.30 V", "9001 s"}},
        {"x0_____________1", {"0 C / 32.00 F", "-", "-", "-"}},
        {"x-101000__123456", {"-10 C / 14.00 F", "100 C / 212.00 F", "0.00 V", "123456 s"}},
        // A field that is no number stops the fill there.
        {"x04500x12300900_", {"45 C / 113.00 F", "-", "-", "-"}},
        {"x045007123_00900", {"45 C / 113.00 F", "7 C / 44.60 F", "12.30 V", "-"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.block);
        PageValues values = InitialPageValues(m, 2);
        for (int k = 2; k < 6; ++k)
            values.items[size_t(k)].text = QStringLiteral("-");
        const DeviceBlock block = blockOf(c.block);
        FillAddonBoxes(m, &block, values);
        EXPECT_EQ(boxTexts(values), c.texts);
    }
}

TEST(AddonBoxes, DemonstrationPagesShowZero)
{
    const VERSION m = telemetryModel();
    PageValues values = InitialPageValues(m, 2);
    FillAddonBoxes(m, nullptr, values);
    EXPECT_EQ(boxTexts(values), (QStringList{"0 C / 32.00 F", "0 C / 32.00 F", "0.00 V", "0 s"}));
}

TEST(AddonBoxes, OnlyDisplayParametersOfAModelThatAsksForThemAreFilled)
{
    const DeviceBlock block = blockOf("x0x5007123009001");
    // A parameter of another kind is passed over; the next box is filled from its own field.
    VERSION m = telemetryModel(2);
    PageValues values = InitialPageValues(m, 2);
    FillAddonBoxes(m, &block, values);
    EXPECT_EQ(boxTexts(values), (QStringList{"", "7 C / 44.60 F", "12.30 V", "9001 s"}));

    m = telemetryModel();
    m.addon = 0;
    values = InitialPageValues(m, 2);
    FillAddonBoxes(m, &block, values);
    EXPECT_EQ(boxTexts(values), (QStringList{"", "", "", ""}));
}

TEST(AddonBoxes, FieldsOutsideTheBlockAreNone)
{
    const DeviceBlock block = blockOf("x001002003000004");
    EXPECT_EQ(AddonField(block, 0), 1);
    EXPECT_EQ(AddonField(block, 3), 4);
    EXPECT_EQ(AddonField(block, -1), std::nullopt);
    EXPECT_EQ(AddonField(block, 4), std::nullopt);
}

} // namespace
