#include "tools/calculator.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr int32_t kGovernorKeys[kGovernorRows] = {
    10000,  10161,  10327,  10499,  10676,  10860,  11050,  11246,  11450,  11583,  11719,  11858,  12000,
    12146,  12295,  12448,  12605,  12766,  12931,  13100,  13274,  13453,  13636,  13825,  14019,  14218,
    14423,  14634,  14851,  15075,  15306,  15544,  15789,  16043,  16304,  16575,  16854,  17143,  17442,
    17751,  18072,  18282,  18496,  18715,  18939,  19169,  19405,  19646,  19894,  20148,  20408,  20675,
    20950,  21231,  21521,  21818,  22124,  22438,  22762,  23095,  23438,  23791,  24155,  24530,  24917,
    25316,  25729,  26155,  26596,  27051,  27523,  28011,  28517,  28846,  29183,  29528,  29880,  30242,
    30612,  30992,  31381,  31780,  32189,  32609,  33040,  33482,  33937,  34404,  34884,  35377,  35885,
    36408,  36946,  37500,  38071,  38660,  39267,  39894,  40541,  41209,  41899,  42614,  43353,  44118,
    44910,  45113,  45837,  46584,  47356,  48154,  48980,  49834,  50719,  51635,  52228,  52836,  53457,
    54093,  54745,  55412,  56096,  56797,  57515,  58252,  59009,  59785,  60582,  61400,  62241,  63105,
    63993,  64907,  65847,  66815,  67812,  68839,  69897,  70989,  72115,  73278,  74479,  75719,  77002,
    78329,  79702,  81125,  82057,  83011,  83987,  84986,  86009,  87057,  88132,  89233,  90361,  91519,
    92707,  93926,  95178,  96463,  97784,  99141,  100536, 101971, 103448, 104969, 106534, 108147, 109810,
    111524, 113293, 115119, 117005, 118953, 120968, 123052, 125209, 127443, 128908, 130406, 131941, 133511,
    135120, 136768, 138456, 140187, 141961, 143781, 145649, 147565, 149533, 151553, 153629, 155763, 157957,
    160214, 162536, 164926, 167387, 169924, 172538, 175234, 178015, 180886, 183852, 186916, 190084, 193361,
    196754, 200267,
};

// Nearest multiple of 10^-decimals, ties to even.
double roundTo(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(x * scale) / scale;
}

// The 32-bit float the calculator keeps its speeds and voltages in; beyond its range (stored
// values only) it is infinite rather than undefined.
float single(double x)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (x > kMax)
        return std::numeric_limits<float>::infinity();
    if (x < -kMax)
        return -std::numeric_limits<float>::infinity();
    return float(x);
}

std::array<GovernorRow, kGovernorRows> buildGovernorTable()
{
    std::array<GovernorRow, kGovernorRows> table{};
    for (int r = 0; r < kGovernorRows; ++r) {
        // Throttle in steps of 1/256 from 152/256 up, shown to one decimal
        // (half up) and never below 60 %. The products are exact in binary.
        const double percent = (152 + r % kGovernorRangeRows) * 100.0 / 256.0;
        const double shown = std::floor(percent * 10.0 + 0.5) / 10.0;
        table[size_t(r)] = GovernorRow{kGovernorKeys[r], float(std::max(60.0, shown))};
    }
    return table;
}

// Cell-voltage texts end in "V"; the number before it may use "." or ",".
bool readCellVoltage(const QString &text, double *volts)
{
    return !text.isEmpty() && ParseCalcNumber(text.chopped(1), volts);
}

// A typed whole number: its digits without leading zeros, capped; nothing left reads as 0.
QString normaliseWhole(const QString &text)
{
    QString digits;
    for (QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9') && !(digits.isEmpty() && ch == QLatin1Char('0')))
            digits += ch;
    if (digits.isEmpty())
        return QStringLiteral("0");
    if (digits.size() > 6 || digits.toInt() > kCalcMaxInput)
        return QString::number(kCalcMaxInput);
    return digits;
}

// A typed decimal number: no leading zeros before its point, the digits after it as typed, so
// "3.0" can still become "3.05"; capped like the whole boxes.
QString normaliseDecimal(const QString &text)
{
    QString whole, fraction;
    bool point = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('.')) {
            point = true;
        } else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            if (point)
                fraction += ch;
            else if (!(whole.isEmpty() && ch == QLatin1Char('0')))
                whole += ch;
        }
    }
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString number = point ? whole + QLatin1Char('.') + fraction : whole;
    // A voltage of many digits would overflow every product into "inf".
    if (whole.size() > 6 || number.toDouble() > kCalcMaxInput)
        return QString::number(kCalcMaxInput);
    return number;
}

// Replaces the selection, or inserts at the caret, with the digit; Backspace deletes the
// selection, or else the last character. Returns the caret before the text is tidied.
int applyDigitOrBackspace(QString &text, const CalcEdit &edit, CalcKey key, QChar digit)
{
    const int start = qBound(0, edit.selectionStart, int(text.size()));
    const int length = qBound(0, edit.selectionLength, int(text.size()) - start);
    if (key == CalcKey::Digit) {
        if (length > 0) {
            text.replace(start, length, digit);
            return start + 1;
        }
        const int at = qBound(0, edit.caret, int(text.size()));
        text.insert(at, digit);
        return at + 1;
    }
    if (length > 0) {
        text.remove(start, length);
        return start;
    }
    // Backspace takes the last character wherever the caret stands.
    if (!text.isEmpty())
        text.chop(1);
    return edit.caret;
}

} // namespace

const std::array<GovernorRow, kGovernorRows> &GovernorTable()
{
    static const std::array<GovernorRow, kGovernorRows> table = buildGovernorTable();
    return table;
}

int FindGovernorRow(int64_t key, int low, int high)
{
    const auto &table = GovernorTable();
    low = qBound(0, low, kGovernorRows - 1);
    high = qBound(low, high, kGovernorRows - 1);
    // Far outside the table every key gives the same end row; the distances stay in range.
    constexpr int64_t kFar = int64_t(1) << 40;
    key = std::clamp(key, -kFar, kFar);
    for (;;) {
        const int mid = (low + high) / 2;
        if (mid == low || mid == high) {
            int best = -1;
            int64_t bestDistance = 0;
            for (int r = mid - 1; r <= mid + 1; ++r) {
                if (r < 0 || r >= kGovernorRows)
                    continue;
                const int64_t distance = std::abs(key - int64_t(table[size_t(r)].erpm));
                if (best < 0 || distance < bestDistance) {
                    best = r;
                    bestDistance = distance;
                }
            }
            return best;
        }
        if (key > table[size_t(mid)].erpm)
            low = mid + 1;
        else
            high = mid - 1;
    }
}

double RoundDownToHalf(double x)
{
    const double whole = std::trunc(x);
    return x - whole > 0.5 ? whole + 0.5 : whole;
}

QString CalcFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    // The text of a value exactly halfway (6.25 to one decimal) would round away from zero:
    // such a value is moved to its even neighbour first. Twice the value in units of the last
    // digit is then an odd whole number, and exactly so (no rounding in the product).
    const double scale = std::pow(10.0, decimals);
    const double twice = value * 2 * scale;
    if (std::fma(value, 2 * scale, -twice) == 0 && std::fabs(std::fmod(twice, 2.0)) == 1.0)
        value = std::nearbyint(twice / 2) / scale;
    if (value == 0)
        value = 0; // no "-0"
    // QString::number ignores the locale: "." and no group separators.
    return QString::number(value, 'f', decimals);
}

bool ParseCalcNumber(const QString &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool ParseCalcWhole(const QString &text, int32_t *value)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return false;
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

CalcResult UpdateCalculatorValues(const std::array<QString, kCalcInputBoxes> &inputs)
{
    CalcResult result;
    int32_t head = 0, gear = 0, poles = 0, kv = 0, cells = 0;
    double pinion = 0;
    int32_t *const whole[6] = {&head, &gear, nullptr, &poles, &kv, &cells};
    for (int box = 1; box <= 6; ++box) {
        const QString &text = inputs[size_t(box - 1)];
        const bool ok = box == 3 ? ParseCalcNumber(text, &pinion) : ParseCalcWhole(text, whole[box - 1]);
        if (!ok) {
            result.unreadableBox = box;
            return result;
        }
    }
    // Each of these divides or multiplies every speed: zero teeth or poles give no result.
    if (gear <= 0)
        result.refusedBoxes << 2;
    if (pinion <= 0)
        result.refusedBoxes << 3;
    if (poles <= 0)
        result.refusedBoxes << 4;

    // Motor and electrical speed, kept in 32-bit floats as the controller's tables are.
    float motor = 0;
    if (pinion > 0) {
        const int64_t product = int64_t(head) * gear; // beyond 32 bits for large inputs
        motor = single(roundTo(double(product) / pinion, 2));
    }
    const float electrical = single(roundTo(double(poles) * double(motor), 2));
    result.motorSpeed = CalcFixed(motor, 1);
    result.electricalSpeed = CalcFixed(electrical, 1);

    if (electrical > 0) {
        const double rounded = std::nearbyint(double(electrical));
        const int64_t key = rounded < 9.0e18 ? int64_t(rounded) : std::numeric_limits<int64_t>::max();
        result.governorRange =
            key > kGovernorLowTop ? QStringLiteral("Governor_High") : QStringLiteral("Governor_Low");
        const int row = FindGovernorRow(key, 0, kGovernorRows - 1);
        result.throttle =
            CalcFixed(RoundDownToHalf(GovernorTable()[size_t(row)].throttle), 1) + QLatin1Char('%');
    }

    for (int c = 0; c < 3; ++c) {
        CalcColumn &column = result.columns[size_t(c)];
        column.cellVoltage = inputs[size_t(6 + c)];
        if (column.cellVoltage == QLatin1String("Other"))
            column.cellVoltage = QStringLiteral("0V");
        // Without a main gear the column's boxes keep their texts.
        double volts = 0;
        if (gear <= 0 || !readCellVoltage(column.cellVoltage, &volts))
            continue;
        column.cellVoltage.replace(QLatin1Char(','), QLatin1Char('.')); // stored with "."
        // Beyond a float (stored values only) there is nothing to show.
        const float pack = single(roundTo(double(cells) * volts, 2));
        if (!std::isfinite(pack)) {
            column.pack = column.head = QString();
            continue;
        }
        column.pack = CalcFixed(pack, 1) + QLatin1Char('V');
        const float speed = single(roundTo(double(kv) * double(pack) * pinion / gear, 0));
        column.head = CalcFixed(speed, 0);
        column.headBelowDesired = std::isfinite(speed) && speed != 0 && speed < float(head);
    }
    return result;
}

CalcKey CalcKeyOf(int qtKey, QChar ch, QChar *digit)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        *digit = QChar(u'0' + (qtKey - Qt::Key_0));
        return CalcKey::Digit;
    }
    if (qtKey == Qt::Key_Backspace)
        return CalcKey::Backspace;
    if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
        return CalcKey::Point;
    return CalcKey::Other;
}

bool EditWholeBox(CalcEdit &edit, CalcKey key, QChar digit)
{
    if (key != CalcKey::Digit && key != CalcKey::Backspace)
        return false;
    QString text = edit.text;
    const int caret = applyDigitOrBackspace(text, edit, key, digit);
    edit.text = normaliseWhole(text);
    // An emptied box reads 0 with the caret after it, so the next digit takes its place.
    edit.caret = edit.text == QLatin1String("0") ? 1 : qBound(0, caret, int(edit.text.size()));
    edit.selectionStart = edit.caret;
    edit.selectionLength = 0;
    return true;
}

bool EditVoltageBox(CalcEdit &edit, CalcKey key, QChar digit)
{
    if (key == CalcKey::Other)
        return false;
    QString text = edit.text;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text == QLatin1String("Other"))
        text = QStringLiteral("0");
    if (text.contains(QLatin1Char('V')))
        text.chop(1);
    if (key == CalcKey::Point) {
        if (!text.contains(QLatin1Char('.')))
            text += QLatin1Char('.');
    } else {
        applyDigitOrBackspace(text, edit, key, digit);
    }
    if (text.isEmpty())
        text = QStringLiteral("0");
    if (key != CalcKey::Point)
        text = normaliseDecimal(text);
    edit.text = text + QLatin1Char('V');
    edit.caret = int(edit.text.size());
    edit.selectionStart = edit.caret;
    edit.selectionLength = 0;
    return true;
}

QString LeaveWholeBox(const QString &text)
{
    int32_t value = 0;
    if (ParseCalcWhole(text, &value) && value > kCalcMaxInput)
        return QString::number(kCalcMaxInput);
    return text;
}

QString LeaveVoltageBox(const QString &text)
{
    double volts = 0;
    if (!readCellVoltage(text, &volts))
        return text;
    return CalcFixed(std::min<double>(volts, kCalcMaxInput), 1) + QLatin1Char('V');
}

QString CellVoltageOfEntry(int entry)
{
    switch (entry) {
    case 0:
        return QStringLiteral("3.7V");
    case 1:
        return QStringLiteral("3.3V");
    case 2:
    case 3:
        return QStringLiteral("1.2V");
    default:
        return QString();
    }
}
