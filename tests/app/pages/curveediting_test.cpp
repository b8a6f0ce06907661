// Curves and tables edited from the pages the way a user does it: a demonstration model from
// the menu bar, its page from the navigation list, the custom entry chosen in the combo, the
// real editor worked offscreen; and the RPM chart from the Show button.
#include "app/dialogs/frmadjust.h"
#include "app/dialogs/frmgraph.h"
#include "app/dialogs/frmspeed.h"
#include "app/navlist.h"
#include "app/pages/pageedits.h"
#include "pages/curvemath.h"
#include "pageswindow.h"
#include "platform/inifile.h"
#include "platform/textutils.h"
#include "support/tablelines.h"
#include "support/useractions.h"
#include "ui_frmadjust.h"
#include "ui_frmgraph.h"
#include "ui_frminterface.h"
#include "ui_frmspeed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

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
    return w.pages().itemControls(k).combo;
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
    CurveEditing()
    {
        // File > Import takes the file the test wrote; other dialogs are recorded and closed.
        folder.answerFileDialogs([this](QFileDialog &) { return m_imported; });
    }
    // The pages edited as a user edits them (stored curves and tables from a settings file).
    user::PageEditor editor()
    {
        return user::PageEditor(
            *w,
            [this](const QString &file) {
                m_imported = file;
                w->ui->Import1->trigger();
            },
            folder.path(QStringLiteral("stored.txt")));
    }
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

private:
    QString m_imported; // the file File > Import is given
};

// Hex digits of 16-bit points or bytes, written out here so that the stored texts of the
// test never come from the code under test.
QString hexOf(const std::vector<int> &values, int digits)
{
    QString hex;
    for (int v : values)
        hex += QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
    return hex;
}

// The number before "rpm" in an RPM entry such as "10000rpm(*)".
int rpmOf(const QString &entry)
{
    return entry.left(entry.indexOf(QLatin1String("rpm"))).toInt();
}

// Curves as a controller may hold them: on the editor's grid (point j is the minimum plus a
// whole number of units of (max - min) / 256), rising, the first point at the minimum, and
// from `knee` on at the maximum (unit 256).
QString curveAtMaximumFrom(int knee, int min, int max)
{
    const float unit = float(max - min) / 256.0f;
    std::vector<int> points;
    for (int j = 0; j < 64; ++j) {
        const int units = j >= knee ? 256 : j * 256 / knee;
        points.push_back(int(std::trunc(min + double(units) * double(unit))));
    }
    return hexOf(points, 4);
}

// A rising curve whose points lie between the editor's units, ending below the maximum: the
// RPMs a controller tuned by other means may hold.
QString curveOffTheGrid(int min, int max)
{
    std::vector<int> points;
    for (int j = 0; j < 64; ++j)
        points.push_back(min + 3 + j * (max - min - 20) / 63);
    return hexOf(points, 4);
}

// Rising tables: full from `knee` on, and a rising walk of uneven steps.
QString tableFullFrom(int knee)
{
    std::vector<int> levels;
    for (int x = 0; x < 256; ++x)
        levels.push_back(std::min(255, x * 255 / knee));
    return hexOf(levels, 2);
}

QString risingWalk(unsigned seed)
{
    std::vector<int> levels;
    int level = int(seed % 7);
    for (int x = 0; x < 256; ++x) {
        seed = seed * 1103515245u + 12345u;
        level = std::min(255, level + int((seed >> 16) % 3));
        levels.push_back(level);
    }
    return hexOf(levels, 2);
}

} // namespace

// Opening an editor and pressing Ok without an edit stores the bytes that were there, for
// every curve and table of every shipped model, over every RPM range its combos offer.
TEST_F(CurveEditing, OkWithoutAnEditStoresTheSameBytes)
{
    const QStringList shipped = IniFile(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini")).sections();
    QStringList models;
    {
        TfrmInterface &first = start();
        for (QAction *a : first.ui->Version1->actions())
            if (a->objectName() == QLatin1String("VersionItem") && a->isVisible() &&
                shipped.contains(a->data().toString()))
                models << a->data().toString();
    }
    int editors = 0;
    for (const QString &model : models) {
        TfrmInterface &win = demo(model);
        const VERSION &m = win.pages().version();
        const PageValues opened = win.pages().pageValues();
        for (int k = 0; k < m.item && k < kMaxItems; ++k) {
            const int mode = opened.items[size_t(k)].mode;
            if (!opened.items[size_t(k)].listed || !(ModeIsCurve(mode) || ModeIsTable(mode)))
                continue;
            // The stored texts with the RPM range (min link, min entry, max link, max entry) they
            // are shown in.
            struct Stored {
                QString hex;
                int minLink, minEntry, maxLink, maxEntry;
            };
            QList<Stored> cases;
            const auto add = [&cases](const QString &hex, int minLink = -1, int minEntry = 0,
                                      int maxLink = -1, int maxEntry = 0) {
                cases.append(Stored{hex, minLink, minEntry, maxLink, maxEntry});
            };
            add(opened.items[size_t(k)].text);
            if (ModeIsTable(mode)) {
                for (const QString &hex : {tableFullFrom(40), tableFullFrom(1), risingWalk(unsigned(k))})
                    add(hex);
            } else {
                const ITEM &it = m.items[size_t(k)];
                const int minLink = it._minlink.isEmpty() ? k - 2 : it._minlink.toInt();
                const int maxLink = it._maxlink.isEmpty() ? k - 1 : it._maxlink.toInt();
                const PageValue &mins = opened.items[size_t(minLink)];
                const PageValue &maxs = opened.items[size_t(maxLink)];
                for (int a = 0; a < mins.options.size(); ++a)
                    for (int b = 0; b < maxs.options.size(); ++b) {
                        const int low = rpmOf(mins.options[a]), high = rpmOf(maxs.options[b]);
                        for (int knee : {40, 1})
                            add(curveAtMaximumFrom(knee, low, high), minLink, a, maxLink, b);
                        add(curveOffTheGrid(low, high), minLink, a, maxLink, b);
                    }
            }
            for (const Stored &c : cases) {
                SCOPED_TRACE(model.toStdString() + " item " + std::to_string(k) + " " + c.hex.toStdString());
                // The pages show the stored text, as a settings file brings it, in its range.
                PageValues shown = opened;
                shown.items[size_t(k)].text = c.hex;
                if (c.minLink >= 0) {
                    shown.items[size_t(c.minLink)].option = c.minEntry;
                    shown.items[size_t(c.maxLink)].option = c.maxEntry;
                }
                const QStringList missed = editor().edit(shown);
                ASSERT_TRUE(missed.isEmpty()) << missed.join(',').toStdString();
                ASSERT_EQ(value(k).text.toStdString(), c.hex.toStdString());
                if (c.minLink >= 0) {
                    ASSERT_EQ(value(c.minLink).option, c.minEntry);
                    ASSERT_EQ(value(c.maxLink).option, c.maxEntry);
                }
                bool ran = false;
                user::whenShown<QDialog>(
                    [](QDialog &d) {
                        if (auto *g = qobject_cast<TfrmGraph *>(&d))
                            QTest::mouseClick(g->ui->btnOk, Qt::LeftButton);
                        else if (auto *a = qobject_cast<TfrmAdjust *>(&d))
                            QTest::mouseClick(a->ui->btnOk, Qt::LeftButton);
                    },
                    &ran);
                chooseCustom(win, k);
                ASSERT_TRUE(ran);
                EXPECT_TRUE(value(k).customChosen());
                EXPECT_EQ(value(k).text.toStdString(), c.hex.toStdString());
                ++editors;
            }
        }
    }
    EXPECT_GE(editors, 5 * 3); // the five curves and tables of the shipped car models
}

// The curve editor's description in every interface language, as lang.ini writes it for the
// parameter: never empty.
TEST_F(CurveEditing, TheDescriptionIsShownInEveryLanguage)
{
    const IniFile shipped(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    TfrmInterface &win = demo(kCar);
    const struct {
        QAction *item;
        const char *letter;
    } languages[] = {
        {win.ui->English1, "e"}, {win.ui->Chinese1, "c"}, {win.ui->German1, "d"}, {win.ui->Japanese1, "j"}};
    for (const auto &language : languages) {
        language.item->trigger();
        for (int k : {6, 7}) {
            SCOPED_TRACE(std::string(language.letter) + " item " + std::to_string(k));
            const QString want = shipped.readString(
                kCar, QStringLiteral("item%1_%2detail").arg(k + 1).arg(QLatin1String(language.letter)),
                QString());
            EXPECT_FALSE(want.isEmpty());
            QString shown;
            bool ran = false;
            user::whenShown<TfrmGraph>(
                [&shown](TfrmGraph &g) {
                    shown = g.ui->Label3->text();
                    QTest::mouseClick(g.ui->btnCancel, Qt::LeftButton);
                },
                &ran);
            chooseCustom(win, k);
            ASSERT_TRUE(ran);
            EXPECT_EQ(shown.toStdString(), want.toStdString());
        }
    }
}

// Every button and check box of the editors is as wide as its caption needs in every interface
// language ("Zurücksetzen" needs more than the layout's 80 pixels), and none covers another.
TEST_F(CurveEditing, EditorButtonsHoldTheirCaptionsInEveryLanguage)
{
    TfrmInterface &win = demo(kCar);
    for (QAction *language : {win.ui->English1, win.ui->Chinese1, win.ui->German1, win.ui->Japanese1}) {
        language->trigger();
        for (int k : {7, 8}) {
            SCOPED_TRACE(language->objectName().toStdString() + " item " + std::to_string(k));
            bool ran = false;
            user::whenShown<QDialog>(
                [](QDialog &d) {
                    const QList<QAbstractButton *> buttons = d.findChildren<QAbstractButton *>();
                    ASSERT_GE(buttons.size(), 2);
                    for (const QAbstractButton *b : buttons) {
                        if (qobject_cast<const QSlider *>(b) || b->text().isEmpty())
                            continue;
                        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                        for (const QAbstractButton *other : buttons)
                            if (other != b && other->parentWidget() == b->parentWidget()) {
                                EXPECT_FALSE(b->geometry().intersects(other->geometry()))
                                    << b->text().toStdString() << " over " << other->text().toStdString();
                            }
                    }
                    d.close();
                },
                &ran);
            chooseCustom(win, k);
            ASSERT_TRUE(ran);
            combo(win, k)->setCurrentIndex(0); // so that the custom entry opens the editor again
        }
    }
}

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
    // The links the model left out name the parameters before the curve.
    EXPECT_EQ(win.pages().version().items[6]._locklink, QStringLiteral("3"));
    EXPECT_EQ(win.pages().version().items[6]._minlink, QStringLiteral("4"));
    EXPECT_EQ(win.pages().version().items[6]._maxlink, QStringLiteral("5"));
}

// The pages' starting curve runs from 10000 to 50000rpm; the user lowers Maximum RPM to
// 30000rpm, opens RPM curve › Custom and clicks one point near the middle. The stored curve
// ends at the new maximum and no point rises above it.
TEST_F(CurveEditing, AnEditedCurveStaysUnderAMaximumLoweredSinceItWasStored)
{
    TfrmInterface &win = demo(kCar);
    ASSERT_EQ(value(6).mode, imCurveGraph);
    QComboBox *maxRpm = combo(win, 5);
    showPageOf(win, 5);
    maxRpm->setFocus();
    QTest::keyClick(maxRpm, Qt::Key_Home);
    ASSERT_EQ(maxRpm->currentText(), QStringLiteral("30000rpm"));
    // Point j of the starting curve: 10000 + 4 j (50000 - 10000) / 256.
    const auto startRpm = [](int j) { return 10000 + 4 * j * 40000 / 256; };
    ASSERT_EQ(*ParseCurveHex(value(6).text), [&] {
        CurvePoints c{};
        for (int j = 0; j < 64; ++j)
            c[size_t(j)] = std::uint16_t(startRpm(j));
        return c;
    }());
    bool ran = false;
    user::whenShown<TfrmGraph>(
        [](TfrmGraph &g) {
            EXPECT_EQ(g.ui->yLabel1->text(), QStringLiteral("30000"));
            // Point 21 (index 20) at level 200 of 256: 10000 + 200 x 20000 / 256 = 25625rpm.
            QTest::mouseClick(g.ui->PlotGrid1, Qt::LeftButton, {}, QPoint(16 + 8 * 20, 270 - 200));
            QTest::mouseClick(g.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    chooseCustom(win, 6);
    ASSERT_TRUE(ran);
    const std::optional<CurvePoints> curve = ParseCurveHex(value(6).text);
    ASSERT_TRUE(curve);
    // In the new range a level is 20000 / 256 rpm; the starting curve's point j lies on level
    // 8 j. After the click: points before it as they were, the clicked one and those below it
    // raised to 200, and every point above the maximum held at it (level 256).
    for (int j = 0; j < 64; ++j) {
        const int level = j < 20 ? 8 * j : std::min(std::max(8 * j, 200), 256);
        EXPECT_EQ((*curve)[size_t(j)], 10000 + level * 20000 / 256) << "point " << j + 1;
        EXPECT_LE((*curve)[size_t(j)], (*curve)[63]) << "point " << j + 1;
    }
    EXPECT_EQ((*curve)[20], 25625);
    EXPECT_EQ((*curve)[63], 30000);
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

// Brake › Brake curve › Custom, the box ticked: bar 2 moved up with the arrow keys, then bar
// 12 paged to the top. Every bar between them ends on the line between the two.
TEST_F(CurveEditing, LinearFillFollowsARunOfKeysOnOneBar)
{
    TfrmInterface &win = demo(kCar);
    ASSERT_EQ(value(8).mode, imTableBars);
    bool ran = false;
    user::whenShown<TfrmAdjust>(
        [](TfrmAdjust &a) {
            QTest::mouseClick(a.ui->CheckBox1, Qt::LeftButton);
            ASSERT_TRUE(a.ui->CheckBox1->isChecked());
            const auto focusBar = [&a](int j) {
                for (int i = 0; i < 300 && QApplication::focusWidget() != a.TrackBar(j); ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), a.TrackBar(j));
            };
            focusBar(1);
            for (int i = 0; i < 100; ++i)
                QTest::keyClick(a.TrackBar(1), Qt::Key_Up);
            EXPECT_EQ(a.TrackBar(1)->value(), 101);
            focusBar(11);
            while (a.TrackBar(11)->value() < 255)
                QTest::keyClick(a.TrackBar(11), Qt::Key_PageUp);
            QTest::mouseClick(a.ui->btnOk, Qt::LeftButton);
        },
        &ran);
    chooseCustom(win, 8);
    ASSERT_TRUE(ran);
    const std::optional<TableBytes> table = ParseTableHex(value(8).text);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[0], 0);
    EXPECT_EQ((*table)[1], 101);
    for (int x = 2; x < 11; ++x)
        EXPECT_EQ((*table)[size_t(x)], 101 + tables::lineAt(1, 0, 11, 255 - 101, x)) << x;
    for (int x = 11; x < 256; ++x)
        ASSERT_EQ((*table)[size_t(x)], 255) << x;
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
    // A model whose curve (parameter 6) takes its minimum from the maximum combo and the other
    // way round.
    IniFile ini(folder.path(QStringLiteral("lang.ini")));
    ini.writeString(kCar, QStringLiteral("item7_minlink"), QStringLiteral("5"));
    ini.writeString(kCar, QStringLiteral("item7_maxlink"), QStringLiteral("4"));
    ASSERT_TRUE(ini.save());
    TfrmInterface &win = demo(kCar);
    ASSERT_EQ(win.pages().version().items[6]._minlink, QStringLiteral("5"));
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
        ASSERT_TRUE(page::ShowButton(win));
        ASSERT_TRUE(page::ShowButton(win)->isEnabled()); // demonstration pages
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
        QTest::mouseClick(page::ShowButton(win), Qt::LeftButton);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(win.ui->Panel6->isHidden());
    }
}

// A main window moved past the edges of the screen (as one taller or wider than a small screen
// is): the editors and the chart it opens beside it stay on the screen's free area.
TEST_F(CurveEditing, EditorsAndTheChartOpenOnTheScreen)
{
    struct {
        QString section;
        int k; // the parameter whose custom entry, or Show button, opens the window
    } cases[] = {{kCar, 7}, {kCar, 6}, {kCar, 8}, {kV4, 5}};
    for (const auto &c : cases) {
        for (const bool pastTopLeft : {true, false}) {
            SCOPED_TRACE(c.section.toStdString() + " item " + std::to_string(c.k) +
                         (pastTopLeft ? " past the top left" : " past the bottom right"));
            TfrmInterface &win = demo(c.section);
            const QRect free = win.screen()->availableGeometry();
            win.move(pastTopLeft ? free.topLeft() - QPoint(120, 40) : free.bottomRight() - QPoint(300, 200));
            QRect shown;
            bool ran = false;
            user::whenShown<QDialog>(
                [&shown](QDialog &d) {
                    shown = d.frameGeometry();
                    d.close();
                },
                &ran);
            if (c.section == kV4)
                QTest::mouseClick(page::ShowButton(win), Qt::LeftButton);
            else
                chooseCustom(win, c.k);
            ASSERT_TRUE(ran);
            EXPECT_TRUE(free.contains(shown))
                << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
        }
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
        page::ShowButton(win)->setEnabled(false);
        chooseCustom(win, 5);
        EXPECT_EQ(page::ShowButton(win)->isEnabled(), flag == 1) << flag;
    }
}
