// The identification reply, the family layouts, the block rules, the supported-device test
// and the recorder decoding.
#include "link/deviceidentity.h"
#include "link/recorder.h"
#include "link/settingslayout.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

// Builds a 512-byte identification reply: the firmware text at 0, hardware at 16 and type at 32,
// each cut to 16 bytes and NUL-padded, then block 1 at 48 and block 2 at 64.
QByteArray reply(const char *fw, const char *hw, const char *type)
{
    QByteArray r(512, '\0');
    std::memcpy(r.data(), fw, qMin<size_t>(strlen(fw), 16));
    std::memcpy(r.data() + 16, hw, qMin<size_t>(strlen(hw), 16));
    std::memcpy(r.data() + 32, type, qMin<size_t>(strlen(type), 16));
    // Distinct bytes let a test see which block and which position was read: block 1 holds 0x30 to
    // 0x3F, and block 2 holds 0x80 to 0x8F, so block2[15] is 0x8F.
    for (int k = 0; k < 16; ++k) {
        r[48 + k] = char(0x30 + k);
        r[64 + k] = char(0x80 + k);
    }
    return r;
}

DeviceInfoReply parse(const QByteArray &r)
{
    return ParseDeviceInfoReply(reinterpret_cast<const uint8_t *>(r.constData()), size_t(r.size()));
}

TEST(Identification, TextsAreTrimmedAndCutAtTheFirstNul)
{
    // The leading tab, the trailing CR and the leading space are stripped before the texts are
    // compared.
    const DeviceInfoReply r = parse(reply("\tC1.05\r", " QJ710SD_V1.2", "CAR_ESC"));
    EXPECT_EQ(r.firmware, "C1.05");
    EXPECT_EQ(r.hardware, "QJ710SD_V1.2");
    EXPECT_EQ(r.deviceType, "CAR_ESC");
    EXPECT_EQ(r.block1[0], 0x30);
    EXPECT_EQ(r.block2[15], 0x8F);
    // The 6th and 7th characters count after trimming: car with profiles, both blocks.
    EXPECT_EQ(SettingsFamilyOf(r.deviceType, r.hardware), TSettingsFamily::CarWithProfiles);
    const DeviceBlockRule rule = DeviceBlockRuleOf(r.deviceType, r.hardware);
    EXPECT_EQ(rule.rule, 3);
    EXPECT_TRUE(rule.takeAddon);
    EXPECT_EQ(rule.deviceBlockSource, 2);
    EXPECT_TRUE(rule.maskValid);

    // All 16 bytes are text with no terminator, so nothing is cut off.
    uint8_t full[16];
    std::memset(full, 'A', 16);
    EXPECT_EQ(DeviceText(full), QString(16, QLatin1Char('A')));
    // Reading stops at the NUL at index 3, so the C after it is dropped while the inner space
    // stays.
    const uint8_t inner[16] = {'A', ' ', 'B', 0, 'C'};
    EXPECT_EQ(DeviceText(inner), "A B");
    // A short reply reads as zeros beyond its end.
    EXPECT_EQ(ParseDeviceInfoReply(reinterpret_cast<const uint8_t *>("X1"), 2).firmware, "X1");
}

TEST(Identification, FamiliesAndLayouts)
{
    // Each expected layout is the six values LayoutOfFamily returns for the family that the type
    // and hardware map to.
    struct {
        const char *type, *hw;
        TSettingsLayout layout;
    } cases[] = {
        {"AIRPLANE", "QJ560_V1.00719KT", {0, 16, 7, 0, 0, 0}},
        {"AIRPLANE_PID_V2", "X", {0, 16, 7, 0, 0, 0}},
        {"CAR_ESC", "FENDRAKOR_719X", {48, 688, 64, 1376, 1424, 16}},
        {"CAR_ESC", "QJ740SD", {48, 688, 64, 1376, 1424, 16}},
        {"CAR_ESC", "QJ710SL_V1", {176, 64, 192, 0, 96, 32}},
        {"BOAT_ESC", "QJ710SD", {176, 64, 192, 0, 96, 32}},
        {"Veltrion_V4", "QJ520_V2.00719KT", {48, 96, 64, 96, 144, 16}},
        {"Veltrion_HV_V4YT", "", {48, 96, 64, 96, 144, 16}},
        {"Veltrion_V4x", "", {176, 64, 192, 0, 96, 32}},
        {"AIRPLANE_ESC", "QXM-DV80A00719KT", {176, 64, 192, 0, 96, 32}},
    };
    // Under the one type CAR_ESC, the hardware text alone chooses between two layouts, and
    // BOAT_ESC with QJ710SD shares the QJ710SL one.
    for (const auto &c : cases)
        EXPECT_EQ(LayoutOfFamily(SettingsFamilyOf(QLatin1String(c.type), QLatin1String(c.hw))), c.layout)
            << c.type << " " << c.hw;
}

TEST(Identification, DeviceBlockRules)
{
    // device is the deviceBlockSource that FirmwareRig uses to pick block 2 (value 2) or block 1,
    // and mask is maskValid.
    struct {
        const char *type, *hw;
        int rule;
        bool addon;
        int device;
        bool mask;
    } cases[] = {
        {"CAR_ESC", "FENDRAKOR_719A", 1, true, 0, false},
        {"Veltrion_V3", "any", 2, false, 1, true},
        {"Veltrion_HV_V3", "any", 2, false, 1, true},
        {"Veltrion_V3_X", "any", 5, false, 0, false},
        {"CAR_ESC", "QJ720SL", 2, false, 1, true},
        {"CAR_ESC", "QJ710SL", 5, false, 0, false},
        {"BOAT_ESC", "QJ850_YT9", 2, false, 1, true},
        {"CAR_ESC", "QJ730SD", 3, true, 2, true},
        {"Veltrion_V4", "x", 4, false, 1, false},
        {"AIRPLANE", "QJ560_V1.00719KT", 5, false, 0, false},
    };
    for (const auto &c : cases) {
        const DeviceBlockRule r = DeviceBlockRuleOf(QLatin1String(c.type), QLatin1String(c.hw));
        EXPECT_EQ(r.rule, c.rule) << c.type << " " << c.hw;
        EXPECT_EQ(r.takeAddon, c.addon) << c.type;
        EXPECT_EQ(r.deviceBlockSource, c.device) << c.type;
        EXPECT_EQ(r.maskValid, c.mask) << c.type;
    }
}

TEST(Identification, SupportedDevices)
{
    // An OPTO firmware text is refused for AIRPLANE and AIRPLANE_PID but accepted on the QJ520
    // row, and both type and hardware compare case-sensitively, as the lower-case rows show.
    struct {
        const char *type, *hw, *fw;
        bool supported;
    } cases[] = {
        {"AIRPLANE", "QJ560_V1.00719KT", "G1.20", true},
        {"AIRPLANE", "QJ560_V1.00719KT", "G1.20_OPTO", false},
        {"AIRPLANE_PID", "QJ540V1_120719KT", "P2.05", true},
        {"AIRPLANE_PID", "QJ540V1_120719KT", "OPTO", false},
        {"Veltrion_V4", "QJ520_V2.00719KT", "V4.10", true},
        {"X", "QJ520_V1.00719KT", "OPTO", true},
        {"AIRPLANE_ESC", "QXM-DV80A00719KT", "A3.01", true},
        {"CAR_ESC", "QJ710SD_V1.2", "C1.05", false},
        {"PROGRAMECARD", "QJ630_V2.1", "B1.00", true},
        {"PROGRAMECARD", "QJ630_V2.2", "B1.00", false},
        {"programecard", "QJ630_V2.1", "B1.00", false},
        {"AIRPLANE", "qj560_v1.00719kt", "G1.20", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSupportedDevice(QLatin1String(c.type), QLatin1String(c.hw), QLatin1String(c.fw)),
                  c.supported)
            << c.type << " " << c.hw << " " << c.fw;
}

// Which pages and sheet parts a device type has: exact, case-sensitive names, except the
// program box and the Veltrion series, which a type containing their name is.
TEST(Identification, PagesAndSheetPartsByDeviceType)
{
    // The setup-sheet header is absent for AIRPLANE_ESC, AIRPLANE_ESC_HV, BOAT_ESC, Veltrion_V4
    // and X_Veltrion; every other row has it, the empty type included.
    struct {
        const char *type;
        bool programBox, firmware, calculator, header;
    } cases[] = {
        {"", false, false, false, true},
        {"CAR_ESC", false, true, false, true},
        {"AIRPLANE", false, true, false, true},
        {"AIRPLANE_PID_V2", false, true, false, true},
        {"AIRPLANE_ESC", false, true, true, false},
        {"AIRPLANE_ESC_HV", false, true, true, false},
        {"airplane_esc", false, true, false, true},
        {"AIRPLANE_ESC_HV2", false, true, false, true},
        {"BOAT_ESC", false, true, false, false},
        {"BOAT_ESC_V2", false, true, false, true},
        {"Veltrion_V4", false, true, false, false},
        {"X_Veltrion", false, true, false, false},
        {"veltrion_v4", false, true, false, true},
        {"PROGRAMECARD", true, false, false, true},
        {"PROGRAMECARD_V2", false, false, false, true},
    };
    for (const auto &c : cases) {
        const QString type = QLatin1String(c.type);
        EXPECT_EQ(IsProgramBoxType(type), c.programBox) << c.type;
        EXPECT_EQ(HasFirmwarePage(type), c.firmware) << c.type;
        EXPECT_EQ(HasCalculatorPage(type), c.calculator) << c.type;
        EXPECT_EQ(HasSetupSheetHeader(type), c.header) << c.type;
    }
}

TEST(Identification, AutomaticReadSize)
{
    // The hardware text decides: QJ710SD and the FENDRAKOR name give 4832 and QJ750SD gives 240,
    // while among Veltrion types the HV variant gives 2000.
    EXPECT_EQ(AutoReadProgressMax("AIRPLANE", "FENDRAKOR_719"), 4832); // the type is not tested
    EXPECT_EQ(AutoReadProgressMax("CAR_ESC", "QJ710SD_V1.2"), 4832);
    EXPECT_EQ(AutoReadProgressMax("CAR_ESC", "QJ750SD"), 240);
    EXPECT_EQ(AutoReadProgressMax("Veltrion_HV_V4", "x"), 2000);
    EXPECT_EQ(AutoReadProgressMax("Veltrion_V4", "x"), 240);
}

// Encodes each record as three 32-bit words (rpm as an integer, voltage and current as their float
// bits), 12 bytes per record.
QByteArray records(const QList<TRecorderRecord> &list)
{
    QByteArray out;
    for (const TRecorderRecord &r : list) {
        uint32_t v[3];
        v[0] = uint32_t(r.rpm);
        // The float bits are copied unchanged into the word, not converted to an integer.
        std::memcpy(&v[1], &r.voltage, 4);
        std::memcpy(&v[2], &r.current, 4);
        for (uint32_t x : v)
            for (int k = 3; k >= 0; --k)
                out.append(char(x >> (8 * k)));
    }
    return out;
}

TEST(Recorder, BatchesKeepRunningStatistics)
{
    // rpm runs from 1000 to 1133 in steps of 7, voltage from 10 to 19.5, and current from 30 down
    // to 11.
    QList<TRecorderRecord> all;
    for (int k = 0; k < 20; ++k)
        all.append({1000 + 7 * k, 10.0f + 0.5f * float(k), 30.0f - float(k)});
    const QByteArray bytes = records(all);
    RecorderStats s;
    // 192 bytes are 16 records of 12 bytes; the 0 is the count of records already applied to s.
    const auto first = ApplyRecorderBatch(reinterpret_cast<const uint8_t *>(bytes.constData()), 192, 0, s);
    ASSERT_EQ(first.size(), 16);
    int64_t sum16 = 0;
    for (int k = 0; k < 16; ++k)
        sum16 += all[k].rpm;
    // The average is 16840 / 16 = 1052 after truncation.
    EXPECT_EQ(s.rpmAvg, int32_t(sum16 / 16));
    EXPECT_EQ(s.rpmMin, 1000);
    EXPECT_EQ(s.rpmMax, 1000 + 7 * 15);
    EXPECT_FLOAT_EQ(s.voltageMin, 10.0f);
    // The second batch multiplies the truncated average back.
    const auto second =
        ApplyRecorderBatch(reinterpret_cast<const uint8_t *>(bytes.constData()) + 192, 48, 16, s);
    ASSERT_EQ(second.size(), 4);
    // 1052 * 16 = 16832, plus 4490 for records 16 to 19, gives 21322, and 21322 / 20 = 1066.
    int64_t sum20 = int64_t(sum16 / 16) * 16;
    for (int k = 16; k < 20; ++k)
        sum20 += all[k].rpm;
    EXPECT_EQ(s.rpmAvg, int32_t(sum20 / 20));
    EXPECT_FLOAT_EQ(s.currentMin, 11.0f);
    EXPECT_FLOAT_EQ(s.currentMax, 30.0f);
    // A trailing partial record is left out.
    EXPECT_EQ(DecodeRecorderRecords(reinterpret_cast<const uint8_t *>(bytes.constData()), 23).size(), 1);
    // Without a record no start value shows as a measurement.
    RecorderStats empty;
    // A null pointer with zero length, starting from zero earlier records.
    ApplyRecorderBatch(nullptr, 0, 0, empty);
    EXPECT_EQ(empty.rpmMin, 0);
    EXPECT_FLOAT_EQ(empty.voltageMin, 0.0f);
    EXPECT_EQ(empty.rpmAvg, 0);
}

} // namespace
