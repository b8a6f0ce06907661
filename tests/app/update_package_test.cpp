// What a database package may change, and how a download is held to what it claims: through
// Help > Database Update and Help > Update against the download server on 127.0.0.1, into a
// program folder with the shipped files (also a read-only one, as a system-wide install is).
#include "support/pagecontrols.h"
#include "support/readonlyfolder.h"
#include "tools/versionlist.h"
#include "updaterig.h"

#include <random>

namespace
{

using namespace updaterig;

const QString kFailed = QStringLiteral("Update operate fail,Please try again!");

// Sends `bytes` in pieces, ending with the last chunk (chunked transfer, no size).
void sendChunked(httplib::Response &res, const std::string &bytes)
{
    res.set_chunked_content_provider("application/octet-stream",
                                     [bytes](size_t offset, httplib::DataSink &sink) {
                                         if (offset >= bytes.size()) {
                                             sink.done();
                                             return true;
                                         }
                                         const size_t n = std::min<size_t>(7000, bytes.size() - offset);
                                         return sink.write(bytes.data() + offset, n);
                                     });
}

class UpdatePackageTest : public UpdateTest
{
protected:
    void SetUp() override
    {
        httplib::Server &s = srv.server;
        // Announces a package one byte larger than a package may be, and would send it slowly.
        s.Get("/db-huge.zip", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(size_t(kMaxDatabasePackageBytes + 1), "application/zip",
                                     [this](size_t, size_t, httplib::DataSink &sink) {
                                         srv.hold(std::chrono::milliseconds(100));
                                         return !srv.stopping() && sink.write("PK", 2);
                                     });
        });
        // Sends without a size, on and on.
        s.Get("/db-endless.zip", [this](const httplib::Request &req, httplib::Response &res) {
            if (req.method == "HEAD")
                return res.set_content("PK", "application/zip"); // the size request is answered
            res.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink &sink) {
                const std::string part(1 << 20, 'e');
                return !srv.stopping() && sink.write(part.data(), part.size());
            });
        });
        // Installers whose size request tells their size, sent without one.
        s.Get("/setup-chunked.exe", [](const httplib::Request &req, httplib::Response &res) {
            if (req.method == "HEAD")
                return res.set_content(kSetup.toStdString(), "application/octet-stream");
            sendChunked(res, kSetup.toStdString());
        });
        s.Get("/setup-unsized.exe", [](const httplib::Request &req, httplib::Response &res) {
            if (req.method == "HEAD")
                return res.set_content(kSetup.toStdString(), "application/octet-stream");
            res.set_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                if (offset >= size_t(kSetup.size())) {
                    sink.done();
                    return true;
                }
                return sink.write(kSetup.constData() + offset, size_t(kSetup.size()) - offset);
            });
        });
        // Ends cleanly after half of what its size request told.
        s.Get("/setup-cut.exe", [](const httplib::Request &req, httplib::Response &res) {
            if (req.method == "HEAD")
                return res.set_content(kSetup.toStdString(), "application/octet-stream");
            sendChunked(res, kSetup.left(kSetup.size() / 2).toStdString());
        });
        // An installer whose size request is answered, and whose download is sent elsewhere.
        s.Get("/elsewhere.exe", [](const httplib::Request &req, httplib::Response &res) {
            if (req.method == "HEAD")
                return res.set_content(kSetup.toStdString(), "application/octet-stream");
            res.set_redirect("file:///etc/passwd");
        });
        s.Get("/notes.pdf", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("%PDF-1.4 release notes", "application/pdf");
        });
        UpdateTest::SetUp();
        setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    }

    // Help > Database Update with `package`, the Download button pressed once. The window's
    // label after the download; the dialogs shown are in `shown`.
    QString updateDatabase(const QByteArray &package, TfrmInterface *window = nullptr)
    {
        setPackage(package);
        shown.clear();
        QString label;
        onUpdateWindow = [&label](TfrmUpdate &u) {
            u.ui->btnInstall->click();
            label = u.ui->Label1->text();
            return u.result();
        };
        if (window) {
            window->ui->DBUpdate->trigger();
        } else {
            TfrmInterface w;
            w.ui->DBUpdate->trigger();
        }
        return label;
    }
    QByteArray shippedLangIni() const { return folder.read(QStringLiteral("lang.ini")); }
};

// A settings database of plain tables, holding 2027-01-15, whose firmware list for AIRPLANE
// QJ560_V1.00719KT joins 30000 firmware rows with 30000 rows of that controller: an answer of
// 900 million rows that takes minutes, without anything a settings database may not hold.
QByteArray SlowDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const char *sql =
        "create table splash(key integer primary key, title text);"
        "create table dbversion(name text);"
        "create table controller(key integer, name text, splash_key integer);"
        "create index controller_key on controller(key);"
        "create table software(key integer primary key, controller_key integer, bootloader_version text, "
        "version text, bootloader blob);"
        "insert into splash values (1, 'AIRPLANE'); insert into dbversion values ('2027-01-15');"
        "with recursive r(x) as (select 1 union all select x + 1 from r limit 30000) "
        "insert into controller select 1, 'QJ560_V1.00719KT', 1 from r;"
        "with recursive r(x) as (select 1 union all select x + 1 from r limit 30000) "
        "insert into software select x, 1, 'G1.30', 'QJ560-G1.30', null from r;";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.remove();
    return bytes;
}

// Whether the package has been unpacked into the install's own folder, ready for its check.
bool PackageStaged(const QString &folder, const char *name)
{
    const QDir dir(folder);
    for (const QString &staging : dir.entryList({QStringLiteral("_unpack-*")}, QDir::Dirs | QDir::Hidden))
        if (QFile::exists(dir.filePath(staging + QLatin1Char('/') + QLatin1String(name))))
            return true;
    return false;
}

// A package whose database keeps the check busy: the window stays usable, Cancel and
// File > Exit end the check at once, and without them it ends at its time limit. Nothing of
// the package stays behind: no unpacked files, no lock.
TEST_F(UpdatePackageTest, ALongPackageCheckEndsWithCancelExitOrItsTimeLimit)
{
    setPackage(MakeZip({databaseEntries().first(),
                        {"airplane_settings.db3", SlowDatabase(folder.path(QStringLiteral("slow.db3")))},
                        {"airplane_version_control.ini",
                         "[AIRPLANE QJ560_V1.00719KT]\nbatch=1\nversionnum1=1\nversion1_1=G1.30\n"}}));
    enum Action { Cancel, Exit, Wait };
    struct Case {
        const char *what;
        Action action;
        QStringList kinds;
        QString reason;
    } cases[] = {
        {"Cancel", Cancel, {"update"}, ""},
        {"File > Exit", Exit, {"update"}, ""},
        {"time limit",
         Wait,
         {"update", "info"},
         "airplane_settings.db3 did not answer the program's queries within 1 s: it is no settings database "
         "the program can use."},
    };
    for (const Case &c : cases) {
        const QMap<QString, QByteArray> before = allFiles();
        shown.clear();
        bool checking = false;
        QString reason;
        TfrmInterface w;
        w.show();
        onUpdateWindow = [&](TfrmUpdate &u) {
            u.FPackageQueryLimitMs = c.action == Wait ? 1000 : 60000;
            QTimer::singleShot(1500, &u, [&] {
                checking = u.isVisible() && PackageStaged(folder.path(QString()), "airplane_settings.db3");
                if (c.action == Cancel)
                    u.ui->btnCancel->click();
                else if (c.action == Exit)
                    w.ui->Exit1->trigger();
            });
            u.show();
            u.ui->btnInstall->click();
            reason = u.FLastError;
            return u.result();
        };
        QElapsedTimer clock;
        clock.start();
        w.ui->DBUpdate->trigger();
        EXPECT_LT(clock.elapsed(), 10000) << c.what;
        EXPECT_EQ(kinds(), c.kinds) << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        if (c.action != Wait) {
            EXPECT_TRUE(checking) << c.what;
        }
        EXPECT_EQ(w.isVisible(), c.action != Exit) << c.what;
        EXPECT_EQ(allFiles(), before) << c.what;
    }
}

// A package's lang.ini that would lose the texts of a language or a controller's model (and
// with them its pages) is refused whole: nothing of the package is installed, and the window
// names the cause.
TEST_F(UpdatePackageTest, ALangIniThatWouldLoseTextsOrModelsIsRefusedWhole)
{
    IniFile withoutModel;
    withoutModel.parse(shippedLangIni());
    withoutModel.eraseSection(QStringLiteral("AIRPLANE_ESC"));
    std::mt19937 random(3);
    QByteArray noise(200000, '\0');
    for (char &c : noise)
        c = char(random() & 0xff);
    const QString noTexts = "The lang.ini of the package holds no texts in the language English.";
    struct Case {
        const char *what;
        QByteArray langIni;
        QString reason;
    } cases[] = {
        {"only [common]", "[common]\r\n", noTexts},
        {"[common] and noise", "[common]\r\n" + noise, noTexts},
        {"60 MB", "[common]\r\n" + QByteArray(60 << 20, ';'),
         "The lang.ini of the package is larger than 16 MiB: it is no language file of this program."},
        {"a model less", withoutModel.serialize(),
         "The lang.ini of the package lacks the parameter model [AIRPLANE_ESC] that the installed one holds: "
         "the controllers of that model would lose their pages."},
    };
    for (const Case &c : cases) {
        const QMap<QString, QByteArray> before = allFiles();
        const QString label =
            updateDatabase(MakeZip(databaseEntries() + QList<ZipEntry>{{"lang.ini", c.langIni}}));
        EXPECT_EQ(label, kFailed + '\n' + c.reason) << c.what;
        ASSERT_EQ(kinds(), QStringList({"update", "info"})) << c.what;
        EXPECT_EQ(shown.last().text, kFailed) << c.what;
        EXPECT_EQ(allFiles(), before) << c.what;
        // The package is offered again.
        const TfrmInterface again;
        EXPECT_EQ(again.updates().localDatabaseVersion(), "2026-12-01") << c.what;
    }
}

// The user's own keys of lang.ini survive a package's lang.ini: what they chose is in the
// installed file at once, not only after the exit saves it.
TEST_F(UpdatePackageTest, TheUsersKeysCarryOverIntoAPackagesLangIni)
{
    QByteArray package = shippedLangIni();
    package.replace("\r\nengTitle=KORVA TELIM Quendral\r\n", "\r\nengTitle=KORVA TELIM Quendral 2027\r\n");
    {
        TfrmInterface w;
        w.ui->German1->trigger();
        w.ui->Exit1->trigger(); // German is saved at exit
    }
    IniFile user(folder.path(QStringLiteral("lang.ini")));
    for (const auto &[key, value] : {std::pair{"cacl5", "2507"}, std::pair{"export_track_index", "1"},
                                     std::pair{"export_ecs_typed", "Zolta-V4"}})
        user.writeString(QStringLiteral("common"), QLatin1String(key), QLatin1String(value));
    ASSERT_TRUE(user.save());

    TfrmInterface w;
    const QString label =
        updateDatabase(MakeZip(databaseEntries() + QList<ZipEntry>{{"lang.ini", package}}), &w);
    ASSERT_EQ(kinds(), QStringList({"update", "info"})) << label.toStdString();
    EXPECT_EQ(shown.last().text, QString::fromUtf8("Aktualisierung erfolgreich abgeschlossen!"));
    const IniFile installed(folder.path(QStringLiteral("lang.ini")));
    const QString common = QStringLiteral("common");
    EXPECT_EQ(installed.readString(common, QStringLiteral("engTitle"), QString()),
              "KORVA TELIM Quendral 2027");
    EXPECT_EQ(installed.readString(common, QStringLiteral("lang"), QString()), "3");
    EXPECT_EQ(installed.readString(common, QStringLiteral("cacl5"), QString()), "2507");
    EXPECT_EQ(installed.readString(common, QStringLiteral("export_track_index"), QString()), "1");
    EXPECT_EQ(installed.readString(common, QStringLiteral("export_ecs_typed"), QString()), "Zolta-V4");
    EXPECT_TRUE(w.ui->German1->isChecked());
}

// A package's version list gives the database version only: one that says Software 9.9.9 does
// not silence the offer of a newer program; one whose version its database does not hold is
// refused, and a package that changes nothing installs nothing.
TEST_F(UpdatePackageTest, APackageRecordsItsDatabaseVersionAndNothingElse)
{
    const QMap<QString, QByteArray> before = allFiles();
    QList<ZipEntry> entries = databaseEntries();
    entries[0].data = "<VersionControl><Software><Version>1.0.0</Version></Software>"
                      "<Database><Version>2099-01-01</Version></Database></VersionControl>";
    EXPECT_EQ(updateDatabase(MakeZip(entries)),
              kFailed +
                  "\nairplane_settings.db3 in the package holds the database version 2027-01-15, but the "
                  "version list records 2099-01-01.");
    EXPECT_EQ(allFiles(), before);

    // The installed database with a new version list: trying again cannot help, so neither the
    // window nor the message after it asks for it.
    entries[1].data = folder.read(QStringLiteral("airplane_settings.db3"));
    const QString nothingNew =
        "The package changes nothing: it holds no database, batch list, lang.ini, help "
        "page or picture that differs from the installed ones. Nothing was installed.";
    EXPECT_EQ(updateDatabase(MakeZip({databaseEntries()[0], entries[1]})), nothingNew);
    ASSERT_EQ(kinds(), QStringList({"update", "info"}));
    EXPECT_EQ(shown.last().text, nothingNew);
    EXPECT_EQ(allFiles(), before);

    entries = databaseEntries();
    entries[0].data = "<VersionControl><Software><Version>9.9.9</Version></Software>"
                      "<Database><Version>2027-01-15</Version></Database></VersionControl>";
    TfrmInterface w;
    updateDatabase(MakeZip(entries), &w);
    ASSERT_EQ(kinds(), QStringList({"update", "info"}));
    EXPECT_EQ(shown.last().text, "Update operate finished successfully!");
    EXPECT_EQ(w.updates().localProgramVersion(), "1.0.0");
    EXPECT_EQ(w.updates().localDatabaseVersion(), "2027-01-15");
    EXPECT_TRUE(w.windowTitle().endsWith("Database: 01-15-2027"));
    VersionList recorded;
    ASSERT_TRUE(ParseVersionList(folder.read(QStringLiteral("version_control.xml")), &recorded, nullptr));
    EXPECT_EQ(recorded.element(QStringLiteral("Software"))->child(QStringLiteral("Version")), "1.0.0");

    // A newer program is still offered.
    shown.clear();
    onUpdateWindow = nullptr;
    setList(versionList("2.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    w.ui->Update1->trigger();
    ASSERT_EQ(kinds(), QStringList({"update"}));
    EXPECT_EQ(shown[0].text, "The wizard has found the following updates for application");
}

// A batch list that names a firmware version its database does not hold is refused.
TEST_F(UpdatePackageTest, ABatchListNamingAVersionItsDatabaseLacksIsRefused)
{
    QByteArray list = folder.read(QStringLiteral("airplane_version_control.ini"));
    ASSERT_TRUE(list.contains("version1_4=G1.30\n"));
    list.replace("version1_4=G1.30\n", "version1_4=G1.39\n");
    const QMap<QString, QByteArray> before = allFiles();
    EXPECT_EQ(
        updateDatabase(MakeZip(databaseEntries() + QList<ZipEntry>{{"airplane_version_control.ini", list}})),
        kFailed + "\nThe batch list airplane_version_control.ini of the package names the firmware version "
                  "G1.39 for [AIRPLANE QJ560_V1.00719KT], which airplane_settings.db3 does not hold.");
    EXPECT_EQ(allFiles(), before);
}

// A program folder the user cannot write to (installed system-wide): the window says so before
// anything is downloaded, and what to do; trying again would not help, so the closing message
// says the same.
TEST_F(UpdatePackageTest, AReadOnlyProgramFolderIsNamedBeforeAnyDownload)
{
    setPackage(databasePackage());
    const QMap<QString, QByteArray> before = allFiles();
    ReadOnlyFolder readOnly(folder.path(QString()));
    if (!readOnly.active())
        GTEST_SKIP() << "no way to make a folder read-only here";
    const QString system = ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
    const QString cause = "The program folder " +
                          QDir::toNativeSeparators(QDir::cleanPath(folder.path(QString()))) +
                          " cannot be written to, so the update cannot be stored there: " + system;
    const QString advice =
        "Copy the program folder to a place you can write to (your home folder), start the "
        "program from there and update that copy.";
    QString label;
    bool readable = false;
    onUpdateWindow = [&](TfrmUpdate &u) {
        u.ui->btnInstall->click();
        label = u.ui->Label1->text();
        // The whole text shows: the label has the lines it needs, above the notes.
        const QLabel *l = u.ui->Label1;
        readable = l->height() >= l->heightForWidth(l->width()) &&
                   l->geometry().bottom() < u.ui->JvMemo1->geometry().top();
        return u.result();
    };
    TfrmInterface w;
    w.ui->DBUpdate->trigger();
    EXPECT_EQ(label, cause + '\n' + advice);
    EXPECT_TRUE(readable);
    ASSERT_EQ(kinds(), QStringList({"update", "info"}));
    EXPECT_EQ(shown.last().text, cause);
    EXPECT_TRUE(page::LogText(w).contains(cause + '\n' + advice));

    shown.clear();
    setList(versionList("2.0", "2026-12-01", url("/Quendral-2.0.exe"), url("/db.zip")));
    w.ui->Update1->trigger();
    EXPECT_EQ(label, cause + '\n' + advice);
    EXPECT_EQ(kinds(), QStringList({"update"}));
    EXPECT_TRUE(started.isEmpty());
    for (const char *download : {"GET /db.zip", "GET /Quendral-2.0.exe"})
        EXPECT_FALSE(srv.log().contains(QLatin1String(download))) << download;
    EXPECT_EQ(allFiles(), before);
}

// A database download is held to the size a package may have: stopped at once when the server
// announces more, and as soon as it passes that size when it announces nothing.
TEST_F(UpdatePackageTest, ADatabaseDownloadIsStoppedAtThePackageLimit)
{
    for (const char *address : {"/db-huge.zip", "/db-endless.zip"}) {
        setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url(address)));
        const QMap<QString, QByteArray> before = allFiles();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(updateDatabase(QByteArray()),
                  kFailed + "\nThe download from 127.0.0.1 was stopped: it is larger than 64 MiB.")
            << address;
        EXPECT_LT(clock.elapsed(), 20000) << address;
        EXPECT_EQ(allFiles(), before) << address;
    }
}

// An installer sent without a size is started when it arrived whole: its last chunk came or
// the server closed after its bytes, and it has the size the size request told.
TEST_F(UpdatePackageTest, AnInstallerWithoutASizeIsStartedWhenItArrivedWhole)
{
    struct Case {
        const char *address;
        bool startedIt;
    } cases[] = {{"/setup-chunked.exe", true}, {"/setup-unsized.exe", true}, {"/setup-cut.exe", false}};
    onUpdateWindow = [](TfrmUpdate &u) {
        u.ui->btnInstall->click();
        return u.result();
    };
    for (const Case &c : cases) {
        setList(versionList("2.0", "2026-12-01", url(c.address), url("/db.zip")));
        shown.clear();
        started.clear();
        TfrmInterface w;
        w.show();
        w.ui->Update1->trigger();
        EXPECT_EQ(kinds().contains("question"), c.startedIt) << c.address;
        EXPECT_EQ(started.size(), c.startedIt ? 1 : 0) << c.address;
        if (c.startedIt) {
            EXPECT_EQ(folder.read(QStringLiteral("_setup.exe")), kSetup) << c.address;
            EXPECT_FALSE(w.isVisible()) << c.address; // closed for the installer
        }
        folder.remove(QStringLiteral("_setup.exe"));
    }
}

// What a download came to is told in the interface language: a list without an address, an
// installer of another size or that cannot be started, a download the server sends elsewhere,
// and a file that is no installer, kept but not run.
TEST_F(UpdatePackageTest, WhatADownloadCameToIsToldInTheUsersLanguage)
{
    const QString failed = QString::fromUtf8("Aktualisierung fehlgeschlagen, bitte erneut versuchen!");
    struct Case {
        const char *what;
        bool program;
        QString urls;
        bool shellStarts;
        QString label; // the window's, when the download failed
        QString told;  // the message after the window
    } cases[] = {
        {"no address", false, " | ", true, failed + "\nDas Update nennt keine Download-Adresse.", failed},
        {"size differs", true, url("/setup.exe"), true,
         failed +
             QString::fromUtf8("\nDas empfangene Installationsprogramm hat nicht die Größe, die der Server "
                               "angibt."),
         ""},
        {"cannot start", true, url("/Quendral-2.0.exe"), false,
         failed + "\nDas Installationsprogramm _setup.exe konnte nicht gestartet werden.", ""},
        {"sent elsewhere", true, url("/elsewhere.exe"), true,
         failed +
             "\nDer Server 127.0.0.1 hat den Download anderswohin geschickt (file:///etc/passwd); dem wurde "
             "nicht gefolgt.",
         ""},
        {"no installer", true, url("/notes.pdf"), true, "",
         url("/notes.pdf") + " wurde als _notes.pdf in den Programmordner heruntergeladen. Es ist kein "
                             "Installationsprogramm und wurde daher nicht gestartet."},
    };
    for (const Case &c : cases) {
        setList(c.program ? versionList("2.0", "2026-12-01", c.urls, url("/db.zip"))
                          : versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), c.urls));
        SetShellHandler([&c](const QUrl &) { return c.shellStarts; });
        shown.clear();
        QString label;
        TfrmInterface w;
        w.ui->German1->trigger();
        onUpdateWindow = [&](TfrmUpdate &u) {
            u.show();
            w.updates().linkLost(); // Download is usable again, also without a size to hold it to
            u.ui->btnInstall->click();
            if (!u.FLastError.isEmpty())
                label = u.ui->Label1->text();
            return u.result();
        };
        (c.program ? w.ui->Update1 : w.ui->DBUpdate)->trigger();
        EXPECT_EQ(label, c.label) << c.what;
        QString told;
        for (const Shown &s : shown)
            if (s.kind == "info")
                told = s.text;
        EXPECT_EQ(told, c.told) << c.what;
        EXPECT_EQ(QFile::exists(folder.path(QStringLiteral("_notes.pdf"))), c.label.isEmpty()) << c.what;
        folder.remove(QStringLiteral("_notes.pdf"));
        folder.remove(QStringLiteral("_setup.exe"));
    }
}

// A package that holds a name twice is refused with that name, not a library's "File already
// exists".
TEST_F(UpdatePackageTest, APackageHoldingANameTwiceSaysSo)
{
    QList<ZipEntry> entries = databaseEntries();
    entries << ZipEntry{"airplane_settings.db4", entries[1].data};
    QByteArray twice = MakeZip(entries);
    twice.replace("airplane_settings.db4", "airplane_settings.db3");
    const QMap<QString, QByteArray> before = allFiles();
    EXPECT_EQ(updateDatabase(twice), kFailed + "\nThe package holds airplane_settings.db3 twice.");
    EXPECT_EQ(allFiles(), before);
}

} // namespace
