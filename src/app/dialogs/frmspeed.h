#pragma once
// The RPM chart: motor and propeller speed over throttle, with a cursor the user drags
// along the throttle axis. The figures come from RpmChartModel.
#include "app/dialogs/editortexts.h"
#include "tools/rpmchart.h"

#include <QDialog>

class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace Ui
{
class TfrmSpeed;
}

class TfrmSpeed : public QDialog
{
    Q_OBJECT
public:
    TfrmSpeed(QWidget *owner, int chartInput, const EditorTexts &texts);
    ~TfrmSpeed() override;

    void btnCalcClick();
    void DrawSpeedChart(int poles, float ratio);
    void SpeedChartMouseDown(int X);
    void SpeedChartMouseUp();
    void SpeedChartMouseMove(int X);

    RpmChartModel FModel;
    QChartView *SpeedChart = nullptr;
    QLineSeries *FRpmSeries = nullptr;
    QLineSeries *FPropSeries = nullptr;
    QScatterSeries *FCursorSeries = nullptr;
    Ui::TfrmSpeed *ui;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showStatus();

    EditorTexts FTexts;
    QValueAxis *FLeftAxis = nullptr;
    QValueAxis *FRightAxis = nullptr;
    QValueAxis *FBottomAxis = nullptr;
    int FPressX = 0;
    bool FShown = false;
};
