// The curve editor, the track-bar editor and the RPM chart, opened the way the pages open
// them and worked with the mouse and keys.
#include "app/dialogs/curveeditors.h"
#include "app/dialogs/frmadjust.h"
#include "app/dialogs/frmgraph.h"
#include "app/dialogs/frmspeed.h"
#include "pages/paramodel.h"
#include "pages/rowvalues.h"
#include "platform/inifile.h"
#include "support/useractions.h"
#include "ui_frmadjust.h"
#include "ui_frmgraph.h"
#include "ui_frmspeed.h"

#include <QApplication>
#include <QChartView>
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
    return QPoint(16 + 2 * x, 286 - (y + 16));
}

CurveEditRequest tableRequest()
{
    CurveEditRequest r;
    r.input = CurveEditInput{imTableGraph, StartTableHex(), {}, {}, 0, 16};
    r.detail = QStringLiteral("A throttle table of 256 levels.");
    return r;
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
            QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 50));
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 39%    Y: 19%"));
            EXPECT_EQ(w.FEditor.FNodeCount, 3);
            // Drag the new node to the right and up.
            QTest::mousePress(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 50));
            QTest::mouseMove(w.ui->PlotGrid1, plotPoint(110, 65));
            QTest::mouseMove(w.ui->PlotGrid1, plotPoint(120, 80));
            QTest::mouseRelease(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(120, 80));
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("X: 47%   Y: 31%"));
            QTest::mouseClick(w.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    const std::optional<QString> hex = EditCurve(nullptr, request);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(hex.has_value());
    const TableBytes table = *ParseTableHex(*hex);
    EXPECT_EQ(table[120], 80);
    EXPECT_EQ(table[100], LinePoint(0, 0, 120, 80, 100));
    EXPECT_EQ(table[178], LinePoint(120, 80, 255, 255, 178));
    EXPECT_EQ(table[255], 255);
}

TEST(CurveEditorWindow, CancelCloseAndEscapeGiveNothing)
{
    const std::function<void(TfrmGraph &)> leaves[] = {
        [](TfrmGraph &w) { QTest::mouseClick(w.ui->btnCancel, Qt::LeftButton); },
        [](TfrmGraph &w) { w.close(); },
        [](TfrmGraph &w) { QTest::keyClick(&w, Qt::Key_Escape); },
    };
    for (const auto &leave : leaves) {
        bool ran = false;
        user::whenShown<TfrmGraph>(
            [&leave](TfrmGraph &w) {
                QTest::mouseClick(w.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 200));
                QTest::mouseClick(w.ui->btnInit, Qt::LeftButton);
                leave(w);
            },
            &ran);
        EXPECT_FALSE(EditCurve(nullptr, tableRequest()).has_value());
        EXPECT_TRUE(ran);
    }
}

TEST(CurveEditorWindow, RpmCurveOpensScaledAndRefusesAnEmptyRange)
{
    CurveEditRequest request;
    request.input = CurveEditInput{
        imCurveGraph, StartCurveHex(1000, 9000), QStringLiteral("1000rpm"), QStringLiteral("9000rpm"), 0, 16};
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [](TfrmGraph &w) {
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
    EXPECT_EQ(hex->left(252), request.input.hex.left(252));

    request.input.minEntry = QStringLiteral("9000rpm");
    request.texts.rpmRangeNotRising = QStringLiteral("min not below max");
    ran = false;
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
            ASSERT_EQ(w.Rules().Count(), 256);
            QSlider *bar = w.TrackBar(3);
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->objectName(), QStringLiteral("Trackbar3"));
            // A click above the handle moves the bar up one page.
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
            EXPECT_EQ(bar->value(), 13);
            EXPECT_EQ(w.TrackBar(12)->value(), 13);
            EXPECT_EQ(w.ui->Label65->text(), QStringLiteral("13"));
            // With the linear box ticked, the bars between two moved bars follow the line.
            QTest::mouseClick(w.ui->CheckBox1, Qt::LeftButton);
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
    EXPECT_EQ(table[21], 31);
    EXPECT_EQ(table[39], 49);
    EXPECT_EQ(table[40], 50);
    EXPECT_EQ(table[49], 50);
    EXPECT_EQ(table[50], 50);
    EXPECT_EQ(table[51], 51);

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

TEST(SpeedChartWindow, ShowsTheDemoFiguresFollowsThePolesAndTheCursor)
{
    bool ran = false;
    user::whenShown<TfrmSpeed>(
        [](TfrmSpeed &w) {
            EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:50 / RPM:256000 / Prop RPM:256000"));
            QTest::keyClick(w.ui->editPloes, Qt::Key_Up);
            EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:50 / RPM:128000 / Prop RPM:128000"));
            QWidget *view = w.SpeedChart->viewport();
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(300, 200));
            QTest::mouseMove(view, QPoint(310, 200));
            EXPECT_EQ(w.ui->ShowMsg->text(), QStringLiteral("Throttle:51 / RPM:130560 / Prop RPM:130560"));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(310, 200));
            QTest::mouseClick(w.ui->btnExit, Qt::LeftButton);
        },
        &ran);
    ShowSpeedChart(nullptr, SpeedChartRequest{512, {}, {}});
    EXPECT_TRUE(ran);
}

TEST(EditorTexts, EveryKeyIsInLangIniInAllFourLanguages)
{
    IniFile ini(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    for (const char *prefix : {"eng", "de", "cht", "jp"}) {
        QStringList missing;
        ReadEditorTexts([&](const QString &key, const QString &def) {
            const QString text =
                ini.readString(QStringLiteral("common"), QLatin1String(prefix) + key, QString());
            if (text.isEmpty())
                missing << key;
            return def;
        });
        EXPECT_TRUE(missing.isEmpty()) << prefix << ": " << missing.join(u' ').toStdString();
    }
    const EditorTexts german = ReadEditorTexts([&](const QString &key, const QString &def) {
        return ini.readString(QStringLiteral("common"), QStringLiteral("de") + key, def);
    });
    EXPECT_EQ(german.cancel, QStringLiteral("Abbrechen"));
}
