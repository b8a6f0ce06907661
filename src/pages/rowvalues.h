#pragma once
// Starting values of the parameter rows before any device value arrives.
#include "pages/paramodel.h"
#include "platform/usertext.h"

#include <QList>
#include <QString>
#include <QStringList>

// The starting curve and table of the curve maths (StartCurve, StartTable) as hex text, the
// form the pages store.
QString StartCurveHex(int minRpm, int maxRpm);
QString StartTableHex();

// Most values a track bar offers; a wider range is cut there.
constexpr int kMaxTrackValues = 10001;

// The values a track bar offers and its start value: `_min` to `_max` in steps of 1, or,
// when `_max` is "0", the option list's values with the one marked "(*)" (else the first)
// to start with. False (and *error) when a number cannot be read.
bool TrackValuesOf(const ITEM &item, const QStringList &options, QList<double> *values, double *start,
                   UserText *error);
