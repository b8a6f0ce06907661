// Opening the curve editor and the RPM chart: time from creation to the window shown and
// painted, against a bare Qt dialog of the same size, all in one run.
#include "app/dialogs/editortexts.h"
#include "app/dialogs/frmgraph.h"
#include "app/dialogs/frmspeed.h"
#include "pages/curveedit.h"
#include "pages/rowvalues.h"
#include "ui_frmgraph.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{

// Creation, show and the event-loop passes until the window is exposed and painted.
double timeToShown(const std::function<std::unique_ptr<QDialog>()> &create)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QDialog> w = create();
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    w->repaint();
    QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    w.reset();
    QApplication::processEvents();
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::unique_ptr<QDialog> bare()
{
    auto w = std::make_unique<QDialog>();
    w->setFixedSize(730, 450);
    return w;
}

// The curve editor's controls from its form on a plain dialog, without its own drawing.
std::unique_ptr<QDialog> bareGraphForm()
{
    auto w = std::make_unique<QDialog>();
    auto *form = new Ui::TfrmGraph;
    form->setupUi(w.get());
    QObject::connect(w.get(), &QObject::destroyed, [form] { delete form; });
    return w;
}

// What Qt itself needs for a chart of two lines: the floor under the RPM chart.
std::unique_ptr<QDialog> bareChart()
{
    auto w = std::make_unique<QDialog>();
    w->setFixedSize(732, 450);
    auto *chart = new QChart;
    for (int k = 1; k <= 2; ++k) {
        auto *s = new QLineSeries;
        s->append(0, 0);
        s->append(100, 1000 * k);
        chart->addSeries(s);
    }
    chart->createDefaultAxes();
    auto *view = new QChartView(chart, w.get());
    view->setGeometry(3, 29, 726, 390);
    return w;
}

std::unique_ptr<QDialog> graph()
{
    auto w = std::make_unique<TfrmGraph>(nullptr);
    CurveEditInput in{8, StartTableHex(), {}, {}, 0, 16};
    RpmRange range;
    LoadCurveEditor(in, &w->FEditor, &range);
    return w;
}

std::unique_ptr<QDialog> chart()
{
    return std::make_unique<TfrmSpeed>(nullptr, 512, EditorTexts{});
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const struct {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> create;
    } windows[] = {{"bare dialog", bare},
                   {"curve editor", graph},
                   {"RPM chart", chart},
                   {"bare chart", bareChart},
                   {"curve form only", bareGraphForm}};
    std::vector<double> first;
    for (const auto &w : windows)
        first.push_back(timeToShown(w.create));
    const int runs = 21;
    std::vector<std::vector<double>> times(std::size(windows));
    for (int i = 0; i < runs; ++i)
        for (size_t k = 0; k < std::size(windows); ++k)
            times[k].push_back(timeToShown(windows[k].create));
    const double base = median(times[0]);
    std::printf("%-16s %10s %10s %8s\n", "window", "first ms", "median ms", "ratio");
    for (size_t k = 0; k < std::size(windows); ++k) {
        const double m = median(times[k]);
        std::printf("%-16s %10.2f %10.2f %8.2f%s\n", windows[k].name, first[k], m, m / base,
                    k > 0 && k < 3 && m / base > 2.0 ? "  (goal <= 2)" : "");
    }
    // Against the Qt parts each window is built from, to tell our own cost from Qt's.
    std::printf("curve editor against its form on a plain dialog: %.2f\n",
                median(times[1]) / median(times[4]));
    std::printf("RPM chart against a bare chart of two lines: %.2f\n", median(times[2]) / median(times[3]));
    return 0;
}
