// Curves and tables edited from the pages the way a user does it: a demonstration model from
// the menu bar, its page from the navigation list, the custom entry chosen in the combo, the
// real editor worked offscreen; and the RPM chart from the Show button.
#include "app/dialogs/frmadjust.h"
#include "app/dialogs/frmgraph.h"
#include "app/dialogs/frmspeed.h"
#include "app/navlist.h"
#include "pages/curvemath.h"
#include "pageswindow.h"
#include "platform/textutils.h"
#include "support/useractions.h"
#include "ui_frmadjust.h"
#include "ui_frmgraph.h"
#include "ui_frminterface.h"
#include "ui_frmspeed.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

const QString kCar = QStringLiteral("CAR_ESC QJ710SD_V1.2");     // table 7, RPM curve 6, bar table 8
const QString kCar2 = QStringLiteral("CAR_ESC QJ710SD_V1.2 C2"); // bar RPM curve 4
const QString kV4 = QStringLiteral("Veltrion_V4");               // Show button of parameter 5

// Table point x at level y on the curve editor's plot.
QPoint plotPoint(int x, int y)
{
    return QPoint(16 + 2 * x, 286 - (y + 16));
}

// A click above a bar's handle raises it by one page.
void raiseBar(QSlider *bar)
{
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
}

void openDemo(TfrmInterface &w, const QString &section)
{
    for (QAction *a : w.ui->Version1->actions())
        if (a->objectName() == QLatin1String("VersionItem") && a->data().toString() == section) {
            ASSERT_TRUE(a->isVisible()) << section.toStdString();
            a->trigger();
            return;
        }
    FAIL() << "no menu item for " << section.toStdString();
}

QComboBox *combo(TfrmInterface &w, int k)
{
    return w.findChild<QComboBox *>(QStringLiteral("cbItem%1").arg(k));
}

// The user opens the page holding parameter k from the navigation list.
void showPageOf(TfrmInterface &w, int k)
{
    QWidget *c = combo(w, k);
    ASSERT_TRUE(c);
    while (c && !c->objectName().startsWith(QLatin1String("tabLayout")))
        c = c->parentWidget();
    ASSERT_TRUE(c);
    NavItem *item = w.NavigationItem(c->objectName().mid(9).toInt());
    ASSERT_TRUE(item);
    QTest::mouseClick(item, Qt::LeftButton);
    ASSERT_FALSE(c->isHidden());
}

// ... and picks the last ("custom") entry of its combo with the keyboard.
void chooseCustom(TfrmInterface &w, int k)
{
    showPageOf(w, k);
    QComboBox *c = combo(w, k);
    c->setFocus();
    QTest::keyClick(c, Qt::Key_End);
}

class CurveEditing : public ::testing::Test, public PagesWindow
{
protected:
    TfrmInterface &demo(const QString &section, const SimIdentity *identifiedBefore = nullptr)
    {
        TfrmInterface &win = start();
        win.show();
        // The window's first look for program boxes runs before the user reaches the menu.
        QApplication::processEvents();
        if (identifiedBefore) {
            EXPECT_TRUE(identify(*identifiedBefore));
        }
        openDemo(win, section);
        return win;
    }
    const PageValue &value(int k) const { return w->pages().pageValues().items[size_t(k)]; }
};

} // namespace

TEST_F(CurveEditing, TableEditorOkStoresTheDrawnTable)
{
    TfrmInterface &win = demo(kCar);
    ASSERT_EQ(value(7).mode, imTableGraph);
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [&win](TfrmGraph &g) {
            EXPECT_TRUE(win.ui->Panel6->isHidden()); // the help panel gives way to the editor
            EXPECT_EQ(g.ui->Label3->text(), QStringLiteral("A throttle table of 256 levels."));
            EXPECT_EQ(g.ui->btnOk->text(), QStringLiteral("Ok"));
            QTest::mouseClick(g.ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 50));
            QTest::mouseClick(g.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    chooseCustom(win, 7);
    ASSERT_TRUE(ran);
    const std::optional<TableBytes> table = ParseTableHex(value(7).text);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[0], 0);
    EXPECT_EQ((*table)[100], 50);
    EXPECT_EQ((*table)[255], 255);
    EXPECT_EQ(control<QLineEdit>("eItem7")->text(), value(7).text);
    EXPECT_TRUE(value(7).customChosen());
    EXPECT_EQ(combo(win, 7)->currentIndex(), combo(win, 7)->count() - 1);
    EXPECT_FALSE(win.ui->Panel6->isHidden());
}

TEST_F(CurveEditing, RpmCurveEditorScalesToTheChosenRangeAndEndsAtItsMaximum)
{
    TfrmInterface &win = demo(kCar);
    ASSERT_EQ(value(6).mode, imCurveGraph);
    QComboBox *maxRpm = combo(win, 5);
    maxRpm->setFocus();
    QTest::keyClick(maxRpm, Qt::Key_End); // 60000rpm
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [](TfrmGraph &g) {
            EXPECT_EQ(g.ui->yLabel1->text(), QStringLiteral("60000"));
            EXPECT_EQ(g.ui->yLabel9->text(), QStringLiteral("10000"));
            EXPECT_EQ(g.ui->xLabel9->text(), QStringLiteral("64"));
            QTest::mouseClick(g.ui->btnInit, Qt::LeftButton);
            QTest::mouseClick(g.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    chooseCustom(win, 6);
    ASSERT_TRUE(ran);
    const std::optional<CurvePoints> curve = ParseCurveHex(value(6).text);
    ASSERT_TRUE(curve);
    EXPECT_EQ((*curve)[0], 10000);
    EXPECT_EQ((*curve)[63], 60000);
    for (int j = 1; j < 64; ++j)
        EXPECT_GE((*curve)[size_t(j)], (*curve)[size_t(j - 1)]) << j;
    // The links the model left out now name the parameters before the curve.
    EXPECT_EQ(win.pages().version().items[6]._locklink, QStringLiteral("3"));
    EXPECT_EQ(win.pages().version().items[6]._minlink, QStringLiteral("4"));
    EXPECT_EQ(win.pages().version().items[6]._maxlink, QStringLiteral("5"));
}

TEST_F(CurveEditing, TrackBarEditorsStoreTheRaisedBars)
{
    struct {
        QString section;
        int k;
        int mode;
    } cases[] = {{kCar, 8, imTableBars}, {kCar2, 4, imCurveBars}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section.toStdString());
        TfrmInterface &win = demo(c.section);
        ASSERT_EQ(value(c.k).mode, c.mode);
        bool ran = false;
        int raised = -1;
        user::whenShown<TfrmAdjust>(
            [&raised](TfrmAdjust &a) {
                raiseBar(a.TrackBar(3));
                raised = a.TrackBar(3)->value();
                QTest::mouseClick(a.ui->btnOk, Qt::LeftButton);
            },
            &ran);
        const QString before = value(c.k).text;
        chooseCustom(win, c.k);
        ASSERT_TRUE(ran);
        ASSERT_NE(value(c.k).text, before);
        if (c.mode == imTableBars) {
            const TableBytes table = *ParseTableHex(value(c.k).text);
            EXPECT_EQ(table[3], raised);
            EXPECT_EQ(table[4], raised); // carried to the next, lower bar
        } else {
            const CurvePoints curve = *ParseCurveHex(value(c.k).text);
            EXPECT_EQ(curve[3], raised);
            EXPECT_EQ(curve[0], 5000); // the minimum RPM combo's entry
        }
        EXPECT_TRUE(value(c.k).customChosen());
    }
}

TEST_F(CurveEditing, LeavingAnEditorKeepsTheStoredTextOnTheCustomEntry)
{
    const std::function<void(QDialog &)> leaves[] = {
        [](QDialog &d) {
            if (auto *g = qobject_cast<TfrmGraph *>(&d))
                QTest::mouseClick(g->ui->btnCancel, Qt::LeftButton);
            else
                QTest::mouseClick(static_cast<TfrmAdjust &>(d).ui->btnCancel, Qt::LeftButton);
        },
        [](QDialog &d) { d.close(); }, // the title bar's close button
        [](QDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); },
    };
    struct {
        QString section;
        int k;
    } cases[] = {{kCar, 7}, {kCar, 6}, {kCar, 8}, {kCar2, 4}};
    for (const auto &c : cases) {
        for (const auto &leave : leaves) {
            SCOPED_TRACE(c.section.toStdString() + " item " + std::to_string(c.k));
            TfrmInterface &win = demo(c.section);
            const PageValue before = value(c.k);
            bool ran = false;
            user::whenShown<QDialog>(
                [&leave](QDialog &d) {
                    // Some editing first, which must not survive.
                    if (auto *g = qobject_cast<TfrmGraph *>(&d))
                        QTest::mouseClick(g->ui->PlotGrid1, Qt::LeftButton, {}, plotPoint(100, 200));
                    else
                        raiseBar(static_cast<TfrmAdjust &>(d).TrackBar(3));
                    leave(d);
                },
                &ran);
            chooseCustom(win, c.k);
            ASSERT_TRUE(ran);
            EXPECT_EQ(value(c.k).text, before.text);
            EXPECT_EQ(control<QLineEdit>(QStringLiteral("eItem%1").arg(c.k))->text(), before.text);
            // The user chose the custom entry and keeps it: the stored curve stays as it was.
            EXPECT_NE(before.option, combo(win, c.k)->count() - 1);
            EXPECT_TRUE(value(c.k).customChosen());
            EXPECT_EQ(combo(win, c.k)->currentIndex(), combo(win, c.k)->count() - 1);
            EXPECT_TRUE(value(c.k).companionEnabled);
            EXPECT_FALSE(win.ui->Panel6->isHidden());
        }
    }
}

TEST_F(CurveEditing, ACurveWhoseMinimumIsNotBelowItsMaximumDoesNotOpen)
{
    TfrmInterface &win = demo(kCar);
    // A model whose curve takes its minimum from the maximum combo and the other way round.
    EditModel(win.pages(), [](VERSION &m) {
        m.items[6]._minlink = QStringLiteral("5");
        m.items[6]._maxlink = QStringLiteral("4");
    });
    const QString before = value(6).text;
    const int shown = combo(win, 6)->currentIndex();
    folder.dialogs.clear();
    bool ran = false;
    user::whenShown<QDialog>([](QDialog &) {}, &ran);
    chooseCustom(win, 6);
    QApplication::processEvents();
    EXPECT_FALSE(ran);
    ASSERT_EQ(folder.dialogs.size(), 1);
    EXPECT_TRUE(folder.dialogs[0].contains("minimum RPM must be below its maximum RPM"))
        << folder.dialogs[0].toStdString();
    EXPECT_EQ(value(6).text, before);
    EXPECT_EQ(combo(win, 6)->currentIndex(), shown);
}

TEST_F(CurveEditing, ShowButtonOpensTheRpmChart)
{
    struct {
        QString section;
        int k;
    } cases[] = {{kV4, 5}, {kCar2, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.section.toStdString());
        TfrmInterface &win = demo(c.section);
        ASSERT_TRUE(win.pages().showButton());
        ASSERT_TRUE(win.pages().showButton()->isEnabled()); // demonstration pages
        // Its custom entry has no editor of its own.
        bool ran = false;
        user::whenShown<QDialog>([](QDialog &) {}, &ran);
        chooseCustom(win, c.k);
        QApplication::processEvents();
        EXPECT_FALSE(ran);
        EXPECT_TRUE(value(c.k).customChosen());

        ran = false;
        user::whenShown<TfrmSpeed>(
            [&win](TfrmSpeed &s) {
                EXPECT_TRUE(win.ui->Panel6->isHidden());
                EXPECT_EQ(s.ui->ShowMsg->text(),
                          QStringLiteral("Throttle:50 / RPM:256000 / Prop RPM:256000"));
                // The captions of the shipped lang.ini.
                EXPECT_EQ(s.ui->gearradio->text(), QStringLiteral("Gear ratio"));
                EXPECT_EQ(s.ui->motorploes->text(), QStringLiteral("Motor poles"));
                QTest::mouseClick(s.ui->btnExit, Qt::LeftButton);
            },
            &ran);
        QTest::mouseClick(qobject_cast<QPushButton *>(win.pages().showButton()), Qt::LeftButton);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(win.ui->Panel6->isHidden());
    }
}

TEST_F(CurveEditing, ChartEntryUnlocksShowOnlyForAControllerWithAChart)
{
    // A controller with byte 5 of its device block at 1 has a chart; choosing the custom entry
    // unlocks a Show button that is off, and never locks it.
    useBox();
    for (int flag : {0, 1}) {
        // The controller identified before the demonstration pages keeps its device block
        // there (a car controller: block 2 is its device block).
        SimIdentity car{
            QStringLiteral("CAR_ESC"), QStringLiteral("QJ710SD_V1.2"), QStringLiteral("C1.05"), {}, {}};
        car.block2[5] = uint8_t(flag);
        TfrmInterface &win = demo(kV4, &car);
        ASSERT_EQ(win.session().deviceBlock()[5], flag);
        win.pages().showButton()->setEnabled(false);
        chooseCustom(win, 5);
        EXPECT_EQ(win.pages().showButton()->isEnabled(), flag == 1) << flag;
    }
}
