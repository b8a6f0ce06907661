#pragma once
// Starting values of the parameter rows before any device value arrives.
#include "pages/paramodel.h"

#include <QString>
#include <QStringList>

// The RPM of an option such as "10000rpm": the whole number before the first "rpm".
bool RpmOfEntry(const QString &entry, int *rpm);

// A 64-point RPM curve from `minRpm` to `maxRpm` as hex text (256 digits): point l is the
// integer part of 4 l s + min with s = (max - min) / 256 held as a 32-bit float.
QString StartCurveHex(int minRpm, int maxRpm);
// The table 0, 1, ..., 255 as hex text (512 digits).
QString StartTableHex();

struct TrackSetup {
    double minimum = 0;
    double maximum = 0;
    double frequency = 1;
    double value = 0;
};
// Range, tick step and start position of a track bar: from `_min`/`_max`, or from the option
// list when `_max` is "0". False (and *error) when a number cannot be read.
bool TrackSetupOf(const ITEM &item, const QStringList &options, TrackSetup *out, QString *error);
