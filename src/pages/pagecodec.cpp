#include "pages/pagecodec.h"

#include "app/utils.h"
#include "platform/inifile.h"

#include <cmath>

namespace
{

int byteAt(ImageView img, long offset)
{
    return offset >= 0 && offset < kImageSize ? img[size_t(offset)] : 0;
}

void putByte(ImageSpan img, long offset, int value)
{
    if (offset >= 0 && offset < kImageSize)
        img[size_t(offset)] = uint8_t(value & 0xFF);
}

int word16(ImageView img, long offset)
{
    return byteAt(img, offset) << 8 | byteAt(img, offset + 1);
}

QString hexOf(ImageView img, long offset, int count)
{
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
    for (int i = 0; i < count && 2 * i + 1 < text.size(); ++i) {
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
    if (it._min == QLatin1String("0") || !IniFile::parseInteger(it._min, &m))
        return 0;
    return m;
}

struct AirplaneRow {
    int def, highest, byte;
};
const AirplaneRow kAirplane[] = {{0, 2, 7},  {0, 2, 8},  {0, 2, 9}, {2, 3, 10},
                                 {0, 2, 11}, {1, 3, 12}, {0, 2, 13}};
const AirplaneRow kAirplaneV2[] = {{1, 3, 7},  {0, 2, 8},  {0, 3, 9},  {0, 3, 10},
                                   {0, 2, 11}, {1, 3, 12}, {1, 3, 13}, {1, 2, 14}};

std::span<const AirplaneRow> airplaneMap(const QString &type)
{
    if (type == QLatin1String("AIRPLANE_V2") || type == QLatin1String("AIRPLANE_PID_V2"))
        return kAirplaneV2;
    return kAirplane;
}

void setSpinChecked(PageControls &c, int k, double minimum, double maximum, double value)
{
    c.setStandIn(PageControls::Spin, k, std::nullopt);
    c.setSpin(k, minimum, maximum, value);
    const double shown = c.spinValue(k);
    if (std::abs(shown - value) > 1e-9)
        c.setStandIn(PageControls::Spin, k, shown);
}

void setTrackChecked(PageControls &c, int k, int value)
{
    c.setStandIn(PageControls::Track, k, std::nullopt);
    c.setTrack(k, value);
    if (c.trackValue(k) != value)
        c.setStandIn(PageControls::Track, k, c.trackValue(k));
}

bool stillStandIn(const PageControls &c, PageControls::Kind kind, int k, double current)
{
    const std::optional<double> s = c.standIn(kind, k);
    return s && std::abs(*s - current) < 1e-9;
}

// The selected option of a combo, or nothing when there is no selection or the combo still
// shows the stand-in for a value it could not show.
std::optional<int> selectedOption(const PageControls &c, int k)
{
    if (!c.hasCombo(k))
        return std::nullopt;
    const int index = c.comboIndex(k);
    if (index < 0 || stillStandIn(c, PageControls::Combo, k, index))
        return std::nullopt;
    return index;
}

} // namespace

QString TrimControls(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

QString DecodeProfileName(ImageView img, int offset)
{
    QByteArray bytes;
    for (int i = 0; i < kProfileNameBytes; ++i) {
        const int b = byteAt(img, long(offset) + i);
        if (b == 0)
            break;
        bytes.append(char(b));
    }
    return QString::fromLatin1(bytes);
}

bool SetComboFromDevice(PageControls &c, int k, int def, bool enabled, int highest, int value)
{
    if (!c.hasCombo(k))
        return false;
    c.setStandIn(PageControls::Combo, k, std::nullopt);
    if (highest >= 0)
        while (c.comboCount(k) > highest + 1)
            c.removeLastComboEntry(k);
    const int count = c.comboCount(k);
    const QString mark = QStringLiteral("(*)");
    for (int i = 0; i < count; ++i) {
        const QString text = c.comboText(k, i);
        const qsizetype at = text.indexOf(mark);
        if (at >= 0) {
            c.setComboText(k, i, text.left(at));
            break;
        }
    }
    bool tooOld = false;
    if (enabled && ((highest >= 0 && highest >= count) || value >= count))
        tooOld = true;
    else if (def >= 0 && def < count)
        c.setComboText(k, def, c.comboText(k, def) + mark);
    c.setComboEnabled(k, enabled && highest != 0);

    if (value >= 0 && value < count) {
        c.selectCombo(k, value);
    } else {
        // A value the list does not offer: the default (or the last entry) stands in for it.
        c.selectCombo(k, def >= 0 && def < count ? def : count - 1);
        c.setStandIn(PageControls::Combo, k, c.comboIndex(k));
    }
    return tooOld;
}

bool ImageToControls(ImageView img, const TSettingsLayout &L, TSettingsFamily family,
                     const QString &deviceType, const VERSION &m, PageControls &c)
{
    bool tooOld = false;
    if (family == TSettingsFamily::Airplane) {
        int k = 0;
        for (const AirplaneRow &row : airplaneMap(deviceType))
            tooOld = SetComboFromDevice(c, k++, row.def, true, row.highest, byteAt(img, row.byte)) || tooOld;
        return tooOld;
    }

    if (m.site._enabled) {
        if (c.hasCombo(kModeCombo)) {
            const int last = byteAt(img, L.countStart);
            if (c.comboCount(kModeCombo) - 1 != last) {
                QStringList modes;
                for (int n = 1; n <= last + 1; ++n)
                    modes << QStringLiteral("Mode %1").arg(n);
                c.setComboEntries(kModeCombo, modes);
            }
            c.selectCombo(kModeCombo, byteAt(img, L.blockStart));
        }
        if (c.hasName()) {
            QString name = DecodeProfileName(img, L.blockStart + 1);
            if (family == TSettingsFamily::V4Series && TrimControls(name) == QLatin1String("Veltrion V4"))
                name = QStringLiteral("Profile1");
            c.setName(name);
            if (family != TSettingsFamily::Generic)
                c.setNameEnabled(true);
        }
    }

    const int deviceItems = byteAt(img, L.countStart + 1);
    if (deviceItems > m.max)
        tooOld = true;
    int curve = 0, table = 0;
    for (int i = 0; i < qBound(0, m.item, kMaxItems); ++i) {
        const ITEM &it = m.items[size_t(i)];
        const bool enabled = i < deviceItems;
        const int mode = it._mode;
        const int value = byteAt(img, L.valueStart + i);
        const int def = byteAt(img, L.defaultStart + i);
        const int highest = byteAt(img, L.limitStart + i);
        const int mi = comboOffset(it);

        if (family == TSettingsFamily::Generic) {
            if (mode != imHidden && mode != imDisplay)
                tooOld = SetComboFromDevice(c, i, def, enabled, highest, value) || tooOld;
            if (ModeHasSpin(mode) && c.hasSpin(i)) {
                const double scale = mode == imComboTenths ? 0.1 : 1.0;
                setSpinChecked(c, i, word16(img, L.limitStart + 16 + 2 * i) * scale,
                               word16(img, L.limitStart + 48 + 2 * i) * scale,
                               word16(img, L.valueStart + 16 + 2 * i) * scale);
            }
            continue;
        }

        switch (mode) {
        case imComboInt:
        case imComboTenths:
            tooOld = SetComboFromDevice(c, i, def, enabled, highest, value - mi) || tooOld;
            break;
        case imCurveBars:
        case imCurveGraph:
            tooOld = SetComboFromDevice(c, i, def, enabled, highest, value) || tooOld;
            if (c.hasText(i))
                c.setText(i, hexOf(img, L.valueStart + 544 + 128L * curve, 128));
            ++curve;
            break;
        case imTableBars:
        case imTableGraph:
            tooOld = SetComboFromDevice(c, i, def, enabled, highest, value) || tooOld;
            if (c.hasText(i))
                c.setText(i, hexOf(img, L.valueStart + 32 + 256L * table, 256));
            ++table;
            break;
        case imTrackBar:
        case imTrackBar2:
            if (c.hasTrack(i))
                setTrackChecked(c, i, value);
            break;
        case imHidden:
        case imDisplay:
            break;
        case imComboChart:
            tooOld = SetComboFromDevice(c, i, def, enabled, highest, value) || tooOld;
            break;
        default: {
            // The car family stores the default with the offset too; the V4 series without.
            const int shownDefault = family == TSettingsFamily::CarWithProfiles ? def - mi : def;
            tooOld = SetComboFromDevice(c, i, shownDefault, enabled, highest, value - mi) || tooOld;
            break;
        }
        }
    }
    return tooOld;
}

namespace
{

void storeProfile(ImageSpan img, const TSettingsLayout &L, bool trimmed, const PageControls &c)
{
    if (const std::optional<int> mode = selectedOption(c, kModeCombo))
        putByte(img, L.blockStart, *mode);
    if (!c.hasName())
        return;
    const QString name = trimmed ? TrimControls(c.name()) : c.name();
    const QString stored = DecodeProfileName(img, L.blockStart + 1);
    // A name that reads back as shown keeps its bytes (and its padding) as the device has them.
    if ((trimmed ? TrimControls(stored) : stored) == name)
        return;
    // One byte per character, the same reading as the fill; others become '?'.
    const QByteArray bytes = name.toLatin1().left(kProfileNameBytes);
    for (int i = 0; i < kProfileNameBytes; ++i)
        putByte(img, L.blockStart + 1 + i, i < bytes.size() ? uint8_t(bytes[i]) : 0x20);
}

} // namespace

void ControlsToImage(ImageSpan img, const TSettingsLayout &L, TSettingsFamily family,
                     const QString &deviceType, const VERSION &m, const PageControls &c)
{
    const int items = qBound(0, m.item, kMaxItems);
    if (family == TSettingsFamily::Airplane) {
        // Only the combos the fixed map fills from the device are written back.
        const int mapped = int(airplaneMap(deviceType).size());
        for (int i = 0; i < qMin(items, mapped); ++i)
            if (m.items[size_t(i)]._mode != imHidden)
                if (const std::optional<int> index = selectedOption(c, i))
                    putByte(img, L.valueStart + i, *index);
        return;
    }

    if (m.site._enabled)
        storeProfile(img, L, family != TSettingsFamily::Generic, c);

    if (family == TSettingsFamily::Generic) {
        for (int i = 0; i < items; ++i) {
            const int mode = m.items[size_t(i)]._mode;
            if (mode == imHidden || !c.hasCombo(i))
                continue;
            const std::optional<int> index = selectedOption(c, i);
            if (index)
                putByte(img, L.valueStart + i, *index);
            const bool custom = c.comboIndex(i) >= 0 && c.comboIndex(i) + 1 == c.comboCount(i);
            if (!ModeHasSpin(mode) || !custom || !c.hasSpin(i))
                continue;
            const double shown = c.spinValue(i);
            if (stillStandIn(c, PageControls::Spin, i, shown))
                continue;
            const long v = std::lround(mode == imComboTenths ? shown * 10.0 : shown);
            const int word = int(qBound(0L, v, 65535L));
            putByte(img, L.valueStart + 16 + 2 * i, word >> 8);
            putByte(img, L.valueStart + 17 + 2 * i, word);
        }
        return;
    }

    int curve = 0, table = 0;
    for (int i = 0; i < items; ++i) {
        const ITEM &it = m.items[size_t(i)];
        const int mi = comboOffset(it);
        const long at = L.valueStart + i;
        const std::optional<int> index = selectedOption(c, i);
        switch (it._mode) {
        case imCurveBars:
        case imCurveGraph:
            if (index)
                putByte(img, at, *index);
            if (c.hasText(i))
                hexInto(img, L.valueStart + 544 + 128L * curve, 128, c.text(i));
            ++curve;
            break;
        case imTableBars:
        case imTableGraph:
            if (index)
                putByte(img, at, *index);
            if (c.hasText(i))
                hexInto(img, L.valueStart + 32 + 256L * table, 256, c.text(i));
            ++table;
            break;
        case imTrackBar:
        case imTrackBar2:
            if (c.hasTrack(i) && !stillStandIn(c, PageControls::Track, i, c.trackValue(i)))
                putByte(img, at, c.trackValue(i));
            break;
        case imHidden:
        case imDisplay:
            break;
        case imComboChart:
            if (index)
                putByte(img, at, *index);
            break;
        default: // kinds 0, 1, 2 and those outside 0..11
            if (index)
                putByte(img, at, mi + *index);
            break;
        }
    }
}
