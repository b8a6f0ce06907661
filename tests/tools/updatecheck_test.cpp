// Rules of the update checks: server address, version order, what is offered, which notes
// and addresses a check takes, and how downloads are named.
#include "platform/inifile.h"
#include "tools/updatecheck.h"

#include <gtest/gtest.h>

namespace
{

TEST(UpdateRules, ServerFromEnvironmentThenLangIniThenDefault)
{
    // Clears the override so that the argument decides. An empty argument gives the built-in
    // default host, and one with surrounding spaces is trimmed.
    qunsetenv(kUpdateHostVariable);
    EXPECT_EQ(UpdateHost(QString()), "updates.quendral.invalid");
    EXPECT_EQ(UpdateHost(" mirror.example "), "mirror.example");
    // The environment variable, when set, takes precedence over the argument.
    qputenv(kUpdateHostVariable, "127.0.0.1:8080");
    EXPECT_EQ(UpdateHost("mirror.example"), "127.0.0.1:8080");
    // Unset again so that later tests see no override.
    qunsetenv(kUpdateHostVariable);
}

// A host without a scheme is reached over https; plain http only when the host names it.
TEST(UpdateRules, SchemeRule)
{
    struct Case {
        const char *host, *listUrl;
        bool plain;
    } cases[] = {
        {"updates.quendral.invalid", "https://updates.quendral.invalid/download-en/telim/version_control.xml",
         false},
        {"127.0.0.1:8080", "https://127.0.0.1:8080/download-en/telim/version_control.xml", false},
        {"https://mirror.example/", "https://mirror.example/download-en/telim/version_control.xml", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/download-en/telim/version_control.xml", true},
        {"HTTP://mirror.example", "http://mirror.example/download-en/telim/version_control.xml", true},
    };
    // The list path follows the host after one slash, so a trailing slash is not doubled. A scheme
    // in either letter case is written in lowercase, and only http counts as plain.
    for (const Case &c : cases) {
        EXPECT_EQ(VersionListUrl(c.host).toString(), c.listUrl) << c.host;
        EXPECT_EQ(IsPlainHttpHost(c.host), c.plain) << c.host;
    }
}

TEST(UpdateRules, VersionsCompareAsTextsAndDecideTheOffer)
{
    struct Case {
        const char *local, *server;
        UpdateOffer menu, automatic;
    } cases[] = {
        {"1.10", "1.9", UpdateOffer::NewerVersion, UpdateOffer::NewerVersion}, // '1' < '9'
        {"1.9", "1.10", UpdateOffer::Nothing, UpdateOffer::Nothing},
        {"1.0.0", "1.0.0", UpdateOffer::UpToDate, UpdateOffer::Nothing},
        {"2026-12-01", "2027-01-15", UpdateOffer::NewerVersion, UpdateOffer::NewerVersion},
        {"V1", "v1", UpdateOffer::NewerVersion, UpdateOffer::NewerVersion}, // case-sensitive
    };
    // Versions compare as plain text, and a newer version is offered only when the local text
    // sorts after the server's. So local 1.10 against server 1.9 gives an offer, while the reverse
    // gives none, and lowercase v sorts after V. An equal version is reported as up to date only
    // for the menu check; the automatic check says nothing.
    for (const Case &c : cases) {
        EXPECT_EQ(DecideOffer(c.local, c.server, false), c.menu) << c.local << " / " << c.server;
        EXPECT_EQ(DecideOffer(c.local, c.server, true), c.automatic) << c.local << " / " << c.server;
    }
}

TEST(UpdateRules, ReleaseNotesFollowTheInterfaceLanguage)
{
    struct Case {
        TUiLanguage language;
        const char *program, *database;
    } cases[] = {{ulChinese, "ReadmeCn", "ReadmeCn"},
                 {ulEnglish, "ReadmeEn", "ReadmeEn"},
                 {ulGerman, "ReadmeDe", "ReadmeEn"},
                 {ulJapanese, "ReadmeJp", "ReadmeEn"}};
    // Program notes have one element per language. Database notes exist only in Chinese and
    // English, so other languages use the English ones.
    for (const Case &c : cases) {
        EXPECT_EQ(ReadmeElementName(UpdateKind::Program, c.language), c.program);
        EXPECT_EQ(ReadmeElementName(UpdateKind::Database, c.language), c.database);
    }
}

// Uses EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
// returns a value. A failed parse still returns the list as it stands.
VersionList parse(const char *xml)
{
    VersionList list;
    QString error;
    EXPECT_TRUE(ParseVersionList(xml, &list, &error)) << error.toStdString();
    return list;
}

TEST(UpdateRules, OnlyACompleteListIsTaken)
{
    const VersionList full =
        parse("<v><Software><Version>2.0</Version><ReadmeEn>http://h/en.txt</ReadmeEn>"
              "<ReadmeDe>http://h/de.txt</ReadmeDe><Url>http://h/setup.exe</Url></Software>"
              "<Database><Version>2027-01-15</Version><Url>http://h/db.zip</Url></Database></v>");
    ServerVersion out;
    QString error;
    // German picks ReadmeDe, and the download addresses are the text of the Url element.
    ASSERT_TRUE(ReadServerVersion(full, UpdateKind::Program, ulGerman, &out, &error));
    EXPECT_EQ(out.version, "2.0");
    EXPECT_EQ(out.readmeUrl, "http://h/de.txt");
    EXPECT_EQ(out.downloadUrls, "http://h/setup.exe");
    // Japanese notes are missing: the English ones are shown.
    ASSERT_TRUE(ReadServerVersion(full, UpdateKind::Program, ulJapanese, &out, &error));
    EXPECT_EQ(out.readmeUrl, "http://h/en.txt");
    // No notes at all: none shown.
    ASSERT_TRUE(ReadServerVersion(full, UpdateKind::Database, ulEnglish, &out, &error));
    EXPECT_EQ(out.version, "2027-01-15");
    EXPECT_TRUE(out.readmeUrl.isEmpty());

    const char *incomplete[] = {
        "<v><Software><Version>2.0</Version></Software></v>",                       // no Url
        "<v><Software><Url>http://h/setup.exe</Url></Software></v>",                // no Version
        "<v><Database><Version>1</Version><Url>u</Url></Database></v>",             // no Software
        "<v><Software><Version></Version><Url>http://h/s.exe</Url></Software></v>", // empty Version
    };
    // A list missing the Software entry, its Version or its Url, or with an empty Version, is
    // refused. `kept` must then stay as it was.
    for (const char *xml : incomplete) {
        ServerVersion kept{"old", "old notes", "old urls"};
        EXPECT_FALSE(ReadServerVersion(parse(xml), UpdateKind::Program, ulEnglish, &kept, &error)) << xml;
        EXPECT_EQ(kept.version, "old");
        EXPECT_EQ(kept.downloadUrls, "old urls");
    }
}

TEST(UpdateRules, TheSizeRequestAsksTheFirstAddress)
{
    // Addresses are split at |, trimmed, and any empty pieces are dropped.
    EXPECT_EQ(DownloadAddresses(" http://h/a.zip | |http://h/b.zip|"),
              QStringList({"http://h/a.zip", "http://h/b.zip"}));
    // The size request uses only the first address, and no address gives an empty one.
    EXPECT_EQ(SizeRequestAddress("http://h/a.zip|http://h/b.zip"), "http://h/a.zip");
    EXPECT_EQ(SizeRequestAddress(""), "");
}

TEST(UpdateRules, DownloadsGetFixedOrSanitisedNames)
{
    struct Case {
        const char *address;
        bool databaseMode;
        DownloadKind kind;
        const char *file;
    } cases[] = {
        {"http://h/db/2027.zip", true, DownloadKind::DatabasePackage, "_dbupdate.zip"},
        {"http://h/db/2027.ZIP", true, DownloadKind::Other, "_2027.ZIP"},
        {"http://h/setup.exe", true, DownloadKind::Other, "_setup.exe"},
        {"http://h/Setup-2.0.exe", false, DownloadKind::Installer, "_setup.exe"},
        {"http://h/db.zip", false, DownloadKind::Other, "_db.zip"},
        {"http://h/notes.pdf", false, DownloadKind::Other, "_notes.pdf"},
        {"http://h/x/lang.ini", false, DownloadKind::Other, "_lang.ini"},
        {"http://h/x/..", false, DownloadKind::Other, "_download"},
        {"http://h/", false, DownloadKind::Other, "_download"},
        {"http://h/a%2F..%2Fb c?.txt", false, DownloadKind::Other, "_a2F..2Fbc.txt"},
        {"noextension", false, DownloadKind::Other, "_noextension"},
    };
    // In database mode, only a lowercase .zip is the database package, saved as _dbupdate.zip.
    // Outside database mode, an .exe is the installer, saved as _setup.exe. Anything else is saved
    // as an underscore plus the last path part, with characters such as %, space and ? dropped and
    // no percent-decoding, so %2F gives no slash. An empty or .. part becomes _download.
    for (const Case &c : cases) {
        EXPECT_EQ(ClassifyDownload(c.address, c.databaseMode), c.kind) << c.address;
        EXPECT_EQ(DownloadFileName(c.address, c.databaseMode), c.file) << c.address;
    }
}

// A network part of the program that cannot be loaded is no connection fault: the user reads
// what is wrong and what to do, in the interface language.
TEST(UpdateRules, AFetchWithoutTheNetworkPartSaysSoInTheUsersLanguage)
{
    // Reads the lang.ini shipped in the data folder, so the translated texts checked here are the
    // real ones.
    const IniFile shipped(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini"));
    HttpResult result;
    result.url =
        QUrl(QStringLiteral("https://updates.quendral.invalid/download-en/telim/version_control.xml"));
    result.fault = HttpFault::ProgramPart;
    // The fault names a text key, the English text with %1 to %3, and the three values to fill in.
    // The result must be the German and Japanese texts from lang.ini, filled with the same values.
    result.programFault = {
        "module_version",
        "The program's part %1 belongs to version %2 of the program, not to this version %3. "
        "Install the program again.",
        {"libquendral_net.so", "0.9.0", "1.0.0"}};
    EXPECT_EQ(DescribeFetchFault(Texts(ulGerman, &shipped), result).toStdString(),
              "Der Programmteil libquendral_net.so gehört zur Programmversion 0.9.0, nicht zu dieser Version "
              "1.0.0. Bitte das Programm neu installieren.");
    EXPECT_EQ(DescribeFetchFault(Texts(ulJapanese, &shipped), result).toStdString(),
              "プログラムの構成要素 libquendral_net.so はバージョン 0.9.0 のものであり、このバージョン 1.0.0 "
              "のものではありません。プログラムを再インストールしてください。");
}

} // namespace
