/*
 * Converts between a device's settings image and the page values shown for it, in both directions.
 * ImageToValues fills values from an image, and ValuesToImage writes them back into one, each
 * choosing by the settings family: Airplane uses a fixed byte map, Generic stores 16-bit custom
 * words, and the others store curve and table blocks after their value bytes. The byte helpers
 * check bounds, so reads outside the image give 0 and writes outside it are skipped. keptByte and
 * keptNumber carry stored values the page cannot show, so they go back unchanged. ValuesToImage
 * writes only fields it owns; every other byte keeps what the image held.
 */
#include "pages/pagecodec.h"

#include "platform/inifile.h"
#include "platform/textutils.h"

#include <algorithm>
#include <cmath>

namespace
{

int byteAt(ImageView img, long offset)
{
    // Offsets outside the image read as 0.
    return offset >= 0 && offset < kImageSize ? img[size_t(offset)] : 0;
}

void putByte(ImageSpan img, long offset, int value)
{
    // Only the low eight bits are stored, and writes outside the image are ignored.
    if (offset >= 0 && offset < kImageSize)
        img[size_t(offset)] = uint8_t(value & 0xFF);
}

int word16(ImageView img, long offset)
{
    // The high byte comes first. Example: bytes 0x01 0x2C give 300.
    return byteAt(img, offset) << 8 | byteAt(img, offset + 1);
}

QString hexOf(ImageView img, long offset, int count)
{
    // Either the whole block fits inside the image or the result is empty.
    if (offset < 0 || offset + count > kImageSize)
        return QString();
    return BytesToHex(img.data() + offset, count);
}

// The hex digits of `text` into the block, pair by pair, up to the first pair that is no
// hex number or the end of the block; the rest of the block keeps its bytes.
void hexInto(ImageSpan img, long offset, int count, const QString &text)
{
    if (offset < 0 || offset + count > kImageSize)
        return;
    // Stops at count bytes or when the text runs out of full pairs. A trailing odd digit is
    // ignored. Example: "1AG0" writes 0x1A and stops at "G0".
    for (int i = 0; i < count && 2 * i + 1 < text.size(); ++i) {
        // Characters outside ASCII count as invalid digits.
        const int high = text[2 * i].unicode() < 128 ? HexDigitToInt(char(text[2 * i].unicode())) : -1;
        const int low = text[2 * i + 1].unicode() < 128 ? HexDigitToInt(char(text[2 * i + 1].unicode())) : -1;
        if (high < 0 || low < 0)
            return;
        img[size_t(offset + i)] = uint8_t(high * 16 + low);
    }
}

// `_min` of a combo item: the offset between option index and stored byte ("0" or not a
// whole number: none).
int comboOffset(const ITEM &it)
{
    int m = 0;
    // Example: a "_min" of "3" stores option 0 as byte 3.
    if (it._min == QLatin1String("0") || !IniFile::parseInteger(it._min, &m))
        return 0;
    return m;
}

// For each item: the default option, the highest option, and the absolute image offset of the
// value byte.
struct AirplaneRow {
    int def, highest, byte;
};
// Row k applies to item k. Items beyond the table keep their stored byte.
const AirplaneRow kAirplane[] = {{0, 2, 7},  {0, 2, 8},  {0, 2, 9}, {2, 3, 10},
                                 {0, 2, 11}, {1, 3, 12}, {0, 2, 13}};
const AirplaneRow kAirplaneV2[] = {{1, 3, 7},  {0, 2, 8},  {0, 3, 9},  {0, 3, 10},
                                   {0, 2, 11}, {1, 3, 12}, {1, 3, 13}, {1, 2, 14}};

std::span<const AirplaneRow> airplaneMap(const QString &type)
{
    // Both V2 device types use the second map; every other type uses the first.
    if (type == QLatin1String("AIRPLANE_V2") || type == QLatin1String("AIRPLANE_PID_V2"))
        return kAirplaneV2;
    return kAirplane;
}

// A custom value: shown within its limits; a stored value outside them is kept.
void setCustom(PageValue &v, double minimum, double maximum, double value, int stored)
{
    v.minimum = minimum;
    // A maximum below the minimum is raised to it, so the range is never inverted. Example: limits
    // 10..5 with value 7 show 10 and keep the stored number.
    v.maximum = qMax(minimum, maximum);
    v.number = qBound(v.minimum, value, v.maximum);
    v.keptNumber.reset();
    // The tolerance keeps a value that merely picked up rounding error in scaling from being
    // marked as kept.
    if (std::abs(v.number - value) > 1e-9)
        v.keptNumber = stored;
}

// A track value: shown as the nearest value the bar offers; any other stored byte is kept.
void setTrack(PageValue &v, int stored)
{
    // If NearestStep returns something other than the stored byte, the byte is kept so it goes
    // back unchanged.
    v.number = PageValues::NearestStep(v.steps, stored);
    v.keptNumber.reset();
    if (std::abs(v.number - stored) > 1e-9)
        v.keptNumber = stored;
}

// The combo's byte as it goes back: the kept byte, or offset + option, or nothing when no
// option is chosen.
std::optional<int> comboByte(const PageValue &v, int offset)
{
    if (!v.hasCombo)
        return std::nullopt;
    if (v.keptByte)
        return *v.keptByte;
    if (v.option < 0)
        return std::nullopt;
    // Example: offset 2 and option 3 give byte 5.
    return offset + v.option;
}

// The value box of a custom entry follows the option the fill chose, as it follows the user's
// choice; a combo the device keeps off keeps its box off too.
void followCustomEntries(PageValues &values)
{
    for (PageValue &v : values.items)
        if (v.listed && ModeFollowsCustomEntry(v.mode))
            v.companionEnabled = v.enabled && v.customChosen();
}

void noteModelError(FillReport &r, int k, bool error)
{
    // A combo whose model gives it no options is reported as a model error.
    if (error)
        r.modelErrors.push_back({"model_no_options",
                                 "Parameter %1 has no options; its stored value is kept.",
                                 {QString::number(k)}});
}

} // namespace

QString DecodeProfileName(ImageView img, int offset)
{
    QByteArray bytes;
    // Reads at most kProfileNameBytes bytes and stops at the first zero, including the zeros read
    // past the image's end. Each byte becomes one Latin-1 character.
    for (int i = 0; i < kProfileNameBytes; ++i) {
        const int b = byteAt(img, long(offset) + i);
        if (b == 0)
            break;
        bytes.append(char(b));
    }
    return QString::fromLatin1(bytes);
}

bool ProfileNameHolds(QChar c)
{
    // Zero is excluded because the decoder treats it as the end of the name.
    return c.unicode() != 0 && c.unicode() <= 0xFF;
}

bool ProfileNameFits(const QString &name)
{
    return name.size() <= kProfileNameBytes && std::all_of(name.begin(), name.end(), ProfileNameHolds);
}

bool SetComboFromDevice(PageValue &v, int def, bool enabled, int highest, int value, int stored,
                        bool *modelError)
{
    // Items without a combo are left alone and never count as too old.
    if (!v.hasCombo)
        return false;
    v.keptByte.reset();
    // A non-negative highest trims the list to highest+1 options. Example: five options with
    // highest 2 keep three.
    if (highest >= 0)
        while (v.options.size() > highest + 1)
            v.options.removeLast();
    const int count = int(v.options.size());
    const QString mark = QStringLiteral("(*)");
    // Removes the default mark from the first option that carries it, so a repeated fill does not
    // stack marks.
    for (QString &text : v.options) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0) {
            text.truncate(at);
            break;
        }
    }
    bool tooOld = false;
    if (count == 0) {
        // The model offers nothing to choose: its fault, not the device's.
        if (modelError)
            *modelError = true;
    } else if (enabled && ((highest >= 0 && highest >= count) || value >= count)) {
        tooOld = true;
    } else if (def >= 0 && def < count) {
        v.options[def] += mark;
    }
    // A highest of 0 leaves a single option, so the combo is disabled.
    v.enabled = enabled && highest != 0;

    if (value >= 0 && value < count) {
        v.option = value;
    } else {
        // A value the list does not offer: the default (or the last entry) stands in for it.
        v.option = def >= 0 && def < count ? def : count - 1;
        v.keptByte = stored & 0xFF;
    }
    return tooOld;
}

FillReport ImageToValues(ImageView img, const PageImageFormat &format, const VERSION &m, PageValues &values)
{
    FillReport report;
    const TSettingsLayout &L = format.layout;
    const TSettingsFamily family = format.family;
    // The item count is clamped again, so a model that was never mended cannot index past the
    // arrays.
    const int items = qBound(0, m.item, kMaxItems);
    auto combo = [&](int k, int def, bool enabled, int highest, int value) {
        bool modelError = false;
        // SetComboFromDevice is called before the OR, so it runs for every combo even after a
        // too-old result.
        report.tooOld = SetComboFromDevice(values.items[size_t(k)], def, enabled, highest, value,
                                           byteAt(img, L.valueStart + k), &modelError) ||
                        report.tooOld;
        noteModelError(report, k, modelError);
    };

    // Airplane values come from the map's absolute offsets, but the kept byte comes from
    // valueStart+k. This family has no profile row.
    if (family == TSettingsFamily::Airplane) {
        const std::span<const AirplaneRow> map = airplaneMap(format.deviceType);
        for (int k = 0; k < items; ++k) {
            PageValue &v = values.items[size_t(k)];
            if (k < int(map.size())) {
                const AirplaneRow &row = map[size_t(k)];
                combo(k, row.def, true, row.highest, byteAt(img, row.byte));
            } else if (v.hasCombo) {
                // Not in the fixed map: the stored byte stays until the user picks an option.
                v.keptByte = byteAt(img, L.valueStart + k);
            }
        }
        followCustomEntries(values);
        return report;
    }

    if (m.site._enabled && values.profileRow) {
        const int last = byteAt(img, L.countStart);
        // The first count byte holds the last profile index, and the list is rebuilt only when its
        // size differs. Example: 2 gives "Mode 1" to "Mode 3".
        if (values.profiles.size() - 1 != last) {
            values.profiles.clear();
            for (int n = 1; n <= last + 1; ++n)
                values.profiles << QStringLiteral("Mode %1").arg(n);
        }
        const int selected = byteAt(img, L.blockStart);
        // A selected profile beyond the list leaves no profile chosen.
        values.profile = selected < values.profiles.size() ? selected : -1;
        QString name = DecodeProfileName(img, L.blockStart + 1);
        // On the V4 series this one fixed name is shown as "Profile1".
        if (family == TSettingsFamily::V4Series && TrimControls(name) == QLatin1String("Veltrion V4"))
            name = QStringLiteral("Profile1");
        values.profileName = name;
        if (family != TSettingsFamily::Generic)
            values.profileNameEnabled = true;
    }

    const int deviceItems = byteAt(img, L.countStart + 1);
    // The second count byte is how many parameters the device has. Items at or beyond it are
    // disabled, and a count above "max" marks the model too old.
    if (deviceItems > m.max)
        report.tooOld = true;
    int curve = 0, table = 0;
    for (int i = 0; i < items; ++i) {
        const ITEM &it = m.items[size_t(i)];
        PageValue &v = values.items[size_t(i)];
        const bool enabled = i < deviceItems;
        const int mode = it._mode;
        const int value = byteAt(img, L.valueStart + i);
        const int def = byteAt(img, L.defaultStart + i);
        const int highest = byteAt(img, L.limitStart + i);
        const int mi = comboOffset(it);

        if (family == TSettingsFamily::Generic) {
            if (mode != imHidden && mode != imDisplay)
                combo(i, def, enabled, highest, value);
            if (ModeHasSpin(mode) && v.hasNumber) {
                // Words are big-endian, with the value at valueStart+16+2i and the limits at
                // limitStart+16+2i and +48+2i. Example: a tenths word of 125 shows 12.5.
                const double scale = mode == imComboTenths ? 0.1 : 1.0;
                const int stored = word16(img, L.valueStart + 16 + 2 * i);
                setCustom(v, word16(img, L.limitStart + 16 + 2 * i) * scale,
                          word16(img, L.limitStart + 48 + 2 * i) * scale, stored * scale, stored);
            }
            continue;
        }

        switch (mode) {
        case imComboInt:
        case imComboTenths:
            // Example: with "_min" 3, a byte of 5 selects option 2.
            combo(i, def, enabled, highest, value - mi);
            break;
        case imCurveBars:
        case imCurveGraph:
            combo(i, def, enabled, highest, value);
            if (v.hasText)
                v.text = hexOf(img, L.valueStart + 544 + 128L * curve, 128);
            ++curve;
            break;
        case imTableBars:
        case imTableGraph:
            combo(i, def, enabled, highest, value);
            if (v.hasText)
                v.text = hexOf(img, L.valueStart + 32 + 256L * table, 256);
            ++table;
            break;
        case imTrackBar:
        case imTrackBar2:
            if (v.hasNumber)
                setTrack(v, value);
            break;
        case imHidden:
        case imDisplay:
            break;
        case imComboChart:
            combo(i, def, enabled, highest, value);
            break;
        default:
            // The car family stores the default with the offset too; the V4 series without.
            combo(i, family == TSettingsFamily::CarWithProfiles ? def - mi : def, enabled, highest,
                  value - mi);
            break;
        }
    }
    followCustomEntries(values);
    return report;
}

namespace
{

void storeProfile(ImageSpan img, const TSettingsLayout &L, bool trimmed, const PageValues &values)
{
    if (!values.profileRow)
        return;
    // A negative profile, meaning none chosen, leaves the stored byte as it is.
    if (values.profile >= 0)
        putByte(img, L.blockStart, values.profile);
    const QString name = trimmed ? TrimControls(values.profileName) : values.profileName;
    const QString stored = DecodeProfileName(img, L.blockStart + 1);
    // A name that reads back as shown keeps its bytes (and its padding) as the device has them.
    if ((trimmed ? TrimControls(stored) : stored) == name)
        return;
    // One byte per character, the same reading as the fill (the name box and the import
    // take only names the field holds).
    const QByteArray bytes = name.toLatin1().left(kProfileNameBytes);
    // The name is truncated to the field and padded with spaces rather than zeros, so trimmed
    // families compare it without the padding.
    for (int i = 0; i < kProfileNameBytes; ++i)
        putByte(img, L.blockStart + 1 + i, i < bytes.size() ? uint8_t(bytes[i]) : 0x20);
}

} // namespace

void ValuesToImage(ImageSpan img, const PageImageFormat &format, const VERSION &m, const PageValues &values)
{
    const TSettingsLayout &L = format.layout;
    const TSettingsFamily family = format.family;
    const int items = qBound(0, m.item, kMaxItems);
    if (family == TSettingsFamily::Airplane) {
        // Airplane bytes are written at valueStart+i with no offset. Hidden items are skipped.
        for (int i = 0; i < items; ++i)
            if (m.items[size_t(i)]._mode != imHidden)
                if (const std::optional<int> b = comboByte(values.items[size_t(i)], 0))
                    putByte(img, L.valueStart + i, *b);
        return;
    }

    if (m.site._enabled)
        storeProfile(img, L, family != TSettingsFamily::Generic, values);

    if (family == TSettingsFamily::Generic) {
        for (int i = 0; i < items; ++i) {
            const PageValue &v = values.items[size_t(i)];
            const int mode = m.items[size_t(i)]._mode;
            if (mode == imHidden || !v.hasCombo)
                continue;
            if (const std::optional<int> b = comboByte(v, 0))
                putByte(img, L.valueStart + i, *b);
            // The word is written only while the custom option is chosen. Otherwise the stored
            // word stays.
            if (!ModeHasSpin(mode) || !v.customChosen() || !v.hasNumber)
                continue;
            long word = 0;
            if (v.keptNumber)
                word = *v.keptNumber;
            else
                word = std::lround(mode == imComboTenths ? v.number * 10.0 : v.number);
            word = qBound(0L, word, 65535L);
            putByte(img, L.valueStart + 16 + 2 * i, int(word >> 8));
            putByte(img, L.valueStart + 17 + 2 * i, int(word));
        }
        return;
    }

    // The counters advance in the same item order as in ImageToValues, so each curve and table
    // goes back to the block it came from.
    int curve = 0, table = 0;
    for (int i = 0; i < items; ++i) {
        const ITEM &it = m.items[size_t(i)];
        const PageValue &v = values.items[size_t(i)];
        const long at = L.valueStart + i;
        switch (it._mode) {
        case imCurveBars:
        case imCurveGraph:
            if (const std::optional<int> b = comboByte(v, 0))
                putByte(img, at, *b);
            if (v.hasText)
                hexInto(img, L.valueStart + 544 + 128L * curve, 128, v.text);
            ++curve;
            break;
        case imTableBars:
        case imTableGraph:
            if (const std::optional<int> b = comboByte(v, 0))
                putByte(img, at, *b);
            if (v.hasText)
                hexInto(img, L.valueStart + 32 + 256L * table, 256, v.text);
            ++table;
            break;
        case imTrackBar:
        case imTrackBar2:
            if (v.hasNumber)
                putByte(img, at, v.keptNumber ? *v.keptNumber : int(std::trunc(v.number)));
            break;
        case imHidden:
        case imDisplay:
            break;
        case imComboChart:
            if (const std::optional<int> b = comboByte(v, 0))
                putByte(img, at, *b);
            break;
        default: // kinds 0, 1, 2 and those outside 0..11
            // The "_min" offset is added back, mirroring the subtraction in the fill.
            if (const std::optional<int> b = comboByte(v, comboOffset(it)))
                putByte(img, at, *b);
            break;
        }
    }
}

PageImageFormat PageImageFormat::Of(const QString &deviceType, const QString &hardware)
{
    // The family comes from the type and hardware, and the layout from the family. The type is
    // kept because ImageToValues picks the airplane map by it.
    const TSettingsFamily family = SettingsFamilyOf(deviceType, hardware);
    return {LayoutOfFamily(family), family, deviceType};
}
