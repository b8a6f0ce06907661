// Curves and tables edited from the pages, and the RPM chart of the Show button. The editors
// open on the parameter's page value and store their result there; the codec writes it with
// the settings.
#include "app/dialogs/curveeditors.h"
#include "app/dialogs/frmgraph.h"
#include "app/featureframe.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "link/devicesession.h"
#include "tools/rpmchart.h"

#include <QPointer>

namespace
{

// Below the window's title bar, right of the navigation panel.
QPoint besideNavigation(const QWidget &w, const QWidget &navigation)
{
    const QRect frame = w.frameGeometry();
    return {frame.x() + navigation.width(), frame.y() + (frame.height() - w.height())};
}

// At the window's right edge, centred vertically.
QPoint atRightEdge(const QWidget &w, const QSize &editor)
{
    const QRect frame = w.frameGeometry();
    return {frame.x() + frame.width() - editor.width() - 10,
            frame.y() + (frame.height() - editor.height()) / 2};
}

// The selected entry of the combo of parameter `link`, empty when it has none.
QString selectedEntry(const PageValues &values, const QString &link)
{
    bool ok = false;
    const PageValue *v = values.value(link.trimmed().toInt(&ok));
    if (!ok || !v || !v->hasCombo || v->option < 0 || v->option >= v->options.size())
        return {};
    return v->options[v->option];
}

int selectedIndex(const PageValues &values, const QString &link)
{
    bool ok = false;
    const PageValue *v = values.value(link.trimmed().toInt(&ok));
    return ok && v && v->hasCombo ? qMax(0, v->option) : 0;
}

} // namespace

PagesController::TItemEdit PagesController::EditItemText(int k)
{
    const PageValue *value = FPageValues.value(k);
    if (!value || k >= qBound(0, FVersion.item, kMaxItems))
        return TItemEdit::None;
    const int mode = value->mode;
    if (mode == imComboChart) {
        if (FSession.offersRpmChart() && FShowButton)
            FShowButton->setEnabled(true);
        return TItemEdit::None;
    }
    if (!value->hasText || !(ModeIsCurve(mode) || ModeIsTable(mode)))
        return TItemEdit::None;

    const ITEM &item = FVersion.items[size_t(k)];

    CurveEditRequest request;
    request.input.mode = mode;
    request.input.hex = value->text;
    if (ModeIsCurve(mode)) {
        request.input.minEntry = selectedEntry(FPageValues, item._minlink);
        request.input.maxEntry = selectedEntry(FPageValues, item._maxlink);
    }
    if (mode == imCurveGraph)
        request.input.lockIndex = selectedIndex(FPageValues, item._locklink);
    request.input.maxNode = item._maxnode;
    request.detail =
        ByLanguage(FTexts.language(), item._cdetail, item._edetail, item._ddetail, item._jdetail);
    request.texts = ReadEditorTexts(
        [this](const QString &key, const QString &def) { return FTexts.CommonText(key, def); });
    const bool graph = mode == imTableGraph || mode == imCurveGraph;
    QWidget &window = FFrame.mainWindow();
    request.at =
        graph ? besideNavigation(window, *FWidgets.navigationPanel) : atRightEdge(window, QSize(650, 380));

    QString refusal;
    if (graph && FCaptureMode) {
        // Left open for a screen capture; the caller releases it.
        RpmRange range;
        std::unique_ptr<TfrmGraph> editor = PrepareCurveEditor(&window, request, &range, &refusal);
        if (!editor) {
            FFrame.message(refusal, smLog);
            return TItemEdit::Refused;
        }
        FWidgets.helpColumn->hide();
        FGraphForm = editor.release();
        FGraphForm->show();
        return TItemEdit::Left;
    }

    // Pages rebuilt while the editor is open (a device arriving) take this box with them.
    const QPointer<QWidget> box = FControls.items[size_t(k)].companion;
    const bool helpShown = !FWidgets.helpColumn->isHidden();
    if (graph)
        FWidgets.helpColumn->hide();
    const std::optional<QString> edited = EditCurve(&window, request, &refusal);
    if (graph)
        FWidgets.helpColumn->setVisible(helpShown);
    if (!refusal.isEmpty()) {
        FFrame.message(refusal, smLogAndDialog);
        return TItemEdit::Refused;
    }
    if (!box)
        return TItemEdit::None; // the values belong to another build now
    if (!edited)
        return TItemEdit::Left;
    FPageValues.setText(k, *edited);
    ShowPageValues();
    return TItemEdit::Stored;
}

void PagesController::btnShowClick()
{
    SpeedChartRequest request;
    const auto &block = FSession.deviceBlock();
    request.chartInput = ChartInputFromDeviceBlock(block.data(), int(block.size()), FSession.demoMode());
    request.texts = ReadEditorTexts(
        [this](const QString &key, const QString &def) { return FTexts.CommonText(key, def); });
    request.at = besideNavigation(FFrame.mainWindow(), *FWidgets.navigationPanel);
    const bool helpShown = !FWidgets.helpColumn->isHidden();
    FWidgets.helpColumn->hide();
    ShowSpeedChart(&FFrame.mainWindow(), request);
    FWidgets.helpColumn->setVisible(helpShown);
}

PagesController::CaptureScope::CaptureScope(PagesController &pages) : m_pages(pages)
{
    m_pages.FCaptureMode = true;
}

PagesController::CaptureScope::~CaptureScope()
{
    // Closes the editor left open for a capture, whatever way the capture ended.
    if (m_pages.FGraphForm) {
        m_pages.FGraphForm->close();
        delete m_pages.FGraphForm.data();
    }
    m_pages.FGraphForm.clear();
    m_pages.FCaptureMode = false;
    m_pages.FWidgets.helpColumn->show();
}
