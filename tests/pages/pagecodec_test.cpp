#include "app/utils.h"
#include "fakecontrols.h"
#include "pages/pagecodec.h"

#include <array>
#include <gtest/gtest.h>

namespace
{

using Image = std::array<uint8_t, kImageSize>;

const TSettingsLayout kAirplane{0, 16, 7, 0, 0, 0};
const TSettingsLayout kCar{48, 688, 64, 1376, 1424, 16};
const TSettingsLayout kV4{48, 96, 64, 96, 144, 16};
const TSettingsLayout kGeneric{176, 64, 192, 0, 96, 32};

QStringList entries(const char *list)
{
    return QString::fromUtf8(list).split('|', Qt::SkipEmptyParts);
}

TEST(ComboRule, TrimsMarksEnablesAndSelects)
{
    struct {
        const char *list;
        int def;
        bool enabled;
        int highest, value;
        const char *after;
        bool shownEnabled;
        int index;
        bool tooOld, standIn;
    } cases[] = {
        {"A|B|C|D", 1, true, 2, 0, "A|B(*)|C", true, 0, false, false},
        {"A|B|C|D", 0, true, 0, 0, "A(*)", false, 0, false, false}, // only the first option: locked
        {"A|B|C", 0, true, 2, 2, "A(*)|B|C", true, 2, false, false},
        {"A|B|C", 0, true, 3, 1, "A|B|C", true, 1, true, false}, // the list is one entry short
        {"A|B|C", 0, true, 2, 3, "A|B|C", true, 0, true, true},  // a value beyond the list
        {"A(*)|B(*) x|C", 2, true, 2, 1, "A|B(*) x|C(*)", true, 1, false, false},
        {"A|B|C", 1, false, 2, 7, "A|B(*)|C", false, 1, false, true}, // beyond the device's items
        {"A|B|C", 5, false, 2, 7, "A|B|C", false, 2, false, true},    // default outside too: last entry
        {"A|B", 0, true, 1, -1, "A(*)|B", true, 0, false, true},      // a stored value below the offset
        {"", 0, true, 0, 0, "", false, -1, true, true},
    };
    for (const auto &c : cases) {
        FakeControls f;
        f.addCombo(3, entries(c.list), 0);
        EXPECT_EQ(SetComboFromDevice(f, 3, c.def, c.enabled, c.highest, c.value), c.tooOld) << c.list;
        const auto &combo = f.combos.at(3);
        EXPECT_EQ(combo.entries.join('|'), QString::fromUtf8(c.after)) << c.list;
        EXPECT_EQ(combo.enabled, c.shownEnabled) << c.list;
        EXPECT_EQ(combo.index, c.index) << c.list;
        EXPECT_EQ(combo.changes, 1) << c.list; // also when the selection stays
        EXPECT_EQ(combo.standIn.has_value(), c.standIn) << c.list;
    }
    FakeControls none;
    EXPECT_FALSE(SetComboFromDevice(none, 3, 0, true, 9, 9)); // no combo: nothing happens
}

VERSION modelOf(std::initializer_list<std::pair<int, const char *>> items)
{
    VERSION m;
    for (const auto &[mode, min] : items) {
        ITEM &it = m.items[m.item++];
        it._mode = mode;
        it._min = QString::fromLatin1(min);
    }
    m.max = m.item;
    return m;
}

// The controls the builder makes for the model, each combo with `options` entries.
FakeControls controlsFor(const VERSION &m, int options)
{
    FakeControls f;
    QStringList list;
    for (int i = 0; i < options; ++i)
        list << QStringLiteral("O%1").arg(i);
    for (int k = 0; k < m.item; ++k) {
        const int mode = m.items[k]._mode;
        if (ModeHasCombo(mode))
            f.addCombo(k, list);
        if (ModeIsCurve(mode) || ModeIsTable(mode) || mode == imComboChart || mode == imDisplay)
            f.texts[k] = QString();
        if (ModeHasSpin(mode))
            f.spins[k] = {0, 0, 0, {}};
        if (ModeIsTrack(mode))
            f.tracks[k] = {0, 255, 0, {}};
    }
    return f;
}

Image patterned(uint8_t seed)
{
    Image img;
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = uint8_t(i * 7 + seed);
    return img;
}

TEST(ImageToControls, CarCurvesTablesAndComboOffsets)
{
    // Two curves and one table, counted in item order; a combo stored with offset 1.
    const VERSION m = modelOf({{imCurveGraph, "0"},
                               {imTableBars, "0"},
                               {imCurveBars, "0"},
                               {imCombo, "1"},
                               {imTrackBar, "0"},
                               {imComboTenths, "2"},
                               {imComboChart, "0"}});
    Image img = patterned(3);
    img[1376] = 0;
    img[1377] = uint8_t(m.item);
    for (int k = 0; k < m.item; ++k) {
        img[1424 + k] = 3; // four options
        img[64 + k] = uint8_t(k % 4);
        img[16 + k] = 1;
    }
    img[64 + 3] = 3;  // option 2 with offset 1
    img[64 + 5] = 4;  // option 2 with offset 2
    img[64 + 4] = 77; // track position
    FakeControls f = controlsFor(m, 4);
    ASSERT_FALSE(ImageToControls(img, kCar, TSettingsFamily::CarWithProfiles, "CAR_ESC", m, f));
    EXPECT_EQ(f.texts[0], BytesToHex(img.data() + 608, 128));
    EXPECT_EQ(f.texts[2], BytesToHex(img.data() + 736, 128));
    EXPECT_EQ(f.texts[1], BytesToHex(img.data() + 96, 256));
    EXPECT_EQ(f.texts[0].size(), 256);
    EXPECT_EQ(f.texts[1].size(), 512);
    EXPECT_EQ(f.combos[3].index, 2);
    EXPECT_EQ(f.combos[3].entries[0], "O0(*)"); // the car family stores the default with the offset
    EXPECT_EQ(f.combos[5].index, 2);
    EXPECT_EQ(f.combos[5].entries[1], "O1(*)"); // kinds 1 and 2 keep the stored default
    EXPECT_EQ(f.tracks[4].value, 77);

    // Unchanged pages write the image back unchanged.
    Image back = img;
    ControlsToImage(back, kCar, TSettingsFamily::CarWithProfiles, "CAR_ESC", m, f);
    EXPECT_TRUE(back == img);

    // Edits land on their bytes only.
    f.combos[3].index = 0;
    f.texts[1] = QString(512, 'F');
    f.tracks[4].value = 200;
    ControlsToImage(back, kCar, TSettingsFamily::CarWithProfiles, "CAR_ESC", m, f);
    EXPECT_EQ(back[67], 1);
    EXPECT_EQ(back[68], 200);
    for (int i = 96; i < 352; ++i)
        ASSERT_EQ(back[i], 0xFF) << i;
    back[67] = img[67];
    back[68] = img[68];
    std::copy(img.begin() + 96, img.begin() + 352, back.begin() + 96);
    EXPECT_TRUE(back == img);

    // The V4 series passes the default of kind 0 as stored.
    img[96] = 0;
    img[97] = uint8_t(m.item);
    for (int k = 0; k < m.item; ++k)
        img[144 + k] = 3;
    FakeControls v4 = controlsFor(m, 4);
    ImageToControls(img, kV4, TSettingsFamily::V4Series, "Veltrion_V4", m, v4);
    EXPECT_EQ(v4.combos[3].entries[1], "O1(*)");
    EXPECT_EQ(v4.combos[3].index, 2);
}

TEST(ImageToControls, DeviceWithMoreItemsIsTooNew)
{
    const VERSION m = modelOf({{imCombo, "0"}, {imCombo, "0"}});
    Image img{};
    img[96 + 1] = 3; // three items, the model knows two
    img[144] = img[145] = 1;
    FakeControls f = controlsFor(m, 2);
    EXPECT_TRUE(ImageToControls(img, kV4, TSettingsFamily::V4Series, "Veltrion_V4", m, f));
    img[97] = 2;
    EXPECT_FALSE(ImageToControls(img, kV4, TSettingsFamily::V4Series, "Veltrion_V4", m, f));
}

TEST(ProfileRow, ModesFollowTheDeviceCount)
{
    VERSION m;
    m.site._enabled = true;
    struct {
        int modesBefore, countByte, selected;
        const char *after;
        int index;
    } cases[] = {
        {3, 2, 1, "M0|M1|M2", 1},
        {2, 2, 2, "Mode 1|Mode 2|Mode 3", 2},
        {5, 0, 0, "Mode 1", 0},
        {3, 2, 7, "M0|M1|M2", -1},
    };
    for (const auto &c : cases) {
        FakeControls f;
        QStringList modes;
        for (int i = 0; i < c.modesBefore; ++i)
            modes << QStringLiteral("M%1").arg(i);
        f.addCombo(kModeCombo, modes);
        Image img{};
        img[96] = uint8_t(c.countByte);
        img[48] = uint8_t(c.selected);
        ImageToControls(img, kV4, TSettingsFamily::V4Series, "Veltrion_V4", m, f);
        EXPECT_EQ(f.combos[kModeCombo].entries.join('|'), c.after);
        EXPECT_EQ(f.combos[kModeCombo].index, c.index);
    }
}

Image withName(const TSettingsLayout &L, const QByteArray &name)
{
    Image img{};
    for (int i = 0; i < 15; ++i)
        img[L.blockStart + 1 + i] = i < name.size() ? uint8_t(name[i]) : 0;
    return img;
}

QByteArray storedName(const Image &img, const TSettingsLayout &L)
{
    return QByteArray(reinterpret_cast<const char *>(img.data()) + L.blockStart + 1, 15);
}

TEST(ProfileRow, NamesReadAndWrittenByFamily)
{
    VERSION m;
    m.site._enabled = true;
    struct {
        TSettingsFamily family;
        TSettingsLayout layout;
        QByteArray stored;
        QString shown;
        QString typed;
        QByteArray written;
    } cases[] = {
        {TSettingsFamily::V4Series, kV4, "Veltrion V4    ", "Profile1", "Profile1", "Profile1       "},
        {TSettingsFamily::V4Series, kV4, "Fast", "Fast", "Fast",
         QByteArray("Fast\0\0\0\0\0\0\0\0\0\0\0", 15)},
        {TSettingsFamily::CarWithProfiles, kCar, "Old", "Old", "  Race  ", "Race           "},
        {TSettingsFamily::Generic, kGeneric, "Old", "Old", "  Race  ", "  Race         "},
        {TSettingsFamily::CarWithProfiles, kCar, "Caf\xe9", QString::fromUtf8("Café"),
         QString::fromUtf8("Café"), QByteArray("Caf\xe9\0\0\0\0\0\0\0\0\0\0\0", 15)},
        {TSettingsFamily::CarWithProfiles, kCar, "x", "x", QString::fromUtf8("Crème brûlée"),
         QByteArray("Cr\xe8me br\xfbl\xe9"
                    "e   ",
                    15)},
        {TSettingsFamily::Generic, kGeneric, "x", "x", QString::fromUtf8("A€"), "A?             "},
        {TSettingsFamily::Generic, kGeneric, "x", "x", "Sixteen chars!!!", "Sixteen chars!!"},
    };
    for (const auto &c : cases) {
        Image img = withName(c.layout, c.stored);
        FakeControls f;
        f.nameExists = true;
        ImageToControls(img, c.layout, c.family,
                        c.family == TSettingsFamily::V4Series ? "Veltrion_V4" : "CAR_ESC", m, f);
        EXPECT_EQ(f.nameText, c.shown) << c.stored.constData();
        EXPECT_EQ(f.nameEnabled, c.family != TSettingsFamily::Generic);
        f.nameText = c.typed;
        const Image before = img;
        ControlsToImage(img, c.layout, c.family, "", m, f);
        EXPECT_EQ(storedName(img, c.layout), c.written) << c.typed.toStdString();
        EXPECT_EQ(img[c.layout.blockStart + 16], before[c.layout.blockStart + 16]); // never past the field
    }
}

TEST(GenericFamily, CustomValuesInTenthsAndWholeNumbers)
{
    // The worked example: profiles on, name AB, item 0 of kind 2 on its custom entry with 12.5.
    VERSION m = modelOf({{imComboTenths, "0"}, {imComboInt, "0"}});
    m.site._enabled = true;
    Image img{};
    img[0] = 1; // two profiles
    img[1] = 2;
    img[96] = img[97] = 3; // four options each
    img[192] = 1;
    img[193] = 3;                     // item 1 on its custom entry
    img[208] = 0x00, img[209] = 0xE7; // 23.1
    img[112] = 0x00, img[113] = 0x05; // minimum 0.5
    img[144] = 0x00, img[145] = 0xFA; // maximum 25.0
    img[210] = 0x01, img[211] = 0x2C; // 300
    img[114] = 0x00, img[115] = 0x64; // 100
    img[146] = 0x07, img[147] = 0xD0; // 2000
    FakeControls f = controlsFor(m, 4);
    f.addCombo(kModeCombo, {"Mode 1", "Mode 2"});
    f.nameExists = true;
    ImageToControls(img, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
    EXPECT_DOUBLE_EQ(f.spins[0].value, 23.1);
    EXPECT_DOUBLE_EQ(f.spins[0].minimum, 0.5);
    EXPECT_DOUBLE_EQ(f.spins[0].maximum, 25.0);
    EXPECT_DOUBLE_EQ(f.spins[1].value, 300);

    f.combos[kModeCombo].index = 1;
    f.nameText = "AB";
    f.combos[0].index = 3;
    f.spins[0].value = 12.5;
    ControlsToImage(img, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
    EXPECT_EQ(img[176], 1);
    EXPECT_EQ(storedName(img, kGeneric), "AB             ");
    EXPECT_EQ(img[192], 3);
    EXPECT_EQ(img[208], 0x00);
    EXPECT_EQ(img[209], 0x7D);

    const struct {
        double shown;
        int stored;
    } tenths[] = {{0.7, 7}, {2.3, 23}, {6553.5, 65535}, {0.0, 0}};
    for (const auto &t : tenths) {
        f.spins[0].value = t.shown;
        ControlsToImage(img, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
        EXPECT_EQ(img[208] << 8 | img[209], t.stored) << t.shown;
    }

    // Off the custom entry the stored custom value stays, whatever the box shows.
    f.combos[1].index = 2;
    f.spins[1].value = 1234;
    ControlsToImage(img, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
    EXPECT_EQ(img[210] << 8 | img[211], 300);
    EXPECT_EQ(img[193], 2);
}

TEST(GenericFamily, ACustomValueOutsideItsLimitsIsKept)
{
    const VERSION m = modelOf({{imComboInt, "0"}});
    Image img{};
    img[1] = 1;
    img[96] = 1;
    img[192] = 1;                             // custom entry of two
    img[208] = 0x0B, img[209] = 0xB8;         // 3000, above the maximum
    img[146 - 2] = 0x03, img[147 - 2] = 0xE8; // maximum 1000
    FakeControls f = controlsFor(m, 2);
    ImageToControls(img, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
    EXPECT_EQ(f.spins[0].value, 1000);
    Image back = img;
    ControlsToImage(back, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
    EXPECT_TRUE(back == img);
    f.spins[0].value = 900;
    ControlsToImage(back, kGeneric, TSettingsFamily::Generic, "AIRPLANE_ESC", m, f);
    EXPECT_EQ(back[208] << 8 | back[209], 900);
}

TEST(WriteBack, AComboWithoutAShownValueKeepsItsByte)
{
    struct {
        TSettingsFamily family;
        TSettingsLayout layout;
        const char *type;
        const char *min;
    } cases[] = {
        {TSettingsFamily::CarWithProfiles, kCar, "CAR_ESC", "1"},
        {TSettingsFamily::V4Series, kV4, "Veltrion_V4", "0"},
        {TSettingsFamily::Generic, kGeneric, "AIRPLANE_ESC", "0"},
        {TSettingsFamily::Airplane, kAirplane, "AIRPLANE", "0"},
    };
    for (const auto &c : cases) {
        const VERSION m = modelOf({{imCombo, c.min}, {imCombo, c.min}, {imCombo, c.min}});
        Image img = patterned(11);
        FakeControls f = controlsFor(m, 3);
        f.combos[0].index = -1;      // no selection at all
        f.combos[1].entries.clear(); // an empty option list
        f.combos[1].index = -1;
        f.combos[2].index = 1; // shows a stand-in for a value it could not show
        f.combos[2].standIn = 1;
        Image back = img;
        ControlsToImage(back, c.layout, c.family, c.type, m, f);
        EXPECT_TRUE(back == img) << c.type;
        f.combos[2].index = 2; // chosen by the user: written
        ControlsToImage(back, c.layout, c.family, c.type, m, f);
        EXPECT_EQ(back[c.layout.valueStart + 2], QString(c.min).toInt() + 2) << c.type;
    }
}

TEST(AirplaneFamily, FixedMapAndHiddenItem)
{
    const VERSION m = modelOf({{imCombo, "0"},
                               {imCombo, "0"},
                               {imHidden, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"},
                               {imCombo, "0"}});
    Image img = patterned(5);
    const int values[] = {2, 1, 0, 3, 2, 0, 1, 1};
    for (int i = 0; i < 8; ++i)
        img[7 + i] = uint8_t(values[i]);
    img[9] = 0xEE; // the hidden item's byte
    FakeControls f = controlsFor(m, 5);
    EXPECT_FALSE(ImageToControls(img, kAirplane, TSettingsFamily::Airplane, "AIRPLANE_PID", m, f));
    EXPECT_EQ(f.combos[0].entries.join('|'), "O0(*)|O1|O2");
    EXPECT_EQ(f.combos[3].entries.join('|'), "O0|O1|O2(*)|O3");
    EXPECT_EQ(f.combos[5].entries.join('|'), "O0|O1(*)|O2|O3");
    EXPECT_EQ(f.combos[0].index, 2);
    EXPECT_EQ(f.combos[7].index, 0); // outside the map: not filled
    Image back = img;
    ControlsToImage(back, kAirplane, TSettingsFamily::Airplane, "AIRPLANE_PID", m, f);
    EXPECT_TRUE(back == img);

    // The second map has eight combos and other limits.
    FakeControls v2 = controlsFor(m, 5);
    img[9] = 2;
    ImageToControls(img, kAirplane, TSettingsFamily::Airplane, "AIRPLANE_V2", m, v2);
    EXPECT_EQ(v2.combos[0].entries.join('|'), "O0|O1(*)|O2|O3");
    EXPECT_EQ(v2.combos[7].entries.join('|'), "O0|O1(*)|O2");
    EXPECT_EQ(v2.combos[7].index, 1);
}

} // namespace
