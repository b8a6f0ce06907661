#include "app/navlist.h"
#include "pageswindow.h"
#include "platform/inifile.h"
#include "platform/tag.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace
{

class PageBuilderTest : public ::testing::Test, public PagesWindow
{
protected:
    // A car controller: identified but not read by the program; its rule keeps block 1 as the
    // add-on block and block 2 as the device block.
    static SimIdentity car(const DeviceBlock &block1 = {}, const DeviceBlock &block2 = {})
    {
        SimIdentity c{QStringLiteral("CAR_ESC"), QStringLiteral("QJ710SD_V1.2"), QStringLiteral("C1.05"),
                      block1, block2};
        return c;
    }
    // The car controllers whose blocks these are have no model in this program: their pages
    // are gone once one is identified. The model of `section` is shown over its blocks.
    void showOverIdentified(const char *section)
    {
        w->pages().LoadParameterModel(QLatin1String(section));
        w->pages().BuildParameterPages();
    }
};

TEST_F(PageBuilderTest, RowsStandAtTheirPositions)
{
    start();
    showDemo("LAYOUT");
    struct {
        const char *name;
        int x, y;
        const char *parent;
    } cases[] = {
        // page 1 with profiles: the profile row on row 0, parameters from row 2
        {"lMode", 25, 25, "tabLayout2"},
        {"cbMode", 205, 22, "tabLayout2"},
        {"eName", 425, 22, "tabLayout2"},
        {"lItem0", 25, 105, "tabLayout2"},
        {"cbItem0", 295, 102, "tabLayout2"},
        {"cbItem1", 295, 142, "tabLayout2"},
        // group boxes: rows at 22 and 62 inside, x0 10
        {"lItem2", 10, 25, nullptr},
        {"cbItem2", 280, 22, nullptr},
        {"cbItem3", 280, 62, nullptr},
        {"cbItem4", 280, 22, nullptr},
        // a kind-7 parameter leaves no gap
        {"cbItem5", 295, 22, "tabLayout4"},
        {"cbItem7", 295, 62, "tabLayout4"},
        // entries with blanks name the same controls
        {"cbItem8", 295, 22, "tabLayout5"},
        {"cbItem9", 295, 62, "tabLayout5"},
        // kinds 1 and 2: a narrower combo and the spin box beside it
        {"cbItem10", 295, 22, "tabLayout6"},
        {"eItem10", 545, 22, "tabLayout6"},
    };
    for (const auto &c : cases) {
        QWidget *widget = control<QWidget>(c.name);
        ASSERT_TRUE(widget) << c.name;
        EXPECT_EQ(widget->pos(), QPoint(c.x, c.y)) << c.name;
        if (c.parent) {
            EXPECT_EQ(widget->parentWidget()->objectName(), c.parent) << c.name;
        }
    }
    EXPECT_EQ(control<QComboBox>("cbItem0")->width(), 330);
    EXPECT_EQ(control<QComboBox>("cbItem10")->width(), 250);
    EXPECT_EQ(control<QLabel>("lItem0")->width(), 270);
    EXPECT_FALSE(control<QWidget>("cbItem6"));
    EXPECT_FALSE(control<QWidget>("lItem6"));
    EXPECT_EQ(control<QComboBox>("cbMode")->currentText(), "Mode 2(*)");
    EXPECT_EQ(Tag(control<QComboBox>("cbMode")), 99);
    EXPECT_EQ(Tag(control<QLineEdit>("eName")), 99);
    EXPECT_EQ(Tag(control<QComboBox>("cbItem9")), 9);

    const auto boxes = control<QWidget>("tabLayout3")->findChildren<QGroupBox *>();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->geometry(), QRect(9, 8, 620, 100));
    EXPECT_EQ(boxes[1]->geometry(), QRect(9, 128, 620, 60));
    EXPECT_EQ(control<QComboBox>("cbItem4")->parentWidget(), boxes[1]);
}

TEST_F(PageBuilderTest, StartingValuesByKind)
{
    start();
    showDemo("KINDS");
    // A track bar's positions are the list's values; it starts on the marked value.
    auto *track = control<QSlider>("eItem0");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->minimum(), 0);
    EXPECT_EQ(track->maximum(), 4);
    EXPECT_EQ(track->tickInterval(), 1);
    EXPECT_EQ(track->value(), 3);
    EXPECT_EQ(control<QLabel>("leItem0")->text(), "3");
    auto *track2 = control<QSlider>("eItem1");
    EXPECT_EQ(track2->maximum(), 3);
    EXPECT_EQ(track2->value(), 2);
    EXPECT_EQ(control<QLabel>("leItem1")->text(), "30");
    track2->triggerAction(QAbstractSlider::SliderSingleStepAdd); // one key press: the next value
    EXPECT_EQ(control<QLabel>("leItem1")->text(), "40");
    EXPECT_DOUBLE_EQ(w->pages().pageValues().items[1].number, 40);

    const QString curve = control<QLineEdit>("eItem4")->text();
    EXPECT_EQ(curve.size(), 256);
    EXPECT_EQ(curve.left(8), "27102981");
    EXPECT_EQ(curve.right(4), "C0DF");
    EXPECT_TRUE(control<QLineEdit>("eItem4")->isHidden());
    const QString table = control<QLineEdit>("eItem5")->text();
    EXPECT_EQ(table.size(), 512);
    EXPECT_TRUE(table.startsWith("000102"));
    EXPECT_TRUE(table.endsWith("FDFEFF"));

    // Demonstration pages show the add-on boxes with the value 0.
    EXPECT_EQ(control<QLineEdit>("eItem6")->text(), "0 C / 32.00 F");
    EXPECT_EQ(control<QLineEdit>("eItem7")->text(), "0 C / 32.00 F");
    EXPECT_EQ(control<QLineEdit>("eItem8")->text(), "0.00 V");
    EXPECT_EQ(control<QLineEdit>("eItem9")->text(), "0 s");
    EXPECT_TRUE(control<QLineEdit>("eItem9")->isReadOnly());

    showDemo("LAYOUT");
    auto *tenths = control<QDoubleSpinBox>("eItem10");
    EXPECT_DOUBLE_EQ(tenths->minimum(), 0.5);
    EXPECT_DOUBLE_EQ(tenths->maximum(), 25.0);
    EXPECT_DOUBLE_EQ(tenths->singleStep(), 0.1);
    EXPECT_DOUBLE_EQ(tenths->value(), 0.5);
    EXPECT_EQ(tenths->suffix(), " V");
    EXPECT_FALSE(tenths->isEnabled());
    auto *whole = control<QDoubleSpinBox>("eItem11");
    EXPECT_DOUBLE_EQ(whole->minimum(), 100);
    EXPECT_DOUBLE_EQ(whole->maximum(), 2000);
    EXPECT_DOUBLE_EQ(whole->singleStep(), 1);
    EXPECT_EQ(whole->decimals(), 0);
}

TEST_F(PageBuilderTest, AddonBoxesShowTheDeviceTelemetry)
{
    useBox();
    start();
    showDemo("KINDS");
    w->session().SetDemoMode(false);
    DeviceBlock block = {0, '0', '4', '5', '7', '\0', '0', '1', '2', '3', '0', '0', '9', '0', '0', '1'};
    ASSERT_TRUE(identify(car(block)));
    showOverIdentified("KINDS");
    EXPECT_EQ(control<QLineEdit>("eItem6")->text(), "45 C / 113.00 F");
    EXPECT_EQ(control<QLineEdit>("eItem7")->text(), "7 C / 44.60 F");
    EXPECT_EQ(control<QLineEdit>("eItem8")->text(), "12.30 V");
    EXPECT_EQ(control<QLineEdit>("eItem9")->text(), "9001 s");

    // A field that is no number stops the fill: that box and the later ones keep their text.
    block[7] = 'x';
    ASSERT_TRUE(identify(car(block)));
    showOverIdentified("KINDS");
    EXPECT_EQ(control<QLineEdit>("eItem7")->text(), "7 C / 44.60 F");
    EXPECT_EQ(control<QLineEdit>("eItem8")->text(), "");
    EXPECT_EQ(control<QLineEdit>("eItem9")->text(), "");
}

TEST_F(PageBuilderTest, OutOfRangeKindsAreCombosAndTheChartRowHasAShowButton)
{
    useBox();
    start();
    showDemo("CHART");
    EXPECT_EQ(control<QComboBox>("cbItem0")->width(), 330);
    EXPECT_EQ(control<QComboBox>("cbItem1")->width(), 330);
    ASSERT_TRUE(page::ShowButton(*w));
    EXPECT_TRUE(page::ShowButton(*w)->isEnabled()); // demonstration mode
    EXPECT_EQ(page::ShowButton(*w)->pos(), QPoint(225, 102));
    EXPECT_EQ(page::ShowButton(*w)->text(), "Show");
    EXPECT_EQ(control<QLineEdit>("eItem2")->text(), "");

    w->session().SetDemoMode(false);
    DeviceBlock chart{};
    ASSERT_TRUE(identify(car({}, chart)));
    showOverIdentified("CHART");
    EXPECT_FALSE(page::ShowButton(*w)->isEnabled());
    chart[5] = 1;
    ASSERT_TRUE(identify(car({}, chart)));
    showOverIdentified("CHART");
    EXPECT_TRUE(page::ShowButton(*w)->isEnabled());

    showDemo("LAYOUT");
    EXPECT_FALSE(page::ShowButton(*w)); // only while the model asks for it
}

TEST_F(PageBuilderTest, BuildingAgainLeavesOneControlOfEachName)
{
    start();
    showDemo("LAYOUT");
    w->pages().BuildParameterPages();
    showDemo("LAYOUT");
    for (const char *name :
         {"tabLayout2", "tabLayout7", "cbItem0", "lItem3", "eItem10", "cbMode", "eName", "lMode"})
        EXPECT_EQ(w->findChildren<QWidget *>(name).size(), 1) << name;
    for (int n = 2; n <= 7; ++n) {
        auto *layout = control<QWidget>(QString("tabLayout%1").arg(n));
        EXPECT_EQ(layout->parentWidget(), w->ui->Panel3);
        EXPECT_EQ(layout->geometry(), w->ui->Panel3->rect());
        EXPECT_TRUE(layout->isHidden());
    }
    showDemo("KINDS");
    EXPECT_FALSE(control<QWidget>("cbMode")); // only while the model keeps profiles
}

QStringList listed(TfrmInterface &w)
{
    QStringList names;
    for (int i = 0; i < w.ui->ListBox1->count(); ++i)
        names << w.ui->ListBox1->item(i)->objectName().mid(11);
    return names;
}

TEST_F(PageBuilderTest, NavigationListsThePagesThatExist)
{
    // The calculator's device types keep two pages; the program box's model keeps none.
    IniFile ini(folder.path("lang.ini"));
    for (const char *type : {"AIRPLANE_ESC", "AIRPLANE_ESC_HV"})
        ini.writeString(type, "tab", "2");
    ini.writeString("PROGRAMECARD", "tab", "0");
    ASSERT_TRUE(ini.save());
    useBox();
    start();
    showDemo("LAYOUT");
    EXPECT_EQ(listed(*w).join(','), "1,2,3,4,5,6,8");
    EXPECT_EQ(w->NavigationItem(2)->label()->text(), "First");
    EXPECT_EQ(w->NavigationItem(4)->label()->text(), "Tab 3");

    // Neither identified nor in demonstration mode: no parameter page.
    w->session().SetDemoMode(false);
    ASSERT_FALSE(w->session().connected()); // the demonstration forgot the controller
    w->pages().BuildParameterPages();
    EXPECT_EQ(listed(*w).join(','), "1,8");

    // The calculator follows the firmware page for the calculator device types (identified
    // and read, their pages built from the read).
    for (const char *type : {"AIRPLANE_ESC", "AIRPLANE_ESC_HV"}) {
        ASSERT_TRUE(identify(type, "QXM-DV80A00719KT", "F")) << type;
        ASSERT_TRUE(w->session().settingsRead()) << type;
        EXPECT_EQ(listed(*w).join(','), "1,2,3,8,10") << type;
    }
    ASSERT_TRUE(identify("PROGRAMECARD", "QJ630_V2.1", "F"));
    ASSERT_TRUE(w->session().settingsRead());
    EXPECT_EQ(listed(*w).join(','), "1");
    w->ui->LCDProgramCard1->trigger();
    w->pages().BuildParameterPages();
    EXPECT_EQ(listed(*w).join(','), "1,8");
}

TEST_F(PageBuilderTest, AFreshModelListsNoParameterPage)
{
    start();
    w->session().SetDemoMode(true);
    w->pages().BuildParameterPages();
    EXPECT_EQ(listed(*w).join(','), "1");
    for (int n = 2; n <= 7; ++n)
        EXPECT_TRUE(control<QWidget>(QString("tabLayout%1").arg(n))->children().isEmpty());
}

TEST_F(PageBuilderTest, RowsThatCannotBeBuiltAsWrittenAreReportedAndBuiltSound)
{
    start();
    showDemo("BROKENROWS");
    auto *track = control<QSlider>("eItem0");
    ASSERT_TRUE(track);
    EXPECT_EQ(track->minimum(), 0);
    EXPECT_EQ(track->maximum(), 0);
    EXPECT_EQ(control<QLineEdit>("eItem1")->text(), QString(256, '0'));
    EXPECT_TRUE(control<QComboBox>("cbItem2")); // the rows after them are built
    const QString log = this->log().join('\n');
    EXPECT_TRUE(log.contains("Parameter 0: the option list 'slow|fast' is not made of numbers"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Parameter 1: its curve needs the RPM option of parameter -1"))
        << log.toStdString();
}

TEST_F(PageBuilderTest, FocusPointsTheCalloutAndShowsHelp)
{
    IniFile ini(folder.path("lang.ini"));
    ini.writeString("LAYOUT", "item4_ehelp", "Third help");
    ini.save();
    start();
    showDemo("LAYOUT");
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(control<QComboBox>("cbItem3"), &in);
    // inside the group box at 8: 8 + 62 - 5
    EXPECT_EQ(w->ui->Panel2->property("calloutOffset").toInt(), 65);
    EXPECT_EQ(w->ui->Panel2->width(), 226);
    auto *help = control<QWidget>("helpLayout");
    ASSERT_TRUE(help);
    ASSERT_EQ(help->findChildren<QLabel *>().size(), 1);
    EXPECT_EQ(help->findChildren<QLabel *>()[0]->text(), "Third help");
}

} // namespace
