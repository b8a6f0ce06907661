/*
 * Serves one SimBox over a Unix SOCK_SEQPACKET socket on the GUI thread, with QSocketNotifiers
 * waking acceptClient and readClient. Each 65-byte message read is fed to the box as a report;
 * each payload the box sends is wrapped in a 65-byte message whose first byte is an input report
 * id derived from the payload. With a positive latency, a DelayLine delays both directions, and
 * m_liveFd, shared with the scheduled sends, makes a send skip once its client has been replaced
 * or closed. Each accept, disconnect and unplug resets the box so no transfer spans two clients.
 */
#include "socketserver.h"

#include "delayline.h"
#include "platform/eventpump.h"
#include "simbox.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// One report id byte followed by a 64-byte payload.
constexpr int kMessageSize = 65;

// The input report id follows the packet's length, like the host's output reports.
uint8_t inputReportId(const QByteArray &payload)
{
    // A 4-byte packet whose third byte is the complement of its second counts as length 4;
    // otherwise the length is the third byte plus 8, e.g. 16 gives 24, and a payload under 3 bytes
    // gives 0.
    const auto *p = reinterpret_cast<const uint8_t *>(payload.constData());
    if (payload.size() >= 4 && p[2] == uint8_t(p[1] ^ 0xFF))
        return ReportIdForLength(4);
    return ReportIdForLength(payload.size() >= 3 ? size_t(p[2]) + 8 : 0);
}

} // namespace

BoxSocketServer::BoxSocketServer(SimBox &box, const QString &path, int latencyMs, QObject *parent)
    : QObject(parent), m_box(box), m_path(path), m_latencyMs(latencyMs),
      m_liveFd(std::make_shared<std::atomic<int>>(-1))
{
    // Without a delay line, reports go to the box and replies to the client directly.
    if (m_latencyMs > 0)
        m_line = std::make_unique<DelayLine>();
    m_box.setSender([this](const QByteArray &payload) { sendToClient(payload); });
}

BoxSocketServer::~BoxSocketServer()
{
    // The path goes before the connection, and the delay line last.
    stopListening();
    closeClient();
    m_line.reset();
}

bool BoxSocketServer::listen(QString *error)
{
    // Bound and listening under a temporary name first, then renamed into place: the path
    // never shows up before somebody listens at it.
    const QByteArray finalPath = QFile::encodeName(m_path);
    // The process id keeps two servers aiming at one path from sharing a temporary name.
    const QByteArray path = finalPath + ".tmp" + QByteArray::number(::getpid());
    sockaddr_un addr{};
    // `>=` leaves room for the terminating zero, which the zeroed sockaddr already holds.
    if (size_t(path.size()) >= sizeof addr.sun_path) {
        *error = QStringLiteral("socket path too long: %1").arg(m_path);
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Nonblocking, so accept and recv return EAGAIN instead of stalling the GUI thread.
    m_listenFd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::unlink(path.constData());
    // rename replaces any file already at the final path in one step, so the path is never missing
    // or unbound in between.
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 4) != 0 || ::rename(path.constData(), finalPath.constData()) != 0) {
        ::unlink(path.constData());
        *error = QStringLiteral("%1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_listenNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &BoxSocketServer::acceptClient);
    return true;
}

void BoxSocketServer::stopListening()
{
    // The notifier goes before the descriptor is closed, so it never watches a closed one.
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

void BoxSocketServer::unplug()
{
    // Path first, then the connection: the program's rescan must not find the box again.
    stopListening();
    closeClient();
    m_box.reset();
}

void BoxSocketServer::replug()
{
    QString error;
    // Listens again only when not already listening; the failure has no caller to return to, so it
    // goes to stderr.
    if (m_listenFd < 0 && !listen(&error))
        std::fprintf(stderr, "quendral-boxsim: cannot listen again: %s\n", qPrintable(error));
}

void BoxSocketServer::acceptClient()
{
    // Failure, e.g. EAGAIN when the client gave up before being accepted, leaves the current
    // client as it is.
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // A new connection replaces the old one: the old client is closed (clientGone fires) and the
    // box forgets its transfer.
    closeClient();
    m_box.reset();
    m_clientFd = fd;
    m_liveFd->store(fd);
    m_clientNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_clientNotifier, &QSocketNotifier::activated, this, &BoxSocketServer::readClient);
    emit clientConnected();
}

void BoxSocketServer::closeClient()
{
    if (m_clientFd < 0)
        return;
    delete m_clientNotifier;
    m_clientNotifier = nullptr;
    // Cleared before the close, so delay-line sends already queued for this client find it gone
    // and skip.
    m_liveFd->store(-1);
    ::close(m_clientFd);
    m_clientFd = -1;
    emit clientGone();
}

void BoxSocketServer::readClient()
{
    // Drains every queued message until EAGAIN, as one notifier activation can stand for several.
    for (;;) {
        uint8_t message[256];
        const ssize_t n = ::recv(m_clientFd, message, sizeof message, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Zero means the client closed; any other error is treated the same way.
        if (n <= 0) {
            closeClient();
            m_box.reset();
            return;
        }
        // A longer message is cut to the buffer and a shorter one is not a whole report, so any
        // size other than 65 is skipped.
        if (n != kMessageSize)
            continue; // not a report
        const QByteArray report(reinterpret_cast<const char *>(message), int(n));
        if (!m_line) {
            m_box.receiveReport(message, int(n));
            continue;
        }
        QPointer<BoxSocketServer> self(this);
        // The delayed report returns to the server's thread through a queued call, and `self` is
        // checked again there before touching the box.
        m_line->schedule(std::chrono::milliseconds(m_latencyMs), [self, report] {
            QMetaObject::invokeMethod(
                self,
                [self, report] {
                    if (self)
                        self->m_box.receiveReport(reinterpret_cast<const uint8_t *>(report.constData()),
                                                  int(report.size()));
                },
                Qt::QueuedConnection);
        });
    }
}

void BoxSocketServer::sendToClient(const QByteArray &payload)
{
    if (m_clientFd < 0)
        return;
    // Zero-filled: a payload shorter than 64 bytes is padded and a longer one cut to 64.
    QByteArray message(kMessageSize, '\0');
    message[0] = char(inputReportId(payload));
    std::memcpy(message.data() + 1, payload.constData(),
                size_t(qMin<qsizetype>(payload.size(), kMessageSize - 1)));
    const int fd = m_clientFd;
    // The descriptor is captured now and compared with the live one at send time, so a reply for a
    // closed client is dropped.
    auto send = [live = m_liveFd, fd, message] {
        if (live->load() == fd)
            ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
    };
    // With the delay line, the reply waits m_latencyMs as well, on top of the same delay on the
    // way in.
    if (m_line)
        m_line->schedule(std::chrono::milliseconds(m_latencyMs), send);
    else
        send();
}
