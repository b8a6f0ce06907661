#pragma once
// Starting values of the parameter rows before any device value arrives.
#include "pages/paramodel.h"

#include <QList>
#include <QString>
#include <QStringList>

// RPM options and curve points are 16-bit values.
constexpr int kMaxRpm = 65535;

// The RPM of an option such as "10000rpm": the whole number before the first "rpm", which
// must lie in 0..kMaxRpm.
bool RpmOfEntry(const QString &entry, int *rpm);

// A 64-point RPM curve from `minRpm` to `maxRpm` as hex text (256 digits): point l is the
// integer part of 4 l s + min with s = (max - min) / 256 held as a 32-bit float.
QString StartCurveHex(int minRpm, int maxRpm);
// The table 0, 1, ..., 255 as hex text (512 digits).
QString StartTableHex();

// Most values a track bar offers; a wider range is cut there.
constexpr int kMaxTrackValues = 10001;

// The values a track bar offers and its start value: `_min` to `_max` in steps of 1, or,
// when `_max` is "0", the option list's values with the one marked "(*)" (else the first)
// to start with. False (and *error) when a number cannot be read.
bool TrackValuesOf(const ITEM &item, const QStringList &options, QList<double> *values, double *start,
                   QString *error);
