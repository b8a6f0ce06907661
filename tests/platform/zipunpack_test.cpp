// Zip packages are unpacked whole into their folder or not at all: hostile names, links,
// sizes beyond the caps, a refused check and a failing move all leave the folder as it was.
#include "platform/installfolder.h"
#include "platform/installrecovery.h"
#include "platform/savefile.h"
#include "platform/zipunpack.h"
#include "support/foldersnapshot.h"
#include "support/zipmaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

class ZipUnpackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(outer.path()).mkpath(QStringLiteral("program/help"));
        write(QStringLiteral("program/a_settings.db3"), "old database");
        write(QStringLiteral("program/version_control.xml"), "old list");
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(outer.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString package(const QList<ZipEntry> &entries)
    {
        const QByteArray bytes = MakeZip(entries);
        EXPECT_FALSE(bytes.isEmpty());
        write(QStringLiteral("package.zip"), bytes);
        return outer.filePath(QStringLiteral("package.zip"));
    }
    QString target() const { return outer.filePath(QStringLiteral("program")); }

    QTemporaryDir outer; // holds the target folder "program" and the package beside it
};

TEST(ZipEntryNames, OnlyPlainRelativeNamesPass)
{
    const std::pair<const char *, bool> cases[] = {
        {"a_settings.db3", true}, {"help/page.html", true}, {"help/", true},     {"../x", false},
        {"help/../../x", false},  {"/etc/passwd", false},   {"a\\..\\x", false}, {"C:/x", false},
        {"C:x", false},           {"./x", false},           {"help//x", false},  {"", false},
        {"help/..", false},       {"x\ny", false},          {"x/.", false},      {"..", false},
    };
    for (const auto &[name, safe] : cases)
        EXPECT_EQ(IsSafeZipEntryName(QString::fromUtf8(name)), safe) << name;
}

TEST_F(ZipUnpackTest, APackageReplacesItsFilesAndAddsNewOnes)
{
    QStringList files;
    QString error;
    ASSERT_TRUE(UnpackZip(package({{"a_settings.db3", "new database"},
                                   {"help/", ""},
                                   {"help/db.html", "notes"},
                                   {"version_control.xml", "new list"}}),
                          target(), &error, &files))
        << error.toStdString();
    EXPECT_EQ(files, QStringList({"a_settings.db3", "help/db.html", "version_control.xml"}));
    const QMap<QString, QByteArray> after = FolderSnapshot(target());
    EXPECT_EQ(after.value("a_settings.db3"), "new database");
    EXPECT_EQ(after.value("version_control.xml"), "new list");
    EXPECT_EQ(after.value("help/db.html"), "notes");
    // No staging or backup folder stays behind.
    EXPECT_EQ(after.keys(), QStringList({"a_settings.db3", "help", "help/db.html", "version_control.xml"}));
}

TEST_F(ZipUnpackTest, HostilePackagesChangeNothing)
{
    const QByteArray big(6000, 'z');
    struct Case {
        const char *what;
        QList<ZipEntry> entries;
        ZipLimits limits;
    } cases[] = {
        {"parent folder", {{"a_settings.db3", "new"}, {"../evil.txt", "x"}}, {}},
        {"deep parent", {{"help/../../evil.txt", "x"}}, {}},
        {"absolute", {{"/tmp/quendral-evil.txt", "x"}}, {}},
        {"backslashes", {{"..\\evil.txt", "x"}}, {}},
        {"drive letter", {{"C:/evil.txt", "x"}}, {}},
        {"drive-relative", {{"C:evil.txt", "x"}}, {}},
        {"symlink", {{"a_settings.db3", "/etc/passwd", true}}, {}},
        // The install's own names, at the top and in any folder.
        {"install journal", {{"_install.journal", "x"}}, {}},
        {"marker in a folder", {{"a_settings.db3", "new"}, {"help/_install.marker", kInstallMarkerText}}, {}},
        {"staging folder in a folder", {{"help/_unpack-AbC123/page.html", "x"}}, {}},
        {"backup folder", {{"_backup-XyZ789/a_settings.db3", "x"}}, {}},
        {"temporary save in a folder",
         {{"help/" + OwnTemporaryName(QStringLiteral("page.html")).toUtf8(), "x"}},
         {}},
        {"entry too large", {{"a_settings.db3", big}}, {4096, 5000, 1 << 20}},
        {"total too large", {{"one.db3", big}, {"two.db3", big}}, {4096, 10000, 10000}},
        {"too many entries", {{"1", "x"}, {"2", "x"}, {"3", "x"}}, {2, 1000, 1000}},
        // The headers say 100 bytes; unpacking stops at the cap, not at the end of the entry.
        {"stated size lies", {{"a_settings.db3", QByteArray(5 << 20, '\0'), false, 100}}, {4096, 5000, 5000}},
    };
    const QMap<QString, QByteArray> before = FolderSnapshot(outer.path());
    for (const Case &c : cases) {
        ZipUnpackOptions options;
        options.limits = c.limits;
        const QString zip = package(c.entries);
        const QMap<QString, QByteArray> withPackage = FolderSnapshot(outer.path());
        QString error;
        EXPECT_FALSE(UnpackZip(zip, target(), &error, nullptr, options)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(FolderSnapshot(outer.path()), withPackage) << c.what;
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/quendral-evil.txt")));
        QFile::remove(zip);
    }
    EXPECT_EQ(FolderSnapshot(outer.path()), before);
}

TEST_F(ZipUnpackTest, NotAZipProtectedNamesAndARefusedCheckChangeNothing)
{
    const QMap<QString, QByteArray> before = FolderSnapshot(target());
    QString error;
    write(QStringLiteral("junk.zip"), "PK\x03\x04 this is no archive");
    EXPECT_FALSE(UnpackZip(outer.filePath(QStringLiteral("junk.zip")), target(), &error));

    ZipUnpackOptions options;
    options.protectedNames = {QStringLiteral("quendral")};
    EXPECT_FALSE(UnpackZip(package({{"a_settings.db3", "new"}, {"quendral", "not the program"}}), target(),
                           &error, nullptr, options));

    ZipUnpackOptions refusing;
    QStringList seen;
    refusing.verify = [&](const QString &folder, const QStringList &files, QString *why) {
        seen = files;
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("a_settings.db3"))));
        *why = QStringLiteral("not a database");
        return false;
    };
    EXPECT_FALSE(UnpackZip(package({{"a_settings.db3", "new"}}), target(), &error, nullptr, refusing));
    EXPECT_EQ(error, "not a database");
    EXPECT_EQ(seen, QStringList({"a_settings.db3"}));

    ZipUnpackOptions choosy;
    choosy.acceptEntry = [](const QString &name) { return name.endsWith(QLatin1String(".db3")); };
    EXPECT_FALSE(
        UnpackZip(package({{"a_settings.db3", "new"}, {"plugins/", ""}}), target(), &error, nullptr, choosy));
    EXPECT_TRUE(error.contains("plugins/")) << error.toStdString();
    EXPECT_EQ(FolderSnapshot(target()), before);
}

TEST_F(ZipUnpackTest, AMoveThatFailsPutsBackWhatWasReplaced)
{
    // "b.db3" is a folder in the target: the second move fails after the first replaced a file.
    QDir(target()).mkpath(QStringLiteral("b.db3"));
    const QMap<QString, QByteArray> before = FolderSnapshot(target());
    QString error;
    EXPECT_FALSE(UnpackZip(package({{"a_settings.db3", "new"}, {"b.db3", "new"}}), target(), &error));
    EXPECT_EQ(FolderSnapshot(target()), before);
}

// Several packages make one install: a later package's file wins, and a package that fails
// leaves none of them installed.
TEST_F(ZipUnpackTest, PackagesOfOneInstallGoInTogetherOrNotAtAll)
{
    const QMap<QString, QByteArray> before = FolderSnapshot(target());
    QString error;
    {
        ZipStaging staging(target(), {});
        ASSERT_TRUE(staging.add(package({{"a_settings.db3", "first"}, {"help/a.html", "a"}}), &error));
        EXPECT_FALSE(staging.add(package({{"../b.db3", "x"}}), &error));
        EXPECT_FALSE(staging.install(&error));
    }
    EXPECT_EQ(FolderSnapshot(target()), before);

    ZipStaging staging(target(), {});
    ASSERT_TRUE(staging.add(package({{"a_settings.db3", "first"}, {"help/a.html", "a"}}), &error));
    ASSERT_TRUE(staging.add(package({{"a_settings.db3", "second"}}), &error));
    QStringList files;
    ASSERT_TRUE(staging.install(&error, &files)) << error.toStdString();
    EXPECT_EQ(files, QStringList({"a_settings.db3", "help/a.html"}));
    EXPECT_EQ(FolderSnapshot(target()).value("a_settings.db3"), "second");
}

// The program dies after any number of moves into place (the probe stops it there, leaving
// everything as a killed program would); the next start puts every file back as it was.
TEST_F(ZipUnpackTest, AnInstallInterruptedBetweenItsMovesIsUndoneAtTheNextStart)
{
    write(QStringLiteral("program/help/old.html"), "old page");
    const QMap<QString, QByteArray> before = FolderSnapshot(target());
    // Two replaced files (two moves each) and a new file in a new folder (one move).
    const QList<ZipEntry> entries = {{"version_control.xml", "new list"},
                                     {"a_settings.db3", "new database"},
                                     {"help/new/page.html", "new page"}};
    const int allMoves = 5;
    for (int stopAfter = 0; stopAfter <= allMoves; ++stopAfter) {
        ZipUnpackOptions options;
        options.moveProbe = [stopAfter](int moves) { return moves < stopAfter; };
        QString error;
        EXPECT_FALSE(UnpackZip(package(entries), target(), &error, nullptr, options)) << stopAfter;
        QFile::remove(outer.filePath(QStringLiteral("package.zip")));
        EXPECT_TRUE(QFile::exists(QDir(target()).filePath(kInstallJournalName))) << stopAfter;

        EXPECT_EQ(RecoverInterruptedInstall(target()).outcome, StartupRecovery::Outcome::Undone) << stopAfter;
        EXPECT_EQ(FolderSnapshot(target()), before) << stopAfter;
        EXPECT_EQ(RecoverInterruptedInstall(target()).outcome, StartupRecovery::Outcome::Nothing)
            << "nothing left to do";
    }
}

// What an unpack cut off leaves is the program's own and goes at the next start; folders of
// similar names that the program did not make stay, and a link is never followed.
TEST_F(ZipUnpackTest, AnUnpackCutOffIsRemovedAtTheNextStartAndNothingElse)
{
    // Folders of the user's or of an earlier version that kept no marker.
    QDir(outer.path()).mkpath(QStringLiteral("elsewhere"));
    write(QStringLiteral("elsewhere/keep.txt"), "not ours");
    QDir(outer.path()).mkpath(QStringLiteral("program/_backup-a1b2c3/help"));
    write(QStringLiteral("program/_backup-a1b2c3/help/x.html"), "old");
    QFile::link(outer.filePath(QStringLiteral("elsewhere")),
                outer.filePath(QStringLiteral("program/_unpack-link")));
    const QMap<QString, QByteArray> before = FolderSnapshot(target());

    ZipUnpackOptions options;
    options.unpackProbe = [](int) { return false; };
    QString error;
    EXPECT_FALSE(UnpackZip(package({{"a_settings.db3", "new"}}), target(), &error, nullptr, options));
    EXPECT_NE(FolderSnapshot(target()), before); // the staging folder stayed, as after a crash

    // Another program installing holds the lock: its folders are not touched.
    {
        QLockFile other(QDir(target()).filePath(kInstallLockName));
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_EQ(RecoverInterruptedInstall(target()).outcome, StartupRecovery::Outcome::OtherCopyInstalling);
        EXPECT_NE(FolderSnapshot(target()), before);
    }
    EXPECT_EQ(RecoverInterruptedInstall(target()).outcome, StartupRecovery::Outcome::LeftoversRemoved);
    EXPECT_EQ(FolderSnapshot(target()), before);
    EXPECT_EQ(FolderSnapshot(outer.filePath(QStringLiteral("elsewhere"))).value("keep.txt"), "not ours");
}

} // namespace
