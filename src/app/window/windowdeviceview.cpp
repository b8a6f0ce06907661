/*
 * Implements the session's DeviceView by handing each call to the main window or to its pages,
 * firmware, updates, recorder and progress parts. LampBlink fades a lamp through an opacity effect
 * flipped by a timer; the view owns two of them, one for reads and one for transfers.
 * setStoppableBusy switches off the menu bar and every widget beside the path from the recorder's
 * stop control up to the window, and records what it switched off so that the end of the operation
 * turns back on only those. settingsRead and settingsNotRead wait for the model load that
 * controllerSupported starts.
 */
#include "app/window/windowdeviceview.h"

#include "app/frmprogress.h"
#include "app/lamp.h"
#include "app/link/firmwarecontroller.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "app/progresswindow.h"
#include "app/tools/recordercontroller.h"
#include "app/updates/updatescontroller.h"
#include "app/window/frminterface.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

// ---- Lamp blinks

LampBlink::LampBlink(Lamp *lamp, int periodMs, QObject *parent)
    : QObject(parent), m_lamp(lamp), m_timer(new QTimer(this))
{
    // Each tick covers half a period, so the 500 ms lamp spends 250 ms dim and 250 ms lit.
    m_timer->setInterval(periodMs / 2);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_dim = !m_dim;
        // The opacity changes only when the lamp's effect is an opacity effect; if the lamp
        // already had another kind of effect, the timer still runs but nothing visible changes.
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_lamp->graphicsEffect()))
            effect->setOpacity(m_dim ? 0.3 : 1.0);
    });
}

void LampBlink::start()
{
    // The effect is created once and owned by the lamp, and any effect already set is kept.
    if (!m_lamp->graphicsEffect())
        m_lamp->setGraphicsEffect(new QGraphicsOpacityEffect(m_lamp));
    m_timer->start();
}

void LampBlink::stop()
{
    m_timer->stop();
    // Stopping leaves the lamp fully lit with m_dim false, so the next start opens with a dim
    // phase.
    m_dim = false;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_lamp->graphicsEffect()))
        effect->setOpacity(1.0);
}

bool LampBlink::isRunning() const
{
    return m_timer->isActive();
}

// ---- The window as the session's view

std::unique_ptr<DeviceView> CreateWindowDeviceView(TfrmInterface &window)
{
    return std::make_unique<WindowDeviceView>(window);
}

// The device lamp blinks with a 500 ms period and the transfer lamp with 200 ms; both blinkers are
// QObject children of the window, which deletes them, and the view keeps only raw pointers.
WindowDeviceView::WindowDeviceView(TfrmInterface &window)
    : ColorKeyAnimation1(new LampBlink(window.ui->Circle1, 500, &window)),
      ColorKeyAnimation2(new LampBlink(window.ui->Circle2, 200, &window)), m_window(window)
{
}

QString WindowDeviceView::text(const QString &base, const QString &def) const
{
    return m_window.CommonText(base, def);
}

void WindowDeviceView::message(const QString &text, TInfoMode mode)
{
    m_window.ShowInfo(text, mode);
}

void WindowDeviceView::openProgress(int maximum)
{
    m_window.progress().open(maximum);
}

void WindowDeviceView::showProgress()
{
    // The progress form can be absent, and then nothing is shown.
    if (m_window.progress().form())
        m_window.progress().form()->show();
}

void WindowDeviceView::advanceProgress(int bytes)
{
    m_window.progress().advance(bytes);
}

void WindowDeviceView::setProgress(int value)
{
    m_window.progress().set(value);
}

void WindowDeviceView::progressNote(const QString &note)
{
    m_window.progress().note(note);
}

void WindowDeviceView::closeProgress()
{
    m_window.progress().close();
}

void WindowDeviceView::deviceLamp(bool /*on*/)
{
    // The on/off value is ignored: the shared controls are redrawn from the session's own state.
    m_window.RefreshSharedControls(); // the session keeps the lamp's state
}

void WindowDeviceView::transferLamp(bool on)
{
    // Only switching off does anything here, and the firmware part dims its lamp.
    if (!on)
        m_window.firmware().DimTransferLamp();
}

void WindowDeviceView::readBlink(bool on)
{
    if (on)
        ColorKeyAnimation1->start();
    else
        ColorKeyAnimation1->stop();
}

void WindowDeviceView::transferBlink(bool on)
{
    if (on)
        ColorKeyAnimation2->start();
    else
        ColorKeyAnimation2->stop();
}

void WindowDeviceView::setBusy(bool busy)
{
    // An operation that cannot be stopped disables the whole window.
    m_window.setEnabled(!busy);
}

void WindowDeviceView::setStoppableBusy(bool busy)
{
    // At the end, only widgets this view switched off and that still exist (QPointer is null once
    // they are deleted) are enabled again, so a control that was already off stays off.
    if (!busy) {
        for (const QPointer<QWidget> &widget : std::as_const(m_stoppableOff))
            if (widget)
                widget->setEnabled(true);
        m_stoppableOff.clear();
        return;
    }
    // Menus, navigation and every other control off; the stop control and its containers on.
    const auto off = [this](QWidget *widget) {
        // isEnabledTo(parent) is false for a widget that is itself disabled, so such a widget is
        // neither touched nor recorded; separate windows are skipped.
        if (widget->isEnabledTo(widget->parentWidget()) && !widget->isWindow()) {
            widget->setEnabled(false);
            m_stoppableOff << widget;
        }
    };
    off(m_window.menuBar());
    // Walks from the stop control up to the window, switching off the siblings at each level while
    // the widget on the path stays on. For a stop button in a panel on a page, the panel's other
    // widgets go off, then the page's other widgets, then the page's siblings. With no stop
    // control only the menu bar goes off, and if the menu bar turns up again as a sibling it is
    // already disabled and is not recorded twice.
    for (QWidget *kept = m_window.recorder().stopControl(); kept && kept != &m_window;
         kept = kept->parentWidget())
        if (QWidget *parent = kept->parentWidget())
            for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (sibling != kept)
                    off(sibling);
}

void WindowDeviceView::waitCursor(bool on)
{
    if (on)
        m_window.setCursor(Qt::WaitCursor);
    else
        m_window.unsetCursor();
}

int WindowDeviceView::profileIndex() const
{
    return m_window.pages().profileIndex();
}

void WindowDeviceView::boxesListed(const QStringList &names, int selected)
{
    // The list is cleared first, so it shows exactly `names`.
    m_window.ui->DevListBox->clear();
    m_window.ui->DevListBox->addItems(names);
    m_window.ui->DevListBox->setCurrentRow(selected);
}

void WindowDeviceView::linkReset()
{
    // The message log stays: it is where the user reads what happened to the controller.
    m_window.DarkenDeviceControls();
    m_window.firmware().LinkReset();
    // The Version menu items come back on here; controllerSupported turns them off.
    for (QAction *item : m_window.ui->Version1->actions())
        item->setEnabled(true);
    m_window.RefreshSharedControls();
}

void WindowDeviceView::linkLost()
{
    m_window.firmware().LinkLost();
    // From any page but the list's first entry the user is taken to the About page.
    if (m_window.ui->ListBox1->selectedIndex() != 0) {
        m_window.openPage(ptAbout);
    }
    m_window.pages().EnableItemControls(false);
    m_window.updates().linkLost();
    m_window.RefreshSharedControls();
}

void WindowDeviceView::controllerUnsupported()
{
    // Its pages and the identity of the controller before go; the firmware page shows the one
    // that answered, and is where the user is taken when the page they were on is gone.
    m_window.pages().ForgetModel();
    m_window.firmware().ShowUnsupported(m_window.session().Identity());
    m_window.DarkenDeviceControls();
    m_window.ShowPageIfGone(ptFirmware);
}

void WindowDeviceView::linkStatus(const QString &text)
{
    m_window.ShowLinkStatus(text);
}

void WindowDeviceView::sharedStateChanged()
{
    m_window.RefreshSharedControls();
}

void WindowDeviceView::connectSwitched(bool on)
{
    // The button names the next action: while connected it reads Disconnect, looked up in the text
    // table with the English word as fallback.
    m_window.ui->btnConnect->setText(
        on ? m_window.CommonText(QStringLiteral("DisConnect"), QStringLiteral("Disconnect"))
           : m_window.CommonText(QStringLiteral("Connect"), QStringLiteral("Connect")));
    m_window.RefreshSharedControls();
}

void WindowDeviceView::controllerSupported()
{
    // The model load starts here and is waited for in settingsRead or settingsNotRead; the
    // database is chosen before the device info is shown.
    m_window.pages().ControllerIdentified();
    m_window.pages().StartModelLoad();
    m_window.firmware().SelectDatabase();
    m_window.firmware().ShowDeviceInfo();
    // Over the firmware page that shows what the controller now runs.
    m_window.firmware().ControllerIdentified(m_window.session().Identity());
    for (QAction *item : m_window.ui->Version1->actions())
        item->setEnabled(false);
}

void WindowDeviceView::settingsRead()
{
    // The write buttons need the model's page count: take the model over before the
    // firmware page lights them.
    m_window.pages().WaitModelLoaded();
    m_window.firmware().ShowDeviceInfo();
    // The pages are built from the read image only after the model load has ended and the device
    // info is shown.
    m_window.pages().BuildPagesFromRead();
}

void WindowDeviceView::settingsNotRead()
{
    // Without a read, the parameter pages are built only when WaitModelLoaded reports success;
    // settingsRead ignores that result.
    if (m_window.pages().WaitModelLoaded())
        m_window.pages().BuildParameterPages();
}

void WindowDeviceView::settingsToPages()
{
    m_window.pages().SettingsToControls();
}

void WindowDeviceView::pagesToSettings(std::span<uint8_t, kSettingsImageSize> image)
{
    // The page controls are written into the fixed-size settings image the session passes in.
    m_window.pages().ControlsToSettings(image);
}

void WindowDeviceView::pagesDisabled()
{
    m_window.pages().EnableItemControls(false);
    m_window.RefreshSharedControls();
}

void WindowDeviceView::idle()
{
    // The shared controls are redrawn before the pages' note after a read is given, and the window
    // learns last that device work has ended.
    m_window.RefreshSharedControls();
    m_window.pages().TellNoteAfterRead();
    m_window.deviceWorkEnded();
}

void WindowDeviceView::upgradeStatus(const QString &key)
{
    m_window.firmware().UpgradeStatus(key);
}

void WindowDeviceView::recorderBatch(const uint8_t *data, int size)
{
    m_window.recorder().RecorderBatch(data, size);
}
