#include "app/navlist.h"
#include "app/tools/calculatorcontroller.h"
#include "app/window/frminterface.h"
#include "platform/inifile.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "tools/calculator.h"
#include "ui_calculatorpage.h"
#include "ui_frminterface.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{

class CalculatorPageTest : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(m_locale); }

    QLineEdit *box(TfrmInterface &w, int n)
    {
        return w.findChild<QLineEdit *>(QString("calcTextBox%1").arg(n));
    }
    QStringList texts(TfrmInterface &w, std::initializer_list<int> boxes)
    {
        QStringList out;
        for (int n : boxes)
            out << w.calculator().CalcText(n);
        return out;
    }
    bool red(TfrmInterface &w, int n)
    {
        return box(w, n)->palette().color(QPalette::Disabled, QPalette::Text) == QColor(Qt::red);
    }
    QString help(TfrmInterface &w)
    {
        auto *panel = w.findChild<QWidget *>("helpLayout");
        auto *label = panel ? panel->findChild<QLabel *>() : nullptr;
        return label ? label->text() : QString();
    }

    // The window with the calculator page shown (it is offered for the airplane controllers).
    std::unique_ptr<TfrmInterface> showCalculator()
    {
        auto w = std::make_unique<TfrmInterface>();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        for (QAction *a : w->ui->Version1->actions())
            if (a->data().toString() == "AIRPLANE_ESC")
                a->trigger();
        QTest::mouseClick(w->NavigationItem(10), Qt::LeftButton);
        EXPECT_TRUE(w->calculator().page()->isVisible());
        return w;
    }

    ProgramFolder folder;
    QLocale m_locale;
};

TEST_F(CalculatorPageTest, TypingIntoTheBoxesRecomputesThePage)
{
    // A German desktop: the page still shows and stores numbers with ".".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        auto w = std::make_unique<TfrmInterface>();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        NavItem *calculator = w->NavigationItem(10);
        EXPECT_LT(w->ui->ListBox1->indexOf(calculator), 0); // only for the airplane speed controllers

        QAction *model = nullptr;
        for (QAction *a : w->ui->Version1->actions())
            if (a->data().toString() == "AIRPLANE_ESC")
                model = a;
        ASSERT_NE(model, nullptr);
        model->trigger();
        ASSERT_GE(w->ui->ListBox1->indexOf(calculator), 0);

        QTest::mouseClick(calculator, Qt::LeftButton);
        ASSERT_TRUE(w->calculator().page()->isVisible());
        // Showing the page recomputes the stored values (lang.ini holds a stale "42.2V").
        EXPECT_EQ(texts(*w, {10, 11, 12, 13, 14, 15, 16, 17}),
                  QStringList({"39.6V", "43.2V", "32.4V", "3064", "3343", "2507", "Governor_High", "77.5%"}));

        QLineEdit *head = box(*w, 1);
        QTest::mouseClick(head, Qt::LeftButton);
        EXPECT_TRUE(head->hasFocus());
        EXPECT_TRUE(help(*w).startsWith("Enter the gearing")) << help(*w).toStdString();

        QTest::keyClick(head, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(head, "3x100");
        EXPECT_EQ(head->text(), "3100");
        EXPECT_EQ(texts(*w, {13, 14, 15, 16, 17}),
                  QStringList({"3064", "3343", "2507", "Governor_High", "85.0%"}));
        EXPECT_TRUE(red(*w, 13));
        EXPECT_FALSE(red(*w, 14));
        EXPECT_TRUE(red(*w, 15));

        // Nothing gets in around the handlers.
        QGuiApplication::clipboard()->setText("77");
        QTest::keyClick(head, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(head, Qt::Key_Home);
        QTest::keyClick(head, Qt::Key_Delete);
        EXPECT_EQ(head->text(), "3100");
        QTest::keyClick(head, Qt::Key_End);

        // Typing more digits than the box allows caps it at once.
        QTest::keyClicks(head, "00");
        EXPECT_EQ(head->text(), "300000");
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(head, Qt::Key_Backspace);
        EXPECT_EQ(head->text(), "3");
        QTest::keyClicks(head, "100");
        EXPECT_EQ(head->text(), "3100");

        // Pinion teeth of 0: refused with a message; without an electrical speed the range
        // advice keeps what it showed.
        QLineEdit *pinion = box(*w, 3);
        QTest::mouseClick(pinion, Qt::LeftButton);
        QTest::keyClick(pinion, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pinion, Qt::Key_Backspace);
        EXPECT_EQ(pinion->text(), "0");
        EXPECT_EQ(w->calculator().form().calcMessage->text(), "Motor Pinion Gear must be above 0.");
        EXPECT_EQ(texts(*w, {18, 19}), QStringList({"0.0", "0.0"}));
        EXPECT_EQ(texts(*w, {16, 17}), QStringList({"Governor_High", "85.0%"}));
        QTest::keyClicks(pinion, "16");
        EXPECT_TRUE(w->calculator().form().calcMessage->text().isEmpty());
        EXPECT_EQ(w->calculator().CalcText(17), "85.0%");

        // The normal cell voltage: "Other" takes typing, with either decimal separator.
        auto *cells = w->findChild<QComboBox *>("calcTextBox7");
        QTest::mouseClick(cells->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(cells, "9");
        EXPECT_EQ(w->calculator().CalcText(7), "3.3V"); // no typing into a chosen chemistry
        while (cells->currentIndex() < 4)
            QTest::keyClick(cells, Qt::Key_Down);
        EXPECT_EQ(w->calculator().CalcText(7), "0V");
        EXPECT_EQ(w->calculator().CalcText(10), "0.0V");
        QTest::keyClick(cells, Qt::Key_End);
        QTest::keyClicks(cells, "3,8");
        EXPECT_EQ(w->calculator().CalcText(7), "3.8V");
        EXPECT_EQ(w->calculator().CalcText(10), "0.0V"); // recomputed when the box is left
        QTest::mouseClick(box(*w, 2), Qt::LeftButton);
        EXPECT_EQ(texts(*w, {7, 10, 13}), QStringList({"3.8V", "45.6V", "3529"}));
        EXPECT_FALSE(red(*w, 13));

        // Choosing a chemistry sets its voltage.
        QTest::mouseClick(cells->lineEdit(), Qt::LeftButton);
        QTest::keyClick(cells, Qt::Key_Up);
        EXPECT_EQ(texts(*w, {7, 10}), QStringList({"1.2V", "14.4V"}));
    }
    IniFile ini(folder.path("lang.ini"));
    EXPECT_EQ(ini.readString("common", "cacl1", ""), "3100");
    EXPECT_EQ(ini.readString("common", "cacl7", ""), "1.2V");
    EXPECT_EQ(ini.readString("common", "cacl11", ""), "43.2V");
    EXPECT_EQ(ini.readString("common", "cacl18", ""), "29643.8");
}

// Typed as a user does: what cannot be computed keeps its text, and a value halfway between
// two texts is shown with the even last digit.
TEST_F(CalculatorPageTest, WhatCannotBeComputedKeepsItsTextAndHalvesGoToEven)
{
    auto w = showCalculator();
    const auto retype = [&](int n, const QString &text) {
        QLineEdit *b = box(*w, n);
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(b, text);
        EXPECT_EQ(b->text(), text);
    };
    const QStringList columns{"39.6V", "43.2V", "32.4V", "3064", "3343", "2507"};
    ASSERT_EQ(texts(*w, {10, 11, 12, 13, 14, 15}), columns);
    EXPECT_TRUE(red(*w, 15) == false);

    // No main gear: the battery columns are not computed and keep their texts; no motor
    // speed, so the range advice keeps its texts too.
    retype(2, "0");
    EXPECT_EQ(w->calculator().form().calcMessage->text(), "Main Drive Gear must be above 0.");
    EXPECT_EQ(texts(*w, {10, 11, 12, 13, 14, 15}), columns);
    EXPECT_EQ(texts(*w, {16, 17, 18, 19}), QStringList({"Governor_High", "77.5%", "0.0", "0.0"}));
    // ... also when the cells change meanwhile.
    retype(6, "1");
    EXPECT_EQ(texts(*w, {10, 11, 12, 13, 14, 15}), columns);

    // Back with a gear: 12345 x 2 / 8 = 3086.25 rpm shows 3086.2; one cell of 3.25 V 3.2V.
    retype(1, "12345");
    retype(2, "2");
    retype(3, "8");
    EXPECT_EQ(w->calculator().CalcText(18), "3086.2");
    auto *cells = w->findChild<QComboBox *>("calcTextBox7");
    QTest::mouseClick(cells->lineEdit(), Qt::LeftButton);
    while (cells->currentIndex() < 4)
        QTest::keyClick(cells, Qt::Key_Down);
    QTest::keyClick(cells, Qt::Key_End);
    QTest::keyClicks(cells, "3.25");
    QTest::mouseClick(box(*w, 2), Qt::LeftButton); // leaving the box
    EXPECT_EQ(texts(*w, {7, 10}), QStringList({"3.2V", "3.2V"}));
}

TEST_F(CalculatorPageTest, FortyNinesInTheOwnCellVoltageAreCappedAndShowNoInfinity)
{
    auto w = showCalculator();
    auto *cells = w->findChild<QComboBox *>("calcTextBox7");
    QTest::mouseClick(cells->lineEdit(), Qt::LeftButton);
    while (cells->currentIndex() < 4)
        QTest::keyClick(cells, Qt::Key_Down);
    QTest::keyClick(cells, Qt::Key_End);
    QTest::keyClicks(cells, QString(40, '9'));
    EXPECT_EQ(w->calculator().CalcText(7), "300000V"); // as the other boxes stop at 300000
    QTest::mouseClick(box(*w, 2), Qt::LeftButton);

    // 12 cells of 300000 V; 740 x 3600000 x 16 / 153 = 278588235.3, as a 32-bit float 278588224.
    EXPECT_EQ(texts(*w, {7, 10, 13}), QStringList({"300000.0V", "3600000.0V", "278588224"}));
    EXPECT_EQ(texts(*w, {11, 14}), QStringList({"43.2V", "3343"})); // the other columns as they were
    for (int n = 1; n <= kCalcBoxes; ++n) {
        bool number = false;
        const QString shown = w->calculator().CalcText(n).remove(QRegularExpression("[V%]$"));
        const double value = shown.toDouble(&number);
        if (number)
            EXPECT_TRUE(std::isfinite(value)) << n << ": " << w->calculator().CalcText(n).toStdString();
        else
            EXPECT_TRUE(n == 16 || shown.isEmpty()) << n << ": " << w->calculator().CalcText(n).toStdString();
    }
}

TEST_F(CalculatorPageTest, AStoredValueThatIsNoNumberIsReportedOnThePage)
{
    {
        IniFile ini(folder.path("lang.ini"));
        ini.writeString("common", "cacl2", "15x");
        ini.save();
    }
    auto w = showCalculator();
    ASSERT_TRUE(w->calculator().page()->isVisible());
    EXPECT_EQ(w->calculator().form().calcMessage->text(), "Main Drive Gear: \"15x\" is not a number.");
    EXPECT_EQ(w->calculator().CalcText(17), "77.5%"); // the stored results stay

    // Typing into the box makes it a number again.
    QLineEdit *gear = box(*w, 2);
    QTest::mouseClick(gear, Qt::LeftButton);
    QTest::keyClick(gear, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(gear, "153");
    EXPECT_TRUE(w->calculator().form().calcMessage->text().isEmpty());
    EXPECT_EQ(w->calculator().CalcText(11), "43.2V");
}

} // namespace
