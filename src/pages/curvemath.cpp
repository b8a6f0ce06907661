/*
 * Converts curve and table hex text, builds the starting shapes and runs the editor behind the
 * curve and table plots. CurveEditor keeps a value in plot units for each position (FValues) and
 * an ordered list of node positions (FNodes); the click, drag and key handlers add, remove or move
 * nodes, and RebuildCurve then draws straight lines between neighbouring nodes and keeps the
 * values non-decreasing. LoadTable or LoadCurve sets the scales first; Table and Curve turn the
 * values back into bytes or RPM points.
 */
#include "pages/curvemath.h"

#include "platform/inifile.h"
#include "platform/textutils.h"

#include <algorithm>
#include <cmath>

bool RpmOfEntry(const QString &entry, int *rpm)
{
    const qsizetype at = entry.indexOf(QLatin1String("rpm"));
    int v = 0;
    // "3000rpm" gives 3000; "rpm" at the very start or missing altogether fails, as does a number
    // outside 0..kMaxRpm.
    if (at <= 0 || !IniFile::parseInteger(entry.left(at), &v) || v < 0 || v > kMaxRpm)
        return false;
    *rpm = v;
    return true;
}

std::optional<TableBytes> ParseTableHex(const QString &text)
{
    TableBytes table{};
    // Only text of the exact table length that converts to kTableLength bytes is taken; otherwise
    // the caller opens the starting table.
    if (text.size() != kTableHexLength || HexToBytes(text, table.data(), table.size()) != kTableLength)
        return std::nullopt;
    return table;
}

std::optional<CurvePoints> ParseCurveHex(const QString &text)
{
    std::array<std::uint8_t, 2 * kCurveLength> bytes{};
    if (text.size() != kCurveHexLength || HexToBytes(text, bytes.data(), bytes.size()) != int(bytes.size()))
        return std::nullopt;
    CurvePoints curve{};
    for (int j = 0; j < kCurveLength; ++j)
        curve[size_t(j)] = std::uint16_t(bytes[size_t(2 * j)] << 8 | bytes[size_t(2 * j + 1)]);
    return curve;
}

CurvePoints StartCurve(int minRpm, int maxRpm)
{
    // s is a 256th of the span, in float; point l is trunc(4·l·s + min). For 1000..9000, s is
    // 31.25, point 1 is 1125 and point 63 is 8875.
    const float s = float(double(maxRpm) - double(minRpm)) * 0.00390625f;
    CurvePoints curve{};
    for (int l = 0; l < kCurveLength; ++l) {
        const double v = std::trunc(4.0 * l * double(s) + minRpm);
        curve[size_t(l)] = std::uint16_t(std::clamp(v, 0.0, 65535.0));
    }
    return curve;
}

TableBytes StartTable()
{
    TableBytes table{};
    for (int i = 0; i < kTableLength; ++i)
        table[size_t(i)] = std::uint8_t(i);
    return table;
}

QString TableToHex(const TableBytes &table)
{
    return BytesToHex(table.data(), int(table.size()));
}

QString CurveToHex(const CurvePoints &curve)
{
    std::array<std::uint8_t, 2 * kCurveLength> bytes{};
    for (int j = 0; j < kCurveLength; ++j) {
        bytes[size_t(2 * j)] = std::uint8_t(curve[size_t(j)] >> 8);
        bytes[size_t(2 * j + 1)] = std::uint8_t(curve[size_t(j)] & 0xFF);
    }
    return BytesToHex(bytes.data(), int(bytes.size()));
}

int RoundHalfEven(double v)
{
    // The default rounding mode of the floating-point unit rounds halves to even.
    return int(std::nearbyint(v));
}

int LinePoint(int a, int va, int b, int vb, int j)
{
    // The slope is rounded to float first. With a = 0, va = 0, b = 4 and vb = 10 the slope is 2.5:
    // j = 1 gives 2.5, rounded to 2, and j = 3 gives 7.5, rounded to 8. b must differ from a.
    const float slope = float(vb - va) / float(b - a);
    return RoundHalfEven(double(j - a) * double(slope) + double(va));
}

RpmRangeError ReadRpmRange(const QString &minEntry, const QString &maxEntry, RpmRange *out)
{
    RpmRange r;
    if (!RpmOfEntry(minEntry, &r.min) || !RpmOfEntry(maxEntry, &r.max))
        return RpmRangeError::NoNumber;
    if (r.min >= r.max)
        return RpmRangeError::NotRising;
    *out = r;
    return RpmRangeError::None;
}

// ---- Curve editor

CurveEditor::CurveEditor()
{
    FNodes[0] = 0;
    FNodes[1] = 255;
}

int CurveEditor::LockPoint() const
{
    if (!CurveMode())
        return FLockPoint;
    // On a curve, a lock outside 1..kCurveLength means no lock and gives kCurveLength.
    return FLockPoint < 1 || FLockPoint > kCurveLength ? kCurveLength : FLockPoint;
}

void CurveEditor::MouseToPoint(double mouseX, double mouseY, int plotHeight, int *x, int *y) const
{
    // x is halved and rounded, an 8-unit margin is taken off, the result is clamped to 0..255 and
    // then divided by 4 on a curve: mouse x 100 gives 50, then 42, then 10.
    int c = int(std::nearbyint(mouseX / 2));
    c = c < 8 ? 0 : c > 262 ? 255 : c - 8;
    if (CurveMode())
        c /= 4;
    *x = c;
    // y counts up from the plot's bottom, less a 16-unit margin: a point 116 above the bottom
    // gives 100.
    const double e = std::trunc(plotHeight - mouseY);
    *y = e < 16 ? 0 : e > 270 ? 255 : int(e) - 16;
}

void CurveEditor::RebuildCurve()
{
    // Curve values loaded above kCurveTopUnit are lowered to it here.
    if (CurveMode())
        for (int j = 0; j < kCurveLength; ++j)
            FValues[size_t(j)] = std::min(FValues[size_t(j)], kCurveTopUnit);
    for (int k = 1; k < FNodeCount; ++k) {
        const int a = FNodes[size_t(k - 1)];
        const int b = FNodes[size_t(k)];
        // A node below its left neighbour is raised to it, so each segment rises or stays flat.
        if (FValues[size_t(a)] > FValues[size_t(b)])
            FValues[size_t(b)] = FValues[size_t(a)];
        const int va = FValues[size_t(a)];
        const int vb = FValues[size_t(b)];
        for (int j = a + 1; j < b; ++j)
            FValues[size_t(j)] = vb == va ? vb : LinePoint(a, va, b, vb, j);
    }
}

int CurveEditor::adjustValue(int s, int x, int y)
{
    // A curve's first node is pinned at 0 and its last at 255; a table's first node moves freely.
    if (s == 0)
        return CurveMode() ? 0 : y;
    if (s == FNodeCount - 1 && CurveMode())
        return 255;
    if (s == FNodeCount - 1) {
        // The last table node pulls every interior node above it down; the first keeps its level.
        for (int i = 1; i < s; ++i)
            FValues[size_t(FNodes[size_t(i)])] = std::min(FValues[size_t(FNodes[size_t(i)])], y);
        return y;
    }
    // A locked position is held at 255; any other interior node may not drop below the node before
    // it.
    if (locked(x))
        return 255;
    return std::max(y, FValues[size_t(FNodes[size_t(s - 1)])]);
}

void CurveEditor::setNodeValue(int s, int x, int y)
{
    if (locked(x))
        return;
    // Later nodes are raised to at least the new level, which keeps the values non-decreasing.
    for (int i = s + 1; i < FNodeCount; ++i)
        FValues[size_t(FNodes[size_t(i)])] = std::max(FValues[size_t(FNodes[size_t(i)])], y);
    FValues[size_t(x)] = y;
}

void CurveEditor::LeftDown(int x, int y)
{
    const int d = hitDistance();
    int selected = -1;
    for (int i = 0; i < FNodeCount && selected < 0; ++i)
        if (FNodes[size_t(i)] == x)
            selected = i;
    // While both limits leave room, a click between the end nodes inserts a node in order: nodes 0
    // and 255 with a click at 100 become 0, 100, 255. A click before the first node or after the
    // last adds nothing.
    if (selected < 0 && FNodeCount < std::min(FNodeLimit, kMaxCurveNodes)) {
        int p = 0;
        while (p < FNodeCount && FNodes[size_t(p)] < x)
            ++p;
        if (p > 0 && p < FNodeCount) {
            for (int i = FNodeCount; i > p; --i)
                FNodes[size_t(i)] = FNodes[size_t(i - 1)];
            FNodes[size_t(p)] = x;
            ++FNodeCount;
            selected = p;
        }
    } else if (selected < 0) {
        // With no room left, the click picks the first interior node that lies within d to the
        // right of x and within d of y.
        for (int j = 1; j <= FNodeCount - 2 && selected < 0; ++j) {
            const int n = FNodes[size_t(j)];
            if (x < n && n < x + d && y - d < FValues[size_t(n)] && FValues[size_t(n)] < y + d)
                selected = j;
        }
    }
    FSelected = selected >= 0;
    if (selected >= 0) {
        FDragging = true;
        FSelectedNode = selected;
        setNodeValue(selected, x, adjustValue(selected, x, y));
    }
    RebuildCurve();
}

void CurveEditor::RightDown(int x, int y)
{
    // A right click during a left drag ends the drag: the node it deletes may be the one
    // being dragged, and the drag must not go on with whichever node takes its slot.
    FDragging = false;
    const int d = hitDistance();
    if (FNodeCount > 1) {
        // On a curve, or on a table of more than 16 nodes, only nodes left of LockPoint() − 1 can
        // be removed; the end nodes never can.
        const bool onlyBeforeLock = CurveMode() || FNodeCount > 16;
        for (int k = 1; k <= FNodeCount - 2; ++k) {
            const int n = FNodes[size_t(k)];
            if (onlyBeforeLock && !(n < LockPoint() - 1))
                continue;
            const bool near = x < n && n < x + d && y - d < FValues[size_t(n)] && FValues[size_t(n)] < y + d;
            if (n == x || near) {
                nodeRemoved(k);
                break;
            }
        }
    }
    RebuildCurve();
}

void CurveEditor::nodeRemoved(int k)
{
    for (int i = k; i < FNodeCount - 1; ++i)
        FNodes[size_t(i)] = FNodes[size_t(i + 1)];
    --FNodeCount;
    if (k == FSelectedNode)
        FSelected = false;
    else if (k < FSelectedNode)
        --FSelectedNode;
}

void CurveEditor::moveNode(int s, int x, int y)
{
    if (s > 0 && s < FNodeCount - 1 && FNodes[size_t(s - 1)] < x && x < FNodes[size_t(s + 1)])
        FNodes[size_t(s)] = x;
    const int v = adjustValue(s, x, y);
    if (!locked(x)) {
        for (int i = s + 1; i < FNodeCount; ++i)
            FValues[size_t(FNodes[size_t(i)])] = std::max(FValues[size_t(FNodes[size_t(i)])], v);
        FValues[size_t(FNodes[size_t(s)])] = v;
    }
    RebuildCurve();
}

void CurveEditor::MouseMove(int x, int y)
{
    if (FDragging)
        moveNode(FSelectedNode, x, y);
}

void CurveEditor::KeyStep(int dx, int dy)
{
    if (!FSelected || FSelectedNode < 0 || FSelectedNode >= FNodeCount)
        return;
    const int s = FSelectedNode;
    const int at = FNodes[size_t(s)];
    const bool interior = s > 0 && s < FNodeCount - 1;
    const int x =
        interior && FNodes[size_t(s - 1)] < at + dx && at + dx < FNodes[size_t(s + 1)] ? at + dx : at;
    // A point loaded above the plot's top stays where it is until an arrow lowers it.
    const int v = FValues[size_t(at)];
    moveNode(s, x, dy == 0 ? v : std::clamp(v + dy, 0, std::max(v, 255)));
}

bool CurveEditor::ChooseNode(int step)
{
    // With nothing selected, a forward step picks the first node and a backward step the last.
    // Stepping past either end clears the selection and returns false.
    const int next = !FSelected ? (step > 0 ? 0 : FNodeCount - 1) : FSelectedNode + step;
    FDragging = false;
    FSelected = next >= 0 && next < FNodeCount;
    if (FSelected)
        FSelectedNode = next;
    return FSelected;
}

void CurveEditor::Initialize()
{
    FSelected = false;
    if (!CurveMode()) {
        FNodes[0] = 0;
        FNodes[1] = 255;
        FNodeCount = 2;
        FValues[0] = 0;
        FValues[255] = 255;
    } else {
        // A curve restarts as node 0 at value 0 plus a node at 255 on every position from max(k −
        // 1, 1) to 63: lock index 40 gives nodes 0 and 39..63.
        const int k = LockPoint();
        FNodeCount = 0;
        FNodes[size_t(FNodeCount++)] = 0;
        for (int j = std::max(k - 1, 1); j <= 63; ++j)
            FNodes[size_t(FNodeCount++)] = j;
        FValues[0] = 0;
        for (int j = std::max(k - 1, 1); j <= 63; ++j)
            FValues[size_t(j)] = 255;
    }
    RebuildCurve();
}

QString CurveEditor::ReadOut(int x, int y, bool moving) const
{
    const QString gap = moving ? QStringLiteral("   Y: ") : QStringLiteral("    Y: ");
    if (CurveMode()) {
        // Curve Y is shown as RPM, (y + 1) · FYScale + FYOffset rounded; table axes are shown as
        // percent, (100 · v + 100) / 256, so 255 reads 100%.
        const double value = double(y + 1) * double(FYScale) + double(FYOffset);
        return QStringLiteral("X: ") + QString::number(x + 1) + gap + QString::number(std::llround(value));
    }
    return QStringLiteral("X: ") + QString::number((100 * x + 100) / 256) + QLatin1Char('%') + gap +
           QString::number((100 * y + 100) / 256) + QLatin1Char('%');
}

QString CurveEditor::NodeReadOut() const
{
    const int x = FNodes[size_t(FSelectedNode)];
    if (!CurveMode())
        return ReadOut(x, FValues[size_t(x)], false);
    return QStringLiteral("X: ") + QString::number(x + 1) + QStringLiteral("    Y: ") +
           QString::number(Curve(FOpenedRange)[size_t(x)]);
}

void CurveEditor::findTableNodes()
{
    const auto &V = FValues;
    int s = 0;
    int k = 0;
    // Each pass moves from node s to the furthest e whose value equals V[s], or whose points in
    // between all lie on LinePoint's line. A neighbour at s + 1 with a different value is never
    // taken, and that ends the walk. A straight 0..255 table gives just nodes 0 and 255.
    for (int pass = 0; pass < 16 && s != 255; ++pass) {
        int accepted = -1;
        for (int e = 255; e > s && accepted < 0; --e) {
            if (V[size_t(e)] == V[size_t(s)]) {
                accepted = e;
            } else if (e > s + 1) {
                bool straight = true;
                for (int x = s + 1; x < e && straight; ++x)
                    straight = V[size_t(x)] == LinePoint(s, V[size_t(s)], e, V[size_t(e)], x);
                if (straight)
                    accepted = e;
            }
        }
        if (accepted < 0)
            break;
        FNodes[size_t(++k)] = accepted;
        s = accepted;
    }
    // The list always ends at 255: a walk that stopped short has its last node moved there, and a
    // walk that found nothing gets 255 as node 1.
    if (k == 0)
        k = 1;
    FNodes[size_t(k)] = 255;
    FNodeCount = k + 1;
}

void CurveEditor::LoadTable(const TableBytes &table, int nodeLimit)
{
    // A table has no lock and no opened curve, so Curve computes from the values; the nodes are
    // found from the table itself.
    FNodeLimit = std::min(nodeLimit, kMaxCurveNodes);
    FXScale = 2.0f;
    FYScale = 1.0f;
    FYOffset = 0.0f;
    FLockPoint = 0;
    FCurveOpened = false;
    FValues.fill(0);
    for (int j = 0; j < kTableLength; ++j)
        FValues[size_t(j)] = table[size_t(j)];
    FNodes.fill(0);
    FSelected = false;
    findTableNodes();
}

void CurveEditor::LoadCurve(const CurvePoints &curve, const RpmRange &range, int lockPoint, int nodeLimit)
{
    FNodeLimit = std::min(nodeLimit, kMaxCurveNodes);
    FXScale = 8.0f;
    // FYScale is RPM per unit: the minimum maps to unit 0 and the maximum to kCurveTopUnit.
    FYScale = float(range.max - range.min) / float(kCurveTopUnit);
    FYOffset = float(range.min);
    FLockPoint = lockPoint;
    FValues.fill(0);
    for (int j = 0; j < kCurveLength; ++j)
        FNodes[size_t(j)] = j;
    FNodeCount = kCurveLength;
    FSelected = false;
    const int k = LockPoint();
    FOpened = curve;
    FOpenedRange = range;
    FCurveOpened = true;
    for (int j = 0; j < kCurveLength; ++j) {
        // Points become units, rounded half to even. From position k − 1 on they are locked at
        // 255, and position 0 or anything below the minimum becomes 0.
        int v = RoundHalfEven(double(int(curve[size_t(j)]) - range.min) / double(FYScale));
        if (j >= k - 1)
            v = 255;
        if (v < 0 || j == 0)
            v = 0;
        // No clamp to the top of the scale yet: a point at the maximum is unit 256 and is stored
        // as the maximum again, and one above it keeps its RPM while the curve is not touched.
        FValues[size_t(j)] = v;
    }
    std::copy_n(FValues.begin(), kCurveLength, FOpenedUnits.begin());
}

TableBytes CurveEditor::Table() const
{
    TableBytes table{};
    for (int j = 0; j < kTableLength; ++j)
        table[size_t(j)] = std::uint8_t(FValues[size_t(j)] & 0xFF);
    return table;
}

CurvePoints CurveEditor::Curve(const RpmRange &range) const
{
    // While the units are as loaded, the exact loaded points come back, so opening and closing the
    // editor changes nothing.
    if (FCurveOpened && std::equal(FOpenedUnits.begin(), FOpenedUnits.end(), FValues.begin()))
        return FOpened;
    CurvePoints curve{};
    for (int j = 0; j < kCurveLength; ++j) {
        // Units become RPM by truncation: with an FYScale of 31.25 and a minimum of 1000, unit 64
        // gives 3000. The last point is always the range's maximum.
        const double v = std::trunc(double(FValues[size_t(j)]) * double(FYScale) + range.min);
        curve[size_t(j)] = std::uint16_t(std::clamp(v, 0.0, 65535.0));
    }
    curve[kCurveLength - 1] = std::uint16_t(std::clamp(range.max, 0, 0xFFFF));
    return curve;
}
