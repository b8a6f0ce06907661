#include "app/lamp.h"
#include "app/navlist.h"
#include "app/tools/calculatorcontroller.h"
#include "app/window/frminterface.h"
#include "link/linkrig.h"
#include "platform/hidcontroller.h"
#include "platform/inifile.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "ui_firmwarepage.h"
#include "ui_frminterface.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// A simulated box plugged into the windows made meanwhile, on virtual time.
struct PluggedBox {
    VirtualTime time;
    SimTransport transport;
    SimBox box;

    explicit PluggedBox(const char *preset)
    {
        box.applyPreset(QLatin1String(preset));
        HidController::setTransportOverride(&transport);
        transport.plug(&box);
    }
    ~PluggedBox() { HidController::setTransportOverride(nullptr); }
    // The controller identified and nothing running.
    bool identified(const DeviceSession &s)
    {
        return time.pump.pumpUntil([&] { return s.connected() && !s.polling() && !s.isBusy(); },
                                   time.now() + 5000);
    }
};

class MenuTest : public ::testing::Test
{
protected:
    // Replaces the device-version sections of the shipped lang.ini by `sections`.
    void useSections(const QByteArray &sections)
    {
        IniFile ini(folder.path("lang.ini"));
        for (const QString &s : ini.sections())
            if (s != "common")
                ini.eraseSection(s);
        ini.save();
        folder.write("lang.ini", folder.read("lang.ini") + sections);
    }
    QList<QAction *> versionItems(TfrmInterface &w)
    {
        QList<QAction *> items;
        for (QAction *a : w.ui->Version1->actions())
            if (a->objectName() == "VersionItem")
                items << a;
        return items;
    }
    ProgramFolder folder;
};

TEST_F(MenuTest, VersionItemsFollowTheSectionsInFileOrder)
{
    useSections("[A]\r\ndemo=0\r\nname=Model A\r\n"
                "[B]\r\ndemo=1\r\n"
                "[C]\r\ndemo=TRUE\r\nname=Model C\r\n"
                "[Common]\r\ndemo=false\r\n" // another letter case is a model section like any other
                "[D]\r\nname=no demo key\r\n"
                "[E]\r\ndemo=maybe\r\n"
                "[F]\r\ndemo=2\r\n");
    auto w = std::make_unique<TfrmInterface>();
    const QList<QAction *> items = versionItems(*w);
    struct {
        const char *section, *caption;
        bool visible;
    } expected[] = {
        {"A", "Model A", false},     {"B", "B", true},  {"C", "Model C", true}, {"Common", "Common", false},
        {"D", "no demo key", false}, {"E", "E", false}, {"F", "F", true}};
    ASSERT_EQ(items.size(), int(std::size(expected)));
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->data().toString(), expected[i].section);
        EXPECT_EQ(items[i]->text(), expected[i].caption);
        EXPECT_EQ(items[i]->isVisible(), expected[i].visible) << expected[i].section;
    }
    // A section without a valid "demo" is reported but does not stop the rest of the start-up.
    EXPECT_TRUE(page::LogText(*w).contains("[D]"));
    EXPECT_TRUE(page::LogText(*w).contains("[E]"));
    EXPECT_EQ(w->calculator().CalcText(1), "2300");
    EXPECT_TRUE(w->calculator().valuesLoaded()); // so the exit writes them back

    // A language switch neither adds items nor reloads the calculator values.
    w->calculator().SetCalcText(1, "1234");
    w->ui->German1->trigger();
    EXPECT_EQ(versionItems(*w).size(), items.size());
    EXPECT_EQ(w->calculator().CalcText(1), "1234");
}

TEST_F(MenuTest, TheHelpMenuInItsOrder)
{
    auto w = std::make_unique<TfrmInterface>();
    QStringList shown;
    for (QAction *a : w->ui->Help1->actions())
        if (a->isVisible() && !a->isSeparator())
            shown << a->text();
    EXPECT_EQ(shown, QStringList({"Help(&H)...", "About(&A)...", "Update(&U)...", "Database Update(&D)...",
                                  "Revision History(&R)..."}));
}

// A section name given twice (in any letter case) is one model: one item, and the log says so.
TEST_F(MenuTest, ASectionGivenTwiceIsOneItem)
{
    useSections("[X1]\r\ndemo=1\r\nname=First\r\n[X2]\r\ndemo=1\r\n[x1]\r\ndemo=1\r\nname=Second\r\n");
    auto w = std::make_unique<TfrmInterface>();
    const QList<QAction *> items = versionItems(*w);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "First");
    EXPECT_EQ(items[1]->data().toString(), "X2");
    EXPECT_TRUE(
        page::LogText(*w).contains("lang.ini holds the section [x1] more than once; the first one is used."))
        << page::LogText(*w).toStdString();
}

TEST_F(MenuTest, ChoosingADemoModelAndClickingItAgain)
{
    useSections("[X1]\r\ndemo=1\r\n[X2]\r\ndemo=1\r\n[X3]\r\ndemo=1\r\n");
    // An identified controller this program does not read: the models stay on offer.
    PluggedBox opto("opto");
    auto w = std::make_unique<TfrmInterface>();
    ASSERT_TRUE(opto.identified(w->session()));
    ASSERT_EQ(w->session().deviceType(), "AIRPLANE");
    w->ui->Circle1->setFill(Lamp::On);
    const QList<QAction *> items = versionItems(*w);
    // The first two items load their own sections (their position must not mistake them for languages).
    for (QAction *item : {items[0], items[1], items[2]}) {
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_TRUE(w->session().demoMode());
        EXPECT_EQ(w->session().deviceType(),
                  item->data().toString()); // the loader names the model after its section
        EXPECT_TRUE(w->session().hardwareVersion().isEmpty());
        EXPECT_FALSE(w->session().connected());
        EXPECT_EQ(w->ui->Circle1->fill(), Lamp::Off);
        EXPECT_FALSE(w->PageOf(ptAbout)->isHidden());
        for (QAction *other : items) {
            if (other != item) {
                EXPECT_FALSE(other->isChecked());
            }
        }
    }
    // A second click on the ticked model leaves demo mode.
    items[2]->trigger();
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_FALSE(w->session().demoMode());
}

TEST_F(MenuTest, LanguageClicksKeepOneLanguageTicked)
{
    auto w = std::make_unique<TfrmInterface>();
    struct {
        QAction *item;
        const char *prefix;
    } cases[] = {{w->ui->English1, "eng"}, {w->ui->English1, "eng"}, {w->ui->Chinese1, "cht"},
                 {w->ui->Chinese1, "cht"}, {w->ui->German1, "de"},   {w->ui->Japanese1, "jp"}};
    for (const auto &c : cases) {
        c.item->trigger();
        EXPECT_TRUE(c.item->isChecked());
        int ticked = 0;
        for (QAction *a : {w->ui->English1, w->ui->Chinese1, w->ui->German1, w->ui->Japanese1})
            ticked += a->isChecked() ? 1 : 0;
        EXPECT_EQ(ticked, 1);
        EXPECT_EQ(w->texts().GetLangKey(""), c.prefix);
        EXPECT_FALSE(w->PageOf(ptAbout)->isHidden());
    }
}

// Qt's own texts (context menus, the buttons of the file dialogs) follow the language menu,
// from the Qt translations the system installs.
TEST_F(MenuTest, QtsOwnTextsFollowTheLanguage)
{
    auto w = std::make_unique<TfrmInterface>();
    auto *box = w->firmware().form().eController;
    ASSERT_TRUE(box);
    const auto copyCaption = [box] {
        const std::unique_ptr<QMenu> menu(box->createStandardContextMenu()); // as a right click shows it
        // A read-only box offers Copy first; its shortcut follows a tab.
        return menu->actions().isEmpty() ? QString() : menu->actions().first()->text().section('\t', 0, 0);
    };
    const struct {
        QAction *item;
        const char *copy;
    } cases[] = {{w->ui->German1, "&Kopieren"},
                 {w->ui->Japanese1, "コピー(&C)"},
                 {w->ui->Chinese1, "複製(&C)"},
                 {w->ui->English1, "&Copy"},
                 {w->ui->German1, "&Kopieren"}};
    for (const auto &c : cases) {
        c.item->trigger();
        EXPECT_EQ(copyCaption(), QString::fromUtf8(c.copy)) << c.item->objectName().toStdString();
    }
}

TEST_F(MenuTest, DeviceKinds)
{
    PluggedBox glider("glider");
    auto w = std::make_unique<TfrmInterface>();
    struct {
        QAction *item;
        uint8_t start, end;
        bool escControls;
    } cases[] = {{w->ui->LCDProgramCard1, 0xC3, 0x3C, false},
                 {w->ui->MotorChecker1, 0xA6, 0x6A, false},
                 {w->ui->ESCSpeedController1, 0xA5, 0x5A, true},
                 {w->ui->ESCSpeedController1, 0xA5, 0x5A, true}};
    for (const auto &c : cases) {
        // A kind chosen while the controller is identified and an operation holds the link.
        ASSERT_TRUE(glider.identified(w->session()));
        DeviceSession::Operation operation(w->session());
        c.item->trigger();
        EXPECT_TRUE(c.item->isChecked());
        EXPECT_EQ(w->session().frame().start, c.start);
        EXPECT_EQ(w->session().frame().end, c.end);
        EXPECT_EQ(!w->ui->GroupBox2->isHidden(), c.escControls);
        EXPECT_EQ(!w->ui->btnConnect->isHidden(), c.escControls);
        EXPECT_EQ(w->ui->Export1->isEnabled(), c.escControls);
        EXPECT_EQ(w->ui->Print1->isEnabled(), c.escControls);
        EXPECT_TRUE(w->session().reidentify());
        EXPECT_FALSE(w->session().isBusy());
        EXPECT_FALSE(w->session().connected());
        EXPECT_EQ(w->ui->Label1->text(), QString(c.item->text()).remove('&'));
    }
}

TEST_F(MenuTest, HelpAndHistoryOpenTheirDocuments)
{
    auto w = std::make_unique<TfrmInterface>();
    w->ui->German1->trigger();
    w->ui->Help2->trigger();
    ASSERT_EQ(folder.opened.size(), 1);
    EXPECT_EQ(folder.opened[0].fileName(), "help_de.html");

    folder.remove("help/help_jp.html");
    w->ui->Japanese1->trigger();
    w->ui->Help2->trigger(); // no page for the language: nothing opens, and the user is told
    EXPECT_EQ(folder.opened.size(), 1);
    EXPECT_TRUE(page::LogText(*w).contains("help_jp.html"));

    w->ui->History1->trigger();
    ASSERT_EQ(folder.opened.size(), 2);
    EXPECT_EQ(folder.opened[1].fileName(), "history.html");
    EXPECT_TRUE(QFile::exists(folder.opened[1].toLocalFile()));

    w->langIni()->writeString("common", "jpHistory", "");
    w->ui->History1->trigger();
    EXPECT_EQ(folder.opened.size(), 2);
}

} // namespace
