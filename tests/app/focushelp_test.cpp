// Help beside the page for the firmware-page boxes and the calculator, reached by clicking
// into a box as the user does.
#include "app/navlist.h"
#include "app/window/frminterface.h"
#include "demowindow.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "support/useractions.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"

#include <QEvent>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Returns the text of the first QLabel under the child named helpLayout. It gives an empty string
// when there is no such panel or no label, so an empty panel and a missing one read the same.
QString shownHelp(TfrmInterface &w)
{
    auto *panel = w.findChild<QWidget *>("helpLayout");
    auto *label = panel ? panel->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

// Each run of the help panel lays out a fresh panel: counts them.
class PanelRuns : public QObject
{
public:
    int runs = 0;

protected:
    // Counts only widget children being added, which is what each new panel run adds. It returns
    // false so every event still reaches the watched widget unchanged.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++runs;
        return false;
    }
};

TEST(FocusHelp, FirmwareAndCalculatorBoxesShowTheirHelp)
{
    ProgramFolder folder;
    const std::unique_ptr<TfrmInterface> w = OpenDemoWindow("Airplane ESC");
    ASSERT_NE(w, nullptr);

    const struct {
        int page; // navigation item
        const char *box, *key;
    } cases[] = {
        {8, "eController", "upgrade_controller_help"},
        {8, "eHardware", "upgrade_hardware_help"},
        {8, "eFirmware", "upgrade_firmware_help"},
        {8, "cbFirmware", "upgrade_version_help"},
        {10, "calcTextBox1", "calc_help"},
        {10, "calcTextBox9", "calc_help"},
        {10, "calcTextBox17", "calc_help"},
    };
    for (const auto &c : cases) {
        // Makes sure the page is in the navigation list before clicking its item; an unlisted item
        // gives an index of -1.
        ASSERT_GE(w->ui->ListBox1->indexOf(w->NavigationItem(c.page)), 0) << c.page;
        user::click(w->NavigationItem(c.page));
        auto *box = w->findChild<QWidget *>(c.box);
        ASSERT_TRUE(box && box->isVisible()) << c.box;
        // Checked before the focus change, so the wait below proves the help came from focusing
        // this box and not from an earlier case.
        EXPECT_TRUE(shownHelp(*w).isEmpty()); // navigation clears the panel
        box->setFocus(Qt::MouseFocusReason);
        // The expected text is looked up in the loaded texts, so the test follows whichever
        // language lang.ini selects.
        const QString expected = w->texts().CommonText(c.key, "");
        // An empty expected text would let the wait below pass on an empty panel, so a missing key
        // stops the case here.
        ASSERT_FALSE(expected.isEmpty()) << c.key;
        // Polls for up to 500 ms, because the panel may be filled after the focus event has been
        // handled.
        EXPECT_TRUE(user::waitFor([&] { return shownHelp(*w) == expected; }, 500))
            << c.box << ": " << shownHelp(*w).toStdString();
    }

    // The program box's own boxes have their own help.
    QAction *programBox = user::menuItem(w->menuBar(), {"Device(D)", "TELIM Multifunction Program Box"});
    ASSERT_NE(programBox, nullptr);
    // Choosing the program box as the device and then revisiting page 8 switches eHardware to the
    // lcd_ help key. The "?" default makes a missing key fail instead of matching an empty panel.
    programBox->trigger();
    user::click(w->NavigationItem(8));
    w->firmware().form().eHardware->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(user::waitFor(
        [&] { return shownHelp(*w) == w->texts().CommonText("lcd_upgrade_hardware_help", "?"); }, 500))
        << shownHelp(*w).toStdString();
}

TEST(FocusHelp, FocusingABoxShowsItsHelpOnce)
{
    ProgramFolder folder;
    const std::unique_ptr<TfrmInterface> w = OpenDemoWindow("Airplane ESC");
    ASSERT_NE(w, nullptr);
    PanelRuns counter;
    w->ui->Panel2->installEventFilter(&counter);

    const struct {
        int page;
        const char *box;
    } cases[] = {{8, "eController"},   {8, "cbFirmware"},    {8, "eMessage"},
                 {10, "calcTextBox1"}, {10, "calcTextBox7"}, {10, "calcTextBox17"}};
    for (const auto &c : cases) {
        user::click(w->NavigationItem(c.page));
        auto *box = w->findChild<QWidget *>(c.box);
        ASSERT_TRUE(box && box->isVisible()) << c.box;
        // Moving the focus to the list first, and handling the pending events, makes the box gain
        // focus afresh. It also lets any panel run caused by navigation happen before the counter
        // is reset.
        w->ui->ListBox1->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        counter.runs = 0;
        box->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        // One focus change must lay out the help panel exactly once, not once per handler that
        // reacts to it.
        EXPECT_EQ(counter.runs, 1) << c.box;
    }
}

} // namespace
