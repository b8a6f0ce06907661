/*
 * Connects a parameter's stored hex text to the curve editor and the track bars. For modes that
 * ModeIsCurve accepts, the RPM range is read from the min and max combo entries first, and a
 * missing or non-rising range refuses the editor; table modes need no range. Each loader parses
 * the stored text or falls back to the starting shape, and the Result functions turn the edited
 * state back into hex.
 */
#include "pages/curveedit.h"

#include "pages/paramodel.h"
#include "pages/rowvalues.h"

#include <algorithm>

namespace
{
// NoNumber, and any value outside the enum, become NoRpmRange.
EditRefusal readRange(const CurveEditInput &in, RpmRange *range)
{
    switch (ReadRpmRange(in.minEntry, in.maxEntry, range)) {
    case RpmRangeError::None:
        return EditRefusal::None;
    case RpmRangeError::NotRising:
        return EditRefusal::RpmRangeNotRising;
    case RpmRangeError::NoNumber:
        break;
    }
    return EditRefusal::NoRpmRange;
}

CurvePoints storedCurve(const QString &hex, const RpmRange &range)
{
    if (auto curve = ParseCurveHex(hex))
        return *curve;
    return StartCurve(range.min, range.max);
}

TableBytes storedTable(const QString &hex)
{
    if (auto table = ParseTableHex(hex))
        return *table;
    return StartTable();
}
} // namespace

EditRefusal LoadCurveEditor(const CurveEditInput &in, CurveEditor *editor, RpmRange *range)
{
    *range = RpmRange{};
    if (!ModeIsCurve(in.mode)) {
        editor->LoadTable(storedTable(in.hex), in.maxNode);
        return EditRefusal::None;
    }
    if (const EditRefusal refusal = readRange(in, range); refusal != EditRefusal::None)
        return refusal;
    editor->LoadCurve(storedCurve(in.hex, *range), *range, in.lockIndex, in.maxNode);
    return EditRefusal::None;
}

QString CurveEditorResult(const CurveEditor &editor, int mode, const RpmRange &range)
{
    return ModeIsCurve(mode) ? CurveToHex(editor.Curve(range)) : TableToHex(editor.Table());
}

EditRefusal LoadTrackBars(const CurveEditInput &in, TrackBarRules *bars, RpmRange *range)
{
    *range = RpmRange{};
    if (!ModeIsCurve(in.mode)) {
        const TableBytes table = storedTable(in.hex);
        bars->BuildTrackBars(kTableLength, 0, 255);
        for (int j = 0; j < kTableLength; ++j)
            bars->SetValue(j, table[size_t(j)]);
        return EditRefusal::None;
    }
    if (const EditRefusal refusal = readRange(in, range); refusal != EditRefusal::None)
        return refusal;
    const CurvePoints curve = storedCurve(in.hex, *range);
    bars->BuildTrackBars(kCurveLength, range->min, range->max);
    for (int j = 0; j < kCurveLength; ++j) {
        const int raw = curve[size_t(j)];
        // The bars start at the range's minimum, so an empty stored point sits on the bottom bar
        // instead of below it.
        bars->SetValue(j, raw == 0 ? range->min : raw);
        bars->SetStep(j, 50);
    }
    return EditRefusal::None;
}

QString TrackBarResult(const TrackBarRules &bars, int mode)
{
    if (ModeIsCurve(mode)) {
        CurvePoints curve{};
        for (int j = 0; j < kCurveLength && j < bars.Count(); ++j)
            curve[size_t(j)] = std::uint16_t(std::clamp(bars.Value(j), 0, 0xFFFF));
        return CurveToHex(curve);
    }
    TableBytes table{};
    for (int j = 0; j < kTableLength && j < bars.Count(); ++j)
        table[size_t(j)] = std::uint8_t(bars.Value(j) & 0xFF);
    return TableToHex(table);
}
