#pragma once
// Opening the curve and track-bar editors on a parameter's stored text, and the text they give back.
#include "pages/curvemath.h"
#include "pages/trackbarrules.h"

#include <QString>

// What opening an editor on a stored text needs and gives. `mode` is the parameter's kind:
// 8 table and 9 RPM curve in the curve editor, 3 RPM curve and 4 table on track bars.
enum class EditRefusal { None, NoRpmRange, RpmRangeNotRising };
struct CurveEditInput {
    int mode = 8;
    QString hex;
    QString minEntry; // selected entries of the minimum and maximum RPM combos (curves)
    QString maxEntry;
    int lockIndex = 0; // selected index of the lock combo (mode 9)
    int maxNode = 16;
};

// The editor's state for the stored text. A text that is no complete table or curve opens
// as the pages' starting shape (the straight table, or the line from min to max).
EditRefusal LoadCurveEditor(const CurveEditInput &in, CurveEditor *editor, RpmRange *range);
QString CurveEditorResult(const CurveEditor &editor, int mode, const RpmRange &range);
// Mode 3: 64 bars over the RPM range (a stored 0 shows as the minimum), step 50 once loaded.
// Other modes: 256 bars over 0..255.
EditRefusal LoadTrackBars(const CurveEditInput &in, TrackBarRules *bars, RpmRange *range);
QString TrackBarResult(const TrackBarRules &bars, int mode);
