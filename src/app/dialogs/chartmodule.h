#pragma once
// The RPM chart module (Qt Charts) behind ShowSpeedChart, loaded when first used
// (platform/module.h).
#include "app/dialogs/editortexts.h"

#include <QPoint>
#include <QtPlugin>
#include <optional>

class QWidget;

class ChartModule
{
public:
    virtual ~ChartModule() = default;
    // Modal: the chart of `chartInput` (ChartInputFromDeviceBlock), at `at` or centred on parent.
    virtual void showSpeedChart(QWidget *parent, int chartInput, const EditorTexts &texts,
                                const std::optional<QPoint> &at) const = 0;
};

#define QUENDRAL_CHART_IID "org.quendral.Chart/" QUENDRAL_VERSION
Q_DECLARE_INTERFACE(ChartModule, QUENDRAL_CHART_IID)
