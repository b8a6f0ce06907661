/*
 * Opens the parameter editors for a request. EditCurve sends imTableGraph and imCurveGraph to the
 * graph editor and every other kind to the track-bar editor. Both editors first load their state
 * from the request's input, and a refusal from that load becomes an empty result with a message.
 * Each dialog gets its translated captions, a button row widened to fit them, and its position,
 * then runs modally. Only result code 1 (Ok) turns the edited state back into text. ShowSpeedChart
 * goes through the chart module and shows an error when the module cannot be had.
 */
#include "app/dialogs/curveeditors.h"

#include "app/dialogs/chartmodule.h"
#include "app/dialogs/frmadjust.h"
#include "app/dialogs/frmgraph.h"
#include "app/exceptiondisplay.h"
#include "pages/paramodel.h"
#include "platform/module.h"
#include "platform/screenplace.h"
#include "ui_frmadjust.h"
#include "ui_frmgraph.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace
{
// Any refusal other than RpmRangeNotRising gets the no-range message. The result is true for any
// refusal, even when no refusal string is passed.
bool refused(EditRefusal r, const EditorTexts &texts, QString *refusal)
{
    if (r == EditRefusal::None)
        return false;
    if (refusal)
        *refusal = r == EditRefusal::RpmRangeNotRising ? texts.rpmRangeNotRising : texts.noRpmRange;
    return true;
}

// Without a point the window keeps Qt's default placement, centred on its parent.
void place(QWidget *w, const std::optional<QPoint> &at)
{
    if (at)
        MoveOnScreen(w, *at, w->parentWidget());
}

// A row of buttons (left to right) made as wide as their captions need in the interface
// language: the row keeps its right end and its gaps and grows to the left, where the
// editors leave room. The layout's widths hold the English captions.
void fitButtonRow(const std::vector<QWidget *> &row)
{
    // Walks from the rightmost button to the left; the row must not be empty. Example: buttons at
    // 400..479 and 490..569 keep a gap of 11. If the right one needs 100 px, it spans 470..569,
    // and the left one is then placed to end at 459.
    int right = row.back()->geometry().right();
    for (size_t i = row.size(); i-- > 0;) {
        QWidget *b = row[i];
        // The gap is measured from the positions before this pass moves anything, so the layout's
        // spacing is kept.
        const int gap = i > 0 ? b->x() - row[i - 1]->geometry().right() : 0;
        // Buttons only grow: a caption shorter than the layout width keeps the layout width.
        const int width = std::max(b->width(), b->sizeHint().width());
        b->setGeometry(right + 1 - width, b->y(), width, b->height());
        right = b->x() - gap;
    }
}

void labelAxes(TfrmGraph &w, int mode, const RpmRange &range)
{
    QLabel *const x[] = {w.ui->xLabel1, w.ui->xLabel2, w.ui->xLabel3, w.ui->xLabel4, w.ui->xLabel5,
                         w.ui->xLabel6, w.ui->xLabel7, w.ui->xLabel8, w.ui->xLabel9};
    QLabel *const y[] = {w.ui->yLabel1, w.ui->yLabel2, w.ui->yLabel3, w.ui->yLabel4, w.ui->yLabel5,
                         w.ui->yLabel6, w.ui->yLabel7, w.ui->yLabel8, w.ui->yLabel9};
    if (!ModeIsCurve(mode)) {
        // In other modes both axes show percent, with the y labels counted from the top so that
        // y[0] reads 100%.
        const char *percent[] = {"0%", "12.5%", "25%", "37.5%", "50%", "62.5%", "75%", "87.5%", "100%"};
        for (int i = 0; i < 9; ++i) {
            x[i]->setText(QString::fromLatin1(percent[i]));
            y[i]->setText(QString::fromLatin1(percent[8 - i]));
        }
        return;
    }
    // Integer eighths of the range, counted down from max. For 1000..3000 the step is 250, giving
    // 3000, 2750 … 1250. The last label is set to min itself, so a range that is not a multiple of
    // 8 still ends on min.
    const int step = (range.max - range.min) / 8;
    for (int i = 0; i < 8; ++i)
        y[i]->setText(QString::number(range.max - i * step));
    y[8]->setText(QString::number(range.min));
    const char *points[] = {"1", "8", "16", "24", "32", "40", "48", "56", "64"};
    for (int i = 0; i < 9; ++i)
        x[i]->setText(QString::fromLatin1(points[i]));
}

std::optional<QString> editWithGraph(QWidget *parent, const CurveEditRequest &request, QString *refusal)
{
    RpmRange range;
    // `range` is filled by PrepareCurveEditor and is needed again to turn the edited curve into
    // text.
    std::unique_ptr<TfrmGraph> w = PrepareCurveEditor(parent, request, &range, refusal);
    // A refusal, Cancel or closing the window all give no result.
    if (!w || w->exec() != 1)
        return std::nullopt;
    return CurveEditorResult(w->FEditor, request.input.mode, range);
}

std::optional<QString> editWithTrackBars(QWidget *parent, const CurveEditRequest &request, QString *refusal)
{
    TrackBarRules rules;
    RpmRange range;
    if (refused(LoadTrackBars(request.input, &rules, &range), request.texts, refusal))
        return std::nullopt;
    TfrmAdjust w(parent);
    w.setWindowTitle(request.texts.adjustCaption);
    w.ui->CheckBox1->setText(request.texts.linear);
    w.ui->btnOk->setText(request.texts.ok);
    w.ui->btnCancel->setText(request.texts.cancel);
    // The captions are set first, so the size hints used for the widths reflect the translated
    // texts.
    fitButtonRow({w.ui->CheckBox1, w.ui->btnOk, w.ui->btnCancel});
    w.BuildTrackBars(rules);
    place(&w, request.at);
    if (w.exec() != 1)
        return std::nullopt;
    return TrackBarResult(w.Rules(), request.input.mode);
}
} // namespace

std::unique_ptr<TfrmGraph> PrepareCurveEditor(QWidget *parent, const CurveEditRequest &request,
                                              RpmRange *range, QString *refusal)
{
    CurveEditor editor;
    // On refusal nothing is built and the caller gets null, with *refusal set as in EditCurve.
    if (refused(LoadCurveEditor(request.input, &editor, range), request.texts, refusal))
        return nullptr;
    auto w = std::make_unique<TfrmGraph>(parent);
    w->setWindowTitle(request.texts.graphCaption);
    // The loaded curve is copied into the dialog before it is shown. editWithGraph reads the
    // edited copy back from FEditor after exec.
    w->FEditor = editor;
    w->ui->btnInit->setText(request.texts.init);
    w->ui->btnOk->setText(request.texts.ok);
    w->ui->btnCancel->setText(request.texts.cancel);
    fitButtonRow({w->ui->btnInit, w->ui->btnOk, w->ui->btnCancel});
    w->ui->Label3->setText(request.detail);
    w->ui->PlotGrid1->setAccessibleDescription(request.texts.graphKeys);
    labelAxes(*w, request.input.mode, *range);
    place(w.get(), request.at);
    return w;
}

std::optional<QString> EditCurve(QWidget *parent, const CurveEditRequest &request, QString *refusal)
{
    if (request.input.mode == imTableGraph || request.input.mode == imCurveGraph)
        return editWithGraph(parent, request, refusal);
    return editWithTrackBars(parent, request, refusal);
}

void ShowSpeedChart(QWidget *parent, const SpeedChartRequest &request)
{
    UserText missing;
    // On failure `missing` describes the problem and is said in the language of the request's
    // lookup.
    if (const ChartModule *charts = ModuleApi<ChartModule>("chart", &missing))
        charts->showSpeedChart(parent, request.chartInput, request.texts, request.at);
    else
        ShowException(missing.say(request.texts.common));
}
