// The curve editor, the track-bar editor and the RPM chart, opened the way the pages open
// them and worked with the mouse and keys.
#include "app/dialogs/curveeditors.h"
#include "app/dialogs/frmadjust.h"
#include "app/dialogs/frmgraph.h"
#include "app/dialogs/frmspeed.h"
#include "pages/paramodel.h"
#include "pages/rowvalues.h"
#include "platform/inifile.h"
#include "support/tablelines.h"
#include "support/useractions.h"
#include "ui_frmadjust.h"
#include "ui_frmgraph.h"
#include "ui_frmspeed.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Table point x at level y on the plot.
QPoint plotPoint(int x, int y)
{
    // Points lie 2 pixels apart from pixel 16, and a level y is drawn 270 - y pixels down;
    // plotPoint(100, 50) gives (216, 220).
    return QPoint(16 + 2 * x, 286 - (y + 16));
}

// The default hex is computed at each call, so every request starts from the same starting table;
// the detail text is what the first test expects to see in Label3.
CurveEditRequest tableRequest(const QString &hex = StartTableHex())
{
    CurveEditRequest r;
    r.input = CurveEditInput{imTableGraph, hex, {}, {}, 0, 16};
    r.detail = QStringLiteral("A throttle table of 256 levels.");
    return r;
}

// Keys go where the user's keys go: to the window's focused control.
void typeKey(int key)
{
    // ASSERT_TRUE here only returns from this helper; the calling test goes on, and the failure is
    // still recorded.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key(key));
}

// The table an editor session gives back on its way out.
std::optional<TableBytes> editTable(const QString &hex, const std::function<void(TfrmGraph &)> &step)
{
    // The step is registered before EditCurve because it runs while EditCurve has the window open,
    // and ran shows that it did run. Leaving without Ok, or a text that does not parse, gives
    // nullopt.
    bool ran = false;
    user::whenShown<TfrmGraph>(step, &ran);
    const std::optional<QString> result = EditCurve(nullptr, tableRequest(hex));
    EXPECT_TRUE(ran);
    return result ? ParseTableHex(*result) : std::nullopt;
}

} // namespace

TEST(CurveEditorWindow, ClickAddsANodeAndOkGivesTheNewTable)
{
    CurveEditRequest request = tableRequest();
    request.texts.ok = QStringLiteral("OK!");
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [](TfrmGraph &w) {
            EXPECT_EQ(w.ui->btnOk->text(), QStringLiteral("OK!"));
            EXPECT_EQ(w.ui->yLabel9->text(), QStringLiteral("0%"));
            EXPECT_EQ(w.ui->Label3->text(), QStringLiteral("A throttle table of 256 levels."));
            // A click at point 100, level 50 adds a node there; the read-out truncates 100/255 =
            // 39.2 % to 39 and 50/255 = 19.6 % to 19.
            QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 50));
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 39%    Y: 19%"));
            // Three nodes: the two ends of the starting table and the new one.
            EXPECT_EQ(w.FEditor.FNodeCount, 3);
            // Drag the new node to the right and up.
            QTest::mousePress(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 50));
            // Pressing on the new node and moving drags it rather than adding another; the two
            // moves pass through a midpoint on the way to (120, 80).
            QTest::mouseMove(w.ui->PlotGrid1, plotPoint(110, 65));
            QTest::mouseMove(w.ui->PlotGrid1, plotPoint(120, 80));
            QTest::mouseRelease(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(120, 80));
            // 120/255 = 47.1 % and 80/255 = 31.4 %, truncated to 47 and 31.
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 47%   Y: 31%"));
            QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    const std::optional<QString> hex = EditCurve(nullptr, request);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(hex.has_value());
    const TableBytes table = *ParseTableHex(*hex);
    // The dragged node is stored exactly, and the points on both sides follow straight lines from
    // it to the two ends.
    EXPECT_EQ(table[120], 80);
    EXPECT_EQ(table[100], tables::lineAt(0, 0, 120, 80, 100));
    EXPECT_EQ(table[178], tables::lineAt(120, 80, 255, 255, 178));
    EXPECT_EQ(table[255], 255);
}

TEST(CurveEditorWindow, CancelCloseAndEscapeGiveNothing)
{
    // Three ways to leave without Ok: the Cancel button, closing the window and Escape; each must
    // give nothing back.
    const std::function<void(TfrmGraph &)> leaves[] = {
        [](TfrmGraph &w) { QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton); },
        [](TfrmGraph &w) { w.close(); },
        [](TfrmGraph &w) { QTest::keyClick(&w, Qt::Key_Escape); },
    };
    for (const auto &leave : leaves) {
        bool ran = false;
        user::whenShown<TfrmGraph>(
            [&leave](TfrmGraph &w) {
                // A new node and the Init button change the curve first, so each exit is tested
                // with an edited curve, not an untouched one.
                QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 200));
                QTest::mouseClick(w.ui->btnInit, Qt::LeftButton);
                leave(w);
            },
            &ran);
        EXPECT_FALSE(EditCurve(nullptr, tableRequest()).has_value());
        EXPECT_TRUE(ran);
    }
}

TEST(CurveEditorWindow, EnterKeepsTheCurveWhereverTheFocusIs)
{
    // Four nodes that are not the starting line, so an equal result shows that Enter returned this
    // table and not a reset one.
    const TableBytes stored = tables::polyline({{0, 20}, {90, 40}, {180, 220}, {255, 250}});
    // Focus as the window opens, on the plot after a click right on the node at (180, 220), and on
    // the Init button; the click must not change the table either.
    const std::function<void(TfrmGraph &)> focusOn[] = {
        [](TfrmGraph &) {}, // as the window opens
        [](TfrmGraph &w) { QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(180, 220)); },
        [](TfrmGraph &w) {
            // At most 8 Tabs, so a focus chain that never reaches Init fails at the assert rather
            // than looping.
            for (int i = 0; i < 8 && QApplication::focusWidget() != w.ui->btnInit; ++i)
                typeKey(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.ui->btnInit);
        },
    };
    // Both the main Return key and the keypad Enter are tried from each focus position.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const auto &focus : focusOn) {
            const std::optional<TableBytes> table = editTable(TableToHex(stored), [&](TfrmGraph &w) {
                focus(w);
                typeKey(key);
            });
            ASSERT_TRUE(table.has_value()) << "Enter is Ok";
            EXPECT_EQ(*table, stored);
        }
    }
}

TEST(CurveEditorWindow, RightClickDuringADragEndsTheDrag)
{
    const std::optional<TableBytes> table = editTable(StartTableHex(), [](TfrmGraph &w) {
        QWidget *plot = w.ui->PlotGrid1;
        // The left press and the move start a drag toward (120, 60) before the right button comes
        // in.
        QTest::mousePress(plot, Qt::LeftButton, {}, plotPoint(100, 100));
        QTest::mouseMove(plot, plotPoint(120, 60));
        // The right button deletes the dragged node; the left one is still down.
        QTest::mousePress(plot, Qt::RightButton, {}, plotPoint(120, 60));
        // Moves and releases after the right press must not bring a node back: the result is the
        // starting line with its two end nodes only.
        QTest::mouseMove(plot, plotPoint(130, 76));
        QTest::mouseRelease(plot, Qt::RightButton, {}, plotPoint(130, 76));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, plotPoint(130, 76));
        QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, tables::polyline({{0, 0}, {255, 255}}));
}

TEST(CurveEditorWindow, ClickedNodesGiveTheStoredStraightLines)
{
    // The slope 7.7 is not whole; at x = 5 the line lies just below 155.5.
    const std::optional<TableBytes> table = editTable(StartTableHex(), [](TfrmGraph &w) {
        // A click at point 0 moves the end node up to 117 rather than adding one, as the expected
        // three-node line shows; the next click adds a node at (10, 194).
        QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(0, 117));
        QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(10, 194));
        QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(table.has_value());
    // The stored byte is 155, not a rounded-up 156.
    EXPECT_EQ((*table)[5], 155);
    EXPECT_EQ(*table, tables::polyline({{0, 117}, {10, 194}, {255, 255}}));
}

TEST(CurveEditorWindow, ArrowKeysMoveTheSelectedNode)
{
    const std::optional<TableBytes> table = editTable(StartTableHex(), [](TfrmGraph &w) {
        ASSERT_EQ(QApplication::focusWidget(), w.ui->PlotGrid1);
        // An Up before any node is chosen must leave the table alone, which the final comparison
        // checks.
        typeKey(Qt::Key_Up); // no node selected yet: nothing moves
        QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 50));
        // Three Ups and one Down raise the node by 2, and four Rights and one Left move it by 3:
        // from (100, 50) to (103, 52), read out as 40 % and 20 %.
        for (int key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left,
                        Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
            typeKey(key);
        EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 40%    Y: 20%"));
        QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
    });
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, tables::polyline({{0, 0}, {103, 52}, {255, 255}}));
}

TEST(CurveEditorWindow, TheKeyboardAloneChoosesAndMovesANode)
{
    const TableBytes stored = tables::polyline({{0, 20}, {90, 40}, {180, 220}, {255, 250}});
    const std::optional<TableBytes> table = editTable(TableToHex(stored), [](TfrmGraph &w) {
        QWidget *plot = w.ui->PlotGrid1;
        ASSERT_EQ(QApplication::focusWidget(), plot);
        EXPECT_FALSE(w.ui->PlotGrid1->accessibleDescription().isEmpty());
        typeKey(Qt::Key_Tab); // the first node
        typeKey(Qt::Key_Tab); // the node at 90
        ASSERT_EQ(QApplication::focusWidget(), plot);
        // Ten Ups take the node at 90 from level 40 to 50, and five Rights move it from point 90
        // to 95; 95/255 = 37.3 % and 50/255 = 19.6 % show as 37 and 19.
        for (int i = 0; i < 10; ++i)
            typeKey(Qt::Key_Up);
        for (int i = 0; i < 5; ++i)
            typeKey(Qt::Key_Right);
        EXPECT_TRUE(w.ui->Label65->isVisible());
        EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 37%    Y: 19%"));

        // The chosen node is ringed: blue on the ring around (95, 50), none around (180, 220).
        const QImage shown = plot->grab().toImage();
        // Counts which of the four pixels 6 pixels left, right, above and below the node's centre
        // are strongly blue; 3 of the 4 counts as ringed.
        const auto blueAround = [&shown](int x, int v) {
            const QPoint at(16 + 2 * x, 271 - v);
            int blue = 0;
            for (const QPoint d : {QPoint(6, 0), QPoint(-6, 0), QPoint(0, 6), QPoint(0, -6)}) {
                const QColor c = shown.pixelColor(at + d);
                blue += c.blue() > 150 && c.red() < 120 && c.green() < 120 ? 1 : 0;
            }
            return blue;
        };
        EXPECT_GE(blueAround(95, 50), 3);
        EXPECT_EQ(blueAround(180, 220), 0);

        // Tab past the last node goes on to the buttons; Shift+Tab comes back to the last node.
        typeKey(Qt::Key_Tab);
        // From the node at 95, two Tabs pass the nodes at 180 and 255 while focus stays on the
        // plot; the third Tab leaves it and hides the read-out.
        typeKey(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), plot);
        typeKey(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), plot);
        EXPECT_FALSE(w.ui->Label65->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), plot);
        QTest::keyClick(plot, Qt::Key_Backtab, Qt::ShiftModifier);
        // The last node (255, 250): 255/255 = 100 % and 250/255 = 98.04 %, shown as 98.
        EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 100%    Y: 98%"));
        typeKey(Qt::Key_Return); // Ok
    });
    ASSERT_TRUE(table.has_value());
    // Only the moved node differs from the stored table; the Tabs, Shift+Tabs and the ring check
    // changed nothing.
    EXPECT_EQ(*table, tables::polyline({{0, 20}, {95, 50}, {180, 220}, {255, 250}}));
}

// The pages' starting curve from 10000 to 50000rpm (point j at 10000 + 625 j, on level 4 j of
// 156.25rpm; the last point drawn at the top): Tab chooses each node in turn, and the read-out
// shows the RPM the node holds, beside it, where neither the drawn line nor an axis passes.
TEST(CurveEditorWindow, TheChosenNodeReadsItsOwnValueOffTheLine)
{
    // 64 points from 10000 to 50000 rpm: level 4 j times 156.25 rpm is 625 j above 10000, so point
    // 10 sits at level 40 and 16250 rpm.
    CurveEditRequest request;
    request.input = CurveEditInput{imCurveGraph,
                                   StartCurveHex(10000, 50000),
                                   QStringLiteral("10000rpm"),
                                   QStringLiteral("50000rpm"),
                                   0,
                                   16};
    // The last point is drawn at level 255 instead of 4 × 63 = 252.
    const auto level = [](int j) { return j == 63 ? 255 : 4 * j; };
    // True when some point of the drawn curve or of an axis (two pixels wide) lies in the box;
    // the axes run through the origin (16, 271).
    const auto onTheLine = [&level](const QRect &box) {
        // Widening the box by a pixel keeps a read-out from touching a line, not only from
        // overlapping it. The x axis band runs from x 2 to 536 on row 271, and the y axis band
        // from y 8 to 284 on column 16.
        const QRectF near = QRectF(box).adjusted(-1, -1, 1, 1);
        if (near.intersects(QRectF(2, 271, 534, 0.5)) || near.intersects(QRectF(16, 8, 0.5, 276)))
            return true;
        // Each of the 63 segments is 8 pixels wide (512 pixels for 64 points) and is sampled at 65
        // places, t going from 0 to 1 in steps of 1/64.
        for (int j = 0; j < 63; ++j)
            for (double t = 0; t <= 1; t += 1.0 / 64) {
                const double x = 16 + 8 * (j + t);
                const double y = 271 - (level(j) + t * (level(j + 1) - level(j)));
                if (near.contains(QPointF(x, y)))
                    return true;
            }
        return false;
    };
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [&](TfrmGraph &w) {
            QLabel *readOut = w.ui->Label65;
            // Each Tab chooses the next point, and the read-out gives its 1-based number and its
            // RPM; the first Tab shows X: 1 and Y: 10000.
            for (int j = 0; j < 64; ++j) {
                typeKey(Qt::Key_Tab);
                EXPECT_EQ(readOut->text(), QStringLiteral("X: %1    Y: %2").arg(j + 1).arg(10000 + 625 * j));
                ASSERT_TRUE(readOut->isVisible());
                // sizeHint gives the room the text needs, which must stay inside the plot and
                // clear of the lines.
                const QRect box(readOut->pos(), readOut->sizeHint());
                EXPECT_TRUE(w.ui->PlotGrid1->rect().contains(box)) << "point " << j + 1;
                EXPECT_FALSE(onTheLine(box)) << "point " << j + 1;
            }
            QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton);
        },
        &ran);
    EditCurve(nullptr, request);
    EXPECT_TRUE(ran);
}

// The scale labels stand where the window's layout puts them (x labels at y 320, y labels at
// x 5, in the group box around the plot), and the strong grid lines pass through the points
// every 64 pixels from the origin (16, 271): the table's 12.5 % steps across.
TEST(CurveEditorWindow, ScaleLabelsAndStrongGridLinesSitOnTheirPoints)
{
    // Expected label positions inside the group box; the y labels are 32 pixels apart.
    const int xs[] = {55, 115, 179, 243, 305, 368, 432, 496, 560};
    const int ys[] = {39, 71, 103, 135, 167, 199, 231, 263, 295};
    editTable(StartTableHex(), [&](TfrmGraph &w) {
        QLabel *const x[] = {w.ui->xLabel1, w.ui->xLabel2, w.ui->xLabel3, w.ui->xLabel4, w.ui->xLabel5,
                             w.ui->xLabel6, w.ui->xLabel7, w.ui->xLabel8, w.ui->xLabel9};
        QLabel *const y[] = {w.ui->yLabel1, w.ui->yLabel2, w.ui->yLabel3, w.ui->yLabel4, w.ui->yLabel5,
                             w.ui->yLabel6, w.ui->yLabel7, w.ui->yLabel8, w.ui->yLabel9};
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(x[i]->parentWidget(), w.ui->GroupBox1);
            EXPECT_EQ(x[i]->pos(), QPoint(xs[i], 320)) << x[i]->text().toStdString();
            // The text starts at the label's left edge.
            EXPECT_TRUE(x[i]->alignment() & Qt::AlignLeft) << x[i]->text().toStdString();
            EXPECT_EQ(y[i]->pos(), QPoint(5, ys[i])) << y[i]->text().toStdString();
        }
        // The plot at (45, 30) in the group box: a table point p is drawn at 61 + 2 p, and
        // "50%" (point 128) starts 12 pixels left of it.
        EXPECT_EQ(w.ui->PlotGrid1->mapTo(w.ui->GroupBox1, QPoint(16, 271)), QPoint(61, 301));

        // Pixels are read from a grab of the plot widget, so the positions here are in the plot's
        // own coordinates.
        const QImage plot = w.ui->PlotGrid1->grab().toImage();
        const auto grey = [&plot](int px, int py) { return qGray(plot.pixel(px, py)); };
        for (int k = 1; k <= 7; ++k) {
            // A strong vertical line is darker than the fine line 8 pixels to its right.
            EXPECT_LT(grey(16 + 64 * k, 3), grey(16 + 64 * k + 8, 3)) << "column " << 16 + 64 * k;
        }
        for (int k = 1; k <= 3; ++k)
            EXPECT_LT(grey(4, 271 - 64 * k), grey(4, 271 - 64 * k - 8)) << "row " << 271 - 64 * k;
        QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton);
    });
}

TEST(CurveEditorWindow, RpmCurveOpensScaledAndRefusesAnEmptyRange)
{
    CurveEditRequest request;
    request.input = CurveEditInput{
        imCurveGraph, StartCurveHex(1000, 9000), QStringLiteral("1000rpm"), QStringLiteral("9000rpm"), 0, 16};
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [](TfrmGraph &w) {
            // With 1000 to 9000 rpm the nine y labels step down from the top by (9000 - 1000) / 8
            // = 1000, and the last x label is the point count 64.
            EXPECT_EQ(w.ui->yLabel1->text(), QStringLiteral("9000"));
            EXPECT_EQ(w.ui->yLabel2->text(), QStringLiteral("8000"));
            EXPECT_EQ(w.ui->yLabel9->text(), QStringLiteral("1000"));
            EXPECT_EQ(w.ui->xLabel9->text(), QStringLiteral("64"));
            QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    const std::optional<QString> hex = EditCurve(nullptr, request);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(hex.has_value());
    // Ok without an edit keeps the leading 252 characters of the curve text as they came in.
    EXPECT_EQ(hex->left(252), request.input.hex.left(252));

    // A minimum equal to the maximum is refused: EditCurve returns nothing and reports the
    // request's own rpmRangeNotRising text.
    request.input.minEntry = QStringLiteral("9000rpm");
    request.texts.rpmRangeNotRising = QStringLiteral("min not below max");
    ran = false;
    // The watcher is armed only to show that no window opens, so ran has to stay false.
    user::whenShown<TfrmGraph>([](TfrmGraph &) {}, &ran);
    QString refusal;
    EXPECT_FALSE(EditCurve(nullptr, request, &refusal).has_value());
    EXPECT_EQ(refusal, QStringLiteral("min not below max"));
    QApplication::processEvents(); // the watcher finds no window
    EXPECT_FALSE(ran);
}

TEST(TrackBarWindow, RaisingABarCarriesTheNextAndOkGivesTheTable)
{
    CurveEditRequest request;
    request.input = CurveEditInput{imTableBars, StartTableHex(), {}, {}, 0, 16};
    bool ran = false;
    user::whenShown<TfrmAdjust>(
        [](TfrmAdjust &w) {
            // One bar for each table level, 256 in all.
            ASSERT_EQ(w.Rules().Count(), 256);
            QSlider *bar = w.TrackBar(3);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->objectName(), QStringLiteral("Trackbar3"));
            // A click above the handle moves the bar up one page.
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
            // A page up takes bar 3 from 3 to 13, and every later bar below 13, up to bar 12, is
            // raised to 13 too, so the bars keep rising.
            EXPECT_EQ(bar->value(), 13);
            EXPECT_EQ(w.TrackBar(12)->value(), 13);
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("13"));
            // With the linear box ticked, the bars between two moved bars follow the line.
            QTest::mouseClick(w.ui->CheckBox1, Qt::LeftButton);
            // With the box ticked, bar 20 goes to 30 and bar 40 to 50, and the bars between them
            // follow the line from (20, 30) to (40, 50): bar 30 gets 40.
            QTest::mouseClick(w.TrackBar(20), Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
            QTest::mouseClick(w.TrackBar(40), Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
            EXPECT_EQ(w.TrackBar(30)->value(), 40);
            QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    const std::optional<QString> hex = EditCurve(nullptr, request);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(hex.has_value());
    const TableBytes table = *ParseTableHex(*hex);
    EXPECT_EQ(table[2], 2);
    EXPECT_EQ(table[3], 13);
    EXPECT_EQ(table[12], 13);
    EXPECT_EQ(table[13], 13);
    EXPECT_EQ(table[14], 14);
    // On that line bar 21 is 31 and bar 39 is 49; bars 41 to 49 were carried up to 50 by bar 40,
    // and bar 51 keeps 51.
    EXPECT_EQ(table[21], 31);
    EXPECT_EQ(table[39], 49);
    EXPECT_EQ(table[40], 50);
    EXPECT_EQ(table[49], 50);
    EXPECT_EQ(table[50], 50);
    EXPECT_EQ(table[51], 51);

    // The same page up followed by Cancel gives nothing back.
    ran = false;
    user::whenShown<TfrmAdjust>(
        [](TfrmAdjust &w) {
            QTest::mouseClick(w.TrackBar(3), Qt::LeftButton, {}, QPoint(w.TrackBar(3)->width() / 2, 2));
            QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton);
        },
        &ran);
    EXPECT_FALSE(EditCurve(nullptr, request).has_value());
    EXPECT_TRUE(ran);
}

TEST(TrackBarWindow, ScaleLabelsShowAllTheirDigits)
{
    const std::pair<const char *, const char *> ranges[] = {
        {"5000rpm", "30000rpm"}, {"10000rpm", "65535rpm"}, {"500rpm", "9000rpm"}};
    // Three ranges with four- and five-digit ends. Each scale label must show a leading part of
    // one of the two entries, fit its own width and end left of HorzListBox1.
    for (const auto &[minEntry, maxEntry] : ranges) {
        CurveEditRequest request;
        request.input = CurveEditInput{
            imCurveBars, QString(), QString::fromLatin1(minEntry), QString::fromLatin1(maxEntry), 0, 16};
        bool ran = false;
        user::whenShown<TfrmAdjust>(
            [&](TfrmAdjust &w) {
                for (QLabel *scale : {w.ui->Label1, w.ui->Label2}) {
                    const QString text = scale->text();
                    EXPECT_TRUE(QString::fromLatin1(minEntry).startsWith(text) ||
                                QString::fromLatin1(maxEntry).startsWith(text));
                    EXPECT_LE(scale->fontMetrics().horizontalAdvance(text), scale->contentsRect().width())
                        << text.toStdString();
                    EXPECT_LE(scale->geometry().right(), w.ui->HorzListBox1->x()) << text.toStdString();
                }
                QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton);
            },
            &ran);
        EditCurve(nullptr, request);
        EXPECT_TRUE(ran) << maxEntry;
    }
}

TEST(TrackBarWindow, LinearFillKeepsTheBarsRising)
{
    CurveEditRequest request;
    request.input = CurveEditInput{imTableBars, StartTableHex(), {}, {}, 0, 16};
    bool ran = false;
    user::whenShown<TfrmAdjust>(
        [](TfrmAdjust &w) {
            QTest::mouseClick(w.ui->CheckBox1, Qt::LeftButton);
            QSlider *pulled = w.TrackBar(201);
            // A click near the bottom pages bar 201 down, but it stops at 200, the value of bar
            // 200.
            QTest::mouseClick(pulled, Qt::LeftButton, {}, QPoint(pulled->width() / 2, pulled->height() - 2));
            EXPECT_EQ(pulled->value(), 200); // not below its left neighbour
            QSlider *raised = w.TrackBar(51);
            QTest::mouseClick(raised, Qt::LeftButton, {}, QPoint(raised->width() / 2, 2));
            ASSERT_EQ(QApplication::focusWidget(), raised);
            // End takes bar 51 to 255, and the bars to its right follow so that the table keeps
            // rising: every point from 51 on ends at 255, while the earlier ones keep their value
            // x.
            typeKey(Qt::Key_End);
            EXPECT_EQ(raised->value(), 255);
            QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    const std::optional<QString> hex = EditCurve(nullptr, request);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(hex.has_value());
    const TableBytes table = *ParseTableHex(*hex);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(table[size_t(x)], x < 51 ? x : 255) << x;
}

TEST(TrackBarWindow, TabReachesTheBarsAndArrowsMoveThemByAStep)
{
    CurveEditRequest request;
    request.input = CurveEditInput{imTableBars, StartTableHex(), {}, {}, 0, 16};
    bool ran = false;
    user::whenShown<TfrmAdjust>(
        [](TfrmAdjust &w) {
            // At most 300 Tabs, more than the 256 bars, so a chain that never reaches bar 3 fails
            // instead of looping.
            for (int i = 0; i < 300 && QApplication::focusWidget() != w.TrackBar(3); ++i)
                typeKey(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.TrackBar(3));
            typeKey(Qt::Key_Up);
            typeKey(Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), w.TrackBar(4));
            // The two Ups take bar 4 from 4 to 6, and bar 5 is carried from 5 to 6; the Down
            // brings bar 4 back to 5 but leaves bar 5 at 6.
            typeKey(Qt::Key_Up);
            typeKey(Qt::Key_Up); // carries bar 5 along
            typeKey(Qt::Key_Down);
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("5"));
            typeKey(Qt::Key_Return); // Ok
        },
        &ran);
    const std::optional<QString> hex = EditCurve(nullptr, request);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(hex.has_value());
    TableBytes want = StartTable();
    want[3] = 4;
    want[4] = 5;
    want[5] = 6;
    EXPECT_EQ(*ParseTableHex(*hex), want);
}

TEST(SpeedChartWindow, DraggingTheCursorStepsFromWhereThePressWas)
{
    // Pressed on the cursor at 50 % or on the line at 30 %, the mouse goes left: one step down.
    for (double throttle : {50.0, 30.0}) {
        bool ran = false;
        user::whenShown<TfrmSpeed>(
            [throttle](TfrmSpeed &w) {
                QChart *chart = w.SpeedChart->chart();
                // The RPM-series point for this throttle is mapped from chart to scene to view
                // coordinates, because the mouse events go to the view's viewport; here 50 % is 50
                // × 5120 = 256000 rpm.
                const QPointF onChart =
                    chart->mapToPosition(QPointF(throttle, 5120.0 * throttle), w.FRpmSeries);
                const QPoint at = w.SpeedChart->mapFromScene(chart->mapToScene(onChart));
                QWidget *view = w.SpeedChart->viewport();
                QTest::mousePress(view, Qt::LeftButton, {}, at);
                QTest::mouseMove(view, at - QPoint(6, 0));
                // Six pixels left of either press gives throttle 49 and 49 × 5120 = 250880 rpm, so
                // the step is taken from the cursor at 50, not from the point pressed.
                EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:49 / RPM:250880 / Prop RPM:250880"))
                    << throttle;
                QTest::mouseRelease(view, Qt::LeftButton, {}, at - QPoint(6, 0));
                QTest::mouseClick(w.ui->btnExit, Qt::LeftButton);
            },
            &ran);
        ShowSpeedChart(nullptr, SpeedChartRequest{512, {}, {}});
        EXPECT_TRUE(ran);
    }
}

TEST(SpeedChartWindow, ShowsTheDemoFiguresFollowsThePolesAndTheCursor)
{
    bool ran = false;
    user::whenShown<TfrmSpeed>(
        [](TfrmSpeed &w) {
            EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:50 / RPM:256000 / Prop RPM:256000"));
            QTest::keyClick(w.ui->editPloes, Qt::Key_Up);
            // One step up in the pole box halves both RPM figures here, from 256000 to 128000.
            EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:50 / RPM:128000 / Prop RPM:128000"));
            QWidget *view = w.SpeedChart->viewport();
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 200));
            QTest::mouseMove(view, QPoint(310, 200));
            // Ten pixels to the right move the cursor one step to 51, and 51 × 2560 = 130560.
            EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:51 / RPM:130560 / Prop RPM:130560"));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(310, 200));
            QTest::mouseClick(w.ui->btnExit, Qt::LeftButton);
        },
        &ran);
    ShowSpeedChart(nullptr, SpeedChartRequest{512, {}, {}});
    EXPECT_TRUE(ran);
}

// Every parameter description of the shipped models is there in all four languages.
TEST(EditorTexts, EveryDescriptionIsInLangIniInAllFourLanguages)
{
    // Each section is searched for the details of item1_ to item40_ under the four letters c, e, d
    // and j.
    IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    int described = 0;
    for (const QString &section : ini.sections()) {
        for (int n = 1; n <= 40; ++n) {
            const QString key = QStringLiteral("item%1_").arg(n);
            QStringList present, missing;
            for (const char *letter : {"c", "e", "d", "j"}) {
                const QString text =
                    ini.readString(section, key + QLatin1String(letter) + "detail", QString());
                (text.isEmpty() ? missing : present) << QLatin1String(letter);
            }
            // An item with no detail under any letter is skipped; an item with a detail under any
            // letter must have all four.
            if (present.isEmpty())
                continue;
            ++described;
            EXPECT_TRUE(missing.isEmpty()) << section.toStdString() << " " << key.toStdString()
                                           << "detail lacks " << missing.join(u' ').toStdString();
        }
    }
    // At least three described items are required, so the test cannot pass after finding nothing
    // in the file.
    EXPECT_GE(described, 3);
}

TEST(EditorTexts, EveryKeyIsInLangIniInAllFourLanguages)
{
    IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    for (const char *prefix : {"eng", "de", "cht", "jp"}) {
        QStringList missing;
        // ReadEditorTexts asks the callback for each key together with its default. Returning the
        // default lets the read go on while the missing keys are collected for this prefix.
        ReadEditorTexts([&](const QString &key, const QString &def) {
            const QString text =
                ini.readString(QStringLiteral("common"), QLatin1String(prefix) + key, QString());
            if (text.isEmpty())
                missing << key;
            return def;
        });
        EXPECT_TRUE(missing.isEmpty()) << prefix << ": " << missing.join(u' ').toStdString();
    }
    // A second read with the de prefix checks that a German value comes back through the callback.
    const EditorTexts german = ReadEditorTexts([&](const QString &key, const QString &def) {
        return ini.readString(QStringLiteral("common"), QStringLiteral("de") + key, def);
    });
    EXPECT_EQ(german.cancel, QStringLiteral("Abbrechen"));
}
