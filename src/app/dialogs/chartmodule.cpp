/*
 * Root object of the chart plugin, found by QPluginLoader through QUENDRAL_CHART_IID.
 * showSpeedChart builds a TfrmSpeed on the stack, moves it to the given point when one is set, and
 * runs it modally.
 */
#include "app/dialogs/chartmodule.h"

#include "app/dialogs/frmspeed.h"
#include "platform/screenplace.h"

#include <QObject>

// The module's root object, handed out by QPluginLoader.
class QtCharts : public QObject, public ChartModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENDRAL_CHART_IID)
    Q_INTERFACES(ChartModule)

public:
    void showSpeedChart(QWidget *parent, int chartInput, const EditorTexts &texts,
                        const std::optional<QPoint> &at) const override
    {
        TfrmSpeed w(parent, chartInput, texts);
        if (at)
            MoveOnScreen(&w, *at, parent);
        w.exec();
    }
};

#include "chartmodule.moc"
