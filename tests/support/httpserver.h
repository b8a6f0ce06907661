#pragma once
// A real HTTP server on 127.0.0.1 in the test process (its own thread); given certificates
// (which must outlive it) it speaks https. Routes are added on `server` before start();
// handlers that should never answer wait in hold() until the server stops. Every request's
// method and path is logged.
#include "support/testcert.h"

#include <QString>
#include <QStringList>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TestHttpServer
{
public:
    explicit TestHttpServer(const TestCertificates *tls = nullptr)
        : m_server(tls ? std::make_unique<httplib::SSLServer>(tls->serverCertificate(), tls->serverKey())
                       : std::make_unique<httplib::Server>()),
          server(*m_server), m_tls(tls != nullptr)
    {
        server.set_keep_alive_timeout(1);
        server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log << QString::fromStdString(req.method + " " + req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~TestHttpServer() { stop(); }

    void start()
    {
        port = server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        if (m_thread.joinable()) {
            server.stop();
            m_thread.join();
        }
    }
    // Blocks a handler until the server stops (a server that never answers), or for `wait`.
    void hold(std::chrono::milliseconds wait = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_release.wait_for(lock, wait, [this] { return m_released; });
    }
    bool stopping()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_released;
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    // The address with its scheme.
    QString base() const { return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host(); }
    QString url(const QString &path) const { return base() + path; }
    QStringList log()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

private:
    std::unique_ptr<httplib::Server> m_server;

public:
    httplib::Server &server;
    int port = -1;

private:
    bool m_tls;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    QStringList m_log;
};
