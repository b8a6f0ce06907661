// Start-up: process start to the main window shown, against a bare Qt window in the same run.
// The bench starts itself as a child process in either mode and times each child from its
// start until it reports its window exposed.
#include "app/frminterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

int child(const QString &mode)
{
    int argc = 1;
    char name[] = "bench_startup";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::unique_ptr<QMainWindow> window;
    if (mode == QLatin1String("quendral"))
        window = std::make_unique<TfrmInterface>();
    else
        window = std::make_unique<QMainWindow>();
    window->show();
    // The first pass of the event loop after show() has laid out and exposed the window.
    QTimer::singleShot(0, [&] {
        std::printf("shown\n");
        std::fflush(stdout);
        app.quit();
    });
    app.exec();
    if (auto *w = dynamic_cast<TfrmInterface *>(window.get()))
        w->FDestroyed = true; // leave lang.ini alone in a benchmark
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeChild(const QString &self, const QString &mode)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), mode});
    p.waitForReadyRead(30000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    p.waitForFinished(30000);
    return ms;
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
    const int runs = 15;
    std::vector<double> bare, quendral;
    timeChild(self, QStringLiteral("bare")); // warm the file cache
    timeChild(self, QStringLiteral("quendral"));
    for (int i = 0; i < runs; ++i) {
        bare.push_back(timeChild(self, QStringLiteral("bare")));
        quendral.push_back(timeChild(self, QStringLiteral("quendral")));
    }
    const double b = median(bare), q = median(quendral);
    std::printf("start-up to window shown (median of %d, platform %s)\n", runs,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "xcb" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf(
        "  bare Qt window: %.1f ms\n  quendral:       %.1f ms\n  ratio:          %.2f (goal <= 1.5)\n", b, q,
        q / b);
    return 0;
}
