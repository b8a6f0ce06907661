// Opening the editors on stored texts and the texts they give back.
#include "pages/curveedit.h"
#include "pages/paramodel.h"
#include "pages/rowvalues.h"
#include "support/tablelines.h"

#include <gtest/gtest.h>

#include <vector>

using tables::polyline;

// Equal minimum and maximum are refused as not rising, and "Off" as no range at all; the track
// bars check the range the same way.
TEST(CurveEditInputs, OpeningRefusesBadRangesAndRepairsBadTexts)
{
    CurveEditor e;
    RpmRange range;
    CurveEditInput in{
        imCurveGraph, StartCurveHex(1000, 9000), QStringLiteral("9000rpm"), QStringLiteral("9000rpm"), 0, 16};
    EXPECT_EQ(LoadCurveEditor(in, &e, &range), EditRefusal::RpmRangeNotRising);
    in.minEntry = QStringLiteral("Off");
    EXPECT_EQ(LoadCurveEditor(in, &e, &range), EditRefusal::NoRpmRange);
    TrackBarRules bars;
    in.mode = imCurveBars;
    EXPECT_EQ(LoadTrackBars(in, &bars, &range), EditRefusal::NoRpmRange);

    in = CurveEditInput{imTableGraph, QStringLiteral("0102"), {}, {}, 0, 16};
    ASSERT_EQ(LoadCurveEditor(in, &e, &range), EditRefusal::None);
    EXPECT_EQ(CurveEditorResult(e, imTableGraph, range), StartTableHex());

    in = CurveEditInput{imCurveGraph,
                        QStringLiteral("zz"),
                        QStringLiteral("10000rpm"),
                        QStringLiteral("50000rpm(*)"),
                        64,
                        16};
    // The "(*)" after the maximum still reads as 50000; the unreadable "zz" is replaced rather
    // than refused.
    ASSERT_EQ(LoadCurveEditor(in, &e, &range), EditRefusal::None);
    EXPECT_EQ(range.min, 10000);
    EXPECT_EQ(range.max, 50000);
    // The editor shows the starting curve in place of the text it could not read.
    EXPECT_EQ(CurveEditorResult(e, imCurveGraph, range), StartCurveHex(10000, 50000));
}

TEST(CurveEditInputs, UntouchedEditorsGiveTheStoredTextBack)
{
    // A table of four corners and a curve whose point 63 sits at the maximum: opening and closing
    // without an edit must give each text back unchanged.
    const QString table = TableToHex(polyline({{0, 10}, {90, 40}, {180, 220}, {255, 250}}));
    CurvePoints points = *ParseCurveHex(StartCurveHex(1000, 9000));
    points[63] = 9000;
    const QString curve = CurveToHex(points);
    struct Case {
        int mode;
        QString hex;
    } cases[] = {{imTableGraph, table}, {imTableBars, table}, {imCurveGraph, curve}, {imCurveBars, curve}};
    for (const Case &c : cases) {
        CurveEditInput in{c.mode, c.hex, QStringLiteral("1000rpm"), QStringLiteral("9000rpm"), 64, 16};
        RpmRange range;
        // Bar modes go through LoadTrackBars and TrackBarResult, and graph modes through the
        // CurveEditor.
        if (c.mode == imCurveBars || c.mode == imTableBars) {
            TrackBarRules bars;
            ASSERT_EQ(LoadTrackBars(in, &bars, &range), EditRefusal::None);
            EXPECT_EQ(TrackBarResult(bars, c.mode), c.hex) << c.mode;
        } else {
            CurveEditor e;
            ASSERT_EQ(LoadCurveEditor(in, &e, &range), EditRefusal::None);
            EXPECT_EQ(CurveEditorResult(e, c.mode, range), c.hex) << c.mode;
        }
    }
}
