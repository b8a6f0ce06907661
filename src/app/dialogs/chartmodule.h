#pragma once
// The RPM chart module (Qt Charts) behind ShowSpeedChart, loaded when first used.
#include "app/dialogs/curveeditors.h"

class ChartModule
{
public:
    virtual ~ChartModule() = default;
    virtual void showSpeedChart(QWidget *parent, const SpeedChartRequest &request) const = 0;
};
