#pragma once
// Curves and tables of the parameter pages as their editors see them: the hex forms stored in
// the pages, the curve editor's node rules and the track-bar editor's rules. No widgets: the
// windows draw these and feed them the mouse and the bars.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int kTableLength = 256;    // levels 0..255, 255 = 100 %
constexpr int kCurveLength = 64;     // big-endian 16-bit RPM points
constexpr int kTableHexLength = 512; // two digits per byte
constexpr int kCurveHexLength = 256;
constexpr int kEditorNodeCapacity = 64;

using TableBytes = std::array<std::uint8_t, kTableLength>;
using CurvePoints = std::array<std::uint16_t, kCurveLength>;

// Exactly 512 (table) or 256 (curve) hex digits, either case; anything else gives nothing.
std::optional<TableBytes> ParseTableHex(const QString &text);
std::optional<CurvePoints> ParseCurveHex(const QString &text);
// Upper-case digits, high nibble first.
QString TableToHex(const TableBytes &table);
QString CurveToHex(const CurvePoints &curve);

// Nearest whole number, halves to the even neighbour.
int RoundHalfEven(float v);

// The value at j on the straight line from (a, va) to (b, vb): 32-bit slope, halves to even.
// The editor's redraw and the table's node search share it, so a polyline is found again.
int LinePoint(int a, int va, int b, int vb, int j);

// An RPM range read from the selected entries of the minimum and maximum combos.
struct RpmRange {
    int min = 0;
    int max = 0;
};
enum class RpmRangeError { None, NoNumber, NotRising };
// Both entries must hold a whole number 0..65535 before "rpm", the minimum below the maximum.
RpmRangeError ReadRpmRange(const QString &minEntry, const QString &maxEntry, RpmRange *out);

// The curve editor's state and rules. Table mode edits 256 levels, curve mode 64 RPM points;
// the window is in curve mode exactly when its last node is 63.
class CurveEditor
{
public:
    CurveEditor();

    bool CurveMode() const { return FNodeCount > 0 && FNodes[size_t(FNodeCount - 1)] == 63; }
    int PointCount() const { return CurveMode() ? kCurveLength : kTableLength; }
    // The lock point the rules use: a curve's lock entry below 1 ("Off") or past the last
    // point holds nothing but the last point.
    int LockPoint() const;

    // Mouse position on the plot (pixels, plot height) to point and value.
    void MouseToPoint(double mouseX, double mouseY, int plotHeight, int *x, int *y) const;

    void LeftDown(int x, int y);
    void RightDown(int x, int y);
    void OtherDown() { RebuildCurve(); }
    void MouseMove(int x, int y);
    void MouseUp() { FDragging = false; }
    void Initialize();
    void RebuildCurve();
    QString ReadOut(int x, int y, bool moving) const;

    // Table: the levels and the nodes found in them (at most 17). Curve: the points scaled to
    // editor units, every point a node. The node limit is clamped to what FNodes holds.
    void LoadTable(const TableBytes &table, int nodeLimit);
    void LoadCurve(const CurvePoints &curve, const RpmRange &range, int lockPoint, int nodeLimit);
    TableBytes Table() const;
    CurvePoints Curve(const RpmRange &range) const;

    bool FDragging = false;
    int FSelectedNode = 0;
    std::array<std::int32_t, 256> FValues{};
    std::array<std::int32_t, kEditorNodeCapacity> FNodes{};
    int FNodeCount = 2;
    float FXScale = 2.0f;
    float FYScale = 1.0f;
    float FYOffset = 0.0f;
    int FNodeLimit = 16;
    int FLockPoint = 0;

private:
    int hitDistance() const { return CurveMode() ? 4 : 8; }
    bool locked(int x) const { return CurveMode() && x >= LockPoint() - 1; }
    int adjustValue(int s, int x, int y);
    void setNodeValue(int s, int x, int y);
    void findTableNodes();
};

// The track-bar editor's rules: bars that never fall from left to right, a raised bar
// carrying the later ones with it, and with linear fill the straight line between two bars
// moved one after the other. Each bar snaps to its step and keeps to the range, as the
// track control does.
class TrackBarRules
{
public:
    static constexpr int kNoAnchor = 256;

    void BuildTrackBars(int count, int minimum, int maximum);
    void SetStep(int bar, int step);
    // Sets a bar as the control does; the change rules run when its value changes.
    void SetValue(int bar, int value);
    // Ticking or unticking the linear box forgets the anchor.
    void SetLinear(bool on);

    int Count() const { return FBarCount; }
    int Minimum() const { return FMinimum; }
    int Maximum() const { return FMaximum; }
    int Value(int bar) const { return FBars[size_t(bar)].value; }
    int Step(int bar) const { return FBars[size_t(bar)].step; }
    int Anchor() const { return FAnchor; }
    bool Linear() const { return FLinear; }
    int LastChanged() const { return FLastChanged; }

private:
    struct Bar {
        int value = 0;
        int step = 1;
    };
    int snapped(int bar, long long value) const;
    void TrackBarChange(int t);

    std::vector<Bar> FBars;
    int FBarCount = 0;
    int FMinimum = 0;
    int FMaximum = 0;
    int FAnchor = kNoAnchor;
    bool FLinear = false;
    int FLastChanged = -1;
};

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
bool IsRpmCurveMode(int mode);
// The editor's state for the stored text. A text that is no complete table or curve opens
// as the pages' starting shape (the straight table, or the line from min to max).
EditRefusal LoadCurveEditor(const CurveEditInput &in, CurveEditor *editor, RpmRange *range);
QString CurveEditorResult(const CurveEditor &editor, int mode, const RpmRange &range);
// Mode 3: 64 bars over the RPM range (a stored 0 shows as the minimum), step 50 once loaded.
// Other modes: 256 bars over 0..255.
EditRefusal LoadTrackBars(const CurveEditInput &in, TrackBarRules *bars, RpmRange *range);
QString TrackBarResult(const TrackBarRules &bars, int mode);
