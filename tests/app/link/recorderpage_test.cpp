// The recorder page's Start button reading records from the simulated box.
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "app/tools/recordercontroller.h"
#include "support/pagecontrols.h"
#include "support/useractions.h"
#include "ui_frminterface.h"
#include "ui_recorderpage.h"
#include "windowrig.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace
{

struct RecorderRig : WindowRig {
    SimBox box;
    TfrmInterface *window = nullptr;

    void identify()
    {
        box.applyPreset(QStringLiteral("generic"));
        box.records = SimBox::makeRecords(20);
        transport.plug(&box);
        window = &start();
        time.pump.pumpUntil(
            [this] {
                return window->session().connected() && window->session().settingsRead() &&
                       !window->session().isBusy();
            },
            time.now() + 5000);
        ASSERT_TRUE(window->session().connected());
    }
    QString cell(QTableWidget *grid, int row, int column) const
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    // The user's way to the page on a motor checker: the device kind, then a click on the
    // page's navigation item.
    void showRecorderOfMotorChecker()
    {
        window->show();
        window->ui->MotorChecker1->trigger();
        time.pump.pumpUntil([this] { return window->session().connected() && !window->session().isBusy(); },
                            time.now() + 5000);
        ASSERT_TRUE(window->session().connected());
        user::click(window->NavigationItem(9));
        ASSERT_TRUE(window->recorder().page()->isVisible());
    }
    QStringList table(QTableWidget *grid) const
    {
        QStringList rows;
        for (int row = 1; row < grid->rowCount(); ++row)
            rows << QStringList{cell(grid, row, 0), cell(grid, row, 1), cell(grid, row, 2),
                                cell(grid, row, 3)}
                        .join(' ');
        return rows;
    }
};

// The font file fontconfig offers for traditional Chinese sans-serif text.
QString chineseFontFile()
{
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif:lang=zh-tw"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *file = nullptr;
    QString path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = QString::fromUtf8(reinterpret_cast<const char *>(file));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

bool fileMapped(const QString &path)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path.toUtf8());
}

// The user's documents folder, where the file dialogs start, is the test's folder.
struct DocumentsIn {
    explicit DocumentsIn(const ProgramFolder &folder)
    {
        QDir(folder.path(QString())).mkpath("config");
        folder.write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + folder.path(".").toUtf8() + "\"\n");
        qputenv("XDG_CONFIG_HOME", folder.path("config").toUtf8());
    }
    ~DocumentsIn()
    {
        if (saved.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved);
    }
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
};

// The real file dialogs run; the user types a name, as in `names`, into each in turn and
// presses Return. What each dialog offered is kept.
struct DialogUser {
    QStringList names;
    struct Seen {
        QString dialog;
        QStringList filters;
        QString suffix;
    };
    QList<Seen> seen;

    void install()
    {
        SetModalRunner([this](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            if (!files) // the sheet's "Open it now?": no
                return int(qobject_cast<QMessageBox *>(d) ? QMessageBox::No : 1);
            seen.append({files->objectName(), files->nameFilters(), files->defaultSuffix()});
            const QString name = names.value(seen.size() - 1);
            QTimer::singleShot(0, files, [files, name] {
                auto *edit = files->findChild<QLineEdit *>("fileNameEdit");
                if (!edit || name.isEmpty()) {
                    files->reject();
                    return;
                }
                edit->setFocus();
                user::type(edit, name);
                user::pressKey(edit, Qt::Key_Return);
                if (files->isVisible())
                    files->reject();
            });
            return files->exec();
        });
    }
};

TEST(RecorderPage, StartReadsTheRecordsWithTheirStatistics)
{
    RecorderRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    w.recorder().form().StringGrid1->setRowCount(50); // left from an earlier read
    ASSERT_TRUE(w.recorder().form().btnStart->isEnabled());
    EXPECT_FALSE(w.recorder().form().btnSave->isEnabled());

    w.recorder().form().btnStart->click();

    EXPECT_EQ(rig.box.stats.recorderRequests, 1);
    EXPECT_EQ(w.recorder().form().btnStart->text(), "Start");
    EXPECT_FALSE(w.session().isBusy());
    QTableWidget *grid = w.recorder().form().StringGrid1;
    ASSERT_EQ(grid->rowCount(), 21);
    EXPECT_EQ(rig.cell(grid, 1, 0), "1");
    EXPECT_EQ(rig.cell(grid, 1, 1), "10000");
    EXPECT_EQ(rig.cell(grid, 1, 2), "11.00");
    EXPECT_EQ(rig.cell(grid, 20, 1), "11900");
    EXPECT_EQ(rig.cell(grid, 20, 3), "11.50");
    // Averages over 16 and then 20 records; maximum and minimum are measured values.
    QTableWidget *stats = w.recorder().form().StringGrid2;
    const char *expected[3][3] = {
        {"10950", "11900", "10000"}, {"11.95", "12.90", "11.00"}, {"6.75", "11.50", "2.00"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(rig.cell(stats, row + 1, column + 1), expected[row][column]) << row << column;
    EXPECT_TRUE(w.recorder().form().btnSave->isEnabled());
    // The page keeps what it shows as data, in the form Save writes.
    const RecorderTable &kept = w.recorder().table();
    ASSERT_EQ(kept.rows.size(), 20);
    EXPECT_EQ(kept.rows.first().rpm, 10000);
    EXPECT_EQ(kept.rows.last().rpm, 11900);
    EXPECT_EQ(RecorderNumberText(kept.rows.last().current), "11.50");
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kept.stats[size_t(i)], expected[i / 3][i % 3]) << i;
    EXPECT_EQ(w.recorder().readStats().rpmAvg, 10950);
}

TEST(RecorderPage, SecondClickStopsTheRead)
{
    RecorderRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    rig.box.faults.silent = true; // the box never answers, so the read waits
    QString captionWhileReading;
    rig.time.pump.post(200, [&] {
        captionWhileReading = w.recorder().form().btnStart->text();
        w.recorder().form().btnStart->click();
    });
    const quint64 started = rig.time.now();
    w.recorder().form().btnStart->click();
    EXPECT_EQ(captionWhileReading, "Stop");
    EXPECT_LT(rig.time.now() - started, 1500u); // five unanswered requests would take 3.75 s
    EXPECT_EQ(w.recorder().form().btnStart->text(), "Start");
    EXPECT_FALSE(w.recorder().reading());
    EXPECT_FALSE(w.session().isBusy());
}

TEST(RecorderPage, StartDoesNothingWithoutAController)
{
    WindowRig rig;
    TfrmInterface &w = rig.start();
    w.recorder().form().btnStart->click();
    EXPECT_EQ(w.recorder().form().btnStart->text(), "Start");
    EXPECT_EQ(rig.writesOfCommand(bcReadRecorder), 0);
}

// Save writes a recorder file that Load's dialog offers and reads back, also when the
// setup sheet's dialog ran before it; each dialog shows the filter of its own kind of file.
TEST(RecorderPage, SaveWritesWhatLoadOffersWhateverDialogRanBefore)
{
    RecorderRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    w.show();
    ProgramFolder &folder = rig.folder;
    DocumentsIn documents(folder);
    DialogUser dialogs;
    dialogs.names = {"sheet", "run1", "run1.txt"};
    dialogs.install();

    ASSERT_GT(w.pages().version().tab, 0);
    QAction *print = user::menuItem(w.menuBar(), {"File", "Print Settings"});
    ASSERT_NE(print, nullptr);
    print->trigger();
    ASSERT_TRUE(QFile::exists(folder.path("sheet.pdf")));

    rig.showRecorderOfMotorChecker();
    user::click(w.recorder().form().btnStart);
    const QStringList read = rig.table(w.recorder().form().StringGrid1);
    ASSERT_EQ(read.size(), 20);
    user::click(w.recorder().form().btnSave);
    EXPECT_FALSE(QFile::exists(folder.path("run1.pdf")));
    EXPECT_FALSE(QFile::exists(folder.path("run1")));
    ASSERT_TRUE(QFile::exists(folder.path("run1.txt")));

    w.recorder().form().StringGrid1->setRowCount(1);
    user::click(w.recorder().form().btnLoad);
    EXPECT_EQ(rig.table(w.recorder().form().StringGrid1), read);

    ASSERT_EQ(dialogs.seen.size(), 3);
    const struct {
        const char *dialog, *filter, *suffix;
    } expected[] = {{"SaveDialog1", "PDF Config File (*.pdf)", "pdf"},
                    {"SaveDialog1", "TXT Config File (*.txt)", "txt"},
                    {"OpenDialog1", "INI File (*.txt)", "txt"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialogs.seen[i].dialog, expected[i].dialog) << i;
        EXPECT_EQ(dialogs.seen[i].filters, QStringList{expected[i].filter}) << i;
        EXPECT_EQ(dialogs.seen[i].suffix, expected[i].suffix) << i;
    }
    SetModalRunner(nullptr);
}

// Stop in the middle of a long read: the controller stays identified and the user stays on
// the recorder page while the polling goes on.
TEST(RecorderPage, StopKeepsTheUserOnTheRecorderPage)
{
    RecorderRig rig;
    rig.box.applyPreset(QStringLiteral("generic"));
    rig.box.records = SimBox::makeRecords(2000); // about 1500 blocks
    rig.box.faults.lateMs = 20;                  // each block 20 ms late: a read of 30 s
    rig.transport.plug(&rig.box);
    rig.window = &rig.start();
    TfrmInterface &w = *rig.window;
    rig.showRecorderOfMotorChecker();
    NavList *list = w.ui->ListBox1;
    const int recorderItem = list->indexOf(w.NavigationItem(9));
    ASSERT_EQ(list->selectedIndex(), recorderItem);
    const int identifications = rig.box.stats.infoRequests;

    rig.time.pump.post(300, [&] { user::click(w.recorder().form().btnStart); });
    user::click(w.recorder().form().btnStart);
    ASSERT_EQ(w.recorder().form().btnStart->text(), "Start");
    EXPECT_GT(w.recorder().form().StringGrid1->rowCount(),
              2);                                                 // records arrived before the Stop
    EXPECT_LT(w.recorder().form().StringGrid1->rowCount(), 2001); // not all of them

    rig.run(3000); // twenty poll ticks
    EXPECT_TRUE(w.recorder().page()->isVisible());
    EXPECT_EQ(list->selectedIndex(), recorderItem);
    EXPECT_TRUE(w.session().connected());
    EXPECT_EQ(rig.box.stats.infoRequests, identifications);
    EXPECT_GT(rig.box.stats.handshakes, 0);
}

// While Start reads, Stop is the one thing to click: the menus, the navigation and the page's
// other buttons are off, and come back as they were once the read has ended.
TEST(RecorderPage, WhileReadingOnlyStopIsUsable)
{
    RecorderRig rig;
    rig.box.applyPreset(QStringLiteral("generic"));
    rig.box.records = SimBox::makeRecords(2000);
    rig.box.faults.lateMs = 20; // a read of 30 s
    rig.transport.plug(&rig.box);
    rig.window = &rig.start();
    TfrmInterface &w = *rig.window;
    rig.showRecorderOfMotorChecker();
    ASSERT_TRUE(w.recorder().form().btnLoad->isEnabled());
    ASSERT_FALSE(w.recorder().form().btnPrint->isEnabled());

    struct {
        bool menus = true, navigation = true, load = true, stop = false;
    } reading;
    rig.time.pump.post(300, [&] {
        reading = {w.menuBar()->isEnabled(), w.ui->ListBox1->isEnabled(),
                   w.recorder().form().btnLoad->isEnabled(), w.recorder().form().btnStart->isEnabled()};
        user::click(w.recorder().form().btnStart);
    });
    user::click(w.recorder().form().btnStart);
    ASSERT_EQ(w.recorder().form().btnStart->text(), "Start");
    EXPECT_FALSE(reading.menus);
    EXPECT_FALSE(reading.navigation);
    EXPECT_FALSE(reading.load);
    EXPECT_TRUE(reading.stop);

    EXPECT_TRUE(w.menuBar()->isEnabled());
    EXPECT_TRUE(w.ui->ListBox1->isEnabled());
    EXPECT_TRUE(w.recorder().form().btnLoad->isEnabled());
    EXPECT_FALSE(w.recorder().form().btnPrint->isEnabled()); // off before, off after
}

// The page's captions are Chinese in every interface language and show in a Chinese font
// once the user opens the page. An English window does not load that font before.
TEST(RecorderPage, ChineseCaptionsLoadTheirFontWhenThePageOpens)
{
    const QString chineseFont = chineseFontFile();
    if (chineseFont.isEmpty())
        GTEST_SKIP() << "no font for Chinese text";
    if (fileMapped(chineseFont))
        GTEST_SKIP() << "this process has shown Chinese text before";
    RecorderRig rig;
    rig.identify();
    TfrmInterface &w = *rig.window;
    ASSERT_EQ(w.texts().language(), ulEnglish);
    w.show();
    w.grab();
    EXPECT_FALSE(fileMapped(chineseFont));

    rig.showRecorderOfMotorChecker();
    w.grab();

    EXPECT_EQ(w.recorder().form().TabControl1->tabText(0), "表格");
    EXPECT_EQ(w.recorder().form().TabControl1->tabText(1), "圖表");
    const QStringList records{"轉速", "電壓", "電流"}, stats{"平均值", "最大值", "最小值"};
    for (int c = 1; c < 4; ++c) {
        EXPECT_EQ(w.recorder().form().StringGrid1->horizontalHeaderItem(c)->text(), records[c - 1]);
        EXPECT_EQ(w.recorder().form().StringGrid2->horizontalHeaderItem(c)->text(), stats[c - 1]);
    }
    EXPECT_TRUE(fileMapped(chineseFont));
}

} // namespace
