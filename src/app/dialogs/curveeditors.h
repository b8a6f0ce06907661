#pragma once
// Opening the curve and table editors and the RPM chart for a parameter. The main window's
// EditItemText and btnShowClick call these with what the page shows; the editors give back the
// edited hex text on Ok and nothing on Cancel or when the window is closed.
#include "app/dialogs/editortexts.h"
#include "pages/curveedit.h"

#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

struct CurveEditRequest {
    CurveEditInput input;     // kind, stored hex text, RPM entries, lock index, node limit
    QString detail;           // the parameter's description in the interface language
    EditorTexts texts;        // captions and messages in the interface language
    std::optional<QPoint> at; // top left of the window on the screen; centred on parent when unset
};

// Kinds 8 and 9 open the curve editor, 3 and 4 the track-bar editor. An RPM curve whose
// minimum and maximum cannot be read, or whose minimum is not below its maximum, does not
// open: the result is empty and *refusal (when given) says why, in the request's language.
std::optional<QString> EditCurve(QWidget *parent, const CurveEditRequest &request,
                                 QString *refusal = nullptr);

// The curve editor (kinds 8 and 9) filled and labelled but not shown, for a caller that shows
// it without blocking (a screen capture). Empty, with *refusal, as EditCurve refuses.
class TfrmGraph;
std::unique_ptr<TfrmGraph> PrepareCurveEditor(QWidget *parent, const CurveEditRequest &request,
                                              RpmRange *range, QString *refusal = nullptr);

struct SpeedChartRequest {
    int chartInput = 0; // ChartInputFromDeviceBlock
    EditorTexts texts;
    std::optional<QPoint> at;
};
// Modal; returns when the user leaves the chart.
void ShowSpeedChart(QWidget *parent, const SpeedChartRequest &request);
