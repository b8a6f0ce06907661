// The RPM chart's figures and its throttle cursor.
#include "tools/rpmchart.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RpmChart, InputComesFromTheDeviceBlockOrTheDemo)
{
    const unsigned char block[8] = {0, 0, 0, 0x01, 0x2C, 1, 0, 0};
    // The test expects 300 from this block when not in demo mode. The demo flag gives 512 whatever
    // the block holds, and a 4-byte block or a null pointer gives 0.
    EXPECT_EQ(ChartInputFromDeviceBlock(block, 8, false), 300);
    EXPECT_EQ(ChartInputFromDeviceBlock(block, 8, true), 512);
    EXPECT_EQ(ChartInputFromDeviceBlock(block, 4, false), 0);
    EXPECT_EQ(ChartInputFromDeviceBlock(nullptr, 0, false), 0);
}

TEST(RpmChart, SeriesEndsAndCursorForKnownInputs)
{
    // At 51 %: each speed divided by 100 in whole numbers first, then times 51.
    struct Case {
        int input;
        int poles;
        float ratio;
        qint64 maxRpm, maxProp, cursorRpm, cursorProp, rpmAt51, propAt51;
    } cases[] = {
        {512, 1, 1.0f, 512000, 512000, 256000, 256000, 261120, 261120},
        {300, 3, 10.0f, 100000, 10000, 50000, 5000, 51000, 5100},
        {500, 3, 1.0f, 166000, 166000, 83000, 83000, 84660, 84660}, // whole-number division first
        {65535, 1, 1.0f, 65535000, 65535000, 32767500, 32767500, 33422850, 33422850},
        {1000, 2, 3.3f, 500000, 151515, 250000, 75757, 255000, 77265},
        // 170000 / 3 = 56666.7: the propeller speed truncated, and 566 x 51 at 51 %.
        {512, 3, 3.0f, 170000, 56666, 85000, 28333, 86700, 28866},
    };
    // From the cases: the maximum rpm is input / poles in whole numbers, times 1000 (500 / 3 =
    // 166, so 166000). The propeller maximum is that divided by the ratio and truncated (500000 /
    // 3.3 gives 151515). The starting cursor at 50 % is half of each maximum (151515 / 2 = 75757).
    // After a move, each maximum is divided by 100 first: 1515 × 51 = 77265.
    for (const Case &c : cases) {
        RpmChartModel chart(c.input);
        ASSERT_TRUE(chart.DrawSpeedChart(c.poles, c.ratio)) << c.input;
        EXPECT_EQ(chart.FMaxRpm, c.maxRpm) << c.input;
        EXPECT_EQ(chart.FMaxPropRpm, c.maxProp) << c.input;
        EXPECT_EQ(chart.FThrottle, 50);
        EXPECT_EQ(chart.FCursorRpm, c.cursorRpm) << c.input;
        EXPECT_EQ(chart.FCursorPropRpm, c.cursorProp) << c.input;
        chart.MouseDown();
        ASSERT_TRUE(chart.MouseMove(5)); // one step from the start, to 51 %
        EXPECT_EQ(chart.FThrottle, 51);
        EXPECT_EQ(chart.FCursorRpm, c.rpmAt51) << c.input;
        EXPECT_EQ(chart.FCursorPropRpm, c.propAt51) << c.input;
    }
    RpmChartModel demo(512);
    demo.DrawSpeedChart(1, 1.0f);
    EXPECT_EQ(demo.StatusText({}), QStringLiteral("Throttle:50 / RPM:256000 / Prop RPM:256000"));
}

TEST(RpmChart, ZeroPolesOrRatiosAreRefusedAndTheChartKept)
{
    RpmChartModel chart(1000);
    ASSERT_TRUE(chart.DrawSpeedChart(2, 2.0f));
    // Zero or negative poles, and a ratio that is zero, negative, NaN or infinite, make
    // DrawSpeedChart return false. The figures of the 2-pole, 2.0-ratio chart then stay: 1000 / 2
    // × 1000 = 500000 and 500000 / 2 = 250000.
    for (auto [poles, ratio] : {std::pair(0, 1.0f), std::pair(-3, 1.0f), std::pair(1, 0.0f),
                                std::pair(1, -2.0f), std::pair(1, std::numeric_limits<float>::quiet_NaN()),
                                std::pair(1, std::numeric_limits<float>::infinity())}) {
        EXPECT_FALSE(chart.DrawSpeedChart(poles, ratio)) << poles << " " << ratio;
        EXPECT_EQ(chart.FMaxRpm, 500000);
        EXPECT_EQ(chart.FMaxPropRpm, 250000);
    }
}

TEST(RpmChart, CursorStepsOnePercentAfterMoreThanFourPixels)
{
    RpmChartModel chart(1000);
    chart.DrawSpeedChart(1, 1.0f);
    EXPECT_FALSE(chart.MouseMove(100)); // not dragging
    chart.MouseDown();
    // The click sets the x that the next step is measured from. A move of 4 pixels does nothing,
    // while 5 pixels steps once to 51 %, and 1000000 / 100 × 51 = 510000.
    chart.ClickSeries(200);
    EXPECT_FALSE(chart.MouseMove(204));
    EXPECT_TRUE(chart.MouseMove(205));
    EXPECT_EQ(chart.FThrottle, 51);
    EXPECT_EQ(chart.FCursorRpm, 510000);
    EXPECT_TRUE(chart.MouseMove(300)); // a long jump is still one step
    EXPECT_EQ(chart.FThrottle, 52);
    // Each move of 10 pixels back steps down once, which returns the throttle to 50 %.
    EXPECT_TRUE(chart.MouseMove(290));
    EXPECT_TRUE(chart.MouseMove(280));
    EXPECT_EQ(chart.FThrottle, 50);
    EXPECT_EQ(chart.FCursorRpm, 500000);

    // Dragging far to the left stops the throttle at 0 % and the cursor rpm at 0.
    for (int x = 275; x > -1000; x -= 5)
        chart.MouseMove(x);
    EXPECT_EQ(chart.FThrottle, 0);
    EXPECT_EQ(chart.FCursorRpm, 0);
    // After MouseUp, moves are ignored until the next MouseDown.
    chart.MouseUp();
    EXPECT_FALSE(chart.MouseMove(2000));
    chart.MouseDown();
    // Steps of 5 pixels from the last x raise the throttle to 100 %. A further move there returns
    // false, and the cursor stays at the full 1000000.
    for (int x = chart.FLastX + 5; chart.FThrottle < 100; x += 5)
        ASSERT_TRUE(chart.MouseMove(x));
    EXPECT_FALSE(chart.MouseMove(chart.FLastX + 50));
    EXPECT_EQ(chart.FCursorRpm, 1000000);
}
