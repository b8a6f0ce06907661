// Curve and table hex forms, the curve editor's node rules and the track-bar rules.
#include "pages/curveedit.h"
#include "pages/paramodel.h"
#include "pages/rowvalues.h"
#include "support/tablelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using tables::lineAt;
using tables::polyline;

namespace
{

TableBytes tableOf(const std::function<int(int)> &f)
{
    TableBytes t{};
    for (int x = 0; x < kTableLength; ++x)
        t[size_t(x)] = std::uint8_t(f(x));
    return t;
}

std::vector<int> nodesOf(const CurveEditor &e)
{
    return std::vector<int>(e.FNodes.begin(), e.FNodes.begin() + e.FNodeCount);
}

CurveEditor tableEditor(const TableBytes &t, int limit = 16)
{
    CurveEditor e;
    e.LoadTable(t, limit);
    return e;
}

const RpmRange kRange{1000, 9000};

CurveEditor curveEditor(int lock, const CurvePoints &points)
{
    CurveEditor e;
    e.LoadCurve(points, kRange, lock, 16);
    return e;
}

CurvePoints flatCurve(std::uint16_t v)
{
    CurvePoints c{};
    c.fill(v);
    return c;
}

} // namespace

TEST(CurveHex, TablesAndCurvesRoundTripInUpperCase)
{
    const TableBytes t = tableOf([](int x) { return (x * 37 + 11) & 0xFF; });
    const QString hex = TableToHex(t);
    EXPECT_EQ(hex.size(), kTableHexLength);
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(ParseTableHex(hex), t);
    EXPECT_EQ(ParseTableHex(hex.toLower()), t);

    CurvePoints c{};
    for (int j = 0; j < kCurveLength; ++j)
        c[size_t(j)] = std::uint16_t(j * 1000 + 7);
    c[63] = 0xC0DF;
    const QString curveHex = CurveToHex(c);
    EXPECT_EQ(curveHex.size(), kCurveHexLength);
    EXPECT_TRUE(curveHex.startsWith(QLatin1String("0007")));
    EXPECT_TRUE(curveHex.endsWith(QLatin1String("C0DF")));
    EXPECT_EQ(ParseCurveHex(curveHex), c);
}

TEST(CurveHex, IncompleteOrBadTextsAreRefused)
{
    const QString table = StartTableHex();
    for (const QString &bad : {QString(), table.left(510), table + QStringLiteral("00"),
                               table.left(511) + QLatin1Char('G'), QString(table).replace(0, 1, u' ')})
        EXPECT_FALSE(ParseTableHex(bad).has_value()) << bad.left(8).toStdString();
    EXPECT_FALSE(ParseCurveHex(table).has_value());
    EXPECT_FALSE(ParseCurveHex(StartCurveHex(1000, 9000).left(254)).has_value());
}

TEST(CurveHex, RpmRangeNeedsNumbersRisingWithinSixteenBits)
{
    struct Case {
        const char *min;
        const char *max;
        RpmRangeError error;
    } cases[] = {
        {"1000rpm", "9000rpm", RpmRangeError::None},      {"10000rpm(*)", "50000rpm", RpmRangeError::None},
        {"Off", "9000rpm", RpmRangeError::NoNumber},      {"rpm", "9000rpm", RpmRangeError::NoNumber},
        {"1000rpm", "70000rpm", RpmRangeError::NoNumber}, {"9000rpm", "9000rpm", RpmRangeError::NotRising},
        {"9000rpm", "1000rpm", RpmRangeError::NotRising},
    };
    for (const Case &c : cases) {
        RpmRange r{-1, -1};
        EXPECT_EQ(ReadRpmRange(QString::fromUtf8(c.min), QString::fromUtf8(c.max), &r), c.error) << c.min;
        if (c.error != RpmRangeError::None) {
            EXPECT_EQ(r.min, -1) << "range left as it was";
        }
    }
}

TEST(CurveEditorNodes, LinePointsRoundHalvesToEven)
{
    struct Case {
        int vb, j, want;
    } cases[] = {{2, 1, 0}, {6, 1, 2}, {10, 1, 2}, {14, 1, 4}, {3, 2, 2}, {255, 3, 191}};
    for (const Case &c : cases)
        EXPECT_EQ(LinePoint(0, 0, 4, c.vb, c.j), c.want) << c.vb << " " << c.j;
    EXPECT_EQ(LinePoint(10, 100, 12, 101, 11), 100); // 100.5 down to the even 100
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
}

TEST(CurveEditorNodes, OnlyTheSlopeIsSinglePrecision)
{
    // 77 / 10 held as a float is a little below 7.7: the point at 5 lies below 155.5.
    EXPECT_EQ(LinePoint(0, 117, 10, 194, 5), 155);
    // Slopes that are not whole, from several starting levels.
    for (int va : {0, 3, 117})
        for (int b = 2; b <= 40; ++b)
            for (int vb = va; vb <= 255; ++vb)
                for (int j = 1; j < b; ++j)
                    ASSERT_EQ(LinePoint(0, va, b, vb, j), lineAt(0, va, b, vb, j))
                        << va << " to " << vb << " over " << b << " at " << j;
}

TEST(CurveEditorNodes, TableNodeSearchFindsTheCorners)
{
    struct Case {
        const char *name;
        TableBytes table;
        std::vector<int> nodes;
    } cases[] = {
        {"straight", tableOf([](int x) { return x; }), {0, 255}},
        {"rise then flat", tableOf([](int x) { return std::min(x, 128); }), {0, 128, 255}},
        {"flat then rise", tableOf([](int x) { return x <= 100 ? 0 : x - 100; }), {0, 100, 255}},
        {"polyline", polyline({{0, 0}, {100, 50}, {200, 200}, {255, 255}}), {0, 100, 200, 255}},
        {"alternating", tableOf([](int x) { return x % 2 ? 10 : 0; }), {0, 255}},
        {"flat", tableOf([](int) { return 77; }), {0, 255}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nodesOf(tableEditor(c.table)), c.nodes) << c.name;
}

TEST(CurveEditorNodes, StoredPolylinesReopenOnTheirOwnCorners)
{
    // Rising polylines of 2 to 8 corners at least two points apart (a one-point step is never
    // taken for a line), drawn with the stored arithmetic. Reopened, every segment the search
    // took draws the table again exactly (the last node is 255 wherever the search ended), and
    // from a corner the search reaches at least the next corner: no straight segment is split
    // into extra nodes.
    std::mt19937 random(19);
    for (int n = 0; n < 1016; ++n) {
        std::vector<int> xs{0, 255};
        const size_t count = 2 + random() % 7;
        while (xs.size() < count) {
            const int x = 2 + int(random() % 252);
            if (std::none_of(xs.begin(), xs.end(), [x](int c) { return std::abs(c - x) < 2; }))
                xs.push_back(x);
        }
        std::sort(xs.begin(), xs.end());
        std::vector<std::pair<int, int>> corners;
        int level = int(random() % 60);
        for (int x : xs) {
            corners.emplace_back(x, level);
            level = std::min(255, level + int(random() % 40));
        }
        const TableBytes t = polyline(corners);
        const std::vector<int> nodes = nodesOf(tableEditor(t));
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            const int a = nodes[i];
            const int b = nodes[i + 1];
            for (int j = a + 1; j < b && i + 2 < nodes.size(); ++j)
                ASSERT_EQ(t[size_t(j)], lineAt(a, t[size_t(a)], b, t[size_t(b)], j))
                    << "table " << n << " at " << j;
            const auto corner = std::find(xs.begin(), xs.end(), a);
            if (corner != xs.end() && corner + 1 != xs.end()) {
                ASSERT_GE(b, *(corner + 1)) << "table " << n << " from corner " << a;
            }
        }
    }
}

TEST(CurveEditorNodes, ZigzagStopsAfterSixteenPassesWithTheLastNodeAt255)
{
    // Rises 2 per point, then falls back by 1 every 8 points: more than 16 corners.
    const TableBytes zigzag = tableOf([](int x) { return (x / 8) * 4 + (x % 8) * 2 % 8; });
    CurveEditor e = tableEditor(zigzag);
    ASSERT_EQ(e.FNodeCount, 17);
    EXPECT_EQ(e.FNodes[16], 255);
    EXPECT_LT(e.FNodes[15], 255);
    for (int i = 1; i < 17; ++i)
        EXPECT_LT(e.FNodes[size_t(i - 1)], e.FNodes[size_t(i)]) << i;

    // More than sixteen nodes: a right click removes none of them, and no click adds one.
    const std::vector<int> nodes = nodesOf(e);
    for (int i = 1; i < 16; ++i)
        e.RightDown(nodes[size_t(i)], e.FValues[size_t(nodes[size_t(i)])]);
    EXPECT_EQ(nodesOf(e), nodes);
    e.LeftDown(nodes[1] + 1, 0);
    EXPECT_EQ(nodesOf(e), nodes);
    // Back at sixteen, right clicks remove nodes again.
    CurveEditor sixteen = tableEditor(zigzag);
    // Cut to its first sixteen nodes: no click sequence reaches exactly sixteen from a table
    // with more (clicks neither add nor remove there), so the node list is cut directly.
    sixteen.FNodes[15] = 255;
    sixteen.FNodeCount = 16;
    sixteen.RightDown(sixteen.FNodes[1], 0);
    EXPECT_EQ(sixteen.FNodeCount, 15);
    EXPECT_EQ(sixteen.FNodes[1], nodes[2]);
}

TEST(CurveEditorNodes, NodeLimitIsClampedToWhatTheEditorHolds)
{
    CurveEditor e = tableEditor(tableOf([](int x) { return x; }), 1000);
    EXPECT_EQ(e.FNodeLimit, kMaxCurveNodes);
    for (int x = 1; x < 255; ++x)
        e.LeftDown(x, x);
    EXPECT_EQ(e.FNodeCount, kMaxCurveNodes);
    EXPECT_EQ(e.FNodes[63], 255);
}

TEST(CurveEditorMouse, LeftClickSelectsInsertsOrPicksANearNode)
{
    struct Case {
        const char *name;
        int limit;
        int x, y;
        std::vector<int> nodes;
        int selected; // -1: nothing selected
    } cases[] = {
        {"on a node", 16, 128, 40, {0, 128, 255}, 1},
        {"insert below the limit", 16, 60, 30, {0, 60, 128, 255}, 1},
        {"limit reached, near a node", 3, 124, 125, {0, 128, 255}, 1},
        {"limit reached, value too far", 3, 124, 100, {0, 128, 255}, -1},
        {"limit reached, node left of the click", 3, 130, 128, {0, 128, 255}, -1},
    };
    for (const Case &c : cases) {
        CurveEditor e = tableEditor(tableOf([](int x) { return std::min(x, 128); }), c.limit);
        e.LeftDown(c.x, c.y);
        EXPECT_EQ(nodesOf(e), c.nodes) << c.name;
        EXPECT_EQ(e.FDragging, c.selected >= 0) << c.name;
        if (c.selected >= 0) {
            EXPECT_EQ(e.FSelectedNode, c.selected) << c.name;
        }
    }
}

TEST(CurveEditorMouse, NodesNeverFallAndRaiseTheLaterOnes)
{
    CurveEditor e = tableEditor(polyline({{0, 0}, {100, 50}, {200, 200}, {255, 255}}));
    e.LeftDown(200, 20); // below its left neighbour: held at 50
    e.MouseUp();
    EXPECT_EQ(e.FValues[200], 50);
    EXPECT_EQ(e.FValues[150], 50);
    e.LeftDown(100, 240); // high: raises the node at 200, not the one at 255
    e.MouseUp();
    EXPECT_EQ(e.FValues[100], 240);
    EXPECT_EQ(e.FValues[200], 240);
    EXPECT_EQ(e.FValues[255], 255);
    for (int x = 1; x < 256; ++x)
        EXPECT_GE(e.FValues[size_t(x)], e.FValues[size_t(x - 1)]) << x;
}

TEST(CurveEditorMouse, LastTableNodeLowersInteriorNodesButNotTheFirst)
{
    CurveEditor e = tableEditor(polyline({{0, 30}, {100, 80}, {200, 200}, {255, 255}}));
    e.LeftDown(255, 60);
    EXPECT_EQ(e.FValues[0], 30);
    EXPECT_EQ(e.FValues[100], 60);
    EXPECT_EQ(e.FValues[200], 60);
    EXPECT_EQ(e.FValues[255], 60);
    EXPECT_EQ(e.Table(), polyline({{0, 30}, {100, 60}, {255, 60}}));

    // A first node above the new level keeps it, and the curve cannot fall below it.
    CurveEditor high = tableEditor(polyline({{0, 100}, {100, 150}, {200, 200}, {255, 255}}));
    high.LeftDown(255, 60);
    EXPECT_EQ(high.FValues[0], 100);
    EXPECT_EQ(high.Table(), polyline({{0, 100}, {255, 100}}));
}

TEST(CurveEditorMouse, AFallingStretchRisesOnceTheCurveIsTouched)
{
    // A stored table may fall; the editor shows it as it is until the first click.
    const TableBytes falling = polyline({{0, 0}, {100, 200}, {200, 100}, {255, 255}});
    CurveEditor e = tableEditor(falling);
    EXPECT_EQ(nodesOf(e), (std::vector<int>{0, 100, 200, 255}));
    EXPECT_EQ(e.Table(), falling);
    e.LeftDown(255, 255);
    EXPECT_EQ(e.Table(), polyline({{0, 0}, {100, 200}, {200, 200}, {255, 255}}));
}

TEST(CurveEditorMouse, DraggingAnInteriorNodeStaysBetweenItsNeighbours)
{
    CurveEditor e = tableEditor(polyline({{0, 0}, {100, 50}, {200, 200}, {255, 255}}));
    e.LeftDown(100, 50);
    e.MouseMove(150, 120);
    EXPECT_EQ(nodesOf(e), (std::vector<int>{0, 150, 200, 255}));
    EXPECT_EQ(e.FValues[150], 120);
    EXPECT_EQ(e.FValues[100], lineAt(0, 0, 150, 120, 100));
    e.MouseMove(230, 130); // past the neighbour: stays, only its value follows
    EXPECT_EQ(nodesOf(e), (std::vector<int>{0, 150, 200, 255}));
    EXPECT_EQ(e.FValues[150], 130);
    e.MouseUp();
    e.MouseMove(60, 10); // no longer dragging
    EXPECT_EQ(e.FValues[150], 130);

    e.LeftDown(0, 40); // the first node keeps its place
    e.MouseMove(20, 40);
    EXPECT_EQ(e.FNodes[0], 0);
    EXPECT_EQ(e.FValues[0], 40);
}

TEST(CurveEditorMouse, RightClickRemovesInteriorNodesOnly)
{
    CurveEditor e = tableEditor(polyline({{0, 0}, {100, 50}, {200, 200}, {255, 255}}));
    e.RightDown(255, 255);
    e.RightDown(0, 0);
    EXPECT_EQ(e.FNodeCount, 4);
    e.RightDown(96, 52); // a few points left of the node at 100, near its value
    EXPECT_EQ(nodesOf(e), (std::vector<int>{0, 200, 255}));
    EXPECT_EQ(e.FValues[100], lineAt(0, 0, 200, 200, 100));
    e.RightDown(200, 0); // exactly on its position, whatever the value
    EXPECT_EQ(nodesOf(e), (std::vector<int>{0, 255}));
    EXPECT_EQ(e.Table(), tableOf([](int x) { return x; }));
}

TEST(CurveEditorCurve, ScalesRpmToEditorUnitsAndBack)
{
    CurvePoints points = flatCurve(1000);
    points[0] = 3000; // the first point always starts at the minimum
    points[5] = 5000;
    CurveEditor e = curveEditor(64, points);
    EXPECT_TRUE(e.CurveMode());
    EXPECT_FLOAT_EQ(e.FYScale, 31.25f);
    EXPECT_EQ(e.FValues[0], 0);
    EXPECT_EQ(e.FValues[5], 128);
    EXPECT_EQ(e.FValues[63], 255);
    EXPECT_EQ(e.Curve(kRange), points); // nothing edited: nothing changes

    // Point 3 one level up: the curve is scaled back, the first point at the minimum and the
    // last at the maximum.
    for (int i = 0; i <= 3; ++i)
        ASSERT_TRUE(e.ChooseNode(1));
    e.KeyStep(0, 1);
    const CurvePoints back = e.Curve(kRange);
    EXPECT_EQ(back[5], 5000);
    EXPECT_EQ(back[3], 1031); // 1 x 31.25 + 1000, truncated
    EXPECT_EQ(back[0], 1000);
    EXPECT_EQ(back[63], 9000);
}

TEST(CurveEditorCurve, LockPointHoldsTheRestAtTheTop)
{
    CurveEditor e = curveEditor(10, flatCurve(2000));
    for (int j = 9; j < 64; ++j)
        EXPECT_EQ(e.FValues[size_t(j)], 255) << j;
    EXPECT_EQ(e.FValues[8], 32);                 // (2000 - 1000) / 31.25
    EXPECT_EQ(e.Curve(kRange), flatCurve(2000)); // nothing edited: nothing changes

    // An edit before the lock: the points held at the top are stored as the top.
    for (int i = 0; i <= 3; ++i)
        ASSERT_TRUE(e.ChooseNode(1));
    e.KeyStep(0, 1);
    const CurvePoints back = e.Curve(kRange);
    EXPECT_EQ(back[9], 8968);
    EXPECT_EQ(back[62], 8968);
    EXPECT_EQ(back[63], 9000);

    e.LeftDown(20, 10); // at or after the lock: nothing changes
    EXPECT_EQ(e.FValues[20], 255);
    e.LeftDown(9, 10); // point 10, the lock's own point: held as well
    EXPECT_EQ(e.FValues[9], 255);
    e.LeftDown(8, 40); // the point before it takes the click
    EXPECT_EQ(e.FValues[8], 40);
}

TEST(CurveEditorCurve, InitializeDependsOnTheLockPoint)
{
    struct Case {
        int lock;
        int nodeCount;
        int lineEnd; // last point of the rising line
    } cases[] = {{64, 2, 63}, {40, 26, 39}, {1, 64, 0}, {0, 2, 63}, {99, 2, 63}};
    for (const Case &c : cases) {
        CurveEditor e = curveEditor(c.lock, flatCurve(3000));
        e.Initialize();
        EXPECT_EQ(e.FNodeCount, c.nodeCount) << c.lock;
        EXPECT_EQ(e.FValues[0], 0) << c.lock;
        for (int j = 1; j < 64; ++j) {
            const int want = j >= c.lineEnd ? 255 : lineAt(0, 0, c.lineEnd, 255, j);
            ASSERT_EQ(e.FValues[size_t(j)], want) << "lock " << c.lock << " point " << j;
        }
    }
    CurveEditor table = tableEditor(tableOf([](int x) { return 255 - x / 2; }));
    table.Initialize();
    EXPECT_EQ(table.Table(), tableOf([](int x) { return x; }));
    EXPECT_EQ(table.FNodeCount, 2);
}

TEST(CurveEditorCurve, OffLockEntryDoesNotFlattenTheCurve)
{
    // The lock combo's first entry reads "Off": the stored curve is shown as it is.
    const CurvePoints points = *ParseCurveHex(StartCurveHex(1000, 9000));
    CurveEditor e = curveEditor(0, points);
    EXPECT_EQ(e.FValues[32], 128);
    EXPECT_EQ(e.Curve(kRange), points);
}

TEST(CurveEditorCurve, PointsAtOrAboveTheMaximumKeepTheirRpm)
{
    // 1000..9000rpm, lock Off: a unit is 31.25rpm, so 9000 is unit 256 and 9500 unit 272;
    // both are stored again as they were, not as the plot's top (unit 255, 8968rpm).
    CurvePoints points{};
    for (int j = 0; j < 64; ++j)
        points[size_t(j)] = std::uint16_t(j < 40 ? 1000 + 125 * j : 9000);
    points[50] = 9500;
    points[51] = 9500;
    CurveEditor e = curveEditor(0, points);
    EXPECT_EQ(e.FValues[39], 156);
    EXPECT_EQ(e.FValues[40], 256);
    EXPECT_EQ(e.FValues[50], 272);
    EXPECT_EQ(e.Curve(kRange), points);

    // Once the curve is touched (a click on point 11 at its own level), the points above the
    // maximum are held at it and the rest keep their RPM.
    e.LeftDown(10, 40);
    CurvePoints held = points;
    held[50] = held[51] = 9000;
    EXPECT_EQ(e.FValues[50], 256);
    EXPECT_EQ(e.Curve(kRange), held);
}

TEST(CurveEditorKeys, TabChoosesTheNodeTheArrowsMove)
{
    CurveEditor e = tableEditor(polyline({{0, 20}, {90, 40}, {180, 220}, {255, 250}}));
    EXPECT_FALSE(e.HasSelection());
    e.KeyStep(0, 1); // nothing chosen: nothing moves
    EXPECT_EQ(e.Table(), polyline({{0, 20}, {90, 40}, {180, 220}, {255, 250}}));

    std::vector<int> chosen;
    while (e.ChooseNode(1))
        chosen.push_back(e.FNodes[size_t(e.FSelectedNode)]);
    EXPECT_EQ(chosen, (std::vector<int>{0, 90, 180, 255}));
    EXPECT_FALSE(e.HasSelection()); // past the last node
    chosen.clear();
    while (e.ChooseNode(-1))
        chosen.push_back(e.FNodes[size_t(e.FSelectedNode)]);
    EXPECT_EQ(chosen, (std::vector<int>{255, 180, 90, 0}));

    ASSERT_TRUE(e.ChooseNode(1));
    ASSERT_TRUE(e.ChooseNode(1));
    for (int i = 0; i < 10; ++i)
        e.KeyStep(0, 1);
    for (int i = 0; i < 5; ++i)
        e.KeyStep(1, 0);
    EXPECT_FALSE(e.FDragging);
    EXPECT_EQ(e.Table(), polyline({{0, 20}, {95, 50}, {180, 220}, {255, 250}}));
}

TEST(CurveEditorKeys, APointAboveThePlotMovesDownOnlyWithTheDownKey)
{
    // 1000..9000rpm, lock Off: points 40 on at 9000 (unit 256).
    CurvePoints points{};
    for (int j = 0; j < 64; ++j)
        points[size_t(j)] = std::uint16_t(j < 40 ? 1000 + 125 * j : 9000);
    CurveEditor e = curveEditor(0, points);
    for (int i = 0; i <= 40; ++i)
        ASSERT_TRUE(e.ChooseNode(1));
    ASSERT_EQ(e.FNodes[size_t(e.FSelectedNode)], 40);
    e.KeyStep(0, 1);
    e.KeyStep(1, 0);
    EXPECT_EQ(e.FValues[40], 256);
    EXPECT_EQ(e.Curve(kRange), points);
    e.KeyStep(0, -1);
    EXPECT_EQ(e.FValues[40], 255);
    EXPECT_EQ(e.FValues[41], 256);
}

TEST(CurveEditorMouse, MousePositionsAndReadOuts)
{
    CurveEditor table;
    int x = -1, y = -1;
    struct Case {
        double mx, my;
        int x, y;
    } cases[] = {{16, 270, 0, 0}, {18, 270, 1, 0}, {526, 15, 255, 255}, {0, 286, 0, 0}, {17, 200, 0, 70}};
    for (const Case &c : cases) {
        table.MouseToPoint(c.mx, c.my, 286, &x, &y);
        EXPECT_EQ(std::pair(x, y), std::pair(c.x, c.y)) << c.mx << "," << c.my;
    }
    EXPECT_EQ(table.ReadOut(255, 255, false), QStringLiteral("X: 100%    Y: 100%"));
    EXPECT_EQ(table.ReadOut(255, 255, true), QStringLiteral("X: 100%   Y: 100%"));

    CurveEditor curve = curveEditor(64, flatCurve(1000));
    curve.MouseToPoint(16 + 8 * 10, 100, 286, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(curve.ReadOut(63, 255, false), QStringLiteral("X: 64    Y: 9000"));
}
