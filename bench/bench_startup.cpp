// Start-up and idle memory: the main window against a bare Qt window, in the same run.
// The bench starts itself as a child process in either mode. Start-up is timed from the
// child's start until its window has been painted for the first time; idle memory is the
// child's resident set a while after that, when start-up work deferred to the event loop
// has run.
#include "app/window/frminterface.h"
#include "langinikeeper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

constexpr int kIdleMs = 1500;

// Resident set of this process in kB.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QApplication &app) : m_app(app) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Report once the paint has been handed to the window system.
            QTimer::singleShot(0, [] {
                std::printf("shown\n");
                std::fflush(stdout);
            });
            QTimer::singleShot(kIdleMs, [this] {
                std::printf("rss %ld\n", residentKb());
                std::fflush(stdout);
                m_app.quit();
            });
        }
        return false;
    }

private:
    QApplication &m_app;
    bool m_seen = false;
};

int child(const QString &mode)
{
    int argc = 1;
    char name[] = "bench_startup";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const LangIniKeeper keep(QCoreApplication::applicationDirPath());
    std::unique_ptr<QMainWindow> window;
    if (mode == QLatin1String("quendral"))
        window = std::make_unique<TfrmInterface>();
    else
        window = std::make_unique<QMainWindow>();
    FirstPaint paint(app);
    window->installEventFilter(&paint);
    window->show();
    app.exec();
    window.reset();
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    double ms = 0;
    double rssKb = 0;
};

Run runChild(const QString &self, const QString &mode)
{
    QProcess p;
    QElapsedTimer t;
    Run run;
    t.start();
    p.start(self, {QStringLiteral("--child"), mode});
    while (p.waitForReadyRead(30000)) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            if (line == "shown")
                run.ms = double(t.nsecsElapsed()) / 1e6;
            else if (line.startsWith("rss "))
                run.rssKb = line.mid(4).toDouble();
        }
        if (run.rssKb > 0)
            break;
    }
    p.waitForFinished(30000);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    std::vector<double> bareMs, quendralMs, bareKb, quendralKb;
    runChild(self, QStringLiteral("bare")); // warm the file cache
    runChild(self, QStringLiteral("quendral"));
    for (int i = 0; i < runs; ++i) {
        const Run b = runChild(self, QStringLiteral("bare"));
        const Run q = runChild(self, QStringLiteral("quendral"));
        bareMs.push_back(b.ms);
        quendralMs.push_back(q.ms);
        bareKb.push_back(b.rssKb);
        quendralKb.push_back(q.rssKb);
    }
    const double b = median(bareMs), q = median(quendralMs);
    const double bm = median(bareKb) / 1024, qm = median(quendralKb) / 1024;
    std::printf("start-up to window painted (median of %d, platform %s)\n", runs,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf(
        "  bare Qt window: %.1f ms\n  quendral:       %.1f ms\n  ratio:          %.2f (goal <= 1.5)\n", b, q,
        q / b);
    std::printf("idle memory (resident set %d ms after the first paint)\n", kIdleMs);
    std::printf(
        "  bare Qt window: %.1f MB\n  quendral:       %.1f MB\n  ratio:          %.2f (goal <= 1.3)\n", bm,
        qm, qm / bm);
    return 0;
}
