#include "pages/rowvalues.h"

#include "app/utils.h"
#include "pages/modelloader.h"
#include "platform/inifile.h"

#include <array>
#include <cmath>

bool RpmOfEntry(const QString &entry, int *rpm)
{
    const qsizetype at = entry.indexOf(QLatin1String("rpm"));
    return at > 0 && IniFile::parseInteger(entry.left(at), rpm);
}

QString StartCurveHex(int minRpm, int maxRpm)
{
    const float s = float(maxRpm - minRpm) * 0.00390625f;
    std::array<unsigned char, 128> bytes{};
    for (int l = 0; l < 64; ++l) {
        const double v = std::trunc(4.0 * l * double(s) + minRpm);
        const int word = int(qBound(0.0, v, 65535.0));
        bytes[size_t(2 * l)] = uchar(word >> 8);
        bytes[size_t(2 * l + 1)] = uchar(word & 0xFF);
    }
    return BytesToHex(bytes.data(), int(bytes.size()));
}

QString StartTableHex()
{
    std::array<unsigned char, 256> bytes{};
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = uchar(i);
    return BytesToHex(bytes.data(), int(bytes.size()));
}

namespace
{
bool entryNumber(const QString &entry, double *out)
{
    return ParseModelNumber(QString(entry).remove(QLatin1String("(*)")), out);
}
} // namespace

bool TrackSetupOf(const ITEM &item, const QStringList &options, TrackSetup *out, QString *error)
{
    TrackSetup t;
    if (item._max != QLatin1String("0")) {
        if (!ParseModelNumber(item._min, &t.minimum) || !ParseModelNumber(item._max, &t.maximum)) {
            *error = QStringLiteral("the range '%1' to '%2' is no pair of numbers").arg(item._min, item._max);
            return false;
        }
        t.frequency = 1;
        t.value = t.minimum;
        *out = t;
        return true;
    }
    if (options.isEmpty()) {
        *error = QStringLiteral("the option list is empty");
        return false;
    }
    double second = 0;
    if (!entryNumber(options.first(), &t.minimum) || !entryNumber(options.last(), &t.maximum) ||
        (options.size() > 1 && !entryNumber(options[1], &second))) {
        *error =
            QStringLiteral("the option list '%1' is not made of numbers").arg(options.join(QLatin1Char('|')));
        return false;
    }
    t.frequency = options.size() > 1 ? second - t.minimum : 1;
    // The position of the marked option is the start value, as the pages have always shown it.
    t.value = FindDefaultIndex(options);
    if (t.value < t.minimum || t.value > t.maximum)
        t.value = t.minimum;
    *out = t;
    return true;
}
