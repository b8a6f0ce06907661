/*
 * Tests the help panel that a focused page control fills from its help entry in lang.ini. SetUp
 * writes help files and a [HELP] model before the window starts. Each case rewrites item2's entry,
 * starts and reads the controller, then focuses row 0 and then row 1, so row 1's help must replace
 * row 0's. The helpers split the panel's labels into text labels and pictures, and the cases
 * compare both with the entry's parts separated by ";;".
 */
#include "pageswindow.h"
#include "platform/inifile.h"
#include "ui_calculatorpage.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"

#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace
{

// A supported controller whose pages follow the [HELP] model of lang.ini.
const char *const kType = "HELP";
const char *const kHardware = "QJ520_V1.00719KT";

class HelpPanelTest : public ::testing::Test, public PagesWindow
{
protected:
    void SetUp() override
    {
        useBox();
        // A real image under the .png name, so that part loads as a picture.
        folder.write("help/brake.png", folder.read("help/cutoff.png"));
        // Same name in capitals holding plain text: the extension match is case-sensitive, so this
        // file is read as text rather than shown as a picture.
        folder.write("help/BRAKE.PNG", "not a picture\r\nsecond line");
        folder.write("help/notes.txt", "first\nsecond\n");
        // A file named exactly like the plain-text case shows that text without ";;" is never
        // looked up as a file.
        folder.write("help/Set the brake force", "a file of that name");
        // The name the "[H]" part resolves to, with the identified hardware version put in its
        // place.
        folder.write(QStringLiteral("help/manual_%1.html").arg(kHardware),
                     "<html><body>manual</body></html>");
        model("demo", "0");
        model("tab", "1");
        model("item", "2");
        model("site_enabled", "1");
        model("site_evalue", "Mode 1|Mode 2");
        // Both parameters sit on page one, so both rows exist on the first page shown.
        model("tab1_group", "0,1");
        for (const char *item : {"item1", "item2"}) {
            model(QString::fromLatin1(item) + "_mode", "0");
            model(QString::fromLatin1(item) + "_evalue", "A|B");
        }
    }
    // A key of the model, written before the window starts.
    void model(const QString &key, const QString &value)
    {
        // Each call reopens and saves lang.ini, so keys add up; these calls only count before
        // start() reads the model.
        IniFile ini(folder.path("lang.ini"));
        ini.writeString(kType, key, value);
        ini.save();
    }
    // The window starts and reads the controller, whose first page is shown.
    void startAndRead()
    {
        start();
        w->show();
        ASSERT_TRUE(identify(kType, kHardware, "F1"));
        ASSERT_TRUE(w->session().settingsRead());
        w->ShowPage(ptParam1);
    }
    // The control takes the focus, as a click or Tab gives it.
    void focus(QWidget *box)
    {
        ASSERT_TRUE(box);
        // A focus event sent directly, which is enough for the control to fill the help panel even
        // without a real click.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
    }
    QWidget *panel() const { return control<QWidget>("helpLayout"); }
    QStringList labelTexts() const
    {
        QStringList texts;
        // A label without a pixmap counts as text; pictures() counts the rest, so together they
        // cover every label.
        for (QLabel *l : panel()->findChildren<QLabel *>())
            if (l->pixmap().isNull())
                texts << l->text();
        return texts;
    }
    int pictures() const
    {
        int n = 0;
        for (QLabel *l : panel()->findChildren<QLabel *>())
            n += !l->pixmap().isNull();
        return n;
    }
};

TEST_F(HelpPanelTest, HelpPartsByKind)
{
    struct {
        const char *help;
        const char *text; // the label, or nullptr for none
        int pictures;
        bool page;
    } cases[] = {
        {"Set the brake force", "Set the brake force", 0, false}, // no ";;": plain text, file or not
        {"brake.png;;", nullptr, 1, false},
        {"brake.png;;brake.png;;", nullptr, 2, false},
        {"manual_[H].html;;", nullptr, 0, true},
        {"notes.txt;;", "first\r\nsecond\r\n", 0, false},
        {"BRAKE.PNG;;", "not a picture\r\nsecond line\r\n", 0, false}, // the extension match is exact
        {"Intro ;;brake.png;;", "Intro ", 1, false},                   // a part naming no file is text
        {"", nullptr, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.help);
        model("item2_ehelp", QString::fromUtf8(c.help));
        startAndRead();
        focus(w->pages().itemControls(0).combo); // the first row's help, then the second's in its place
        focus(w->pages().itemControls(1).combo);
        ASSERT_TRUE(panel());
        EXPECT_EQ(labelTexts(), c.text ? QStringList{QString::fromUtf8(c.text)} : QStringList());
        EXPECT_EQ(pictures(), c.pictures);
        // The web view is at x 650 only when an entry part names an HTML page; otherwise it stays
        // at 1080.
        EXPECT_EQ(w->ui->web->x(), c.page ? 650 : 1080);
        if (c.page) {
            EXPECT_EQ(w->ui->web->source().fileName(), QStringLiteral("manual_%1.html").arg(kHardware));
        }
        // The panel's area depends only on whether a picture is shown, e.g. a 226-wide Panel2
        // gives widths 209 or 206.
        const QRect area = c.pictures
                               ? QRect(14, 3, w->ui->Panel2->width() - 17, w->ui->Panel2->height() - 7)
                               : QRect(20, 8, w->ui->Panel2->width() - 20, w->ui->Panel2->height() - 16);
        EXPECT_EQ(panel()->geometry(), area);
        // Exactly one panel after two focus changes: the second replaced the first instead of
        // adding to it.
        EXPECT_EQ(w->findChildren<QWidget *>("helpLayout").size(), 1);
    }
}

TEST_F(HelpPanelTest, TopicsAndLanguages)
{
    model("item1_ehelp", "English");
    model("item1_dhelp", "Deutsch");
    model("site_ehelp", "Profiles");
    IniFile ini(folder.path("lang.ini"));
    // Firmware and calculator help come from the "common" section under the eng prefix.
    ini.writeString("common", "engupgrade_controller_help", "The controller");
    ini.writeString("common", "englcd_upgrade_controller_help", "The program box");
    ini.writeString("common", "engcalc_help", "Calculator");
    ini.save();
    startAndRead();

    focus(w->pages().itemControls(0).combo);
    EXPECT_EQ(labelTexts(), QStringList{"English"});
    // German selects the d-prefixed key, so the same control now shows "Deutsch".
    w->ui->German1->trigger();
    focus(w->pages().itemControls(0).combo);
    EXPECT_EQ(labelTexts(), QStringList{"Deutsch"});
    w->ui->English1->trigger();
    focus(control<QWidget>("cbMode"));
    EXPECT_EQ(labelTexts(), QStringList{"Profiles"});
    focus(w->firmware().form().eController);
    EXPECT_EQ(labelTexts(), QStringList{"The controller"});
    // The program box mode makes the controller field use its lcd_ help key.
    w->ui->LCDProgramCard1->trigger();
    focus(w->firmware().form().eController);
    EXPECT_EQ(labelTexts(), QStringList{"The program box"});
    focus(w->calculator().form().calcTextBox1);
    EXPECT_EQ(labelTexts(), QStringList{"Calculator"});
}

} // namespace
