/*
 * Builds the starting hex text of curves and tables and the step values of track bars.
 * TrackValuesOf takes its steps from one of two sources. When _max is anything but the text "0",
 * it uses the numeric _min.._max range; otherwise it reads the option list as numbers. It writes
 * *values and *start only on success and sets *error only on failure.
 */
#include "pages/rowvalues.h"

#include "pages/curvemath.h"

#include "pages/modelloader.h"
#include "platform/inifile.h"
#include "platform/textutils.h"

#include <array>
#include <cmath>

QString StartCurveHex(int minRpm, int maxRpm)
{
    return CurveToHex(StartCurve(minRpm, maxRpm));
}

QString StartTableHex()
{
    return TableToHex(StartTable());
}

namespace
{
bool entryNumber(const QString &entry, double *out)
{
    // The default mark is removed from a copy, so "20(*)" reads as 20.
    return ParseModelNumber(QString(entry).remove(QLatin1String("(*)")), out);
}
} // namespace

bool TrackValuesOf(const ITEM &item, const QStringList &options, QList<double> *values, double *start,
                   UserText *error)
{
    QList<double> out;
    if (item._max != QLatin1String("0")) {
        double low = 0, high = 0;
        if (!ParseModelNumber(item._min, &low) || !ParseModelNumber(item._max, &high) ||
            !std::isfinite(low) || !std::isfinite(high)) {
            *error = {"track_range", "the range '%1' to '%2' is no pair of numbers", {item._min, item._max}};
            return false;
        }
        // Steps run in ones from low and stop at kMaxTrackValues. The small tolerance keeps a high
        // reached through rounding, so 1 to 4 gives 1, 2, 3, 4.
        for (double v = low; v <= high + 1e-9 && out.size() < kMaxTrackValues; v += 1)
            out.append(v);
        // A high below low yields no step, so low alone is offered.
        if (out.isEmpty())
            out.append(low);
        *values = out;
        *start = low;
        return true;
    }
    if (options.isEmpty()) {
        *error = {"track_empty", "the option list is empty"};
        return false;
    }
    for (const QString &entry : options) {
        double v = 0;
        if (!entryNumber(entry, &v) || !std::isfinite(v)) {
            *error = {"track_not_numbers",
                      "the option list '%1' is not made of numbers",
                      {options.join(QLatin1Char('|'))}};
            return false;
        }
        out.append(v);
    }
    *values = out;
    // The bar starts on the marked value itself, not on the mark's position.
    *start = out[FindDefaultIndex(options)];
    return true;
}
