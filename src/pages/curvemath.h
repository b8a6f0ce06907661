#pragma once
// Curves and tables of the parameter pages as their editors see them: the hex forms stored in
// the pages and the curve editor's node rules. No widgets: the window draws these and feeds
// them the mouse.
#include "pages/paramodel.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

constexpr int kTableLength = 256;    // levels 0..255, 255 = 100 %
constexpr int kCurveLength = 64;     // big-endian 16-bit RPM points
constexpr int kTableHexLength = 512; // two digits per byte
constexpr int kCurveHexLength = 256;

using TableBytes = std::array<std::uint8_t, kTableLength>;
using CurvePoints = std::array<std::uint16_t, kCurveLength>;

// RPM options and curve points are 16-bit values.
constexpr int kMaxRpm = 65535;
// The curve editor's unit of a curve's maximum RPM: (max - min) / 256 per unit.
constexpr int kCurveTopUnit = 256;

// The RPM of an option such as "10000rpm": the whole number before the first "rpm", which
// must lie in 0..kMaxRpm.
bool RpmOfEntry(const QString &entry, int *rpm);

// The starting shapes: a 64-point RPM curve from `minRpm` to `maxRpm` (point l is the integer
// part of 4 l s + min with s = (max - min) / 256 held as a 32-bit float), and the table
// 0, 1, ..., 255.
CurvePoints StartCurve(int minRpm, int maxRpm);
TableBytes StartTable();

// Exactly 512 (table) or 256 (curve) hex digits, either case; anything else gives nothing.
std::optional<TableBytes> ParseTableHex(const QString &text);
std::optional<CurvePoints> ParseCurveHex(const QString &text);
// Upper-case digits, high nibble first.
QString TableToHex(const TableBytes &table);
QString CurveToHex(const CurvePoints &curve);

// Nearest whole number, halves to the even neighbour.
int RoundHalfEven(double v);

// The value at j on the straight line from (a, va) to (b, vb), halves to even. Only the slope
// is held in single precision; the point on the line is exact, so a table drawn by the
// controller's rules reopens on the same nodes. The editor's redraw and the table's node search
// share it, so a polyline is found again.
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
    // Arrow keys: the node last selected (with the left button or ChooseNode) moves by one
    // point sideways (dx) or one level (dy), under the same rules as a drag. Nothing when no
    // node is selected.
    void KeyStep(int dx, int dy);
    // Tab and Shift+Tab: the next (step 1) or previous (step -1) node becomes the selected one;
    // with none selected, the first or the last. Past either end nothing is selected and the
    // result is false, so the keys go on to the window's other controls.
    bool ChooseNode(int step);
    bool HasSelection() const { return FSelected; }
    void Initialize();
    // The straight lines between the nodes, no segment falling. A curve's points above its
    // maximum (one lowered since the curve was stored) are held at the maximum from the first
    // touch on, as the track bars hold them, so an edited curve never rises above its last point.
    void RebuildCurve();
    QString ReadOut(int x, int y, bool moving) const;
    // The read-out of the chosen node (HasSelection): a curve's point in the RPM Ok stores for
    // it, a table's node in percent as the mouse reads it.
    QString NodeReadOut() const;

    // Table: the levels and the nodes found in them (at most 17). Curve: the points scaled to
    // editor units, every point a node. The node limit is clamped to what FNodes holds.
    void LoadTable(const TableBytes &table, int nodeLimit);
    void LoadCurve(const CurvePoints &curve, const RpmRange &range, int lockPoint, int nodeLimit);
    TableBytes Table() const;
    // The points in RPM, scaled back from the editor, the last one the maximum. A curve whose
    // editor values are still those it opened with comes back as it was: looking at a curve
    // changes none of it.
    CurvePoints Curve(const RpmRange &range) const;

    bool FDragging = false;
    int FSelectedNode = 0;
    std::array<std::int32_t, 256> FValues{};
    std::array<std::int32_t, kMaxCurveNodes> FNodes{};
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
    void moveNode(int s, int x, int y);
    void nodeRemoved(int k);
    void findTableNodes();

    bool FSelected = false; // FSelectedNode names a node the keys may move
    // The curve as LoadCurve got it, its range, and the editor values it opened as.
    CurvePoints FOpened{};
    RpmRange FOpenedRange{};
    std::array<std::int32_t, kCurveLength> FOpenedUnits{};
    bool FCurveOpened = false;
};
