// The virtual box socket contract, with the simulator's server in this process and real
// time (bounded waits only).
#include "link/boxpackets.h"
#include "platform/eventpump.h"
#include "platform/virtualboxtransport.h"
#include "simbox.h"
#include "socketserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// Counts a transport's device-change notices.
struct ChangeCount {
    int n = 0;
    explicit ChangeCount(HidTransport &t)
    {
        QObject::connect(&t, &HidTransport::devicesChanged, [this] {
            ++n;
            EventPump::instance().wake();
        });
    }
    int count() const { return n; }
};

bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    EventPump &pump = EventPump::instance();
    return pump.pumpUntil(done, pump.tickCount() + quint64(ms));
}

struct Received {
    QList<QByteArray> payloads;
    void attach(HidDevice *device)
    {
        device->setInputHandler([this, device](const uint8_t *d, int n) {
            payloads.append(QByteArray(reinterpret_cast<const char *>(d), n));
            device->inputTaken();
            EventPump::instance().wake();
        });
    }
};

TEST(VirtualBox, OffersTheListeningBoxAndCarriesReports)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("box.sock");
    VirtualBoxTransport transport(path);
    EXPECT_TRUE(transport.enumerate().isEmpty());

    SimBox box;
    BoxSocketServer server(box, path, 0);
    QString error;
    ASSERT_TRUE(server.listen(&error)) << error.toStdString();
    const QList<HidDeviceInfo> found = transport.enumerate();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].vendorId, 0x10C4);
    EXPECT_EQ(found[0].productId, 0x82CD);
    EXPECT_EQ(found[0].productName, "Virtual Program Box");

    std::unique_ptr<HidDevice> device(transport.open(found[0]));
    ASSERT_TRUE(device->isReadWrite());
    Received received;
    received.attach(device.get());
    const auto report = BuildOutputReport(BuildShortPacket({}, bcHandshake));
    ASSERT_TRUE(device->write(report.data(), 65));
    ASSERT_TRUE(waitFor([&] { return !received.payloads.isEmpty(); }));
    EXPECT_EQ(received.payloads[0].size(), 64); // the report id is dropped
    EXPECT_EQ(received.payloads[0].left(4).toHex(' '), "a5 01 fe 5a");
    EXPECT_EQ(box.stats.handshakes, 1);

    // The peer closing the connection is a removal.
    ChangeCount changes(transport);
    server.unplug();
    ASSERT_TRUE(waitFor([&] { return changes.count() > 0; }));
    EXPECT_FALSE(device->write(report.data(), 65));
    EXPECT_TRUE(transport.enumerate().isEmpty());
}

TEST(VirtualBox, PathAppearingAndVanishingAreDeviceChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("box.sock");
    VirtualBoxTransport transport(path);
    ChangeCount changes(transport);
    SimBox box;
    auto server = std::make_unique<BoxSocketServer>(box, path, 0);
    QString error;
    ASSERT_TRUE(server->listen(&error));
    ASSERT_TRUE(waitFor([&] { return changes.count() == 1; }));
    // Other files of the folder are no change.
    QFile other(dir.filePath("other.txt"));
    other.open(QIODevice::WriteOnly);
    other.close();
    server.reset();
    ASSERT_TRUE(waitFor([&] { return changes.count() >= 2; }));
    EventPump::instance().waitMilliseconds(50);
    EXPECT_EQ(changes.count(), 2);
}

// A socket bound to `path` that nobody listens on yet; -1 when it cannot be bound.
int boundSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return -1;
    return fd;
}

TEST(VirtualBox, AStaleSocketFileIsNoBoxUntilSomebodyListens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("box.sock");
    // Bound, not listening: the path exists but nobody answers.
    const int fd = boundSocket(path);
    ASSERT_GE(fd, 0);

    VirtualBoxTransport transport(path);
    ChangeCount changes(transport);
    EXPECT_TRUE(transport.enumerate().isEmpty());
    // Its owner starts listening a little later: the transport looks again by itself.
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_TRUE(waitFor([&] { return changes.count() > 0; }));
    EXPECT_EQ(transport.enumerate().size(), 1);
    ::close(fd);
}

TEST(VirtualBox, ABoxIsFoundAgainLongAfterItsFileWentStale)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("box.sock");
    // A simulator killed without removing its socket file leaves this behind.
    const int fd = boundSocket(path);
    ASSERT_GE(fd, 0);

    VirtualBoxTransport transport(path);
    ChangeCount changes(transport);
    EXPECT_TRUE(transport.enumerate().isEmpty());
    // Well after the quick retries are used up, somebody listens there again.
    EventPump::instance().waitMilliseconds(2300);
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_TRUE(waitFor([&] { return changes.count() > 0; }));
    EXPECT_EQ(transport.enumerate().size(), 1);
    ::close(fd);
}

} // namespace
