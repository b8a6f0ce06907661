// HTTP requests against a real server on 127.0.0.1: bodies, sizes, redirects, and every way
// a request can end badly (error status, short body, no answer, a trickle past the deadline,
// cancel, size cap, an untrusted certificate), each named by its fault.
#include "platform/http.h"
#include "support/httpserver.h"
#include "support/readonlyfolder.h"
#include "support/smalldisk.h"
#include "support/testcert.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Gtest builds a new fixture for each test, so the routes below are registered on a fresh server
// every time, and a srv.stop() inside one test leaves the other tests' servers untouched.
class HttpTest : public ::testing::Test
{
protected:
    // Every route is registered before srv.start(), and each answers GET only; the tests pick
    // their fault by choosing the path.
    void SetUp() override
    {
        // The body is 17 bytes long, which is the figure the size checks in
        // GetFollowsRedirectsAndHeadTellsTheSize compare contentLength and received against.
        srv.server.Get("/list.xml", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<root>list</root>", "application/xml");
        });
        // Redirects to /list.xml on this same server, so a client that follows it must end up with
        // the same 17-byte body as a direct request.
        srv.server.Get("/moved", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("/list.xml");
        });
        // Sends the download somewhere this program does not go.
        srv.server.Get("/elsewhere", [](const httplib::Request &, httplib::Response &res) {
            // The target is a file: URL; EachFaultIsNamed expects the Redirected fault, with this
            // URL quoted in the error.
            res.set_redirect("file:///etc/passwd");
        });
        // Sets only a status and sends no body; the client is expected to report the HttpStatus
        // fault with "404" in its error.
        srv.server.Get("/missing",
                       [](const httplib::Request &, httplib::Response &res) { res.status = 404; });
        // Announces 1000 bytes, sends 100 and drops the connection.
        srv.server.Get("/short", [](const httplib::Request &, httplib::Response &res) {
            // Content-Length 1000 is sent up front. The first call (offset 0) writes 100 bytes,
            // and the next call (offset 100) returns false, which ends the response, so the client
            // sees 100 of the 1000 bytes.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         // Only the first call writes; any later call stops the
                                         // provider.
                                         if (offset > 0)
                                             return false;
                                         const std::string part(100, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        // The handler sets nothing on res and only calls srv.hold(); the cases below expect this
        // path to run out the client's read timeout with "No answer".
        srv.server.Get("/hang", [this](const httplib::Request &, httplib::Response &) { srv.hold(); });
        // 64 KiB in slow pieces.
        srv.server.Get("/slow", [](const httplib::Request &, httplib::Response &res) {
            // Each call sleeps 20 ms and then writes at most 4096 bytes. Offsets are multiples of
            // 4096, so all 16 pieces are full, and the whole 65536 bytes take about 320 ms, which
            // leaves time to cancel midway. The min keeps the last piece within the announced
            // size.
            res.set_content_provider(65536, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         const std::string part(std::min<size_t>(4096, 65536 - offset), 'y');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        // One byte every 200 ms: never idle for long, never done.
        srv.server.Get("/trickle", [this](const httplib::Request &, httplib::Response &res) {
            // Each call waits 200 ms and then writes one byte, so 1000 bytes would take about 200
            // s, far past any deadline a test sets. The provider returns false once srv.stopping()
            // is true or a write fails, which ends the response.
            res.set_content_provider(1000, "text/plain", [this](size_t, size_t, httplib::DataSink &sink) {
                srv.hold(std::chrono::milliseconds(200));
                return !srv.stopping() && sink.write("t", 1);
            });
        });
        // 20000 bytes without a size: in chunks, and up to the closing of the connection.
        srv.server.Get("/chunked", [](const httplib::Request &, httplib::Response &res) {
            // Sends no Content-Length and writes ten 2000-byte chunks. The call at offset 20000
            // calls done(), which sends the closing chunk.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink &sink) {
                                                 if (offset >= 20000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 const std::string part(2000, 'c');
                                                 return sink.write(part.data(), part.size());
                                             });
        });
        // The same 20000 bytes, in pieces of 'u', but without chunked encoding: only the end of
        // the connection marks the end of the body.
        srv.server.Get("/unsized", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                if (offset >= 20000) {
                    sink.done();
                    return true;
                }
                const std::string part(2000, 'u');
                return sink.write(part.data(), part.size());
            });
        });
        srv.start();
        http.setAllowPlainHttp(true); // this server speaks plain http
    }
    // Turns a path into an absolute URL on this fixture's server, with the port chosen when the
    // server started.
    QUrl url(const char *path) const { return QUrl(srv.url(QLatin1String(path))); }

    // Members are destroyed in reverse order, so the client is destroyed before the server it
    // talks to.
    TestHttpServer srv;
    HttpClient http;
};

TEST_F(HttpTest, GetFollowsRedirectsAndHeadTellsTheSize)
{
    // The direct path and the redirect must give identical results; contentLength is the announced
    // size and received is the count of bytes that came, both 17 here.
    for (const char *path : {"/list.xml", "/moved"}) {
        const HttpResult r = http.get(url(path));
        EXPECT_TRUE(r.ok) << path << " " << r.error.toStdString();
        EXPECT_EQ(r.body, "<root>list</root>") << path;
        EXPECT_EQ(r.contentLength, 17) << path;
        EXPECT_EQ(r.received, 17) << path;
    }
    // HEAD gets the size from the headers alone, so contentLength is 17 while the body stays
    // empty.
    const HttpResult head = http.head(url("/list.xml"));
    EXPECT_TRUE(head.ok);
    EXPECT_EQ(head.contentLength, 17);
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(HttpTest, FailuresAreReportedNeverTakenAsSuccess)
{
    // A 300 ms read timeout keeps /hang short, and the elapsed check below shows that the client
    // waited out the timeout rather than giving up early.
    http.setReadTimeout(300);
    struct Case {
        const char *path;
        const char *reason;
        bool timedOut;
    } cases[] = {
        {"/missing", "404", false},
        {"/short", "", false}, // a body that ends early
        {"/hang", "No answer", true},
    };
    for (const Case &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const HttpResult r = http.get(url(c.path));
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_NE(r.fault, HttpFault::None) << c.path;
        EXPECT_FALSE(r.error.isEmpty()) << c.path;
        // For /short the reason is empty and contains("") is always true, so only the non-empty
        // error check above applies to it.
        EXPECT_TRUE(r.error.contains(QLatin1String(c.reason))) << c.path << ": " << r.error.toStdString();
        EXPECT_EQ(r.timedOut, c.timedOut) << c.path;
        if (c.timedOut) {
            EXPECT_GE(clock.elapsed(), 300);
        }
    }
    // Nobody listening: a quick failure.
    const int port = srv.port;
    srv.stop();
    const HttpResult refused = http.get(QUrl(QStringLiteral("http://127.0.0.1:%1/list.xml").arg(port)));
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.timedOut);
}

TEST_F(HttpTest, FileDownloadKeepsNothingOfAFailedOrCancelledTransfer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("download.bin"));

    qint64 lastProgress = 0;
    // The progress callback receives the bytes so far and the announced total, which must be 65536
    // on every call for /slow.
    http.onProgress = [&](qint64 received, qint64 total) {
        lastProgress = received;
        EXPECT_EQ(total, 65536);
    };
    HttpResult r = http.getToFile(url("/slow"), path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(QFile(path).size(), 65536);
    // The last progress call reports the full 65536 bytes.
    EXPECT_EQ(lastProgress, 65536);

    // The callback is cleared here because its total check would fail for /short, which announces
    // 1000 bytes.
    http.onProgress = nullptr;
    // Downloads into the path that just held the complete 65536-byte file: after this failure no
    // file is left at that path.
    r = http.getToFile(url("/short"), path);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(path));

    // Cancels from inside the progress callback once at least 8192 bytes (two 4096-byte pieces)
    // have arrived.
    http.onProgress = [&](qint64 received, qint64) {
        if (received >= 8192)
            http.cancel();
    };
    r = http.getToFile(url("/slow"), path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(QFile::exists(path));
    // After a cancel the client must report that it is no longer running.
    EXPECT_FALSE(http.isRunning());
}

TEST_F(HttpTest, BodiesAreCappedAsTheyArrive)
{
    // The cap on bodies kept in memory: /slow announces 65536 bytes, more than 10000, and what was
    // kept must not exceed the cap.
    http.setMaxBodyBytes(10000);
    const HttpResult r = http.get(url("/slow"));
    EXPECT_FALSE(r.ok);
    EXPECT_LE(r.body.size(), 10000);

    QTemporaryDir dir;
    // File downloads have a cap of their own, set separately from the one for bodies kept in
    // memory.
    http.setMaxFileBytes(10000);
    const HttpResult f = http.getToFile(url("/slow"), dir.filePath(QStringLiteral("x")));
    EXPECT_FALSE(f.ok);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
}

// A body beyond the cap ends its request: at once when the answer announces its size, as soon
// as it passes the cap when it does not; nothing of it stays on the disk.
TEST_F(HttpTest, ABodyBeyondTheCapEndsTheRequestAsSoonAsThatIsKnown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x"));
    http.setMaxFileBytes(10000);
    // The second value is the most bytes that may arrive. /slow announces 65536, above the cap, so
    // it must stop before any body byte (0). The two routes without a size can be stopped only
    // once they pass the cap, and 10000 is five 2000-byte pieces.
    const std::pair<const char *, qint64> cases[] = {{"/slow", 0}, {"/chunked", 10000}, {"/unsized", 10000}};
    for (const auto &[route, mostReceived] : cases) {
        const HttpResult r = http.getToFile(url(route), path);
        EXPECT_FALSE(r.ok) << route;
        EXPECT_EQ(r.fault, HttpFault::TooLarge) << route << ": " << r.error.toStdString();
        EXPECT_LE(r.received, mostReceived) << route;
        EXPECT_FALSE(QFile::exists(path)) << route;
    }
}

// An answer without a size is whole when it ended cleanly: its last chunk came, or the
// server closed the connection after the bytes.
TEST_F(HttpTest, AnAnswerWithoutASizeIsWholeWhenItEndsCleanly)
{
    // A contentLength of -1 means that no size was announced; the count of bytes received and the
    // body must both still come to the full 20000.
    for (const char *route : {"/chunked", "/unsized"}) {
        const HttpResult r = http.get(url(route));
        EXPECT_TRUE(r.ok) << route << ": " << r.error.toStdString();
        EXPECT_EQ(r.contentLength, -1) << route;
        EXPECT_EQ(r.received, 20000) << route;
        EXPECT_EQ(r.body.size(), 20000) << route;
    }
}

// A download into a folder that cannot be written to fails before anything is fetched, with
// the system's reason.
TEST_F(HttpTest, ADownloadThatCannotBeStoredSaysWhy)
{
    QTemporaryDir dir;
    // The test skips itself when the folder could not be made read-only.
    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.active())
        GTEST_SKIP() << "no way to make a folder read-only here";
    // The number of requests the server logged so far; an equal count afterwards shows that the
    // failure came before anything was requested.
    const int requests = int(srv.log().size());
    const HttpResult r = http.getToFile(url("/list.xml"), dir.filePath(QStringLiteral("x")));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.fault, HttpFault::Storage);
    // The expected system reason depends on whether the test runs with effective user id 0.
    EXPECT_EQ(r.system, ::geteuid() == 0 ? "Read-only file system" : "Permission denied");
    EXPECT_EQ(srv.log().size(), requests);
}

// A disk that fills up during a download: the reason is the system's, also when the disk
// took part of a write before it was full, and nothing of the download stays.
TEST_F(HttpTest, AFullDiskIsNamed)
{
    QTemporaryDir dir;
    QStringList targets;
    // Every write to /dev/full fails as on a full disk.
    const QString full = dir.filePath(QStringLiteral("full.bin"));
    // On Unix QFile::link makes a symbolic link; /dev/full becomes a target only when the link
    // could be made.
    if (QFile::link(QStringLiteral("/dev/full"), full))
        targets << full;
    // A disk of 64 KiB with 50 KiB taken: the download's writes fill it midway.
    const QString small = dir.filePath(QStringLiteral("small"));
    QDir().mkpath(small);
    // A 64 KiB disk with 50 << 10 = 51200 bytes taken has about 14 KiB left, less than the 20000
    // bytes of /chunked, so a write runs out of space partway through.
    const SmallDisk disk(small, 64);
    QFile taken(small + QStringLiteral("/taken.bin"));
    if (disk.active() && taken.open(QIODevice::WriteOnly) && taken.write(QByteArray(50 << 10, 't')) > 0) {
        taken.close();
        targets << small + QStringLiteral("/download.bin");
    }
    if (targets.isEmpty())
        GTEST_SKIP() << "no way to fill a disk here";
    // Each target gets /chunked, whose 20000 bytes exceed the space left on either kind of target.
    for (const QString &path : targets) {
        const HttpResult r = http.getToFile(url("/chunked"), path);
        EXPECT_FALSE(r.ok) << path.toStdString();
        EXPECT_EQ(r.fault, HttpFault::Storage) << path.toStdString();
        EXPECT_EQ(r.system, "No space left on device") << path.toStdString();
        EXPECT_TRUE(r.error.contains("No space left on device")) << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    }
    // Guards that /dev/full was used as a target only where it exists.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/dev/full")) || !targets.contains(full));
}

TEST_F(HttpTest, AnAnswerThatTricklesEndsAtTheDeadline)
{
    // The 500 ms read timeout never fires, because a byte comes every 200 ms; only the 1200 ms
    // overall deadline can end the request. The 4000 ms upper bound below shows that it ended near
    // that deadline.
    http.setReadTimeout(500);
    http.setDeadline(1200);
    QElapsedTimer clock;
    clock.start();
    const HttpResult r = http.get(url("/trickle"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.fault, HttpFault::TimedOut);
    EXPECT_GT(r.received, 0); // data came, just too slowly
    EXPECT_GE(clock.elapsed(), 1200);
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(HttpTest, EachFaultIsNamed)
{
    // The port is saved while the server still runs, so the refused case can point at it after
    // srv.stop().
    const int port = srv.port;
    struct Case {
        QString address;
        HttpFault fault;
        const char *says;
    } cases[] = {
        {srv.url(QStringLiteral("/missing")), HttpFault::HttpStatus, "404"},
        {srv.url(QStringLiteral("/short")), HttpFault::Transfer, "ended after 100 of 1000 bytes"},
        {QStringLiteral("http://quendral-test-host.invalid/list.xml"), HttpFault::HostNotFound,
         "Unknown host"},
        {QStringLiteral("ftp://127.0.0.1/list.xml"), HttpFault::Address, "Not a web address"},
        {srv.url(QStringLiteral("/elsewhere")), HttpFault::Redirected, "file:///etc/passwd"},
        {QStringLiteral("http://127.0.0.1:%1/list.xml").arg(port), HttpFault::ConnectionRefused,
         "refused the connection"},
    };
    // A generous read timeout, so no case here fails by timing out instead of by the fault it
    // names.
    http.setReadTimeout(5000);
    for (const Case &c : cases) {
        // The server is stopped only when the loop reaches the refused case, which is listed last,
        // because every case before it needs the server running.
        if (c.fault == HttpFault::ConnectionRefused)
            srv.stop();
        const HttpResult r = http.get(QUrl(c.address));
        EXPECT_FALSE(r.ok) << c.address.toStdString();
        EXPECT_EQ(r.fault, c.fault) << c.address.toStdString() << ": " << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.says)))
            << c.address.toStdString() << ": " << r.error.toStdString();
    }
}

// https with the system's authorities plus the one a test adds; plain http only when allowed.
class HttpsTest : public ::testing::Test
{
protected:
    // Starts all three servers, each with the same /list.xml route, and then adds the authority of
    // ours to the trusted ones.
    void SetUp() override
    {
        for (TestHttpServer *server : {&trusted, &untrusted, &plain}) {
            server->server.Get("/list.xml", [](const httplib::Request &, httplib::Response &res) {
                res.set_content("<root>list</root>", "application/xml");
            });
            server->start();
        }
        SetAdditionalTrustedAuthorities({ours.authority()});
    }
    // Clears the added authorities, so no later test inherits trust in ours.
    void TearDown() override { SetAdditionalTrustedAuthorities({}); }

    // strangers is created with an authority of a different name that is never added to the
    // trusted set, so the untrusted server's certificate fails the check.
    TestCertificates ours, strangers{"Unknown test authority"};
    // trusted and untrusted each get a set of certificates; plain gets none and is used as the
    // plain-http server.
    TestHttpServer trusted{&ours}, untrusted{&strangers}, plain;
    HttpClient http;
};

TEST_F(HttpsTest, OnlyATrustedServerOrAnAllowedPlainOneIsFetched)
{
    struct Case {
        const char *what;
        TestHttpServer *server;
        bool allowPlain;
        HttpFault fault;
        const char *says;
    } cases[] = {
        {"trusted https", &trusted, false, HttpFault::None, ""},
        {"untrusted https", &untrusted, true, HttpFault::Tls, "is not trusted"},
        {"plain http, not allowed", &plain, false, HttpFault::Address, "Not a protected (https) address"},
        {"plain http, allowed", &plain, true, HttpFault::None, ""},
    };
    // The untrusted case allows plain http, which shows that allowing plain http does not loosen
    // the certificate check.
    for (const Case &c : cases) {
        http.setAllowPlainHttp(c.allowPlain);
        // Taken before each request; when the request fails, an unchanged count shows that the
        // client refused before the server logged a request.
        const int requestsBefore = c.server->log().size();
        const HttpResult r = http.get(QUrl(c.server->url(QStringLiteral("/list.xml"))));
        EXPECT_EQ(r.ok, c.fault == HttpFault::None) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(r.fault, c.fault) << c.what;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << c.what << ": " << r.error.toStdString();
        if (r.ok)
            EXPECT_EQ(r.body, "<root>list</root>") << c.what;
        else
            EXPECT_EQ(c.server->log().size(), requestsBefore) << c.what << ": the request went out";
    }
}

} // namespace
