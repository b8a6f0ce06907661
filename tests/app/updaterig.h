/*
 * Runs the update checks against a local server and records their dialogs instead of showing them.
 * SetUp registers the routes, starts the server, points the update host variable at it and trusts
 * its test authority, then hands modal dialogs to answer and shell starts to the started list.
 * Tests change what the server returns through setList and setPackage, which share a mutex with
 * the route handlers because those run on the server's own threads. The database helpers build
 * package contents by editing copies of the shipped airplane database in the program folder with
 * SQLite and removing each copy afterwards.
 */
#pragma once
// The update tests' rig: a download server on 127.0.0.1 (https with a test authority) serving
// the version list, notes, packages and installers; a program folder with the shipped files;
// and recorders for the dialogs the checks show.
#include "app/frminfo.h"
#include "app/link/firmwarecontroller.h"
#include "app/updates/frmupdate.h"
#include "app/updates/updatescontroller.h"
#include "app/window/frminterface.h"
#include "platform/eventpump.h"
#include "platform/hidcontroller.h"
#include "platform/http.h"
#include "simbox.h"
#include "simtransport.h"
#include "support/foldersnapshot.h"
#include "support/httpserver.h"
#include "support/programfolder.h"
#include "support/zipmaker.h"
#include "tools/databasepackage.h"
#include "tools/updatecheck.h"
#include "ui_frminfo.h"
#include "ui_frminterface.h"
#include "ui_frmupdate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace updaterig
{

// Installer body of 30000 bytes, served by "/setup.exe" and "/Quendral-2.0.exe"; it differs in
// size from the 999 bytes that "/setup.exe" sends to a HEAD request.
const QByteArray kSetup(30000, 'S');

// Placeholders %1 to %5 take program, database, programUrls, databaseUrls and the root of the
// version list address for the current update host, in that order, so the notes links resolve to
// this server's "/notes-en.txt", "/notes-de.txt" and "/db-notes.txt".
inline QByteArray versionList(const QString &program, const QString &database, const QString &programUrls,
                              const QString &databaseUrls)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VersionControl>"
               "<Software><Version>%1</Version><ReadmeEn>%5/notes-en.txt</ReadmeEn>"
               "<ReadmeDe>%5/notes-de.txt</ReadmeDe><Url>%3</Url></Software>"
               "<Database><Version>%2</Version><ReadmeEn>%5/db-notes.txt</ReadmeEn><Url>%4</Url></Database>"
               "</VersionControl>")
        .arg(program, database, programUrls, databaseUrls,
             VersionListUrl(UpdateHost(QString())).adjusted(QUrl::RemovePath).toString())
        .toUtf8();
}

// The update checks of the windows made while it lives give up on a request after `ms`.
struct ShortCheckDeadline {
    // Copying is deleted, so exactly one destructor sets the deadline back to 0 for the checks
    // that follow.
    explicit ShortCheckDeadline(int ms) { UpdatesController::SetCheckDeadline(ms); }
    ~ShortCheckDeadline() { UpdatesController::SetCheckDeadline(0); }
    ShortCheckDeadline(const ShortCheckDeadline &) = delete;
    ShortCheckDeadline &operator=(const ShortCheckDeadline &) = delete;
};

// What a dialog showed: its title and texts.
struct Shown {
    // Set by answer, which picks the kind from the dialog's class.
    QString kind; // "update", "info", "question", "other"
    QString title;
    QString text;
    // The install button state and the notes are filled only for update windows.
    bool installVisible = false;
    bool installEnabled = false;
    QString notes;
};

class UpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Routes are registered before start, so no request can reach the server before its
        // handlers exist.
        serveUpdates(srv);
        srv.start();
        qputenv(kUpdateHostVariable, srv.host().toUtf8());
        // Without the test authority the https requests to the local server would not validate.
        SetAdditionalTrustedAuthorities({certs.authority()});

        // The main window closes in some tests; that must not end the event loops that follow.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Dialogs go to answer instead of running modally, so no test waits on a person.
        SetModalRunner([this](QDialog *d) { return answer(d); });
        // Every opened address is recorded and reported as started, so nothing really launches.
        SetShellHandler([this](const QUrl &url) {
            started << url;
            return true;
        });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order.
        SetAdditionalTrustedAuthorities({});
        qunsetenv(kUpdateHostVariable);
        srv.stop();
    }

    // The download server's files.
    void serveUpdates(TestHttpServer &server)
    {
        httplib::Server &s = server.server;
        // A status other than 200 set through setList is sent with no body; otherwise the current
        // list is served as XML.
        s.Get(kVersionListPath, [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_listStatus != 200)
                res.status = m_listStatus;
            else
                res.set_content(m_list.toStdString(), "text/xml");
        });
        s.Get("/list-hangs", [](const httplib::Request &, httplib::Response &) {});
        s.Get("/notes-en.txt", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("English notes", "text/plain");
        });
        s.Get("/db-notes.txt", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("Database notes", "text/plain");
        });
        s.Get("/notes-de.txt", [](const httplib::Request &, httplib::Response &res) {
            // Ends in a two-byte UTF-8 character, so the notes must be read as UTF-8 to show it.
            res.set_content("Deutsche Hinweise \xc3\xa4", "text/plain");
        });
        s.Get("/db.zip", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            res.set_content(m_package.toStdString(), "application/zip");
        });
        // Announces the full package length but sends only the first half: the call at offset 0
        // writes half, and the next call, for example at offset 500 of a 1000-byte package,
        // returns false, which ends the response early.
        s.Get("/db-short.zip", [this](const httplib::Request &, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string half = m_package.left(m_package.size() / 2).toStdString();
            res.set_content_provider(size_t(m_package.size()), "application/zip",
                                     [half](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset > 0)
                                             return false;
                                         sink.write(half.data(), half.size());
                                         return true;
                                     });
        });
        // Sends 200000 bytes in 2000-byte pieces with a 20 ms pause before each, so 100 pieces
        // take about two seconds.
        s.Get("/db-slow.zip", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(200000, "application/zip",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         // The clamp makes the last piece no longer than what
                                         // remains.
                                         const std::string part(std::min<size_t>(2000, 200000 - offset), 'z');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        // The package with `whileDownloading` run after its first half. Meanwhile a byte is sent
        // now and then, so that the download does not time out while it lasts.
        s.Get("/db-held.zip", [this](const httplib::Request &, httplib::Response &res) {
            // The lock is held only while the package is copied into `whole`; the provider runs
            // later from that copy, so a setPackage during the download does not change the bytes
            // sent.
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::string whole = m_package.toStdString();
            res.set_content_provider(whole.size(), "application/zip",
                                     [this, whole](size_t offset, size_t, httplib::DataSink &sink) {
                                         // The first call sends the first half, rounded down for
                                         // odd sizes.
                                         if (offset == 0)
                                             return sink.write(whole.data(), whole.size() / 2);
                                         // The worker thread references the local flag, so
                                         // work.join must come before this call returns.
                                         std::atomic<bool> done{false};
                                         std::thread work([&] {
                                             if (whileDownloading)
                                                 whileDownloading();
                                             done = true;
                                         });
                                         size_t sent = offset;
                                         bool open = true;
                                         // Trickles single bytes every 250 ms until the worker
                                         // finishes, the client closes, or only one byte is left;
                                         // for 1000 bytes, at most bytes 500 to 998 go out this
                                         // way before the rest.
                                         while (open && !done && sent + 1 < whole.size()) {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(250));
                                             open = sink.write(whole.data() + sent++, 1);
                                         }
                                         work.join();
                                         // After the client closes, the remainder is not sent and
                                         // false ends the response.
                                         return open && sink.write(whole.data() + sent, whole.size() - sent);
                                     });
        });
        // An installer whose size request tells another size than the download brings.
        s.Get("/setup.exe", [](const httplib::Request &req, httplib::Response &res) {
            // The request method tells the size request (HEAD) from the download.
            res.set_content(req.method == "HEAD" ? std::string(999, 'x') : kSetup.toStdString(),
                            "application/octet-stream");
        });
        s.Get("/x/lang.ini", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("[common]\r\nlang=1\r\n", "text/plain");
        });
        s.Get("/Quendral-2.0.exe", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(kSetup.toStdString(), "application/octet-stream");
        });
    }

    // Records what the dialog shows and answers it without showing it. An update window's result
    // comes from onUpdateWindow when set, else Rejected. A message box gets its Yes or No button
    // clicked according to confirmInstaller. Info windows and any other dialog are accepted.
    int answer(QDialog *d)
    {
        Shown s;
        s.title = d->windowTitle();
        if (auto *u = qobject_cast<TfrmUpdate *>(d)) {
            s.kind = QStringLiteral("update");
            s.text = u->ui->Label1->text();
            s.installVisible = !u->ui->btnInstall->isHidden();
            s.installEnabled = u->ui->btnInstall->isEnabled();
            s.notes = u->ui->JvMemo1->toPlainText();
            shown << s;
            if (onUpdateWindow)
                return onUpdateWindow(*u);
            return QDialog::Rejected;
        }
        if (auto *box = qobject_cast<QMessageBox *>(d)) {
            s.kind = QStringLiteral("question");
            s.text = box->text();
            shown << s;
            box->button(confirmInstaller ? QMessageBox::Yes : QMessageBox::No)->click();
            return 0;
        }
        if (auto *info = qobject_cast<TfrmInfo *>(d)) {
            s.kind = QStringLiteral("info");
            s.text = info->ui->Label1->text();
            shown << s;
            return QDialog::Accepted;
        }
        s.kind = QStringLiteral("other");
        shown << s;
        return QDialog::Accepted;
    }
    // Kinds in the order the dialogs appeared, for comparing whole sequences.
    QStringList kinds() const
    {
        QStringList k;
        for (const Shown &s : shown)
            k << s.kind;
        return k;
    }
    // Takes the mutex because the server reads these values on its own threads.
    void setList(const QByteArray &list, int status = 200)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_list = list;
        m_listStatus = status;
    }
    void setPackage(const QByteArray &zip)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_package = zip;
    }
    QString url(const char *path) const { return srv.url(QLatin1String(path)); }
    // The program folder's files, without the window's own start-up leftovers.
    QMap<QString, QByteArray> programFiles() const
    {
        QMap<QString, QByteArray> files;
        const QDir dir(folder.path(QString()));
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            files.insert(name, folder.read(name));
        return files;
    }
    // A package with a new version list (database 2027-01-15) and the airplane database.
    QList<ZipEntry> databaseEntries()
    {
        // The package's own version list names software 1.0.0, so only the database version is
        // new.
        return {{"version_control.xml",
                 "<VersionControl><Software><Version>1.0.0</Version></Software>"
                 "<Database><Version>2027-01-15</Version></Database></VersionControl>"},
                {"airplane_settings.db3", newAirplaneDatabase()}};
    }
    QByteArray databasePackage() { return MakeZip(databaseEntries()); }
    // A database that SQLite opens but that is no settings database.
    QByteArray foreignDatabase()
    {
        // Built inside the program folder and deleted after reading, so it never appears among the
        // program's files. A failed EXPECT is reported but the function still goes on.
        const QString path = folder.path(QStringLiteral("foreign.db3"));
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(
            sqlite3_exec(db, "create table dbversion(name text); insert into dbversion values('2027-01-15')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        const QByteArray bytes = folder.read(QStringLiteral("foreign.db3"));
        folder.remove(QStringLiteral("foreign.db3"));
        return bytes;
    }
    // Every file and folder below the program folder with its bytes.
    QMap<QString, QByteArray> allFiles() const { return FolderSnapshot(folder.path(QString())); }
    // The shipped airplane database with the new version written into it.
    QByteArray newAirplaneDatabase()
    {
        // QFile::copy does not overwrite an existing file, so removing the copy at the end lets
        // each call start from the shipped database.
        const QString copy = folder.path(QStringLiteral("new.db3"));
        QFile::copy(folder.path(QStringLiteral("airplane_settings.db3")), copy);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(copy.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "update dbversion set name = '2027-01-15'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        const QByteArray bytes = folder.read(QStringLiteral("new.db3"));
        folder.remove(QStringLiteral("new.db3"));
        return bytes;
    }
    // The shipped airplane database after `sql`.
    QByteArray changedAirplaneDatabase(const QByteArray &sql)
    {
        const QString copy = folder.path(QStringLiteral("changed.db3"));
        QFile::copy(folder.path(QStringLiteral("airplane_settings.db3")), copy);
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(copy.toUtf8().constData(), &db), SQLITE_OK);
        // A failing statement is printed with the failure.
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
        sqlite3_close(db);
        const QByteArray bytes = folder.read(QStringLiteral("changed.db3"));
        folder.remove(QStringLiteral("changed.db3"));
        return bytes;
    }
    // Events run until `done` holds (at most `ms`).
    static bool runUntil(const std::function<bool()> &done, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    ProgramFolder folder;
    // Declared before srv, so the certificates exist when srv is built with their address.
    TestCertificates certs;
    TestHttpServer srv{&certs};
    QList<Shown> shown;
    QList<QUrl> started;
    // Decides the result of each update window; when empty, update windows are rejected.
    std::function<int(TfrmUpdate &)> onUpdateWindow;
    // Run by the server in the middle of a download of "/db-held.zip".
    std::function<void()> whileDownloading;
    // True clicks Yes in the installer question, false clicks No.
    bool confirmInstaller = true;

private:
    // Guards m_list, m_listStatus and m_package, which tests set and server threads read.
    std::mutex m_mutex;
    QByteArray m_list;
    int m_listStatus = 200;
    QByteArray m_package;
};

} // namespace updaterig
