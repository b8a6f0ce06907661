/*
 * Decodes the controller's identification reply into three texts and two raw 16-byte blocks, and
 * maps the device type and hardware strings to the rules the session acts on: which blocks to
 * keep, which pages exist, whether the controller is supported, and how large the automatic read's
 * progress is. Each function depends only on its arguments. Equality tests are exact, while some
 * rules match only a prefix or a contained substring.
 */
#include "link/deviceidentity.h"

#include "link/settingsfamily.h"

#include <QStringList>

QString DeviceText(const uint8_t *field, size_t width)
{
    size_t end = 0;
    // The text ends at the first NUL, or at width if there is none.
    while (end < width && field[end] != 0)
        ++end;
    size_t begin = 0;
    // Leading spaces and control bytes are skipped. For example, " AB\0" yields "AB".
    while (begin < end && field[begin] <= 0x20)
        ++begin;
    while (end > begin && field[end - 1] <= 0x20)
        --end;
    return QString::fromUtf8(reinterpret_cast<const char *>(field + begin), qsizetype(end - begin));
}

DeviceInfoReply ParseDeviceInfoReply(const uint8_t *data, size_t size)
{
    // The reply is copied into a zeroed buffer, so a short reply reads as zeros. Texts sit at
    // offsets 0, 16 and 32, and the blocks at 48 and 64.
    uint8_t bytes[80] = {};
    for (size_t k = 0; k < sizeof bytes && k < size; ++k)
        bytes[k] = data[k];
    DeviceInfoReply r;
    r.firmware = DeviceText(bytes);
    r.hardware = DeviceText(bytes + 16);
    r.deviceType = DeviceText(bytes + 32);
    std::copy(bytes + 48, bytes + 64, r.block1.begin());
    std::copy(bytes + 64, bytes + 80, r.block2.begin());
    return r;
}

DeviceBlockRule DeviceBlockRuleOf(const QString &type, const QString &hw)
{
    const bool car = type == QLatin1String("CAR_ESC");
    // The rules are tried in order and the first match wins; its number goes into the rule field.
    if (car && hw.startsWith(QLatin1String("FENDRAKOR_719")))
        return {true, 0, false, 1};
    if (type == QLatin1String("Veltrion_V3") || type == QLatin1String("Veltrion_HV_V3") ||
        (car && IsQjProfileCode(hw, "SL", "QJ72")) ||
        (type == QLatin1String("BOAT_ESC") && hw.startsWith(QLatin1String("QJ850_YT"))))
        return {false, 1, true, 2};
    if (car && IsQjProfileCode(hw, "SD"))
        return {true, 2, true, 3};
    if (IsV4SeriesType(type))
        return {false, 1, false, 4};
    // The fallback keeps no addon block, leaves the device block unchanged and marks the mask
    // invalid.
    return {false, 0, false, 5};
}

bool IsProgramBoxType(const QString &type)
{
    return type == QLatin1String("PROGRAMECARD");
}

bool HasFirmwarePage(const QString &type)
{
    // An empty type means nothing was identified, so there is no firmware page.
    return !type.isEmpty() && !type.contains(QLatin1String("PROGRAMECARD"));
}

bool HasCalculatorPage(const QString &type)
{
    return type == QLatin1String("AIRPLANE_ESC") || type == QLatin1String("AIRPLANE_ESC_HV");
}

bool HasSetupSheetHeader(const QString &type)
{
    return type != QLatin1String("AIRPLANE_ESC") && type != QLatin1String("AIRPLANE_ESC_HV") &&
           type != QLatin1String("BOAT_ESC") && !type.contains(QLatin1String("Veltrion"));
}

bool IsSupportedDevice(const QString &type, const QString &hw, const QString &fw)
{
    // The program box counts only with this one hardware string.
    if (IsProgramBoxType(type) && hw == QLatin1String("QJ630_V2.1"))
        return true;
    // These two hardware strings count only when the firmware text lacks that substring.
    if ((hw == QLatin1String("QJ560_V1.00719KT") || hw == QLatin1String("QJ540V1_120719KT")) &&
        !fw.contains(QLatin1String("OPTO")))
        return true;
    return hw == QLatin1String("QJ520_V1.00719KT") || hw == QLatin1String("QJ520_V2.00719KT") ||
           hw == QLatin1String("QXM-DV80A00719KT");
}

int AutoReadProgressMax(const QString &type, const QString &hw)
{
    // Profile hardware is checked first, so it decides the result before the type does.
    if (HasProfileHardware(hw))
        return 4832;
    if (type.contains(QLatin1String("Veltrion_HV")))
        return 2000;
    return 240;
}
