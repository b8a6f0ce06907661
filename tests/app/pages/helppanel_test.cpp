#include "pageswindow.h"
#include "platform/inifile.h"
#include "ui_frminterface.h"

#include <QDir>
#include <QLabel>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace
{

class HelpPanelTest : public ::testing::Test, public PagesWindow
{
protected:
    void SetUp() override
    {
        useBox();
        start();
        folder.write("help/brake.png", folder.read("help/cutoff.png"));
        folder.write("help/BRAKE.PNG", "not a picture\r\nsecond line");
        folder.write("help/notes.txt", "first\nsecond\n");
        folder.write("help/Set the brake force", "a file of that name");
        folder.write("help/manual_A1B2.html", "<html><body>manual</body></html>");
        ASSERT_TRUE(identify("HELP", "A1B2", "F1")); // identified, not read
        EditModel(w->pages(), [](VERSION &m) { m.item = 2; });
    }
    QWidget *panel() const { return control<QWidget>("helpLayout"); }
    QStringList labelTexts() const
    {
        QStringList texts;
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
        EditModel(w->pages(), [&c](VERSION &m) { m.items[1]._ehelp = QString::fromUtf8(c.help); });
        w->ShowHelpPanel(1);
        ASSERT_TRUE(panel()) << c.help;
        EXPECT_EQ(labelTexts(), c.text ? QStringList{QString::fromUtf8(c.text)} : QStringList()) << c.help;
        EXPECT_EQ(pictures(), c.pictures) << c.help;
        EXPECT_EQ(w->ui->web->x(), c.page ? 650 : 1080) << c.help;
        if (c.page) {
            EXPECT_EQ(w->ui->web->source().fileName(), "manual_A1B2.html");
        }
        const QRect area = c.pictures
                               ? QRect(14, 3, w->ui->Panel2->width() - 17, w->ui->Panel2->height() - 7)
                               : QRect(20, 8, w->ui->Panel2->width() - 20, w->ui->Panel2->height() - 16);
        EXPECT_EQ(panel()->geometry(), area) << c.help;
    }
    EXPECT_EQ(w->findChildren<QWidget *>("helpLayout").size(), 1);
}

TEST_F(HelpPanelTest, TopicsAndLanguages)
{
    EditModel(w->pages(), [](VERSION &m) {
        m.items[0]._ehelp = "English";
        m.items[0]._dhelp = "Deutsch";
        m.site._ehelp = "Profiles";
        m.items[5]._ehelp = "beyond the loaded items";
    });
    w->ShowHelpPanel(0);
    EXPECT_EQ(labelTexts(), QStringList{"English"});
    w->ui->German1->setChecked(true);
    w->ShowHelpPanel(0);
    EXPECT_EQ(labelTexts(), QStringList{"Deutsch"});
    w->ui->English1->setChecked(true);
    w->ShowHelpPanel(99);
    EXPECT_EQ(labelTexts(), QStringList{"Profiles"});
    for (int topic : {5, 40, 98, 106, -1}) {
        w->ShowHelpPanel(topic);
        EXPECT_TRUE(labelTexts().isEmpty()) << topic;
        EXPECT_EQ(w->ui->web->x(), 1080);
    }

    IniFile ini(folder.path("lang.ini"));
    ini.writeString("common", "engupgrade_controller_help", "The controller");
    ini.writeString("common", "englcd_upgrade_controller_help", "The program box");
    ini.writeString("common", "engcalc_help", "Calculator");
    ini.save();
    start();
    w->ShowHelpPanel(100);
    EXPECT_EQ(labelTexts(), QStringList{"The controller"});
    w->ui->LCDProgramCard1->trigger();
    w->ShowHelpPanel(100);
    EXPECT_EQ(labelTexts(), QStringList{"The program box"});
    w->ShowHelpPanel(104);
    EXPECT_EQ(labelTexts(), QStringList{"Calculator"});
}

} // namespace
