// The start after a database update was cut off (the program killed during the download, the
// unpack or the moves into place, or during the recovery of the start after): the start puts
// the files back or removes what the update left, says so in the message log, says when the
// databases may be inconsistent, and leaves the user's own files and folders alone.
#include "platform/installjournal.h"
#include "platform/savefile.h"
#include "support/killedprogram.h"
#include "support/pagecontrols.h"
#include "support/readonlyfolder.h"
#include "updaterig.h"

#include <QDateTime>
#include <QLockFile>
#include <QProcess>

namespace
{

using namespace updaterig;

class UpdateStartupTest : public UpdateTest
{
protected:
    void SetUp() override
    {
        UpdateTest::SetUp();
        setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
        setPackage(MakeZip(databaseEntries() + QList<ZipEntry>{{"help/new/notes.html", "notes"}}));
    }
    // Help > Database Update, Download, and the program dies where `rules` stop it.
    void killedUpdate(const std::function<void(ZipUnpackOptions &)> &rules)
    {
        onUpdateWindow = [&rules](TfrmUpdate &u) {
            rules(u.FPackageRules);
            u.ui->btnInstall->click();
            return u.result();
        };
        TfrmInterface w;
        w.ui->DBUpdate->trigger();
        onUpdateWindow = nullptr;
        shown.clear();
    }
    void writeFile(const QString &name, const QByteArray &bytes, qint64 ageSeconds = 0)
    {
        folder.write(name, bytes);
        QFile f(folder.path(name));
        if (ageSeconds > 0 && f.open(QIODevice::ReadOnly))
            f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                          QFileDevice::FileModificationTime);
    }
    QString lockPath() const { return folder.path(QLatin1String(kInstallLockName)); }
    static QString log(TfrmInterface &w) { return page::LogText(w); }
};

// What a killed update left is removed at the next start and named in the message log: its
// unpack folder, the download, a cut-off save of lang.ini and its lock. The user's folders and
// files that merely look alike stay, among them a copy of lang.ini kept for two days.
TEST_F(UpdateStartupTest, AStartRemovesWhatAKilledUpdateLeftAndKeepsTheUsersFiles)
{
    QDir(folder.path(QString())).mkpath(QStringLiteral("_backup-my-settings"));
    writeFile(QStringLiteral("_backup-my-settings/lang.ini"), "[common]\r\nlang=3\r\n");
    QDir(folder.path(QString())).mkpath(QStringLiteral("_Unpack-2024"));
    writeFile(QStringLiteral("_Unpack-2024/notes.txt"), "mine");
    writeFile(QStringLiteral("lang.ini.bak"), "mine", 120);
    writeFile(QStringLiteral("lang.ini.backup"), folder.read(QStringLiteral("lang.ini")), 2 * 24 * 3600);
    const QMap<QString, QByteArray> users = allFiles();

    killedUpdate([](ZipUnpackOptions &rules) { rules.unpackProbe = [](int) { return false; }; });
    const QStringList unpackFolders =
        QDir(folder.path(QString()))
            .entryList({QStringLiteral("_unpack-*")}, QDir::Dirs | QDir::CaseSensitive);
    ASSERT_EQ(unpackFolders.size(), 1); // the unpack folder stayed, as after a kill
    writeFile(QStringLiteral("_dbupdate.zip"), "PK half a download");
    QFile save;
    ASSERT_TRUE(CreateOwnTemporaryFile(folder.path(QStringLiteral("lang.ini")), &save));
    const QString saveName = QFileInfo(save.fileName()).fileName();
    save.close();
    writeFile(saveName, "[common]\r\nla", 120);
    LeaveLockOfKilledProgram(lockPath());

    TfrmInterface w;
    const QString leftovers = QStringLiteral("Leftovers of an earlier database update were removed: ");
    ASSERT_TRUE(log(w).contains(leftovers)) << log(w).toStdString();
    const QString named = log(w).mid(log(w).indexOf(leftovers)).section(QLatin1Char('\n'), 0, 0);
    for (const QString &name :
         {unpackFolders.first(), QStringLiteral("_dbupdate.zip"), lockPath().section('/', -1)})
        EXPECT_TRUE(named.contains(name)) << named.toStdString() << " lacks " << name.toStdString();
    EXPECT_TRUE(log(w).contains("Temporary files of a save that was cut off were removed: " + saveName))
        << log(w).toStdString();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(allFiles(), users);
    EXPECT_EQ(w.updates().localDatabaseVersion(), "2026-12-01");
}

// The program died during the moves into place; the start after that was killed too, while it
// cleared the lock, and left the lock and Qt's removal lock behind. The next start still puts
// every file back before anything reads the databases.
TEST_F(UpdateStartupTest, AStartAfterAKilledRecoveryStillUndoesTheInstall)
{
    const QMap<QString, QByteArray> before = allFiles();
    for (int moves : {2, 4}) {
        killedUpdate([moves](ZipUnpackOptions &rules) {
            rules.moveProbe = [moves](int done) { return done < moves; };
        });
        ASSERT_TRUE(QFile::exists(folder.path(QLatin1String(kInstallJournalName)))) << moves;
        LeaveLockOfKilledProgram(lockPath());
        writeFile(QLatin1String(kInstallLockName) + QStringLiteral(".rmlock"), "");

        TfrmInterface w;
        EXPECT_TRUE(log(w).contains("An interrupted database update was undone; the files are as before it."))
            << moves << ": " << log(w).toStdString();
        EXPECT_TRUE(shown.isEmpty()) << moves;
        EXPECT_EQ(allFiles(), before) << moves;
        EXPECT_EQ(w.updates().localDatabaseVersion(), "2026-12-01") << moves;
        EXPECT_TRUE(w.windowTitle().endsWith("Database: 12-01-2026")) << moves;
    }
}

// When the start cannot undo the install (the folder cannot be written to), it says that the
// databases may be inconsistent.
TEST_F(UpdateStartupTest, AnInstallThatCannotBeUndoneSaysTheDatabasesMayBeInconsistent)
{
    killedUpdate([](ZipUnpackOptions &rules) { rules.moveProbe = [](int done) { return done < 3; }; });
    const QMap<QString, QByteArray> during = allFiles();
    ReadOnlyFolder readOnly(folder.path(QString()));
    if (!readOnly.active())
        GTEST_SKIP() << "no way to make a folder read-only here";
    TfrmInterface w;
    ASSERT_EQ(kinds(), QStringList({"info"}));
    EXPECT_EQ(shown[0].text,
              "An interrupted database update in " + QDir::cleanPath(folder.path(QString())) +
                  " could not be undone; the databases may be inconsistent. It is tried again at "
                  "the next start: " +
                  (::geteuid() == 0 ? "Read-only file system" : "Permission denied"));
    EXPECT_EQ(allFiles(), during);
}

// A second copy of the program (a process of its own) started while this one installs a
// database update.
class SecondCopyTest : public UpdateStartupTest
{
protected:
    struct SecondStart {
        QMap<QString, QByteArray> before; // the folder when it started
        QMap<QString, QByteArray> after;  // and when it had ended
        QString output;                   // its log lines and dialogs
    };
    void startSecondCopy(SecondStart *seen)
    {
        seen->before = allFiles();
        QProcess second;
        second.setProgram(QStringLiteral(QUENDRAL_BIN_DIR "/quendral-second-copy"));
        second.setArguments({folder.path(QString())});
        second.start();
        if (!second.waitForFinished(60000)) {
            second.kill();
            second.waitForFinished();
        }
        seen->output = QString::fromUtf8(second.readAllStandardOutput());
        seen->after = allFiles();
    }
    // Help > Database Update and Download; the second copy starts in the middle of the
    // download, or after the second move into place. The install goes on to its end.
    SecondStart installWithSecondStart(bool duringDownload)
    {
        setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db-held.zip")));
        SecondStart seen;
        if (duringDownload)
            whileDownloading = [&] { startSecondCopy(&seen); };
        onUpdateWindow = [&](TfrmUpdate &u) {
            if (!duringDownload)
                u.FPackageRules.moveProbe = [&](int done) {
                    if (done == 2)
                        startSecondCopy(&seen);
                    return true;
                };
            u.ui->btnInstall->click();
            return u.result();
        };
        {
            TfrmInterface w;
            w.ui->DBUpdate->trigger();
            EXPECT_EQ(w.updates().localDatabaseVersion(), "2027-01-15");
        }
        whileDownloading = nullptr;
        onUpdateWindow = nullptr;
        EXPECT_EQ(kinds(), QStringList({"update", "info"}));
        EXPECT_EQ(shown.value(1).text, "Update operate finished successfully!");
        return seen;
    }
    static bool holdsUnpackFolder(const QMap<QString, QByteArray> &files)
    {
        for (const QString &name : files.keys())
            if (name.startsWith(QLatin1String(kStagingPrefix)) && !name.contains(QLatin1Char('/')))
                return true;
        return false;
    }
};

const char *const kAnotherCopyInstalls =
    "log: Another copy of the program is installing a database update; its files in the program folder "
    "were left alone.";

// It says that another copy is installing, not that an update was interrupted, and leaves the
// lock, the download and the unpack folder as they are.
TEST_F(SecondCopyTest, StartedDuringTheDownloadItLeavesTheInstallAlone)
{
    const SecondStart second = installWithSecondStart(true);
    EXPECT_TRUE(second.before.contains(QLatin1String(kInstallLockName)));
    EXPECT_TRUE(second.before.contains(QLatin1String(kPackageDownloadName)));
    EXPECT_TRUE(holdsUnpackFolder(second.before));
    // The download went on meanwhile; everything else stayed as it was.
    EXPECT_EQ(second.after.keys(), second.before.keys());
    EXPECT_TRUE(second.after.value(QLatin1String(kPackageDownloadName))
                    .startsWith(second.before.value(QLatin1String(kPackageDownloadName))));
    QMap<QString, QByteArray> before = second.before, after = second.after;
    before.remove(QLatin1String(kPackageDownloadName));
    after.remove(QLatin1String(kPackageDownloadName));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(second.output.contains(kAnotherCopyInstalls)) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains("dialog:")) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains("interrupted")) << second.output.toStdString();
}

// The same in the middle of the moves into place, with the journal in the folder.
TEST_F(SecondCopyTest, StartedDuringTheMovesItLeavesTheInstallAlone)
{
    const SecondStart second = installWithSecondStart(false);
    EXPECT_TRUE(second.before.contains(QLatin1String(kInstallLockName)));
    EXPECT_TRUE(second.before.contains(QLatin1String(kInstallJournalName)));
    EXPECT_TRUE(holdsUnpackFolder(second.before));
    EXPECT_EQ(second.after, second.before);
    EXPECT_TRUE(second.output.contains(kAnotherCopyInstalls)) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains("dialog:")) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains("inconsistent")) << second.output.toStdString();
}

} // namespace
