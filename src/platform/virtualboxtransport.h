#pragma once
// A virtual program box reached through a local socket, so the whole program can run
// against a simulator process. While a SOCK_SEQPACKET Unix socket listens at the path, every
// scan offers one box (vendor 0x10C4, product 0x82CD, "Virtual Program Box"). Each output
// report goes out as one 65-byte message (report id, then 64 bytes); each 65-byte message
// that comes back is one input report, whose id byte is dropped. The path appearing or
// disappearing, and the peer closing the connection, count as device changes.
#include "platform/hidtransport.h"

class QFileSystemWatcher;

class VirtualBoxTransport final : public HidTransport
{
    Q_OBJECT
public:
    static constexpr quint16 kVendorId = 0x10C4;
    static constexpr quint16 kProductId = 0x82CD;
    static constexpr int kMessageSize = 65;

    explicit VirtualBoxTransport(const QString &socketPath, QObject *parent = nullptr);
    ~VirtualBoxTransport() override;

    // The path from QUENDRAL_VIRTUAL_BOX, empty when unset.
    static QString pathFromEnvironment();
    static QString productName() { return QStringLiteral("Virtual Program Box"); }

    QList<HidDeviceInfo> enumerate() override;
    HidDevice *open(const HidDeviceInfo &info) override;

private:
    void folderChanged();
    int connectSocket() const;
    void scheduleRetry();

    static constexpr int kRetryMs = 100;
    static constexpr int kMaxRetries = 20; // quick ones, then kSlowRetryMs apart
    static constexpr int kSlowRetryMs = 500;

    QString m_path;
    QFileSystemWatcher *m_watcher = nullptr;
    bool m_present = false;
    int m_probeFd = -1; // connection made by a scan or a retry, handed to open()
    bool m_retryPending = false;
    int m_retries = 0;
};
