#pragma once
// quendral-boxsim's side of the virtual box socket: listens at a path (SOCK_SEQPACKET),
// takes one connection at a time (a new one replaces the old), feeds every 65-byte message
// to the box and sends each of the box's payloads back as one 65-byte message. Pulling the
// box out stops listening and removes the path before the connection is closed, so the
// program's rescan cannot find it again.
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class DelayLine;
class QSocketNotifier;
class SimBox;

class BoxSocketServer : public QObject
{
    Q_OBJECT
public:
    BoxSocketServer(SimBox &box, const QString &path, int latencyMs, QObject *parent = nullptr);
    ~BoxSocketServer() override;

    bool listen(QString *error);
    void unplug();
    void replug();
    bool hasClient() const { return m_clientFd >= 0; }

signals:
    void clientConnected();
    void clientGone();

private:
    void acceptClient();
    void readClient();
    void closeClient();
    void stopListening();
    void sendToClient(const QByteArray &payload);

    SimBox &m_box;
    QString m_path;
    int m_latencyMs;
    int m_listenFd = -1;
    int m_clientFd = -1;
    std::shared_ptr<std::atomic<int>> m_liveFd; // the client the delay line may still write to
    QSocketNotifier *m_listenNotifier = nullptr;
    QSocketNotifier *m_clientNotifier = nullptr;
    std::unique_ptr<DelayLine> m_line;
};
