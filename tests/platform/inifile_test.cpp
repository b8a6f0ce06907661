/*
 * Tests IniFile, a reader and writer of sectioned key=value text. Text comes in through parse() or
 * the path constructor, is read by kind with a default, is changed by the write calls, and goes
 * out through serialize() or save(). Section and key names match whatever their letter case,
 * including non-ASCII letters, and the first of two duplicate keys wins. Output keeps the file's
 * order and comments and uses CRLF endings. A byte order mark is dropped at the start only, and
 * copies share no state.
 */
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Builds an IniFile from text in memory, so the reading tests need no file on disk.
IniFile parsed(const char *text)
{
    IniFile ini;
    ini.parse(QByteArray(text));
    return ini;
}

// KeepsFileOrderAndComments compares serialize() output with pieces of this exact text, so any
// change here must be matched there: CRLF endings, the leading comment, the blank line before [B]
// and the key dup written twice.
const char *kSample = "; comment\r\n"
                      "[Common]\r\n"
                      "Title=Hello\r\n"
                      "empty=\r\n"
                      "hex=0x10\r\n"
                      "dollar=$ff\r\n"
                      "neg=-12\r\n"
                      "word=true\r\n"
                      "one=1\r\n"
                      "two=2\r\n"
                      "zero=0\r\n"
                      "float=3.25\r\n"
                      "list=a,b;c\r\n"
                      "dup=first\r\n"
                      "dup=second\r\n"
                      "\r\n"
                      "[B]\r\n"
                      "k=v\r\n";

TEST(IniFile, ReadsValuesByKind)
{
    const IniFile ini = parsed(kSample);
    // Each row gives the section and key to ask for and the text readString must return when
    // "<def>" is the default.
    struct {
        const char *section, *key;
        QString expected;
    } texts[] = {
        {"common", "title", "Hello"},                            // names match without regard to case
        {"COMMON", "TITLE", "Hello"},   {"common", "empty", ""}, // present but empty is not the default
        {"common", "missing", "<def>"},                          // missing key
        {"nosuch", "title", "<def>"},                            // missing section
        {"common", "list", "a,b;c"},                             // commas and semicolons stay in the value
        {"common", "dup", "first"},                              // the first of duplicate keys wins
    };
    for (const auto &t : texts)
        EXPECT_EQ(ini.readString(t.section, t.key, "<def>"), t.expected) << t.section << "/" << t.key;

    // With 7 as default, "0x10" gives 16 and "$ff" gives 255, so both hex forms are read, and
    // "-12" keeps its sign. "true", the empty value, "3.25" and a missing key all give 7, so a
    // value that is not a whole integer is not cut down to its leading digits.
    struct {
        const char *key;
        int expected;
    } ints[] = {{"hex", 16},  {"dollar", 255}, {"neg", -12},  {"word", 7},
                {"empty", 7}, {"float", 7},    {"missing", 7}};
    for (const auto &t : ints)
        EXPECT_EQ(ini.readInteger("common", t.key, 7), t.expected) << t.key;

    // "1" and "2" read true and "0" reads false whatever the default. "true" is not taken as a
    // boolean, so it yields the default on both of its rows, as a missing key does.
    struct {
        const char *key;
        bool def, expected;
    } bools[] = {{"one", false, true},   {"two", false, true}, {"zero", true, false},
                 {"word", false, false}, {"word", true, true}, {"missing", true, true}};
    for (const auto &t : bools)
        EXPECT_EQ(ini.readBool("common", t.key, t.def), t.expected) << t.key;

    EXPECT_DOUBLE_EQ(ini.readFloat("common", "float", 0), 3.25);
    // The key is matched whatever its case, and a key with an empty value still counts as present.
    EXPECT_TRUE(ini.valueExists("common", "EMPTY"));
    EXPECT_FALSE(ini.valueExists("common", "missing"));
}

TEST(IniFile, KeepsFileOrderAndComments)
{
    IniFile ini = parsed(kSample);
    // sections() keeps the spelling and order of the file, and keys() is asked in lower case yet
    // returns "k" as written.
    EXPECT_EQ(ini.sections(), (QStringList{"Common", "B"}));
    EXPECT_EQ(ini.keys("b"), QStringList{"k"});
    // The key "new" does not exist yet, so it is added. "COMMON" then updates the existing section
    // instead of adding one, and "Title" keeps its spelling in the output.
    ini.writeString("common", "new", "x");
    ini.writeString("COMMON", "title", "Changed");
    const QByteArray out = ini.serialize();
    EXPECT_TRUE(out.startsWith("; comment\r\n[Common]\r\nTitle=Changed\r\n"));
    // A new key goes after the section's last key, before its blank line.
    EXPECT_TRUE(out.contains("dup=second\r\nnew=x\r\n\r\n[B]\r\nk=v\r\n")) << out.constData();
}

TEST(IniFile, ParsesByteOrderMarkAndLoneLineFeeds)
{
    // The UTF-8 mark EF BB BF before the first section is skipped and lines ending in a lone "\n"
    // are read. serialize() writes no mark back.
    const IniFile ini = parsed("\xEF\xBB\xBF[common]\nlang=3\n");
    EXPECT_EQ(ini.readInteger("common", "lang", 2), 3);
    EXPECT_FALSE(ini.serialize().startsWith("\xEF\xBB\xBF"));
}

TEST(IniFile, SavesUtf8WithoutMarkAtomically)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF[common]\r\nchtTitle=\xE8\xA8\xAD\xE5\xAE\x9A\r\n");
    }
    IniFile ini(path);
    EXPECT_EQ(ini.readString("common", "chtTitle", ""), QString::fromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A"));
    ini.writeInteger("common", "lang", 1);
    ASSERT_TRUE(ini.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[common]\r\nchtTitle=\xE8\xA8\xAD\xE5\xAE\x9A\r\nlang=1\r\n"));
    // Nothing but the file itself is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"lang.ini"});
}

TEST(IniFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lang.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[common]\r\nlang=4\r\n");
    }
    IniFile ini(path);
    ini.writeInteger("common", "lang", 1);
    // Without write permission on the folder, the file cannot be replaced. The permission is
    // restored before any assertion, so the temporary folder can still be removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    const bool saved = ini.save(&error);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A user allowed to write anyway cannot show the failure, so the test is skipped for that
    // user.
    if (saved)
        GTEST_SKIP() << "running as a user that may write into a read-only folder";
    // The failed save fills in the error text and leaves lang=4 readable, so the old file was not
    // truncated first.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(IniFile(path).readInteger("common", "lang", 0), 4);
}

TEST(IniFile, MissingFileIsEmptyAndNumbersIgnoreLocale)
{
    // A German default locale writes 0.5 as "0,5". The value must still be stored as "0.5" and
    // read back, so number text here does not follow QLocale::setDefault.
    QLocale::setDefault(QLocale(QLocale::German));
    // A path that does not exist gives an empty ini that can still be written to.
    IniFile ini(QStringLiteral("/nonexistent/lang.ini"));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeFloat("common", "f", 0.5);
    EXPECT_EQ(ini.readString("common", "f", ""), "0.5");
    EXPECT_DOUBLE_EQ(ini.readFloat("common", "f", 0), 0.5);
    // Restores the C locale so that later tests in the same process are not affected.
    QLocale::setDefault(QLocale::c());
}

TEST(IniFile, BlanksAndLetterCaseFollowUnicode)
{
    // Names and values lose the blanks QString::trimmed() takes away, of every width, and
    // names match whatever the case of their letters.
    const QString blanks[] = {"\t",
                              " ",
                              QString(QChar(0x85)),
                              QString(QChar(0xA0)),
                              QString(QChar(0x1680)),
                              QString(QChar(0x2003)),
                              QString(QChar(0x2028)),
                              QString(QChar(0x202F)),
                              QString(QChar(0x205F)),
                              QString(QChar(0x3000))};
    // Each blank is placed around the section name, the key, "=", the value and a comment line,
    // and trimming removes every one of them. "Ä" and "Ö" show that case matching covers letters
    // beyond ASCII.
    for (const QString &b : blanks) {
        const QString text = b + "[" + b + "Äbc" + b + "]" + b + "\r\n" + b + "ÖKey" + b + "=" + b + "wert" +
                             b + "\r\n" + b + ";x=1\r\n";
        IniFile ini;
        ini.parse(text.toUtf8());
        // The code of the blank in hex for the failure message, for example "a0" for U+00A0.
        const QString shown = QString::number(b[0].unicode(), 16);
        EXPECT_EQ(ini.sections(), QStringList{"Äbc"}) << shown.toStdString();
        EXPECT_EQ(ini.readString("äBC", "öKEY", "?"), "wert") << shown.toStdString();
        EXPECT_EQ(ini.keys("ÄBC"), QStringList{"ÖKey"}) << shown.toStdString();
    }
    // Characters that only look blank stay part of the name.
    IniFile ini;
    // U+200B is not removed by QString::trimmed(), so the key stays "k" followed by that
    // character.
    ini.parse(QString("[s]\r\nk%1=v\r\n").arg(QChar(0x200B)).toUtf8());
    EXPECT_FALSE(ini.valueExists("s", "k"));
    EXPECT_TRUE(ini.valueExists("s", QString("k%1").arg(QChar(0x200B))));
    // A byte that is no UTF-8 reads as the replacement character and is kept as it was.
    ini.parse("[s]\r\nk=caf\xE9\r\n");
    EXPECT_EQ(ini.readString("s", "k", ""), QString("caf") + QChar(0xFFFD));
    EXPECT_EQ(ini.serialize(), "[s]\r\nk=caf\xE9\r\n");
    // U+FEFF inside the file is a character like any other, also at the start of a value.
    ini.parse("[s]\r\nk=\xEF\xBB\xBF\xEF\xBB\xBFx\r\n");
    EXPECT_EQ(ini.readString("s", "k", ""), QString("%1%1x").arg(QChar(0xFEFF)));
}

TEST(IniFile, CopiesAreIndependent)
{
    // The model loader works on a copy while the window keeps the original.
    IniFile ini = parsed(kSample);
    // The copy is taken before the original changes. Its title and section "b" must stay as they
    // were, while the original shows the new title.
    const IniFile copy = ini;
    ini.writeString("common", "title", "Changed");
    ini.eraseSection("b");
    EXPECT_EQ(copy.readString("common", "title", ""), "Hello");
    EXPECT_TRUE(copy.sectionExists("b"));
    EXPECT_EQ(ini.readString("common", "title", ""), "Changed");
}

} // namespace
