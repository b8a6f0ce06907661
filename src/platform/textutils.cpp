/*
 * Converts between hex text and bytes, parses numbers, trims texts, and splits and expands option
 * lists. SplitText picks a quoting splitter for one-character delimiters and a left-cutting one
 * for longer ones. ExpandValueList splits at "|" and sends entries holding both '-' and '/'
 * through expandEntry and expandRange. It empties the whole list on the first error.
 */
#include "platform/textutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int HexDigitToInt(char c)
{
    // The signed char cast makes bytes from 0x80 up negative, so they match no range whatever the
    // signedness of char.
    const signed char s = static_cast<signed char>(c);
    if (s >= '0' && s <= '9')
        return s - '0';
    if (s >= 'A' && s <= 'F')
        return s - 'A' + 10;
    if (s >= 'a' && s <= 'f')
        return s - 'a' + 10;
    return -1;
}

int HexToBytes(const char *text, unsigned char *out, std::size_t capacity)
{
    const std::size_t n = text ? std::strlen(text) : 0;
    // A null text counts as length 0 and gives -1. The checks run in this order, so a
    // one-character text is -1, not -2.
    if (n < 2)
        return -1;
    if (n % 2 != 0)
        return -2;
    if (n / 2 > capacity)
        return -3;
    for (std::size_t i = 0; i < n / 2; ++i) {
        const int high = HexDigitToInt(text[2 * i]);
        const int low = HexDigitToInt(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return -1;
        // "1F" gives 1 * 16 + 15 = 31.
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return int(n / 2);
}

int HexToBytes(const QString &text, unsigned char *out, std::size_t capacity)
{
    // Non-Latin-1 characters become '?', which is no hex digit.
    return HexToBytes(text.toLatin1().constData(), out, capacity);
}

bool IsHexText(const QString &text)
{
    // The < 0x80 test must come before narrowing: U+0141 would otherwise cut to 0x41, 'A', and
    // pass.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x80 && HexDigitToInt(char(c.unicode())) >= 0; });
}

bool ParseDecimal(const QString &text, double *out)
{
    QString t = text.trimmed();
    // "3,5" gives 3.5; "1,000.5" becomes "1.000.5" and is refused.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

QString TrimControls(const QString &text)
{
    qsizetype from = 0, to = text.size();
    // Only code units up to 0x20 count (space, tab, line breaks, NUL); every character above
    // stays.
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

int BytesToHex(const unsigned char *data, int count, char *out)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        // High nibble first: {0x1F, 0xA0} gives "1FA0".
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    // A count of zero or less writes only the terminator at out[0] and returns 0.
    out[2 * (count > 0 ? count : 0)] = '\0';
    return 2 * (count > 0 ? count : 0);
}

QString BytesToHex(const unsigned char *data, int count)
{
    // One extra byte for the terminator; the QString takes only the n digits before it.
    QByteArray buffer(2 * qMax(count, 0) + 1, '\0');
    const int n = BytesToHex(data, count, buffer.data());
    return QString::fromLatin1(buffer.constData(), n);
}

namespace
{

QStringList splitOneChar(QChar delimiter, const QString &text)
{
    QStringList pieces;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Inside quotes the delimiter is plain text, and a doubled quote stands for one quote:
        // "a""b" gives a"b.
        if (text[i] == QLatin1Char('"')) {
            QString piece;
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        piece += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    // Text after the closing quote up to the next delimiter becomes a piece of its
                    // own: "ab"cd,e gives ab, cd, e.
                    break;
                }
                piece += text[i++];
            }
            pieces.append(piece);
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != delimiter)
                ++i;
            // A delimiter at the start gives an empty piece first: ",a" gives "", "a".
            pieces.append(text.mid(start, i - start));
        }
        if (i < n && text[i] == delimiter) {
            ++i;
            // Without this a trailing delimiter would add nothing: "a," gives "a", "" and ",,"
            // gives three empty pieces; an empty text gives no pieces.
            if (i == n)
                pieces.append(QString());
        }
    }
    return pieces;
}

QStringList splitFromLeft(const QString &delimiter, const QString &text, int limit)
{
    QStringList pieces;
    QString rest = text;
    int budget = limit > 0 ? limit : -1;
    for (;;) {
        const qsizetype at = rest.indexOf(delimiter);
        // Budget 1 means the last allowed piece takes the rest: limit 3 on "a::b::c::d" gives a,
        // b, "c::d".
        if (at < 0 || budget == 1) {
            pieces.append(rest);
            break;
        }
        pieces.append(rest.left(at));
        rest.remove(0, at + delimiter.size());
        if (budget > 0)
            --budget;
    }
    if (limit > 0) {
        // "a::b" with limit 3 is padded to a, b, "".
        while (pieces.size() < limit)
            pieces.append(QString());
    } else if (limit == 0) {
        // Limit 0 on "a::::" leaves just "a", and on an empty text leaves no piece at all.
        while (!pieces.isEmpty() && pieces.last().isEmpty())
            pieces.removeLast();
    }
    return pieces;
}

bool toFloat(const QString &text, float *out)
{
    bool ok = false;
    // *out stays untouched when the text is not a number.
    const float v = text.trimmed().toFloat(&ok);
    if (ok)
        *out = v;
    return ok;
}

// Fixed-point with one decimal, halves away from zero, as the option texts have always been.
QString oneDecimal(float v)
{
    // Extended precision and roundl round halves away from zero: 0.25f gives 2.5, then 3, then
    // "0.3"; -0.25f gives "-0.3".
    const long double tenths = std::roundl(static_cast<long double>(v) * 10.0L);
    return QString::number(double(tenths / 10.0L), 'f', 1);
}

// Appends the values of start-end/step. The comparison is done the way the device option
// indexes were fixed: the running value rounded to two decimals in extended precision
// against the end held as a 32-bit float.
bool expandRange(const QString &startText, const QString &endText, const QString &stepText, QStringList *out,
                 UserText *error)
{
    float start = 0, end = 0, step = 0;
    const QStringList range{startText, endText, stepText};
    if (!toFloat(startText, &start) || !toFloat(endText, &end) || !toFloat(stepText, &step)) {
        *error = {"range_invalid", "'%1-%2/%3' is not a valid range", range};
        return false;
    }
    // Written as !(step > 0) so a NaN step is refused as well.
    if (!(step > 0.0f)) {
        *error = {"range_step", "range '%1-%2/%3' has a step of zero or less", range};
        return false;
    }
    const long double endValue = static_cast<long double>(end);
    float v = start;
    for (;;) {
        // Rounding to hundredths keeps drift below 0.005 from repeated float additions out of the
        // comparison. "1-3/0.5" runs 1, 1.5, 2, 2.5, 3 and stops at 3.5: five values.
        const long double r = std::nearbyintl(static_cast<long double>(v) * 100.0L) * 0.01L;
        if (r > endValue)
            break;
        // The cap counts the whole output, including values of earlier entries of the same list,
        // and is checked before each append.
        if (out->size() >= kMaxExpandedValues) {
            *error = {"range_long", "range '%1-%2/%3' gives more than %4 values",
                      range + QStringList{QString::number(kMaxExpandedValues)}};
            return false;
        }
        out->append(oneDecimal(v));
        const float next = static_cast<float>(v + step);
        // With start 1e8 and step 0.5 the float spacing there is 8, so 1e8 + 0.5 rounds back to
        // 1e8.
        if (next == v) { // the step vanishes at this magnitude: the loop would never end
            *error = {"range_stuck", "range '%1-%2/%3' cannot be expanded", range};
            return false;
        }
        v = next;
    }
    return true;
}

// One entry "head/step" with head "start-end"; fewer than two parts adds part 1 alone.
bool expandEntry(const QString &entry, QStringList *out, UserText *error)
{
    const QStringList slash = splitOneChar(QLatin1Char('/'), entry);
    // "1-3/0.5" gives slash [1-3, 0.5] and parts [1, 3]; "/2" leaves slash[0] empty, so parts is
    // empty and the entry is reported as empty.
    const QStringList parts = slash.isEmpty() ? QStringList() : splitOneChar(QLatin1Char('-'), slash[0]);
    if (parts.size() >= 2) {
        if (slash.size() < 2) {
            *error = {"range_no_step", "range '%1' has no step", {entry}};
            return false;
        }
        return expandRange(parts[0], parts[1], slash[1], out, error);
    }
    if (parts.isEmpty()) {
        *error = {"option_empty", "option '%1' is empty before '/'", {entry}};
        return false;
    }
    // A head with no '-' is kept verbatim and any step is dropped: "5/2" gives "5".
    out->append(parts[0]);
    return true;
}

} // namespace

QStringList SplitText(const QString &delimiter, const QString &text, int limit)
{
    // A one-character delimiter takes the quoting path and ignores limit, even 0; an empty
    // delimiter returns the text as one piece.
    if (delimiter.size() == 1)
        return splitOneChar(delimiter[0], text);
    if (delimiter.isEmpty())
        return text.isEmpty() ? QStringList() : QStringList{text};
    return splitFromLeft(delimiter, text, limit);
}

QStringList ExpandValueList(const QString &text, UserText *error)
{
    UserText localError;
    // Helpers always get somewhere to write an error, even when the caller passed none.
    UserText *err = error ? error : &localError;
    *err = UserText();
    QStringList out;
    if (text.isEmpty())
        return out;
    bool ok = true;
    if (text.contains(QLatin1Char('|'))) {
        // Entries lacking '-' or '/' are copied verbatim: "auto|1-3/1" gives auto, 1.0, 2.0, 3.0.
        // "|" takes the one-character path, so "a|" keeps a final empty entry.
        for (const QString &entry : SplitText(QStringLiteral("|"), text, 0)) {
            if (entry.contains(QLatin1Char('-')) && entry.contains(QLatin1Char('/')))
                ok = expandEntry(entry, &out, err);
            else
                out.append(entry);
            if (!ok)
                break;
        }
    } else {
        // Without '|' the whole text goes to expandEntry: "abc" comes back as one entry and "x-y"
        // fails for lack of a step.
        ok = expandEntry(text, &out, err);
    }
    if (!ok)
        out.clear();
    return out;
}

int FindDefaultIndex(const QStringList &list)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].contains(QLatin1String("(*)")))
            return i;
    // Also 0 for an empty list, which callers cannot tell from a match at index 0.
    return 0;
}
