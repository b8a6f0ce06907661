/*
 * Shows a speed chart for FModel, built from the chart input the dialog is given. The constructor
 * builds a QChart with a red left axis, a fuchsia right axis and a 0-100 bottom axis, and filters
 * the mouse on the chart view's viewport. DrawSpeedChart has FModel compute for a pole count and
 * ratio, then rebuilds three series: two straight lines from the origin to the model's maxima and
 * one marker as the cursor. A press records its x and starts the model's drag; a press on any
 * series hands that x to ClickSeries, and moves during a drag move the cursor marker. Any change
 * of the ratio or pole box redraws.
 */
#include "app/dialogs/frmspeed.h"

#include "ui_frmspeed.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QValueAxis>

namespace
{
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kFuchsia(0xFF, 0x00, 0xFF);
} // namespace

TfrmSpeed::TfrmSpeed(QWidget *owner, int chartInput, const EditorTexts &texts)
    : QDialog(owner), FModel(chartInput), ui(new Ui::TfrmSpeed), FTexts(texts)
{
    ui->setupUi(this);
    setFixedSize(732, 450);
    setWindowTitle(texts.speedCaption);
    QPalette red = ui->ShowMsg->palette();
    red.setColor(QPalette::WindowText, kRed);
    ui->ShowMsg->setPalette(red);
    ui->btnExit->setText(texts.exit);
    ui->gearradio->setText(texts.gearRadio);
    ui->motorploes->setText(texts.motorPloes);
    ui->Throttle->setText(texts.throttle);
    ui->Rpm->setText(texts.rpm);
    ui->PropRPM->setText(texts.propRpm);

    auto *chart = new QChart;
    chart->setTitle(texts.chartTitle);
    chart->legend()->hide();
    FLeftAxis = new QValueAxis;
    FLeftAxis->setTitleText(texts.chartLeft);
    FLeftAxis->setLabelsColor(kRed);
    FLeftAxis->setTitleBrush(kRed);
    FLeftAxis->setLabelFormat(QStringLiteral("%d"));
    FRightAxis = new QValueAxis;
    FRightAxis->setTitleText(texts.chartRight);
    FRightAxis->setLabelsColor(kFuchsia);
    FRightAxis->setTitleBrush(kFuchsia);
    FRightAxis->setLabelFormat(QStringLiteral("%d"));
    FBottomAxis = new QValueAxis;
    FBottomAxis->setRange(0, 100);
    FBottomAxis->setTickCount(11);
    FBottomAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(FLeftAxis, Qt::AlignLeft);
    chart->addAxis(FRightAxis, Qt::AlignRight);
    chart->addAxis(FBottomAxis, Qt::AlignBottom);

    // The view belongs to the dialog and has a fixed place under the controls.
    SpeedChart = new QChartView(chart, this);
    SpeedChart->setObjectName(QStringLiteral("SpeedChart"));
    SpeedChart->setGeometry(3, 29, 726, 390);
    SpeedChart->setRenderHint(QPainter::Antialiasing);
    // The filter sees the viewport's mouse events before the chart handles them.
    SpeedChart->viewport()->installEventFilter(this);

    connect(ui->editRadio, &QDoubleSpinBox::valueChanged, this, &TfrmSpeed::btnCalcClick);
    connect(ui->editPloes, &QSpinBox::valueChanged, this, &TfrmSpeed::btnCalcClick);
    connect(ui->btnExit, &QPushButton::clicked, this, [this] { done(1); });
}

TfrmSpeed::~TfrmSpeed()
{
    delete ui;
}

void TfrmSpeed::showEvent(QShowEvent *event)
{
    // The chart starts from one pole and a ratio of 1, whatever the boxes show.
    if (!FShown) {
        FShown = true;
        // Only the first show draws; later shows keep the current chart.
        DrawSpeedChart(1, 1.0f);
    }
    QDialog::showEvent(event);
}

void TfrmSpeed::btnCalcClick()
{
    DrawSpeedChart(ui->editPloes->value(), float(ui->editRadio->value()));
}

void TfrmSpeed::DrawSpeedChart(int poles, float ratio)
{
    // On bad input only the message changes and the previous series stay.
    if (!FModel.DrawSpeedChart(poles, ratio)) {
        ui->ShowMsg->setText(FTexts.chartBadInput);
        return;
    }
    QChart *chart = SpeedChart->chart();
    // removeAllSeries removes and deletes the previous series; the members are then pointed at new
    // ones.
    chart->removeAllSeries();
    FRpmSeries = new QLineSeries;
    FRpmSeries->append(0, 0);
    FRpmSeries->append(100, double(FModel.FMaxRpm));
    // Both lines run from corner to corner of their own axis: the wider red one stays visible
    // under the propeller line.
    FRpmSeries->setPen(QPen(kRed, 5));
    FPropSeries = new QLineSeries;
    FPropSeries->append(0, 0);
    FPropSeries->append(100, double(FModel.FMaxPropRpm));
    FPropSeries->setPen(QPen(kFuchsia, 2));
    FCursorSeries = new QScatterSeries;
    FCursorSeries->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    FCursorSeries->setMarkerSize(12);
    FCursorSeries->setColor(QColor(0x20, 0x40, 0xC0));
    FCursorSeries->setBorderColor(Qt::white);
    // The cursor sits at (throttle, cursor rpm) and is measured on the left axis.
    FCursorSeries->append(FModel.FThrottle, double(FModel.FCursorRpm));
    for (QAbstractSeries *s :
         {static_cast<QAbstractSeries *>(FRpmSeries), static_cast<QAbstractSeries *>(FCursorSeries)}) {
        chart->addSeries(s);
        s->attachAxis(FBottomAxis);
        s->attachAxis(FLeftAxis);
    }
    chart->addSeries(FPropSeries);
    FPropSeries->attachAxis(FBottomAxis);
    FPropSeries->attachAxis(FRightAxis);
    // An empty range (no input) still gives the axes room to draw.
    FLeftAxis->setRange(0, double(std::max<qint64>(FModel.FMaxRpm, 1)));
    FRightAxis->setRange(0, double(std::max<qint64>(FModel.FMaxPropRpm, 1)));
    // A click on a series counts when the button goes down (the chart reports "clicked" only on
    // release, after the drag): the cursor then steps from where the drag began. The cursor's
    // own marker lies over the red line and takes its presses.
    for (QXYSeries *s : {static_cast<QXYSeries *>(FRpmSeries), static_cast<QXYSeries *>(FPropSeries),
                         static_cast<QXYSeries *>(FCursorSeries)})
        connect(s, &QXYSeries::pressed, this, [this] { FModel.ClickSeries(FPressX); });
    showStatus();
}

void TfrmSpeed::SpeedChartMouseDown(int X)
{
    // The filter runs before the chart's own press handling, so FPressX is set before a series'
    // pressed signal calls ClickSeries.
    FPressX = X;
    FModel.MouseDown();
}

void TfrmSpeed::SpeedChartMouseUp()
{
    FModel.MouseUp();
}

void TfrmSpeed::SpeedChartMouseMove(int X)
{
    if (!FModel.FDragging)
        return;
    // Only point 0 moves; FCursorSeries is null until a draw has succeeded.
    if (FModel.MouseMove(X) && FCursorSeries)
        FCursorSeries->replace(0, QPointF(FModel.FThrottle, double(FModel.FCursorRpm)));
    showStatus();
}

void TfrmSpeed::showStatus()
{
    ui->ShowMsg->setText(FModel.StatusText({ui->Throttle->text(), ui->Rpm->text(), ui->PropRPM->text()}));
}

bool TfrmSpeed::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SpeedChart->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            SpeedChartMouseDown(int(static_cast<QMouseEvent *>(event)->position().x()));
        else if (event->type() == QEvent::MouseButtonRelease)
            SpeedChartMouseUp();
        else if (event->type() == QEvent::MouseMove)
            SpeedChartMouseMove(int(static_cast<QMouseEvent *>(event)->position().x()));
    }
    // Events always go on, so the chart still sees presses and moves.
    return QDialog::eventFilter(watched, event);
}
