// The track-bar editor's rules: no dip, carry, linear fill, snapping.
#include "pages/curveedit.h"
#include "pages/paramodel.h"
#include "pages/rowvalues.h"
#include "support/tablelines.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> valuesOf(const TrackBarRules &b, int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(b.Value(i));
    return v;
}

// The straight table (each bar at its own index) with the linear box ticked.
void straightLinearTable(TrackBarRules &b)
{
    b.BuildTrackBars(256, 0, 255);
    for (int x = 0; x < 256; ++x)
        b.SetValue(x, x);
    b.SetLinear(true);
}
} // namespace

TEST(TrackBars, LoadingShowsTheRunningMaximum)
{
    TrackBarRules b;
    b.BuildTrackBars(4, 0, 255);
    for (int j = 0; j < 4; ++j)
        b.SetValue(j, std::vector<int>{10, 5, 20, 15}[size_t(j)]);
    EXPECT_EQ(valuesOf(b, 0, 3), (std::vector<int>{10, 10, 20, 20}));

    // A falling table: every bar shows the highest level at or left of it.
    TableBytes falling{};
    for (int x = 0; x < 256; ++x)
        falling[size_t(x)] = std::uint8_t(x < 128 ? 2 * x : 255 - x);
    CurveEditInput in{imTableBars, TableToHex(falling), {}, {}, 0, 16};
    RpmRange range;
    ASSERT_EQ(LoadTrackBars(in, &b, &range), EditRefusal::None);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(b.Value(x), x < 128 ? 2 * x : 254) << x;
}

TEST(TrackBars, NoDipAndCarry)
{
    TrackBarRules b;
    b.BuildTrackBars(8, 0, 255);
    for (int j = 0; j < 8; ++j)
        b.SetValue(j, std::vector<int>{0, 10, 20, 30, 40, 50, 90, 100}[size_t(j)]);
    b.SetValue(3, 5); // below bar 2
    EXPECT_EQ(b.Value(3), 20);
    b.SetValue(3, 60); // carries bars 4 and 5, stops at bar 6
    EXPECT_EQ(valuesOf(b, 2, 7), (std::vector<int>{20, 60, 60, 60, 90, 100}));
    EXPECT_EQ(b.LastChanged(), 3);
}

TEST(TrackBars, LinearFillBetweenTwoMovedBars)
{
    TrackBarRules b;
    b.BuildTrackBars(256, 0, 255);
    b.SetLinear(true);
    b.SetValue(10, 100);
    EXPECT_EQ(b.Value(11), 100); // carried, not filled
    EXPECT_EQ(b.Anchor(), 10);
    b.SetValue(20, 200);
    EXPECT_EQ(valuesOf(b, 10, 20), (std::vector<int>{100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200}));
    EXPECT_EQ(b.Anchor(), 20);
    b.SetValue(5, 50);
    EXPECT_EQ(valuesOf(b, 5, 9), (std::vector<int>{50, 60, 70, 80, 90}));
    EXPECT_EQ(b.Value(19), 190);
    EXPECT_EQ(b.Anchor(), 5);

    b.SetLinear(false);
    b.SetLinear(true); // the anchor is forgotten
    EXPECT_EQ(b.Anchor(), TrackBarRules::kNoAnchor);
    b.SetValue(30, 220);
    EXPECT_EQ(b.Value(29), 200);
}

TEST(TrackBars, ADraggedBarFillsFromTheAnchorBeforeIt)
{
    // The straight table, the box ticked; bar 1 dragged up to 101, then bar 11 dragged to the
    // top: each bar takes every value on its way, as the thumb reports them.
    TrackBarRules b;
    straightLinearTable(b);
    for (int v = 2; v <= 101; ++v)
        b.SetValue(1, v);
    EXPECT_EQ(valuesOf(b, 0, 3), (std::vector<int>{0, 101, 101, 101})); // carried, no fill yet
    for (int v = 102; v <= 255; ++v) {
        b.SetValue(11, v);
        // At every step of the drag the bars between lie on the line from bar 1 (the rise
        // over bar 1 rounded, halves to even).
        for (int i = 2; i < 11; ++i)
            ASSERT_EQ(b.Value(i), 101 + tables::lineAt(1, 0, 11, v - 101, i)) << v << " " << i;
    }
    EXPECT_EQ(b.Anchor(), 11);
    for (int x = 11; x < 256; ++x)
        ASSERT_EQ(b.Value(x), 255) << x;
}

TEST(TrackBars, DragsGiveTheLinesOfSingleMoves)
{
    // Bar 10 dragged to 100, bar 20 to 200, then bar 5 to 50, each a value at a time: the
    // same lines as three single moves.
    TrackBarRules b;
    b.BuildTrackBars(256, 0, 255);
    b.SetLinear(true);
    const struct {
        int bar, to;
    } drags[] = {{10, 100}, {20, 200}, {5, 50}};
    for (const auto &d : drags)
        for (int v = b.Value(d.bar) + 1; v <= d.to; ++v)
            b.SetValue(d.bar, v);
    EXPECT_EQ(valuesOf(b, 5, 20),
              (std::vector<int>{50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200}));
    EXPECT_EQ(b.Anchor(), 5);
}

TEST(TrackBars, FillRoundsHalvesToEven)
{
    TrackBarRules b;
    b.BuildTrackBars(256, 0, 255);
    b.SetLinear(true);
    b.SetValue(10, 100);
    b.SetValue(12, 105); // 2.5 above bar 10 at bar 11
    EXPECT_EQ(b.Value(11), 102);
    b.SetValue(15, 115); // slope 10 / 3
    EXPECT_EQ(valuesOf(b, 12, 15), (std::vector<int>{105, 108, 112, 115}));
}

TEST(TrackBars, LinearFillNeverMakesTheBarsFall)
{
    // The straight table, the box ticked; bar 201 pulled down stays at bar 200's level, then
    // bar 51 goes up to 250: the line between them would fall, the bars rise to 250 instead.
    TrackBarRules b;
    straightLinearTable(b);
    b.SetValue(201, 0);
    EXPECT_EQ(b.Value(201), 200);
    b.SetValue(51, 250);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(b.Value(x), x < 51 ? x : std::max(x, 250)) << x;
    EXPECT_EQ(b.Anchor(), 51);
    // The next fill starts from bar 51 as before.
    b.SetValue(10, 20);
    EXPECT_EQ(valuesOf(b, 10, 12), (std::vector<int>{20, 26, 31}));
}

TEST(TrackBars, RpmBarsSnapToTheirStepAndKeepTheRange)
{
    CurvePoints stored = *ParseCurveHex(StartCurveHex(1000, 9000));
    stored[0] = 0;
    stored[1] = 1010; // not a multiple of 50: kept while loading
    CurveEditInput in{
        imCurveBars, CurveToHex(stored), QStringLiteral("1000rpm"), QStringLiteral("9000rpm"), 0, 16};
    TrackBarRules b;
    RpmRange range;
    ASSERT_EQ(LoadTrackBars(in, &b, &range), EditRefusal::None);
    EXPECT_EQ(b.Count(), 64);
    EXPECT_EQ(b.Value(0), 1000); // a stored 0 shows as the minimum
    EXPECT_EQ(b.Value(1), 1010);
    EXPECT_EQ(ParseCurveHex(TrackBarResult(b, imCurveBars))->at(0), 1000);

    b.SetLinear(true);
    b.SetValue(10, 3020);
    b.SetValue(13, 4000);
    EXPECT_EQ(valuesOf(b, 10, 13), (std::vector<int>{3000, 3350, 3650, 4000}));
    b.SetValue(63, 20000);
    EXPECT_EQ(b.Value(63), 9000);
}
