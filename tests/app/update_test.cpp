// Program and database update checks against a download server on 127.0.0.1 (https with a
// test authority, or plain http where the host says so): nothing new, a newer program, a
// newer database, a server that fails, never answers or trickles, downloads that break off
// or are cancelled, hostile packages, and the install with its reconnect.
#include "support/pagecontrols.h"
#include "ui_firmwarepage.h"
#include "updaterig.h"

namespace
{

using namespace updaterig;

TEST_F(UpdateTest, UpToDateIsShownOnlyToAUserWhoAsked)
{
    setList(versionList("1.0.0", "2026-12-01", url("/Quendral-2.0.exe"), url("/db.zip")));
    TfrmInterface w;
    w.updates().Update1Click(true);
    w.updates().DBUpdateClick(true);
    EXPECT_TRUE(shown.isEmpty());

    w.ui->Update1->trigger();
    w.ui->DBUpdate->trigger();
    ASSERT_EQ(kinds(), QStringList({"update", "update"}));
    EXPECT_EQ(shown[0].title, "Check for Updates");
    EXPECT_EQ(shown[0].text, "Your product is up-to-date!");
    EXPECT_FALSE(shown[0].installVisible);
    EXPECT_EQ(shown[1].title, "Check Updates for Database");
    EXPECT_EQ(shown[1].text, "Your Database is up-to-date!");
    EXPECT_FALSE(shown[1].installVisible);
    EXPECT_TRUE(w.updates().updateForm().isNull());
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("_control.tmp"))));
}

TEST_F(UpdateTest, TheFirstActivationOffersANewerProgramAndStartsItsInstaller)
{
    setList(versionList("2.0", "2026-12-01", url("/Quendral-2.0.exe"), url("/db.zip")));
    onUpdateWindow = [](TfrmUpdate &u) {
        u.ui->btnInstall->click();
        return u.result();
    };
    TfrmInterface w;
    w.show();
    w.updates().FormActivate();       // in case the platform did not activate it
    EXPECT_TRUE(srv.log().isEmpty()); // the check runs behind the window being shown
    ASSERT_TRUE(runUntil([&] { return !shown.isEmpty() && !w.isVisible(); }));
    ASSERT_EQ(kinds(), QStringList({"update", "question"}));
    EXPECT_EQ(shown[0].text, "The wizard has found the following updates for application");
    EXPECT_EQ(shown[0].notes, "English notes");
    EXPECT_TRUE(shown[0].installEnabled);
    const QString setup = folder.path(QStringLiteral("_setup.exe"));
    EXPECT_EQ(folder.read(QStringLiteral("_setup.exe")), kSetup);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], QUrl::fromLocalFile(setup));
    // The program closed for the installer; the database check did not run after it.
    EXPECT_FALSE(w.isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(srv.log().count(QStringLiteral("GET ") + kVersionListPath), 1);

    // Activations later run nothing.
    shown.clear();
    w.updates().FormActivate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(UpdateTest, OnlyAnAgreedInstallerOfTheServersSizeIsStarted)
{
    struct Case {
        const char *what;
        const char *address;
        bool agree;
        const char *keptFile; // what stays in the program folder
        bool asked, failed;
    } cases[] = {
        // A declined installer is not left behind.
        {"declined", "/Quendral-2.0.exe", false, nullptr, true, false},
        {"size differs", "/setup.exe", true, nullptr, false, true},
        // Any other file is kept under a name of its own, never over a program file.
        {"other file", "/x/lang.ini", true, "_lang.ini", false, false},
    };
    // The user turned the automatic check off in lang.ini: every run here is the menu's.
    QByteArray noAutoUpdate = folder.read(QStringLiteral("lang.ini"));
    ASSERT_TRUE(noAutoUpdate.contains("\r\nautoupdate=1\r\n"));
    folder.write(QStringLiteral("lang.ini"),
                 noAutoUpdate.replace("\r\nautoupdate=1\r\n", "\r\nautoupdate=0\r\n"));
    for (const Case &c : cases) {
        setList(versionList("2.0", "2026-12-01", url(c.address), url("/db.zip")));
        confirmInstaller = c.agree;
        shown.clear();
        started.clear();
        const QByteArray langIni = folder.read(QStringLiteral("lang.ini"));
        QString failure;
        onUpdateWindow = [&](TfrmUpdate &u) {
            u.ui->btnInstall->click();
            failure = u.FLastError;
            return u.result();
        };
        {
            TfrmInterface w;
            w.show();
            w.ui->Update1->trigger();
            EXPECT_TRUE(started.isEmpty()) << c.what;
            EXPECT_TRUE(w.isVisible()) << c.what;
            EXPECT_EQ(kinds().contains("question"), c.asked) << c.what;
            EXPECT_EQ(!failure.isEmpty(), c.failed) << c.what << ": " << failure.toStdString();
            EXPECT_EQ(folder.read(QStringLiteral("lang.ini")), langIni) << c.what;
            for (const char *name : {"_setup.exe", "_lang.ini"})
                EXPECT_EQ(QFile::exists(folder.path(QLatin1String(name))),
                          c.keptFile && qstrcmp(c.keptFile, name) == 0)
                    << c.what << " " << name;
        }
        folder.remove(QStringLiteral("_setup.exe"));
        folder.remove(QStringLiteral("_lang.ini"));
    }
}

TEST_F(UpdateTest, ReleaseNotesFollowTheInterfaceLanguage)
{
    setList(versionList("2.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    TfrmInterface w;
    w.ui->German1->trigger();
    w.ui->Update1->trigger();
    w.ui->DBUpdate->trigger();
    ASSERT_EQ(kinds(), QStringList({"update", "update", "info"}));
    EXPECT_EQ(shown[0].notes, QString::fromUtf8("Deutsche Hinweise \xc3\xa4"));
    EXPECT_EQ(shown[1].notes, "Database notes"); // the database check has English and Chinese notes only
}

TEST_F(UpdateTest, TheSizeRequestAsksTheFirstOfSeveralAddresses)
{
    setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"),
                        url("/db.zip") + "|" + url("/db-slow.zip")));
    TfrmInterface w;
    w.ui->DBUpdate->trigger();
    ASSERT_EQ(kinds(), QStringList({"update", "info"}));
    EXPECT_TRUE(shown[0].installEnabled);
    EXPECT_TRUE(srv.log().contains("HEAD /db.zip"));
    // Closed without downloading: not installed.
    EXPECT_EQ(shown[1].text, "Update operate fail,Please try again!");
}

// "Network fault!" is followed by what went wrong.
TEST_F(UpdateTest, AServerThatFailsIsReportedOnlyToAUserWhoAsked)
{
    struct Case {
        const char *what;
        QByteArray list;
        int status; // 0: nobody listening
        const char *cause;
    } cases[] = {
        {"server error", "", 500, "The server 127.0.0.1 answered with error 500."},
        {"no list there", "", 404, "The server 127.0.0.1 answered with error 404."},
        {"malformed list", "<VersionControl><Software><Version>", 200,
         "The version list from 127.0.0.1 is not valid."},
        {"a list of 2 MiB", QByteArray(2 << 20, ' '), 200,
         "The version list from 127.0.0.1 is larger than 1 MiB: it is no version list of this program."},
        {"nobody listening", "", 0, "The server 127.0.0.1 refused the connection."},
    };
    for (const Case &c : cases) {
        if (c.status == 0)
            srv.stop();
        else
            setList(c.list, c.status);
        shown.clear();
        TfrmInterface w;
        w.updates().Update1Click(true);
        w.updates().DBUpdateClick(true);
        EXPECT_TRUE(shown.isEmpty()) << c.what;
        EXPECT_FALSE(page::LogText(w).contains("Network fault")) << c.what;

        w.ui->DBUpdate->trigger();
        ASSERT_EQ(kinds(), QStringList({"info"})) << c.what;
        EXPECT_EQ(shown[0].text, QStringLiteral("Network fault!Please check network connection.\n") + c.cause)
            << c.what;
    }
}

// The two checks are independent: a program entry without a download address does not keep
// the automatic run from offering a newer database.
TEST_F(UpdateTest, TheAutomaticDatabaseCheckRunsWhenTheProgramEntryHasNoUrl)
{
    setList(QStringLiteral("<VersionControl><Software><Version>2.0</Version></Software>"
                           "<Database><Version>2027-01-15</Version><ReadmeEn>%1</ReadmeEn><Url>%2</Url>"
                           "</Database></VersionControl>")
                .arg(url("/db-notes.txt"), url("/db.zip"))
                .toUtf8());
    onUpdateWindow = [](TfrmUpdate &u) {
        u.ui->btnCancel->click();
        return u.result();
    };
    TfrmInterface w;
    w.updates().FormActivate();
    ASSERT_TRUE(runUntil([&] { return !shown.isEmpty() && !w.updates().checks().running(); }));
    ASSERT_EQ(kinds(), QStringList({"update"}));
    EXPECT_EQ(shown[0].title, "Check Updates for Database");
    EXPECT_EQ(shown[0].text, "The wizard has found the following updates for Database.");
    EXPECT_EQ(shown[0].notes, "Database notes");
    EXPECT_TRUE(shown[0].installEnabled);
}

// A server that sends one byte every 2 s: the automatic check ends at its overall deadline,
// and Help > Update and Help > Database Update used meanwhile say that a check is running
// and are answered once it has ended.
TEST_F(UpdateTest, ASlowServerEndsAtTheDeadlineAndTheMenuIsAnsweredAfterIt)
{
    TestHttpServer slow(&certs);
    std::atomic<int> lists{0};
    std::string upToDate;
    slow.server.Get(kVersionListPath, [&](const httplib::Request &, httplib::Response &res) {
        if (lists++ > 0)
            return res.set_content(upToDate, "text/xml");
        res.set_content_provider(1000, "text/xml", [&slow](size_t, size_t, httplib::DataSink &sink) {
            slow.hold(std::chrono::seconds(2));
            return !slow.stopping() && sink.write("<", 1);
        });
    });
    slow.start();
    qputenv(kUpdateHostVariable, slow.host().toUtf8());
    upToDate = versionList("1.0.0", "2026-12-01", url("/Quendral-2.0.exe"), url("/db.zip")).toStdString();

    const ShortCheckDeadline deadline(4500);
    TfrmInterface w;
    QString logMeanwhile;
    QTimer::singleShot(500, &w, [&] {
        w.ui->Update1->trigger();
        w.ui->DBUpdate->trigger();
        logMeanwhile = page::LogText(w);
    });
    QElapsedTimer clock;
    clock.start();
    w.updates().FormActivate();
    ASSERT_TRUE(runUntil([&] { return shown.size() >= 2 && !w.updates().checks().running(); }, 20000));
    EXPECT_GE(clock.elapsed(), 4500);
    EXPECT_LT(clock.elapsed(), 9000);
    EXPECT_TRUE(logMeanwhile.contains(
        "An update check is running; the one you asked for follows as soon as the server replies."));
    // The program check the user joined names its fault; the database check follows.
    ASSERT_EQ(kinds(), QStringList({"info", "update"}));
    EXPECT_EQ(shown[0].text, "Network fault!Please check network connection.\n"
                             "The server 127.0.0.1 did not answer in time.");
    EXPECT_EQ(shown[1].text, "Your Database is up-to-date!");
    EXPECT_EQ(lists, 2);
    slow.stop();
}

// A host without a scheme is reached over https and must prove who it is; plain http only
// when the host names it, and the installer question then says that the download was not
// protected, in the interface language.
TEST_F(UpdateTest, PlainHttpOnlyWhenTheHostSaysSo)
{
    TestCertificates strangers("Unknown test authority");
    TestHttpServer plain, untrusted(&strangers);
    for (TestHttpServer *server : {&plain, &untrusted}) {
        serveUpdates(*server);
        server->start();
    }
    const QString question = "The installer has been downloaded. Start it now? The program closes while the "
                             "installer runs.";
    const QString warning =
        "\n\nWarning: the download was not protected (plain http://) and may have been changed on its way.";
    const QString german = QString::fromUtf8(
        "Das Installationsprogramm wurde heruntergeladen. Jetzt starten? Das Programm wird währenddessen "
        "beendet.\n\nAchtung: Der Download war nicht geschützt (einfaches http://) und kann unterwegs "
        "verändert worden sein.");
    const QString notTrusted =
        "Network fault!Please check network connection.\nThe server 127.0.0.1 could not "
        "prove its identity: its certificate is not trusted or the secure connection "
        "failed.";
    struct Case {
        const char *what;
        QString host;
        TestHttpServer *files; // the server the list names
        bool german;
        QStringList kinds;
        QString lastText;
    } cases[] = {
        {"https", srv.host(), &srv, false, {"update", "question"}, question},
        {"http named", plain.base(), &plain, false, {"update", "question"}, question + warning},
        {"http named, German", plain.base(), &plain, true, {"update", "question"}, german},
        {"no scheme, plain server", plain.host(), &plain, false, {"info"}, notTrusted},
        {"untrusted certificate", untrusted.host(), &untrusted, false, {"info"}, notTrusted},
        // An https list that names a plain address: nothing is fetched from it.
        {"https list, http installer",
         srv.host(),
         &plain,
         false,
         {"update"},
         "The wizard has found the following updates for application"},
    };
    confirmInstaller = false;
    onUpdateWindow = [](TfrmUpdate &u) {
        u.ui->btnInstall->click();
        return u.result();
    };
    for (const Case &c : cases) {
        qputenv(kUpdateHostVariable, c.host.toUtf8());
        setList(versionList("2.0", "2026-12-01", c.files->url("/Quendral-2.0.exe"), c.files->url("/db.zip")));
        shown.clear();
        const QStringList plainBefore = plain.log();
        TfrmInterface w;
        (c.german ? w.ui->German1 : w.ui->English1)->trigger(); // the choice is kept in lang.ini
        w.ui->Update1->trigger();
        ASSERT_EQ(kinds(), c.kinds) << c.what;
        EXPECT_EQ(shown.last().text, c.lastText) << c.what;
        EXPECT_TRUE(started.isEmpty()) << c.what;
        // The declined installer is gone.
        EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("_setup.exe")))) << c.what;
        if (c.kinds.size() == 1) {
            const QStringList plainRequests = plain.log().mid(plainBefore.size());
            EXPECT_TRUE(plainRequests.isEmpty()) << c.what << ": " << plainRequests.join(", ").toStdString();
        }
    }
}

TEST_F(UpdateTest, AFailedOrIncompleteFetchKeepsThePreviousValues)
{
    setList(versionList("2.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    TfrmInterface w;
    w.ui->Update1->trigger();
    ASSERT_EQ(w.updates().serverProgramVersion(), "2.0");
    const QString readme = w.updates().readmeUrl(), urls = w.updates().downloadUrls();

    const std::pair<QByteArray, int> failures[] = {
        {"<v><Software><Version>3.0</Version><ReadmeEn>x</ReadmeEn></Software></v>", 200}, // no Url
        {"not xml <", 200},
        {"", 404},
    };
    for (const auto &[list, status] : failures) {
        setList(list, status);
        w.ui->Update1->trigger();
        EXPECT_EQ(w.updates().serverProgramVersion(), "2.0") << list.constData();
        EXPECT_EQ(w.updates().readmeUrl(), readme);
        EXPECT_EQ(w.updates().downloadUrls(), urls);
    }
}

TEST_F(UpdateTest, AServerThatNeverAnswersCostsOneTimeOut)
{
    srv.stop();
    TestHttpServer silent(&certs);
    silent.server.Get(kVersionListPath,
                      [&silent](const httplib::Request &, httplib::Response &) { silent.hold(); });
    silent.start();
    qputenv(kUpdateHostVariable, silent.host().toUtf8());

    TfrmInterface w;
    QElapsedTimer clock;
    clock.start();
    w.updates().FormActivate();
    ASSERT_TRUE(runUntil([&] { return !silent.log().isEmpty() && !w.updates().checks().running(); }, 20000));
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_TRUE(shown.isEmpty());
    // The database check was not tried against the same silent server.
    EXPECT_EQ(silent.log().size(), 1);
    silent.stop();
}

// Watches where a package is unpacked: never on the GUI thread, which meanwhile goes on
// handling events (the first unpacked file waits until the window has handled one).
struct UnpackWatch {
    std::atomic<bool> onGuiThread{false};
    std::atomic<int> calls{0};
    std::atomic<bool> windowResponded{false};

    void install(TfrmUpdate &window)
    {
        window.FPackageRules.unpackProbe = [this, &window](int) {
            if (QThread::currentThread() == window.thread()) {
                onGuiThread = true;
                return true;
            }
            if (calls++ == 0) {
                const auto handled = std::make_shared<QSemaphore>();
                QMetaObject::invokeMethod(
                    &window, [handled] { handled->release(); }, Qt::QueuedConnection);
                windowResponded = handled->tryAcquire(1, 10000);
            }
            return true;
        };
    }
};

// `langIni` with every line of its model sections below their headers put through `change`
// (a null result leaves the line out).
QByteArray ModelSectionsChanged(const QByteArray &langIni,
                                const std::function<QByteArray(const QByteArray &)> &change)
{
    QList<QByteArray> lines = langIni.split('\n');
    bool model = false;
    QList<QByteArray> out;
    for (const QByteArray &line : lines) {
        if (line.startsWith('['))
            model = !line.startsWith("[common]");
        const QByteArray changed = model && !line.startsWith('[') ? change(line) : line;
        if (!changed.isNull())
            out << changed;
    }
    return out.join('\n');
}

// A version list of the database `version`, as a package holds it.
QByteArray PackageList(const char *version)
{
    return QByteArray("<VersionControl><Software><Version>1.0.0</Version></Software><Database><Version>") +
           version + "</Version></Database></VersionControl>";
}

TEST_F(UpdateTest, BrokenDownloadsAndHostilePackagesLeaveTheDatabasesAsTheyWere)
{
    enum Then { Close, CancelDuringDownload, CancelAfterFailure };
    const auto with = [this](const QList<ZipEntry> &extra) { return MakeZip(databaseEntries() + extra); };
    const QByteArray langIni = folder.read(QStringLiteral("lang.ini"));
    // Model sections that keep their headers and nothing else, or say they have no parameters.
    const QByteArray hollow = ModelSectionsChanged(langIni, [](const QByteArray &) { return QByteArray(); });
    const QByteArray noItems = ModelSectionsChanged(langIni, [](const QByteArray &line) {
        return line.startsWith("item=") ? QByteArray("item=0\r") : line;
    });
    // A firmware table whose answer never ends, and a batch list to ask it.
    const QByteArray endless = changedAirplaneDatabase(
        "update dbversion set name = '2027-01-15'; drop table software; create view software as "
        "with recursive r(x) as (select 1 union all select x + 1 from r) select x as key, 'G1.30' as "
        "bootloader_version, 1 as controller_key, '' as version, null as bootloader from r;");
    const QString settingsOnly = QStringLiteral(
        "a settings database holds plain tables only, without views, triggers or computed columns.");
    QByteArray headerOnly("SQLite format 3\0", 16);
    headerOnly += QByteArray(4080, '\x5a');
    // Unpacks to more than a database package may hold, while its headers claim 1000 bytes.
    const QByteArray bomb(kMaxDatabasePackageBytes + (1 << 20), '\0');
    struct Case {
        const char *what;
        QString addresses;
        QByteArray package;
        QString reason = {}; // the window's, below its headline; empty: not looked at
        Then then = Close;
        int stopAfterMoves = -1; // the program dies after this many moves into place
        const char *offered = "2027-01-15";
    } cases[] = {
        {"truncated", url("/db-short.zip"), databasePackage()},
        {"parent folder", url("/db.zip"), MakeZip({{"../escaped.db3", "x"}})},
        {"symlink", url("/db.zip"), MakeZip({{"airplane_settings.db3", "/etc/passwd", true}})},
        {"no database", url("/db.zip"), MakeZip({{"airplane_settings.db3", "not sqlite"}})},
        {"cancelled", url("/db-slow.zip"), QByteArray(), QString(), CancelDuringDownload},
        {"plugin", url("/db.zip"),
         with({{"imageformats/libqevil.so", "\x7f"
                                            "ELF"}})},
        {"qt.conf", url("/db.zip"), with({{"qt.conf", "[Paths]\nPlugins=help\n"}})},
        {"program", url("/db.zip"), with({{"quendral-boxsim", "#!/bin/sh\n"}})},
        {"header-valid broken database", url("/db.zip"),
         MakeZip({databaseEntries().first(), {"airplane_settings.db3", headerOnly}})},
        {"database without settings tables", url("/db.zip"),
         MakeZip({databaseEntries().first(), {"airplane_settings.db3", foreignDatabase()}})},
        {"bomb", url("/db.zip"), with({{"help/big.html", bomb, false, 1000}})},
        {"second address fails", url("/db.zip") + "|" + url("/missing.zip"), databasePackage(), QString(),
         CancelAfterFailure},
        {"interrupted", url("/db.zip"), with({{"help/new/notes.html", "notes"}}), QString(), Close, 3},
        {"an older package", url("/db.zip"),
         MakeZip({{"version_control.xml", PackageList("2020-01-01")},
                  {"airplane_settings.db3",
                   changedAirplaneDatabase("update dbversion set name = '2020-01-01'")}}),
         "The package brings the database version 2020-01-01, which is not newer than the installed version "
         "2026-12-01."},
        {"another version than offered", url("/db.zip"),
         MakeZip({{"version_control.xml", PackageList("2028-02-01")},
                  {"airplane_settings.db3",
                   changedAirplaneDatabase("update dbversion set name = '2028-02-01'")}}),
         "The package brings the database version 2028-02-01, but the update offered the version "
         "2027-01-15."},
        {"a version list without a database", url("/db.zip"),
         MakeZip({{"version_control.xml", PackageList("2099-12-31")}, {"help/new.html", "<p>new</p>"}}),
         "The package records the database version 2099-12-31 but holds no settings database of that "
         "version.",
         Close, -1, "2099-12-31"},
        {"hollow model sections", url("/db.zip"), with({{"lang.ini", hollow}}),
         "The parameter model [AIRPLANE QJ560] in the lang.ini of the package lacks page 1 that the "
         "installed "
         "one has: the controllers of that model would lose it."},
        {"models without parameters", url("/db.zip"), with({{"lang.ini", noItems}}),
         "The parameter model [AIRPLANE QJ560] in the lang.ini of the package lacks or hides parameter 1 "
         "that "
         "the installed one shows: the controllers of that model would lose it."},
        {"an install name in a folder", url("/db.zip"),
         with({{"help/_install.marker", "quendral install folder\n"}}),
         "The package may not replace \"help/_install.marker\""},
        {"an endless view", url("/db.zip"),
         MakeZip(
             {databaseEntries().first(),
              {"airplane_settings.db3", endless},
              {"airplane_version_control.ini", folder.read(QStringLiteral("airplane_version_control.ini"))}}),
         "airplane_settings.db3 in the package holds \"view software\": " + settingsOnly},
    };
    for (const Case &c : cases) {
        setList(versionList("1.0.0", c.offered, url("/Quendral-2.0.exe"), c.addresses));
        setPackage(c.package);
        shown.clear();
        const QMap<QString, QByteArray> before = allFiles();
        UnpackWatch watch;
        {
            TfrmInterface w;
            const bool communicating = w.session().commEnabled();
            onUpdateWindow = [&](TfrmUpdate &u) {
                if (c.then == CancelDuringDownload)
                    u.IdHTTP1->onProgress = [&u](qint64 received, qint64) {
                        if (received > 10000)
                            u.ui->btnCancel->click();
                    };
                if (c.stopAfterMoves >= 0)
                    u.FPackageRules.moveProbe = [n = c.stopAfterMoves](int moves) { return moves < n; };
                watch.install(u);
                u.ui->btnInstall->click();
                if (c.then != CancelDuringDownload) {
                    EXPECT_FALSE(u.FLastError.isEmpty()) << c.what;
                    EXPECT_TRUE(u.ui->Label1->text().startsWith("Update operate fail")) << c.what;
                }
                if (!c.reason.isEmpty()) {
                    EXPECT_EQ(u.FLastError, c.reason) << c.what;
                }
                if (c.then == CancelAfterFailure)
                    u.ui->btnCancel->click();
                return u.result();
            };
            w.ui->DBUpdate->trigger();
            // A cancelled run says nothing more; a failed one is reported once the window closes.
            EXPECT_EQ(kinds(), c.then == Close ? QStringList({"update", "info"}) : QStringList({"update"}))
                << c.what;
            if (c.then == Close) {
                EXPECT_EQ(shown.last().text, "Update operate fail,Please try again!");
            }
            if (c.stopAfterMoves < 0) {
                EXPECT_EQ(allFiles(), before) << c.what;
            }
            EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("../escaped.db3"))));
            EXPECT_EQ(w.session().commEnabled(), communicating) << c.what;
            EXPECT_EQ(w.updates().localDatabaseVersion(), "2026-12-01") << c.what;
        }
        EXPECT_FALSE(watch.onGuiThread) << c.what;
        if (watch.calls > 0) {
            EXPECT_TRUE(watch.windowResponded) << c.what;
        }
        // The next start finds every file as it was and no folder left behind.
        const TfrmInterface again;
        EXPECT_EQ(allFiles(), before) << c.what;
        EXPECT_EQ(again.updates().localDatabaseVersion(), "2026-12-01") << c.what;
    }
}

// The user's way: Help > Database Update in the menu bar, the real window, Download; the
// package is installed beside the program, the title shows its version and the box is
// identified anew against the new database.
TEST_F(UpdateTest, DatabaseUpdateFromTheHelpMenuInstallsAndReconnects)
{
    setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    // Besides the databases a package brings help pages and pictures.
    setPackage(MakeZip(databaseEntries() + QList<ZipEntry>{{"help/db-notes.html", "<p>notes</p>"},
                                                           {"images/", ""},
                                                           {"images/db.png", "picture"}}));

    struct Rig {
        VirtualEventPump pump;
        SimTransport transport;
        SimBox box;
        Rig()
        {
            EventPump::setInstance(&pump);
            HidController::setTransportOverride(&transport);
        }
        ~Rig()
        {
            HidController::setTransportOverride(nullptr);
            EventPump::setInstance(nullptr);
        }
    } rig;
    VirtualEventPump &pump = rig.pump;
    SimBox &box = rig.box;
    box.applyPreset(QStringLiteral("generic"));
    rig.transport.plug(&box);
    auto w = std::make_unique<TfrmInterface>();
    pump.pumpUntil([&] { return w->session().connected() && !w->session().isBusy(); },
                   pump.tickCount() + 5000);
    ASSERT_TRUE(w->session().connected());
    ASSERT_EQ(w->firmware().databaseVersion(), "2026-12-01");
    const int identifications = box.stats.infoRequests;

    onUpdateWindow = [](TfrmUpdate &u) {
        QTimer::singleShot(0, u.ui->btnInstall, &QPushButton::click);
        return u.exec();
    };
    QAction *item = nullptr;
    for (QAction *menu : w->menuBar()->actions())
        if (menu->menu())
            for (QAction *a : menu->menu()->actions())
                if (a == w->ui->DBUpdate)
                    item = a;
    ASSERT_NE(item, nullptr) << "Database Update is not in the menu bar";
    item->trigger();

    ASSERT_EQ(kinds(), QStringList({"update", "info"}));
    EXPECT_EQ(shown[0].notes, "Database notes");
    EXPECT_EQ(shown[1].text, "Update operate finished successfully!");
    EXPECT_EQ(w->updates().localDatabaseVersion(), "2027-01-15");
    EXPECT_TRUE(w->windowTitle().endsWith("        Database: 01-15-2027"));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("_dbupdate.zip"))));
    EXPECT_TRUE(folder.read(QStringLiteral("version_control.xml")).contains("2027-01-15"));
    EXPECT_EQ(folder.read(QStringLiteral("help/db-notes.html")), "<p>notes</p>");
    EXPECT_EQ(folder.read(QStringLiteral("images/db.png")), "picture");
    // Nothing of the install stays behind: no staging or backup folder, journal or lock.
    EXPECT_EQ(QDir(folder.path(QString()))
                  .entryList({"_unpack-*", "_backup-*", "_install.*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    // Communication is on as before, and the box is identified anew against the new database.
    EXPECT_TRUE(w->session().commEnabled());
    pump.pumpUntil(
        [&] {
            return box.stats.infoRequests > identifications && w->session().connected() &&
                   !w->session().isBusy();
        },
        pump.tickCount() + 5000);
    EXPECT_GT(box.stats.infoRequests, identifications);
    EXPECT_EQ(w->firmware().databaseVersion(), "2027-01-15");
    EXPECT_GT(w->firmware().form().cbFirmware->count(), 0);
    w.reset();
}

TEST_F(UpdateTest, AUserWhoSwitchedCommunicationOffKeepsItOffAfterAnInstall)
{
    setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    setPackage(databasePackage());
    onUpdateWindow = [](TfrmUpdate &u) {
        u.ui->btnInstall->click();
        return u.result();
    };
    TfrmInterface w;
    w.ui->btnConnect->click();
    ASSERT_FALSE(w.session().commEnabled());
    w.ui->DBUpdate->trigger();
    ASSERT_EQ(kinds(), QStringList({"update", "info"}));
    EXPECT_EQ(shown[1].text, "Update operate finished successfully!");
    EXPECT_FALSE(w.session().commEnabled());
    EXPECT_EQ(w.ui->btnConnect->text(), "Connect");
}

// A package that brings a new lang.ini: its texts show at once, and a language change and
// Exit afterwards write the language into the new file, not the old one back over it.
TEST_F(UpdateTest, ALangIniFromAPackageIsTheOneSavedAtExit)
{
    QByteArray langIni = folder.read(QStringLiteral("lang.ini"));
    ASSERT_TRUE(langIni.contains("\r\nlang=2\r\n"));
    langIni.replace("\r\nengTitle=KORVA TELIM Quendral\r\n", "\r\nengTitle=KORVA TELIM Quendral 2027\r\n");
    langIni.replace("\r\ndeTitle=KORVA TELIM Quendral\r\n", "\r\ndeTitle=KORVA TELIM Quendral Neu\r\n");
    ASSERT_TRUE(langIni.contains("Quendral Neu"));
    setList(versionList("1.0.0", "2027-01-15", url("/Quendral-2.0.exe"), url("/db.zip")));
    setPackage(MakeZip(databaseEntries() + QList<ZipEntry>{{"lang.ini", langIni}}));
    onUpdateWindow = [](TfrmUpdate &u) {
        u.ui->btnInstall->click();
        return u.result();
    };
    {
        TfrmInterface w;
        w.ui->DBUpdate->trigger();
        ASSERT_EQ(kinds(), QStringList({"update", "info"}));
        EXPECT_EQ(shown[1].text, "Update operate finished successfully!");
        EXPECT_EQ(w.windowTitle(), "KORVA TELIM Quendral 2027        Database: 01-15-2027");
        w.ui->German1->trigger();
        EXPECT_TRUE(w.windowTitle().startsWith("KORVA TELIM Quendral Neu"));
        w.ui->Exit1->trigger();
    }
    QByteArray expected = langIni;
    expected.replace("\r\nlang=2\r\n", "\r\nlang=3\r\n");
    EXPECT_EQ(folder.read(QStringLiteral("lang.ini")), expected);
}

} // namespace
