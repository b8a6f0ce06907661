/*
 * Tests the main window TfrmInterface: what it shows at start, how captions and the title follow
 * the language in lang.ini, and how it copes with a missing, empty, unreadable or broken lang.ini
 * or version file. It also covers how the window saves at exit, the ShowInfo modes and their
 * dialog, the progress window and page navigation. Each test gets a ProgramFolder from the fixture
 * and builds windows with start(). Tests compare the texts collected in folder.dialogs with what
 * they expect. Where a window is closed at the end of an inner block, its exit steps run there,
 * and the test then reads the files back.
 */
#include "app/captions.h"
#include "app/frminfo.h"
#include "app/frmprogress.h"
#include "app/navlist.h"
#include "app/progresswindow.h"
#include "app/tools/calculatorcontroller.h"
#include "app/updates/updatescontroller.h"
#include "app/window/frminterface.h"
#include "platform/eventpump.h"
#include "platform/inifile.h"
#include "support/pagecontrols.h"
#include "support/programfolder.h"
#include "ui_frminterface.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <gtest/gtest.h>
#include <memory>

namespace
{

class MainWindowTest : public ::testing::Test
{
protected:
    // Each call makes a new window that reads the folder's files as they are at that moment. Tests
    // that write lang.ini or version_control.xml before calling it therefore see their changes.
    std::unique_ptr<TfrmInterface> start()
    {
        auto w = std::make_unique<TfrmInterface>();
        return w;
    }
    // ShowInfoModes relies on the newest log entry being the first line.
    QStringList logLines(TfrmInterface &w) { return page::LogText(w).split('\n'); }

    // A fixture member, so it exists before any window is made and outlives every window a test
    // makes.
    ProgramFolder folder;
};

TEST_F(MainWindowTest, StartsWithTitleAboutPageAndDefaults)
{
    auto w = start();
    EXPECT_EQ(w->windowTitle(), "KORVA TELIM Quendral        Database: 12-01-2026");
    EXPECT_EQ(w->ui->ControlsScene->size(), QSize(1044, 601));
    EXPECT_TRUE(w->ui->English1->isChecked());
    EXPECT_EQ(w->session().frame().start, 0xA5);
    EXPECT_EQ(w->session().frame().end, 0x5A);
    EXPECT_TRUE(w->session().commEnabled());
    EXPECT_FALSE(w->session().isBusy());
    EXPECT_FALSE(w->PageOf(ptAbout)->isHidden());
    for (int n = 2; n <= 7; ++n)
        EXPECT_TRUE(w->findChild<QWidget *>(QString("tabLayout%1").arg(n))->isHidden()) << n;
    // The firmware, recorder and calculator pages are made when they are first needed.
    for (int n = 8; n <= 10; ++n)
        EXPECT_EQ(w->findChild<QWidget *>(QString("tabLayout%1").arg(n)), nullptr) << n;
    // At start only the About entry is listed, and it is selected.
    EXPECT_EQ(w->ui->ListBox1->count(), 1);
    EXPECT_EQ(w->ui->ListBox1->selectedIndex(), 0);
    // The help page's source is set some time after construction, so this polls up to 100 times at
    // 20 ms, about two seconds in all.
    QtEventPump pump;
    for (int i = 0; i < 100 && w->ui->web->source().isEmpty(); ++i)
        pump.waitMilliseconds(20);
    EXPECT_EQ(w->ui->web->source().fileName(), "help_en.html");
    EXPECT_EQ(w->calculator().CalcText(9), "2.7V");
    // A normal start raises no dialog.
    EXPECT_TRUE(folder.dialogs.isEmpty());
}

TEST_F(MainWindowTest, TitleShowsTheDatabaseDateByLanguage)
{
    struct {
        int lang;
        const char *version, *label, *shown;
    } cases[] = {
        {2, "2018-05-21", "Database:", "05-21-2018"},
        {3, "2018-05-21", "Datenbank:", "05-21-2018"},
        {1, "2018-05-21", "資料庫:", "2018-05-21"},
        {4, "2018-05-21", "データベース:", "2018-05-21"},
        {2, "", "Database:", "-"},
        {2, "20180521", "Database:", "20180-2018"},
    };
    // The title is built at start, so every case writes both files and then makes a fresh window.
    for (const auto &c : cases) {
        folder.write("version_control.xml", QString("<v><Software><Version>1</Version></Software><Database>"
                                                    "<Version>%1</Version></Database></v>")
                                                .arg(c.version)
                                                .toUtf8());
        IniFile ini(folder.path("lang.ini"));
        ini.writeInteger("common", "lang", c.lang);
        ini.save();
        auto w = start();
        EXPECT_TRUE(
            w->windowTitle().endsWith(QString("        %1 %2").arg(QString::fromUtf8(c.label), c.shown)))
            << w->windowTitle().toStdString();
    }
}

// Tries each caption-bearing type in turn. A control of any other type yields a marker text, so it
// shows up as a mismatch.
QString captionOf(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->text();
    if (auto *m = qobject_cast<QMenu *>(o))
        return m->title();
    if (auto *g = qobject_cast<QGroupBox *>(o))
        return g->title();
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(o))
        return l->text();
    return QStringLiteral("<no caption>");
}

TEST_F(MainWindowTest, EveryCaptionFollowsTheLanguage)
{
    // Loaded once before the loop: the edits below change only the lang key, and this copy
    // supplies the expected texts for every language.
    const IniFile ini(folder.path("lang.ini"));
    struct {
        int lang;
        const char *prefix;
    } cases[] = {{1, "cht"}, {2, "eng"}, {3, "de"}, {4, "jp"}, {7, "eng"}};
    for (const auto &c : cases) {
        IniFile edit(folder.path("lang.ini"));
        edit.writeInteger("common", "lang", c.lang);
        edit.save();
        auto w = start();
        EXPECT_EQ(w->texts().GetLangKey("Title"), QString(c.prefix) + "Title");
        // Makes the pages that are otherwise built lazily, so all of their captioned controls can
        // be found.
        page::MakeAll(*w);
        for (const FixedCaption &caption : FixedCaptions()) {
            // Label1 shows the ticked device kind instead of its own key.
            if (QLatin1String(caption.control) == QLatin1String("Label1"))
                continue;
            QObject *control = w->findChild<QObject *>(QLatin1String(caption.control));
            ASSERT_NE(control, nullptr) << caption.control;
            const QString key = QString(c.prefix) + caption.key;
            ASSERT_TRUE(ini.valueExists("common", key)) << key.toStdString(); // shipped in every language
            EXPECT_EQ(captionOf(control), ini.readString("common", key, "")) << key.toStdString();
        }
        EXPECT_TRUE(w->windowTitle().startsWith(ini.readString("common", QString(c.prefix) + "Title", "?")));
        EXPECT_EQ(w->ui->btnConnect->text(), ini.readString("common", QString(c.prefix) + "DisConnect", "?"));
        // Label1 mirrors the ticked device kind's menu text, with the access-key ampersand
        // removed.
        EXPECT_EQ(w->ui->Label1->text(), QString(w->ui->ESCSpeedController1->text()).remove('&'));
    }
}

TEST_F(MainWindowTest, MissingOrEmptyLangIniIsNamedAndNeverReplacedByAStub)
{
    // A null array stands for a removed file; the other two are an empty file and a file holding
    // only a comment.
    for (const QByteArray &content : {QByteArray(), QByteArray(""), QByteArray("; only a comment\r\n")}) {
        folder.dialogs.clear();
        if (content.isNull())
            folder.remove("lang.ini");
        else
            folder.write("lang.ini", content);
        {
            auto w = start();
            // Without texts the window falls back to built-in English captions.
            EXPECT_EQ(w->windowTitle().left(20), "KORVA TELIM Quendral");
            EXPECT_EQ(w->ui->btnDefault->text(), "Default");
            EXPECT_EQ(w->ui->Japanese1->text(), "Japanese(&J)");
            // Said once, naming the file and what is missing.
            ASSERT_EQ(folder.dialogs.size(), 1) << content.constData();
            EXPECT_TRUE(folder.dialogs[0].contains(folder.path("lang.ini")))
                << folder.dialogs[0].toStdString();
            EXPECT_TRUE(folder.dialogs[0].contains("texts")) << folder.dialogs[0].toStdString();
            EXPECT_TRUE(page::LogText(*w).contains(folder.path("lang.ini")));
            w->ui->German1->trigger();
            // Switching to German still changes the key prefix to "de", even with no texts loaded.
            EXPECT_EQ(w->texts().GetLangKey("x"), "dex");
        }
        // Nothing is written in its place at exit.
        if (content.isNull())
            EXPECT_FALSE(QFile::exists(folder.path("lang.ini")));
        else
            EXPECT_EQ(folder.read("lang.ini"), content);
    }
}

TEST_F(MainWindowTest, ExitSavesLanguageAndCalculatorWithoutMark)
{
    QByteArray original = folder.read("lang.ini");
    // Prepends the UTF-8 byte order mark to check that the saved file drops it.
    folder.write("lang.ini", "\xEF\xBB\xBF" + original);
    {
        auto w = start();
        w->ui->Japanese1->trigger();
        w->calculator().SetCalcText(9, "3.0V");
        w->calculator().SetCalcText(16, "Governor_Low");
    }
    const QByteArray saved = folder.read("lang.ini");
    EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(saved.endsWith("\r\n"));
    IniFile ini(folder.path("lang.ini"));
    // Japanese is stored as 4, as in the language cases above.
    EXPECT_EQ(ini.readInteger("common", "lang", 0), 4);
    // Calculator boxes are saved under cacl<n> keys of [common].
    EXPECT_EQ(ini.readString("common", "cacl9", ""), "3.0V");
    EXPECT_EQ(ini.readString("common", "cacl16", ""), "Governor_Low");
    // Everything else survives, comments included.
    EXPECT_TRUE(saved.startsWith("; Quendral"));
    // Parsed from the bytes read before the mark was added, so the comparison uses the untouched
    // original.
    IniFile before;
    before.parse(original);
    EXPECT_EQ(ini.readString("common", "jpTitle", ""), before.readString("common", "jpTitle", "?"));
}

TEST_F(MainWindowTest, UnreadableLangIniIsNeverOverwritten)
{
    // A lang.ini that exists but cannot be read (here: a folder of that name, which even root
    // cannot read as a file) is reported once and never replaced at exit.
    folder.remove("lang.ini");
    // A directory at the file's path makes reading fail while the path still exists.
    ASSERT_TRUE(QDir().mkpath(folder.path("lang.ini")));
    {
        auto w = start();
        EXPECT_EQ(w->ui->btnUpdate->text(), "Apply");
    }
    // The single dialog is the read error; a failed save would add a second one.
    EXPECT_EQ(folder.dialogs.size(), 1); // the read error; no attempt to save over it
    EXPECT_TRUE(QFileInfo(folder.path("lang.ini")).isDir());
}

TEST_F(MainWindowTest, BrokenVersionFileStillStartsCompletely)
{
    // The cases are an absent file, an unclosed element, text that is not XML, and a file with no
    // Database element.
    for (const QByteArray &xml : {QByteArray(), QByteArray("<v><Software/>"), QByteArray("not xml"),
                                  QByteArray("<v><Software><Version>1</Version></Software></v>")}) {
        folder.dialogs.clear();
        if (xml.isNull())
            folder.remove("version_control.xml");
        else
            folder.write("version_control.xml", xml);
        {
            auto w = start();
            // Each broken file is reported exactly once, and start-up still continues.
            EXPECT_EQ(folder.dialogs.size(), 1) << xml.constData();
            EXPECT_TRUE(w->updates().localDatabaseVersion().isEmpty());
            EXPECT_EQ(w->session().frame().start, 0xA5); // the later start-up steps ran
            EXPECT_TRUE(w->session().commEnabled());
            EXPECT_TRUE(w->windowTitle().endsWith("Database: -"));
        }
        // After the window closes, the first calculator value still reads 2300 in lang.ini.
        EXPECT_EQ(IniFile(folder.path("lang.ini")).readString("common", "cacl1", ""), "2300");
    }
}

TEST_F(MainWindowTest, ShowInfoModes)
{
    auto w = start();
    struct {
        int mode;
        bool logged, dialog;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {-1, true, false}, {5, true, true}};
    int n = 0;
    for (const auto &c : cases) {
        const QString text = QString("message %1").arg(++n);
        const qsizetype dialogsBefore = folder.dialogs.size();
        w->ShowInfo(text, c.mode);
        // The first line equals the text only if this call logged it; otherwise the previous
        // message is still on top.
        EXPECT_EQ(logLines(*w).first() == text, c.logged) << c.mode;
        EXPECT_EQ(folder.dialogs.size() - dialogsBefore, c.dialog ? 1 : 0) << c.mode;
        if (c.dialog) {
            EXPECT_TRUE(folder.dialogs.last().contains(text));
        }
    }
    // Newest on top; one dialog object reused.
    EXPECT_EQ(logLines(*w).mid(0, 3), (QStringList{"message 5", "message 4", "message 3"}));
    const TfrmInfo *dialog = folder.lastShown<TfrmInfo>();
    ASSERT_TRUE(dialog);
    w->ShowInfo("again", smDialog);
    // The same dialog object is shown again instead of a new one.
    EXPECT_EQ(folder.lastShown<TfrmInfo>(), dialog);
}

// A long message makes the dialog larger instead of cutting lines off; a short one keeps its
// size, and the Ok button stays below the text.
TEST_F(MainWindowTest, TheInfoDialogShowsAllOfALongMessage)
{
    auto w = start();
    const QString sentence = QStringLiteral("Es antwortet ein anderer Regler als der, dessen Einstellungen "
                                            "angezeigt werden: Es wurde nichts an ihn gesendet. ");
    // Zero sentences leave only the heading line, which gives the short case whose size is
    // checked.
    for (int sentences : {0, 1, 3, 8}) {
        const QString text = QStringLiteral("Einstellungen zum Regler senden...fehlgeschlagen!\n") +
                             sentence.repeated(sentences);
        w->ShowInfo(text, smDialog);
        const TfrmInfo *dialog = folder.lastShown<TfrmInfo>();
        ASSERT_TRUE(dialog) << sentences;
        const QLabel *label = dialog->findChild<QLabel *>("Label1");
        const QWidget *ok = dialog->findChild<QWidget *>("btnOk");
        // The label is tall enough for its wrapped text at its current width, so no line is cut
        // off.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << sentences;
        EXPECT_GE(ok->y(), label->geometry().bottom()) << sentences;
        EXPECT_LE(ok->geometry().bottom(), dialog->height()) << sentences;
        if (sentences == 0) {
            EXPECT_EQ(dialog->size(), QSize(314, 152));
        }
    }
}

TEST_F(MainWindowTest, InfoDialogCaptionFollowsTheLanguage)
{
    IniFile ini(folder.path("lang.ini"));
    ini.writeString("common", "engInfoTitle", "Notice");
    ini.save();
    auto w = start();
    w->ShowInfo("x", smDialog);
    ASSERT_TRUE(folder.lastShown<TfrmInfo>());
    EXPECT_EQ(folder.lastShown<TfrmInfo>()->windowTitle(), "Notice");
    // The key is removed from both the file and the window's own loaded copy, since the window
    // reads the copy; the caption then falls back to "Information".
    ini.deleteKey("common", "engInfoTitle");
    ini.save();
    w->langIni()->deleteKey("common", "engInfoTitle");
    w->ShowInfo("y", smDialog);
    ASSERT_TRUE(folder.lastShown<TfrmInfo>());
    EXPECT_EQ(folder.lastShown<TfrmInfo>()->windowTitle(), "Information");
}

TEST_F(MainWindowTest, ProgressWindowReplacesAndCapsTheBar)
{
    auto w = start();
    w->progress().open(100);
    TfrmProgress *first = w->progress().form();
    w->progress().advance(60);
    // 60 + 60 = 120 exceeds the maximum of 100, so the bar keeps 60.
    w->progress().advance(60); // would pass the maximum: not applied
    EXPECT_EQ(w->progress().form()->findChild<QProgressBar *>("ProgressBar1")->value(), 60);
    w->progress().set(100);
    EXPECT_EQ(w->progress().form()->findChild<QProgressBar *>("ProgressBar1")->value(), 100);
    // Reopening replaces the form with a new one whose bar starts at 0, and the old form is not
    // left behind as a second child.
    w->progress().open(240);
    EXPECT_NE(w->progress().form(), first);
    EXPECT_EQ(w->progress().form()->findChild<QProgressBar *>("ProgressBar1")->value(), 0);
    EXPECT_EQ(w->findChildren<TfrmProgress *>().size(), 1);
    w->progress().close();
    EXPECT_EQ(w->progress().form(), nullptr);
}

TEST_F(MainWindowTest, NavigationShowsOnePageAndTheHelpColumn)
{
    auto w = start();
    struct {
        int tag;
        const char *page;
        bool helpColumn;
    } cases[] = {{9, "tabLayout10", true}, {8, "tabLayout9", false}, {0, "tabLayout1", false},
                 {6, "tabLayout7", true},  {1, "tabLayout2", true},  {7, "tabLayout8", true}};
    for (const auto &c : cases) {
        w->ShowPage(c.tag);
        for (int n = 1; n <= 10; ++n) {
            const QString name = QString("tabLayout%1").arg(n);
            const QWidget *page = w->findChild<QWidget *>(name); // made when first shown
            // A page counts as shown only if it exists and is not hidden; pages not made yet count
            // as not shown.
            EXPECT_EQ(page && !page->isHidden(), name == c.page) << c.tag << " " << n;
        }
        EXPECT_EQ(!w->ui->Panel6->isHidden(), c.helpColumn) << c.tag;
        EXPECT_EQ(w->ui->Panel2->width(), 215);
        // The help view stays out of view at x 1080 on every page until a control takes the focus.
        EXPECT_EQ(w->ui->web->x(), 1080); // out of view until a control has the focus
    }
    // Tag 12 has no page. All ten pages exist by now: 2 to 7 exist from the start, and the cases
    // made the rest.
    w->ShowPage(12);
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(w->findChild<QWidget *>(QString("tabLayout%1").arg(n))->isHidden()) << n;
    EXPECT_TRUE(w->ui->Panel6->isHidden());
}

} // namespace
