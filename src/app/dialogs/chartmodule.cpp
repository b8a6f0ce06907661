#include "app/dialogs/chartmodule.h"

#include "app/dialogs/frmspeed.h"

namespace
{
class QtCharts : public ChartModule
{
public:
    void showSpeedChart(QWidget *parent, const SpeedChartRequest &request) const override
    {
        TfrmSpeed w(parent, request.chartInput, request.texts);
        if (request.at)
            w.move(*request.at);
        w.exec();
    }
};
} // namespace

extern "C" Q_DECL_EXPORT const ChartModule *quendral_chart_api()
{
    static const QtCharts module;
    return &module;
}
