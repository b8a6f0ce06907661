/*
 * Serves one virtual box over a Unix SOCK_SEQPACKET socket. The transport watches the socket's
 * folder and emits devicesChanged only when the socket appears or goes. enumerate() offers the box
 * once a connection succeeds, keeps that connection for open(), and retries on a timer while the
 * path exists but nobody listens. Each opened device owns its socket and a reader thread. The
 * reader passes 65-byte messages on as input reports; when the peer closes, it marks the device
 * closed and queues a device change on the transport.
 */
#include "platform/virtualboxtransport.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{

bool socketExists(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

class VirtualBoxDevice final : public HidDevice
{
public:
    VirtualBoxDevice(const HidDeviceInfo &info, int fd, VirtualBoxTransport *transport)
        : HidDevice(info), m_fd(fd), m_transport(transport)
    {
        m_reader = std::thread([this] { readLoop(); });
    }
    ~VirtualBoxDevice() override
    {
        // Set before the shutdown, so that the reader, woken by an end of stream, returns without
        // marking the device closed or queuing a device change.
        m_stop = true;
        stopHandOver();
        ::shutdown(m_fd, SHUT_RDWR); // wakes the reader's recv
        // Joined before close, so the descriptor is not closed, and its number reused, while recv
        // still uses it.
        m_reader.join();
        ::close(m_fd);
    }
    bool isReadWrite() const override { return true; }
    bool write(const uint8_t *report, int length) override
    {
        if (m_closed)
            return false;
        uint8_t message[VirtualBoxTransport::kMessageSize] = {};
        // A shorter report is padded with zeros to the full message; a longer one is cut at 65
        // bytes.
        std::memcpy(message, report, size_t(qMin(length, VirtualBoxTransport::kMessageSize)));
        // MSG_NOSIGNAL makes a send on a closed connection fail instead of raising SIGPIPE; only a
        // whole message counts as written.
        return ::send(m_fd, message, sizeof message, MSG_NOSIGNAL) == ssize_t(sizeof message);
    }

private:
    void readLoop()
    {
        // A seqpacket recv returns at most one message; one longer than this buffer comes back cut
        // to 256 bytes and is then ignored below.
        uint8_t message[256];
        for (;;) {
            const ssize_t n = ::recv(m_fd, message, sizeof message, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (m_stop)
                return;
            // Zero means the peer closed; a failing recv is treated the same way.
            if (n <= 0) {
                // The peer closed the connection: the box went away.
                m_closed = true;
                // Copied so the queued call finds it null if the transport is gone by then.
                QPointer<VirtualBoxTransport> transport = m_transport;
                QMetaObject::invokeMethod(
                    this,
                    [transport] {
                        if (transport)
                            emit transport->devicesChanged();
                    },
                    Qt::QueuedConnection);
                return;
            }
            // Byte 0 is the report id and is dropped, so a 65-byte message gives a 64-byte report.
            if (n == VirtualBoxTransport::kMessageSize) // anything else is not a report
                handOverFromReader(QByteArray(reinterpret_cast<const char *>(message + 1), n - 1));
        }
    }

    int m_fd;
    QPointer<VirtualBoxTransport> m_transport;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_closed{false};
    std::thread m_reader;
};

} // namespace

VirtualBoxTransport::VirtualBoxTransport(const QString &socketPath, QObject *parent)
    : HidTransport(parent), m_path(QFileInfo(socketPath).absoluteFilePath())
{
    m_present = socketExists(m_path);
    m_watcher = new QFileSystemWatcher(this);
    // The folder is watched rather than the socket, since the socket may not exist yet and may
    // come and go.
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &VirtualBoxTransport::folderChanged);
}

VirtualBoxTransport::~VirtualBoxTransport()
{
    if (m_probeFd >= 0)
        ::close(m_probeFd);
}

QString VirtualBoxTransport::pathFromEnvironment()
{
    return qEnvironmentVariable("QUENDRAL_VIRTUAL_BOX");
}

void VirtualBoxTransport::folderChanged()
{
    // Other files of the folder are no device change.
    const bool present = socketExists(m_path);
    if (present == m_present)
        return;
    m_present = present;
    m_retries = 0;
    emit devicesChanged();
}

int VirtualBoxTransport::connectSocket() const
{
    const QByteArray path = QFile::encodeName(m_path);
    sockaddr_un addr{};
    // The >= test keeps a byte for the terminating NUL, and addr is zeroed, so the copied path
    // stays terminated.
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QList<HidDeviceInfo> VirtualBoxTransport::enumerate()
{
    // Only a socket somebody listens at is a box; a stale file is not.
    if (!socketExists(m_path)) {
        if (m_probeFd >= 0)
            ::close(m_probeFd);
        m_probeFd = -1;
        return {};
    }
    // A probe connection from an earlier scan or retry is reused, so repeated scans do not open
    // more connections.
    if (m_probeFd < 0)
        m_probeFd = connectSocket();
    if (m_probeFd < 0) {
        // The path may show up a moment before its owner listens there.
        scheduleRetry();
        return {};
    }
    return {{m_path, kVendorId, kProductId, productName()}};
}

void VirtualBoxTransport::scheduleRetry()
{
    // Only one timer waits at a time; calls made while it waits change nothing.
    if (m_retryPending)
        return;
    m_retryPending = true;
    // Quickly at first (the owner is about to listen), then slowly for as long as the path
    // exists: a simulator killed without cleaning up leaves its file behind, and the next one
    // may replace it without the folder showing a change.
    const int delay = m_retries < kMaxRetries ? kRetryMs : kSlowRetryMs;
    // For example, the first 20 retries wait 100 ms each, about 2 s in all, and every later one
    // waits 500 ms.
    ++m_retries;
    QTimer::singleShot(delay, this, [this] {
        m_retryPending = false;
        // Stops once a connection exists or the path is gone; folderChanged() reports the latter.
        if (m_probeFd >= 0 || !socketExists(m_path))
            return;
        m_probeFd = connectSocket();
        if (m_probeFd >= 0) {
            m_retries = 0;
            emit devicesChanged();
        } else {
            scheduleRetry();
        }
    });
}

HidDevice *VirtualBoxTransport::open(const HidDeviceInfo &info)
{
    // The device takes over the probe connection, and the transport forgets it so that it is not
    // closed twice.
    int fd = m_probeFd;
    m_probeFd = -1;
    if (fd < 0)
        fd = connectSocket();
    if (fd < 0)
        return new UnopenedHidDevice(info);
    return new VirtualBoxDevice(info, fd, this);
}
