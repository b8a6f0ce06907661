// What a start-up does to the program folder after the program was killed: it undoes an
// install its journal shows unfinished, also when the start before was killed in the middle
// of that; it removes what the program itself left behind and nothing of the user's.
#include "platform/installfolder.h"
#include "platform/installrecovery.h"
#include "platform/zipunpack.h"
#include "support/foldersnapshot.h"
#include "support/killedprogram.h"
#include "support/readonlyfolder.h"
#include "support/zipmaker.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using Outcome = StartupRecovery::Outcome;

class InstallFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(outer.path()).mkpath(QStringLiteral("program/help"));
        QDir(outer.path()).mkpath(QStringLiteral("outside"));
        write(QStringLiteral("program/a_settings.db3"), "old database");
        write(QStringLiteral("program/lang.ini"), "[common]\r\nlang=2\r\n");
        write(QStringLiteral("program/help/old.html"), "old page");
        write(QStringLiteral("outside/keep.txt"), "not the program's");
    }
    void write(const QString &name, const QByteArray &bytes, qint64 ageSeconds = 0)
    {
        QFile f(outer.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(bytes);
        f.close(); // before the time is set: closing writes and stamps the file
        if (ageSeconds > 0 && f.open(QIODevice::ReadOnly))
            f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                          QFileDevice::FileModificationTime);
    }
    QString program(const QString &name = QString()) const
    {
        return outer.filePath(QStringLiteral("program/") + name);
    }
    // An install stopped after `moves` moves into place, as a killed program leaves it.
    void interruptedInstall(int moves)
    {
        write(QStringLiteral("package.zip"), MakeZip({{"a_settings.db3", "new database"},
                                                      {"lang.ini", "[common]\r\nlang=1\r\n"},
                                                      {"help/new/page.html", "new page"}}));
        ZipUnpackOptions options;
        options.moveProbe = [moves](int done) { return done < moves; };
        QString error;
        ASSERT_FALSE(
            UnpackZip(outer.filePath(QStringLiteral("package.zip")), program(), &error, nullptr, options));
        ASSERT_TRUE(QFile::exists(program(QLatin1String(kInstallJournalName))));
        QFile::remove(outer.filePath(QStringLiteral("package.zip")));
    }
    // The temporary file of a save of `name` that was cut off `ageSeconds` ago; its name.
    QString cutOffSave(const QString &name, const QByteArray &bytes, qint64 ageSeconds)
    {
        QFile file;
        EXPECT_TRUE(CreateOwnTemporaryFile(program(name), &file)) << file.errorString().toStdString();
        const QString made = QFileInfo(file.fileName()).fileName();
        file.close();
        write(QStringLiteral("program/") + made, bytes, ageSeconds);
        return made;
    }
    QMap<QString, QByteArray> outside() const
    {
        return FolderSnapshot(outer.filePath(QStringLiteral("outside")));
    }

    QTemporaryDir outer; // "program", the folder of the program, and "outside" beside it
};

// A folder of the user's that begins like the program's own, in any letter case, and one of
// the exact form that the program did not mark as its own, stay with all they hold; so do a
// link of that form (never followed) and the user's copies of lang.ini, however old, that only
// resemble the program's temporary files. What went is named.
TEST_F(InstallFolderTest, AStartRemovesWhatTheProgramLeftAndNothingOfTheUsers)
{
    QString why;
    const QString staging = MakeOwnFolder(program(), kStagingPrefix, &why);
    ASSERT_FALSE(staging.isEmpty()) << why.toStdString();
    write(QStringLiteral("program/") + QFileInfo(staging).fileName() + QStringLiteral("/a_settings.db3"),
          "half");
    const QString backup = MakeOwnFolder(program(), kBackupPrefix, &why);
    ASSERT_FALSE(backup.isEmpty()) << why.toStdString();
    write(QStringLiteral("program/_dbupdate.zip"), "half a download");
    // Saves cut off, of lang.ini and of the journal.
    const QString langSave = cutOffSave(QStringLiteral("lang.ini"), "[common]\r\nla", 120);
    const QString journalSave = cutOffSave(QLatin1String(kInstallJournalName), "quendral-inst", 120);
    LeaveLockOfKilledProgram(program(QLatin1String(kInstallLockName)));

    // The user's.
    for (const char *folder : {"_backup-my-settings", "_BACKUP-aBcDeF", "_Unpack-abc123", "_unpack-abc123"}) {
        QDir(program()).mkdir(QLatin1String(folder));
        write(QStringLiteral("program/%1/notes.txt").arg(QLatin1String(folder)), "mine");
    }
    QDir(program()).mkdir(QStringLiteral("_backup-Qq1Ww2")); // of the exact form, but without the marker
    write(QStringLiteral("outside/_install.marker"), kInstallMarkerText);
    QFile::link(outer.filePath(QStringLiteral("outside")), program(QStringLiteral("_unpack-qWeRtY")));
    const qint64 twoDays = 2 * 24 * 3600;
    for (const char *file : {"lang.ini.backup", "lang.ini.german", "lang.ini.241213", "lang.ini.AbCdEf",
                             "_install.journal.Qq1Ww2"})
        write(QStringLiteral("program/") + QLatin1String(file), "mine", twoDays);
    for (const char *file : {"lang.ini.bak", "lang.ini.abcdefg", "lang.ini.ab-def", "_dbupdate.zip.part"})
        write(QStringLiteral("program/") + QLatin1String(file), "mine", 120);
    const QString savingNow = cutOffSave(QStringLiteral("lang.ini"), "[common]", 0); // a save going on
    const QMap<QString, QByteArray> outsideBefore = outside();

    const StartupRecovery recovery = RecoverInterruptedInstall(program());
    EXPECT_EQ(recovery.outcome, Outcome::LeftoversRemoved);
    const QStringList left = FolderSnapshot(program()).keys();
    QStringList expected = {"_BACKUP-aBcDeF",
                            "_BACKUP-aBcDeF/notes.txt",
                            "_Unpack-abc123",
                            "_Unpack-abc123/notes.txt",
                            "_backup-Qq1Ww2",
                            "_backup-my-settings",
                            "_backup-my-settings/notes.txt",
                            "_dbupdate.zip.part",
                            "_install.journal.Qq1Ww2",
                            "_unpack-abc123",
                            "_unpack-abc123/notes.txt",
                            "_unpack-qWeRtY",
                            "a_settings.db3",
                            "help",
                            "help/old.html",
                            "lang.ini",
                            "lang.ini.241213",
                            "lang.ini.AbCdEf",
                            "lang.ini.ab-def",
                            "lang.ini.abcdefg",
                            "lang.ini.bak",
                            "lang.ini.backup",
                            "lang.ini.german",
                            savingNow};
    expected.sort();
    // The link's target is listed through it; only the names below the program folder count.
    QStringList own = left;
    own.removeIf([](const QString &name) { return name.startsWith(QLatin1String("_unpack-qWeRtY/")); });
    EXPECT_EQ(own.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(outside(), outsideBefore);
    QStringList leftovers = recovery.leftoversRemoved;
    leftovers.sort();
    const QStringList expectedLeftovers = {QFileInfo(backup).fileName(), "_dbupdate.zip", "_install.lock",
                                           QFileInfo(staging).fileName()};
    EXPECT_EQ(leftovers, expectedLeftovers);
    QStringList saves = recovery.savesRemoved;
    saves.sort();
    QStringList expectedSaves = {langSave, journalSave};
    expectedSaves.sort();
    EXPECT_EQ(saves, expectedSaves);

    const StartupRecovery again = RecoverInterruptedInstall(program());
    EXPECT_EQ(again.outcome, Outcome::Nothing);
    EXPECT_TRUE(again.leftoversRemoved.isEmpty() && again.savesRemoved.isEmpty());
}

// The start after a killed install was itself killed while clearing the lock: the lock of a
// program that is gone and the empty removal lock Qt makes beside it stay. The next start
// still takes the lock and puts every file back.
TEST_F(InstallFolderTest, AStartKilledDuringItsRecoveryDoesNotBlockTheNext)
{
    const QMap<QString, QByteArray> before = FolderSnapshot(program());
    for (int moves : {1, 3, 5}) {
        interruptedInstall(moves);
        LeaveLockOfKilledProgram(program(QLatin1String(kInstallLockName)));
        write(QStringLiteral("program/") + QLatin1String(kInstallLockName) + QStringLiteral(".rmlock"), "");

        const StartupRecovery recovery = RecoverInterruptedInstall(program());
        EXPECT_EQ(recovery.outcome, Outcome::Undone) << moves << " " << recovery.system.toStdString();
        EXPECT_EQ(FolderSnapshot(program()), before) << moves;
    }
}

// Another copy of the program that runs holds the lock, in the middle of its download or of
// its moves into place: the start says that it is installing, not that an update was cut off,
// and touches none of it.
TEST_F(InstallFolderTest, AnInstallOfAnotherRunningCopyIsReportedAndLeftAlone)
{
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"downloading",
         [this] {
             QString why;
             ASSERT_FALSE(MakeOwnFolder(program(), kStagingPrefix, &why).isEmpty()) << why.toStdString();
             write(QStringLiteral("program/_dbupdate.zip"), "part of a download");
         }},
        {"moving", [this] { interruptedInstall(3); }},
    };
    for (const auto &[what, leave] : cases) {
        leave();
        QLockFile running(program(QLatin1String(kInstallLockName)));
        ASSERT_TRUE(running.tryLock(0)) << what;
        const QMap<QString, QByteArray> during = FolderSnapshot(program());
        const StartupRecovery recovery = RecoverInterruptedInstall(program());
        EXPECT_EQ(recovery.outcome, Outcome::OtherCopyInstalling) << what;
        EXPECT_FALSE(recovery.inconsistent()) << what;
        EXPECT_TRUE(recovery.leftoversRemoved.isEmpty()) << what;
        EXPECT_EQ(FolderSnapshot(program()), during) << what;
        running.unlock();
        RecoverInterruptedInstall(program()); // the next case starts clean
    }
}

// A journal is read back at a start that may find anything: one that names folders the
// program did not make, or files behind a link, moves nothing out of them.
TEST_F(InstallFolderTest, AJournalLeadsNothingOutOfTheProgramsOwn)
{
    QString why;
    const QString staging = QFileInfo(MakeOwnFolder(program(), kStagingPrefix, &why)).fileName();
    const QString backup = QFileInfo(MakeOwnFolder(program(), kBackupPrefix, &why)).fileName();
    QDir(program()).mkdir(QStringLiteral("_backup-my-settings"));
    write(QStringLiteral("program/_backup-my-settings/a_settings.db3"), "the user's copy");
    QFile::link(outer.filePath(QStringLiteral("outside")), program(QStringLiteral("linked")));
    struct Case {
        const char *what;
        QString journal;
        Outcome outcome;
    } cases[] = {
        {"the user's folder as backup",
         QStringLiteral(
             "quendral-install 1\nstaging %1\nbackup _backup-my-settings\nreplace a_settings.db3\n")
             .arg(staging),
         Outcome::JournalUnreadable},
        {"a new file behind a link",
         QStringLiteral("quendral-install 1\nstaging %1\nbackup %2\nadd linked/keep.txt\n")
             .arg(staging, backup),
         Outcome::UndoFailed},
        {"not a journal", QStringLiteral("rm -rf help\n"), Outcome::JournalUnreadable},
    };
    for (const Case &c : cases) {
        write(QStringLiteral("program/") + QLatin1String(kInstallJournalName), c.journal.toUtf8());
        const QMap<QString, QByteArray> before = FolderSnapshot(program());
        const QMap<QString, QByteArray> outsideBefore = outside();
        const StartupRecovery recovery = RecoverInterruptedInstall(program());
        EXPECT_EQ(recovery.outcome, c.outcome) << c.what;
        EXPECT_TRUE(recovery.inconsistent()) << c.what;
        EXPECT_EQ(FolderSnapshot(program()), before) << c.what;
        EXPECT_EQ(outside(), outsideBefore) << c.what;
    }
}

// A folder that became read-only: the undo names the system's reason and is done at the first
// start that can write again.
TEST_F(InstallFolderTest, AnUndoThatCannotWriteSaysWhyAndIsTriedAgain)
{
    const QMap<QString, QByteArray> before = FolderSnapshot(program());
    interruptedInstall(3);
    const QMap<QString, QByteArray> during = FolderSnapshot(program());
    {
        ReadOnlyFolder readOnly(program());
        if (!readOnly.active())
            GTEST_SKIP() << "no way to make a folder read-only here";
        const StartupRecovery recovery = RecoverInterruptedInstall(program());
        EXPECT_EQ(recovery.outcome, Outcome::UndoFailed);
        EXPECT_EQ(recovery.system, "Read-only file system");
        EXPECT_EQ(FolderSnapshot(program()), during);
    }
    EXPECT_EQ(RecoverInterruptedInstall(program()).outcome, Outcome::Undone);
    EXPECT_EQ(FolderSnapshot(program()), before);
}

// What a kill leaves of a folder of the install that was being made or removed, each state
// laid out by hand: every one goes at the next start and is named. A folder that only looks
// like one of them stays.
TEST_F(InstallFolderTest, EveryStateOfAFolderCutOffWhileMadeOrRemovedGoesAtTheNextStart)
{
    const QString name = QStringLiteral("_unpack-Ab12Cd");
    const QString temporary = OwnTemporaryName(name);
    const QString marker = QLatin1String(kInstallMarkerName);
    const QByteArray markerText = kInstallMarkerText;
    const QString markerBeingWritten = OwnTemporaryName(marker);
    struct Case {
        const char *what;
        QString folder;
        QList<std::pair<QString, QByteArray>> files;
        bool removed;
    };
    const Case cases[] = {
        {"made, before its marker", temporary, {}, true},
        {"made, its marker half written under its temporary name",
         temporary,
         {{markerBeingWritten, "quendral in"}},
         true},
        {"made, its marker in place", temporary, {{marker, markerText}}, true},
        {"removed after its rename, part of it gone",
         temporary,
         {{marker, markerText}, {"help/new/page.html", "new"}},
         true},
        {"removed in place, the marker kept for last",
         name,
         {{marker, markerText}, {"help/x.html", "x"}},
         true},
        {"removed in place, only the marker left", name, {{marker, markerText}}, true},
        {"a temporary name whose check fails",
         QStringLiteral("_unpack-Ab12Cd.~save-AbCdEfGh-00000000"),
         {{marker, markerText}},
         false},
        // The program names a folder only once its marker is in place.
        {"named, with nothing but a marker under its temporary name",
         name,
         {{markerBeingWritten, markerText}},
         false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(QDir(program()).mkdir(c.folder)) << c.what;
        for (const auto &[file, bytes] : c.files) {
            QDir(program(c.folder)).mkpath(QFileInfo(file).path());
            write(QStringLiteral("program/%1/%2").arg(c.folder, file), bytes);
        }
        const QMap<QString, QByteArray> before = FolderSnapshot(program());
        const StartupRecovery recovery = RecoverInterruptedInstall(program());
        EXPECT_EQ(PathPresent(program(c.folder)), !c.removed) << c.what;
        EXPECT_EQ(recovery.leftoversRemoved.contains(c.folder), c.removed) << c.what;
        if (!c.removed) {
            EXPECT_EQ(FolderSnapshot(program()), before) << c.what;
        }
        QDir(program(c.folder)).removeRecursively();
    }
}

// The program killed again and again at any moment while it makes a folder of the install,
// fills it and removes it: the next start always finds the folder its own and removes it.
TEST_F(InstallFolderTest, AFolderOfAKilledInstallGoesAtTheNextStartWhenEverTheKillCame)
{
    const QMap<QString, QByteArray> before = FolderSnapshot(program());
    const auto round = [this] {
        QString why;
        const QString made = MakeOwnFolder(program(), kStagingPrefix, &why);
        if (made.isEmpty())
            return;
        QDir(made).mkpath(QStringLiteral("help/new"));
        for (const char *name : {"a_settings.db3", "lang.ini", "help/new/page.html"}) {
            QFile file(QDir(made).filePath(QLatin1String(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(4096, 'x'));
        }
        RemoveOwnFolder(made);
    };
    QElapsedTimer clock;
    clock.start();
    round();
    const int roundUs = int(std::max<qint64>(clock.nsecsElapsed() / 1000, 20));
    ASSERT_EQ(FolderSnapshot(program()), before) << "a whole round leaves nothing";

    int foldersLeft = 0;
    for (int run = 0; run < 40; ++run) {
        const int delayUs = QRandomGenerator::global()->bounded(2 * roundUs);
        ASSERT_TRUE(KillDuring(round, delayUs));
        const StartupRecovery recovery = RecoverInterruptedInstall(program());
        foldersLeft += recovery.leftoversRemoved.isEmpty() ? 0 : 1;
        EXPECT_EQ(FolderSnapshot(program()).keys(), before.keys())
            << "killed " << delayUs << " us into a round of " << roundUs << " us";
    }
    EXPECT_GT(foldersLeft, 0) << "no kill came while a folder was there";
}

TEST(InstallFolderNames, OnlyTheProgramsOwnFormsAreItsOwn)
{
    const std::pair<const char *, bool> folders[] = {
        {"_unpack-Ab12Cd", true},  {"_backup-zzzzzz", true}, {"_backup-my-settings", false},
        {"_UNPACK-Ab12Cd", false}, {"_unpack-Ab12C", false}, {"_unpack-Ab12Cde", false},
        {"_unpack-Ab-2Cd", false}, {"_backup-", false},      {"unpack-Ab12Cd", false},
    };
    for (const auto &[name, own] : folders)
        EXPECT_EQ(IsOwnFolderName(QString::fromUtf8(name)), own) << name;

    // A temporary name carries a check of the rest of it: a name changed anywhere, or the
    // check moved to another file's name, is no longer the program's.
    const QString made = OwnTemporaryName(QStringLiteral("lang.ini"));
    QString savedName;
    ASSERT_TRUE(IsOwnTemporaryName(made, &savedName)) << made.toStdString();
    EXPECT_EQ(savedName, "lang.ini");
    EXPECT_NE(OwnTemporaryName(QStringLiteral("lang.ini")), made);
    QString otherRandom = made;
    const qsizetype randomAt = made.indexOf(QLatin1String(".~save-")) + 7;
    otherRandom[randomAt] = otherRandom[randomAt] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');
    QString otherCheck = made;
    otherCheck.chop(1);
    otherCheck += made.endsWith(QLatin1Char('0')) ? QLatin1Char('1') : QLatin1Char('0');
    QString otherFile = made;
    otherFile.replace(0, 8, QStringLiteral("LANG.INI"));
    const std::pair<QString, bool> files[] = {
        {made, true},
        {OwnTemporaryName(QLatin1String(kInstallJournalName)), true},
        {otherRandom, false},
        {otherCheck, false},
        {otherFile, false},
        {made + QLatin1Char('~'), false},
        {QLatin1Char('x') + made.mid(8), false},
        {"lang.ini.AbCdEf", false},
        {"lang.ini.backup", false},
        {"lang.ini.241213", false},
        {"lang.ini.~save-", false},
        {"lang.ini.~save-AbCdEfGh-00000000", false},
    };
    for (const auto &[name, own] : files)
        EXPECT_EQ(IsOwnTemporaryName(name), own) << name.toStdString();
}

} // namespace
