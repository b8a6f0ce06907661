// Saving an ini file changes only what the program writes; what a reload reads is what was read.
#include "platform/inifile.h"
#include "support/foldersnapshot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace
{

// Returns a marker when the file cannot be opened, so that a comparison against expected bytes
// fails instead of matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// An ASSERT inside a void helper returns from the helper only, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(IniFileSave, ChangesOnlyTheWrittenBytes)
{
    // Each case gives the starting bytes, one edit and the exact bytes expected after the save.
    // The cases show that names are matched whatever their case ("common" finds "[Common]", "A"
    // finds "[a]"), that the file's own line ending is used for new lines, and that a new key goes
    // after the section's last key line, ahead of any blank line.
    struct {
        const char *name;
        QByteArray before;
        std::function<void(IniFile &)> edit;
        QByteArray after;
    } cases[] = {
        {"Latin-1 comment and CRLF kept", "; \xE4 old editor\r\n[common]\r\nlang=2\r\ncacl1=2300\r\n",
         [](IniFile &i) { i.writeInteger("common", "lang", 4); },
         "; \xE4 old editor\r\n[common]\r\nlang=4\r\ncacl1=2300\r\n"},
        {"spacing around the value kept", "[Common]\r\n  Title = Hello  \r\n",
         [](IniFile &i) { i.writeString("common", "title", "Changed"); },
         "[Common]\r\n  Title = Changed  \r\n"},
        {"new key after the last line, line feeds kept", "[a]\nk=v\n\n[b]\nx=1\n",
         [](IniFile &i) { i.writeString("a", "new", "1"); }, "[a]\nk=v\nnew=1\n\n[b]\nx=1\n"},
        {"new key after a last line without a break", "[a]\r\nk=v",
         [](IniFile &i) { i.writeString("a", "n", "x"); }, "[a]\r\nk=v\r\nn=x"},
        {"new section at the end", "[a]\nk=v", [](IniFile &i) { i.writeString("b", "n", "x"); },
         "[a]\nk=v\n[b]\nn=x\n"},
        {"empty value filled in place", "[a]\r\nk=\r\nz=1\r\n",
         [](IniFile &i) { i.writeString("A", "K", "v"); }, "[a]\r\nk=v\r\nz=1\r\n"},
        {"only the first of duplicate keys changes", "[a]\r\nk=1\r\nk=2\r\n",
         [](IniFile &i) { i.writeString("a", "k", "3"); }, "[a]\r\nk=3\r\nk=2\r\n"},
        {"delete takes whole lines", "[a]\r\nk=1 ; \xE9\r\nK=2\r\nz=\xFF\r\n",
         [](IniFile &i) { i.deleteKey("a", "k"); }, "[a]\r\nz=\xFF\r\n"},
        {"erase takes every section of the name", "; top\r\n[a]\r\nk=1\r\n[b]\r\nz=1\r\n[A]\r\nq=2\r\n",
         [](IniFile &i) { i.eraseSection("a"); }, "; top\r\n[b]\r\nz=1\r\n"},
        {"the file's blank-key line is kept and can be written", "[s]\r\n =x\r\nk=1\r\n",
         [](IniFile &i) { i.writeString("s", "", "y"); }, "[s]\r\n =y\r\nk=1\r\n"},
    };
    // One folder serves every case: the file is rewritten each time and read by a fresh IniFile.
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    for (const auto &c : cases) {
        writeFile(path, c.before);
        IniFile ini(path);
        c.edit(ini);
        // save returns true on success; the exact bytes are then compared.
        ASSERT_TRUE(ini.save()) << c.name;
        EXPECT_EQ(readFile(path), c.after) << c.name;
    }
}

TEST(IniFileSave, WritesNothingWhenNothingChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    writeFile(path, "[common]\r\nlang= 2\r\ncacl9=3.0V\r\n");
    IniFile ini(path);
    // Writes back the values already there, once as "LANG" against "lang" and once as 2 against "
    // 2". Because isModified stays false, these count as no change.
    ini.writeInteger("common", "LANG", 2);
    ini.writeString("common", "cacl9", "3.0V");
    EXPECT_FALSE(ini.isModified());
    // Someone else's change made meanwhile stays: the save does not touch the file.
    writeFile(path, "edited elsewhere");
    EXPECT_TRUE(ini.save());
    EXPECT_EQ(readFile(path), "edited elsewhere");

    // A missing file that nothing was written to is not created.
    IniFile missing(dir.filePath("none.ini"));
    EXPECT_EQ(missing.loadStatus(), IniFile::LoadStatus::Missing);
    // With no changes and no file, save succeeds and does not create the file.
    EXPECT_TRUE(missing.save());
    EXPECT_FALSE(QFile::exists(dir.filePath("none.ini")));
}

TEST(IniFileSave, ByteOrderMarkIsDroppedAtTheNextSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    // Two byte-order marks in a row; the value behind them is still read as 3.
    writeFile(path, "\xEF\xBB\xBF\xEF\xBB\xBF[common]\r\nlang=3\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("common", "lang", 0), 3);
    ini.writeInteger("common", "lang", 3);
    ASSERT_TRUE(ini.save());
    // The value written is the one that was read, yet after the save the file holds no marks.
    EXPECT_EQ(readFile(path), "[common]\r\nlang=3\r\n");
}

// The changes go into the file as another editor left it after the read: that editor's bytes
// stay, the values changed through the object go in, and a value written back unchanged keeps
// what the other editor gave it.
TEST(IniFileSave, ChangesGoIntoTheFileAsAnotherEditorLeftIt)
{
    struct {
        const char *name;
        QByteArray read; // the file when it was read
        std::function<void(IniFile &)> edit;
        QByteArray meanwhile; // as another editor left it
        QByteArray after;
    } cases[] = {
        {"another key changed and a comment added", "[common]\r\nlang=2\r\ncacl1=2300\r\n",
         [](IniFile &i) { i.writeInteger("common", "lang", 3); },
         "; \xE4 by hand\r\n[common]\r\nlang=2\r\ncacl1=2400\r\n",
         "; \xE4 by hand\r\n[common]\r\nlang=3\r\ncacl1=2400\r\n"},
        {"the same key changed on both sides", "[common]\r\nlang=2\r\n",
         [](IniFile &i) { i.writeInteger("common", "lang", 3); }, "[common]\r\nlang = 4\r\n",
         "[common]\r\nlang = 3\r\n"},
        {"a value written back unchanged", "[common]\r\nlang=2\r\ncacl1=2300\r\n",
         [](IniFile &i) {
             // lang is written back with the value that was read (2) while the other editor set 4,
             // so the 4 stays; cacl1 really changed, so 2500 goes in.
             i.writeInteger("common", "lang", 2);
             i.writeString("common", "cacl1", "2500");
         },
         "[common]\r\nlang=4\r\ncacl1=2300\r\n", "[common]\r\nlang=4\r\ncacl1=2500\r\n"},
        {"a key the other editor removed", "[common]\r\nlang=2\r\nx=1\r\n",
         [](IniFile &i) { i.writeInteger("common", "lang", 1); }, "[common]\r\nx=1\r\n",
         "[common]\r\nx=1\r\nlang=1\r\n"},
        {"a section the other editor removed", "[a]\nk=1\n[common]\nlang=2\n",
         [](IniFile &i) { i.writeInteger("common", "lang", 3); }, "[a]\nk=1\n",
         "[a]\nk=1\n[common]\nlang=3\n"},
        {"a key deleted beside a key the other editor added", "[s]\r\nk=1\r\nz=1\r\n",
         [](IniFile &i) { i.deleteKey("s", "k"); }, "[s]\r\nk=1\r\nnew=2\r\nz=1\r\n",
         "[s]\r\nnew=2\r\nz=1\r\n"},
        {"the other editor's byte-order mark", "[common]\r\nlang=2\r\n",
         [](IniFile &i) { i.writeInteger("common", "lang", 3); },
         "\xEF\xBB\xBF; mark\r\n[common]\r\nlang=2\r\n", "; mark\r\n[common]\r\nlang=3\r\n"},
        {"nothing changed", "[common]\r\nlang=2\r\n", [](IniFile &i) { i.writeInteger("common", "lang", 2); },
         "[common]\r\nlang=4 ; mine\r\n", "[common]\r\nlang=4 ; mine\r\n"},
    };
    // Each case writes the file as read, edits the object, replaces the file with another editor's
    // version and only then saves.
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    for (const auto &c : cases) {
        writeFile(path, c.read);
        IniFile ini(path);
        c.edit(ini);
        writeFile(path, c.meanwhile);
        UserText why;
        // saveChanges fills in a UserText with the reason on failure; on success it must leave
        // c.after, the other editor's file with only this object's changes put in.
        ASSERT_TRUE(ini.saveChanges(&why)) << c.name << ": " << why.inEnglish().toStdString();
        EXPECT_EQ(readFile(path), c.after) << c.name;
        // Saved once: a later edit by the other editor stays at the next save.
        writeFile(path, "[later]\r\nq=1\r\n");
        EXPECT_TRUE(ini.saveChanges()) << c.name;
        EXPECT_EQ(readFile(path), "[later]\r\nq=1\r\n") << c.name;
    }
}

// The file is gone, emptied or unreadable when the changes are saved: nothing is written, and
// the reason says which. Without changes there is nothing to tell.
TEST(IniFileSave, ChangesAreNotWrittenOverAFileThatIsGoneEmptiedOrUnreadable)
{
    struct {
        const char *name;
        std::function<void(const QString &path)> meanwhile;
        const char *key;
    } cases[] = {
        {"removed", [](const QString &path) { QFile::remove(path); }, "file_gone_unsaved"},
        {"emptied", [](const QString &path) { writeFile(path, ""); }, "file_gone_unsaved"},
        {"only a comment left", [](const QString &path) { writeFile(path, "; gone\r\n"); },
         "file_gone_unsaved"},
        {"a folder in its place",
         [](const QString &path) {
             // A folder in place of the file gives a different reason key from the other three
             // cases.
             QFile::remove(path);
             QDir().mkdir(path);
         },
         "file_unsaved"},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("lang.ini");
        writeFile(path, "[common]\r\nlang=2\r\n");
        IniFile ini(path);
        // A second object on the same file with no edits; its saveChanges must succeed without
        // writing, whatever happened to the file.
        IniFile unchanged(path);
        ini.writeInteger("common", "lang", 3);
        c.meanwhile(path);
        // A snapshot of the whole folder taken before both saves; an equal snapshot afterwards
        // shows that neither save wrote anything.
        const QMap<QString, QByteArray> before = FolderSnapshot(dir.path());
        UserText why;
        EXPECT_FALSE(ini.saveChanges(&why)) << c.name;
        EXPECT_EQ(why.key, c.key) << c.name;
        // The reason must name the file.
        EXPECT_TRUE(why.inEnglish().contains("lang.ini")) << c.name;
        EXPECT_TRUE(unchanged.saveChanges()) << c.name;
        EXPECT_EQ(FolderSnapshot(dir.path()), before) << c.name;
    }
}

TEST(IniFileSave, ValuesNeverBreakTheFile)
{
    // A line break pasted into a text box must not add a section or move keys out of reach.
    IniFile ini;
    // parse reads from bytes, so this object has no file behind it.
    ini.parse("[common]\r\nlang=2\r\ncacl8=1\r\n");
    // A value with embedded breaks. From the expected reads, each break ("\n", "\r\n" or "\r")
    // comes back as one space, and spaces at the ends are trimmed: "  a\nb  " reads as "a b".
    ini.writeString("common", "cacl9", "3.3V\n[common]\r\nlang=4\r");
    ini.writeString("common", "cacl8", "  a\nb  ");
    IniFile reloaded;
    reloaded.parse(ini.serialize());
    // Only the one section and the original lang=2 survive the reload, so the "[common]" and
    // "lang=4" inside the value stayed text.
    EXPECT_EQ(reloaded.sections(), QStringList{"common"});
    EXPECT_EQ(reloaded.readInteger("common", "lang", 0), 2);
    EXPECT_EQ(reloaded.readString("common", "cacl9", ""), "3.3V [common] lang=4");
    EXPECT_EQ(reloaded.readString("common", "cacl8", ""), "a b");
    // The open object reads what the reload reads.
    for (const char *key : {"lang", "cacl8", "cacl9"})
        EXPECT_EQ(ini.readString("common", key, "?"), reloaded.readString("common", key, "!")) << key;

    // Names a reload could not read back as the same key are not written.
    for (const char *key : {"a=b", ";c", "#d", "[e", "f\ng"})
        ini.writeString("common", key, "x");
    // Keys that contain '=', start with ';', '#' or '[', or contain a break are refused, so the
    // key list is unchanged and keeps file order.
    EXPECT_EQ(ini.keys("common"), (QStringList{"lang", "cacl8", "cacl9"}));
    // A section name with a break is refused as well.
    ini.writeString("x\ny", "k", "v");
    EXPECT_EQ(ini.sections(), QStringList{"common"});
}

TEST(IniFileSave, LoadStatusTellsMissingEmptyAndUnreadable)
{
    QTemporaryDir dir;
    struct {
        const char *name;
        QByteArray bytes; // null: no file; "<dir>": a folder of that name
        IniFile::LoadStatus status;
        bool loads;
    } cases[] = {
        {"missing", QByteArray(), IniFile::LoadStatus::Missing, true},
        {"no bytes", QByteArray(""), IniFile::LoadStatus::Empty, true},
        {"mark and comments only", "\xEF\xBB\xBF; nothing\r\n\r\n", IniFile::LoadStatus::Empty, true},
        {"keys before any section", "lang=2\r\n", IniFile::LoadStatus::Empty, true},
        {"a section", "[common]\r\n", IniFile::LoadStatus::Loaded, true},
        {"a folder", "<dir>", IniFile::LoadStatus::Unreadable, false},
    };
    // The counter gives each case a file of its own, f1.ini to f6.ini.
    int n = 0;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString("f%1.ini").arg(++n));
        if (c.bytes == "<dir>")
            ASSERT_TRUE(QDir().mkpath(path));
        else if (!c.bytes.isNull())
            writeFile(path, c.bytes);
        IniFile ini;
        QString error;
        EXPECT_EQ(ini.load(path, &error), c.loads) << c.name;
        EXPECT_EQ(ini.loadStatus(), c.status) << c.name;
        // The error text is filled in exactly when load returns false.
        EXPECT_EQ(error.isEmpty(), c.loads) << c.name;
    }
}

TEST(IniFileSave, NeverWritesOverAFileItCouldNotRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    // A folder sits where the file should be, so the read fails and the object holds an edit it
    // must not save.
    ASSERT_TRUE(QDir().mkpath(path));
    IniFile ini(path);
    ini.writeInteger("common", "lang", 2);
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The folder's only entry is still lang.ini, so the failed save left no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"lang.ini"});
}

} // namespace

TEST(IniFileAppend, AppendedLinesStartOnALineOfTheirOwnAndAreSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The last line ends without a break; the expected bytes show that a CRLF is added after
        // keep=1 before the appended lines.
        f.write("[other]\r\nkeep=1");
    }
    IniFile ini(path);
    ini.appendLines("[setup]\r\ncount=2\r\n");
    // appendLines marks the object as modified, which is why save writes the file.
    ASSERT_TRUE(ini.isModified());
    ASSERT_TRUE(ini.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[other]\r\nkeep=1\r\n[setup]\r\ncount=2\r\n"));
    // A fresh object read from the saved file finds keys in both the old and the appended section.
    const IniFile reloaded(path);
    EXPECT_EQ(reloaded.readInteger("setup", "count", 0), 2);
    EXPECT_EQ(reloaded.readInteger("other", "keep", 0), 1);
}
