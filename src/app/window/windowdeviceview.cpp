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
    m_timer->setInterval(periodMs / 2);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_dim = !m_dim;
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_lamp->graphicsEffect()))
            effect->setOpacity(m_dim ? 0.3 : 1.0);
    });
}

void LampBlink::start()
{
    if (!m_lamp->graphicsEffect())
        m_lamp->setGraphicsEffect(new QGraphicsOpacityEffect(m_lamp));
    m_timer->start();
}

void LampBlink::stop()
{
    m_timer->stop();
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

WindowDeviceView::WindowDeviceView(TfrmInterface &window)
    : ColorKeyAnimation1(new LampBlink(window.ui->Circle1, 500, &window)),
      ColorKeyAnimation2(new LampBlink(window.ui->Circle2, 200, &window)), w(window)
{
}

QString WindowDeviceView::text(const QString &base, const QString &def) const
{
    return w.CommonText(base, def);
}

void WindowDeviceView::message(const QString &text, TInfoMode mode)
{
    w.ShowInfo(text, mode);
}

void WindowDeviceView::openProgress(int maximum)
{
    w.progress().open(maximum);
}

void WindowDeviceView::showProgress()
{
    if (w.progress().form())
        w.progress().form()->show();
}

void WindowDeviceView::advanceProgress(int bytes)
{
    w.progress().advance(bytes);
}

void WindowDeviceView::setProgress(int value)
{
    w.progress().set(value);
}

void WindowDeviceView::progressNote(const QString &note)
{
    w.progress().note(note);
}

void WindowDeviceView::closeProgress()
{
    w.progress().close();
}

void WindowDeviceView::deviceLamp(bool /*on*/)
{
    w.RefreshSharedControls(); // the session keeps the lamp's state
}

void WindowDeviceView::transferLamp(bool on)
{
    if (!on)
        w.firmware().DimTransferLamp();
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
    w.setEnabled(!busy);
}

void WindowDeviceView::setStoppableBusy(bool busy)
{
    if (!busy) {
        for (const QPointer<QWidget> &widget : std::as_const(m_stoppableOff))
            if (widget)
                widget->setEnabled(true);
        m_stoppableOff.clear();
        return;
    }
    // Menus, navigation and every other control off; the stop control and its containers on.
    const auto off = [this](QWidget *widget) {
        if (widget->isEnabledTo(widget->parentWidget()) && !widget->isWindow()) {
            widget->setEnabled(false);
            m_stoppableOff << widget;
        }
    };
    off(w.menuBar());
    for (QWidget *kept = w.recorder().stopControl(); kept && kept != &w; kept = kept->parentWidget())
        if (QWidget *parent = kept->parentWidget())
            for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (sibling != kept)
                    off(sibling);
}

void WindowDeviceView::waitCursor(bool on)
{
    if (on)
        w.setCursor(Qt::WaitCursor);
    else
        w.unsetCursor();
}

int WindowDeviceView::profileIndex() const
{
    return w.pages().profileIndex();
}

void WindowDeviceView::boxesListed(const QStringList &names, int selected)
{
    w.ui->DevListBox->clear();
    w.ui->DevListBox->addItems(names);
    w.ui->DevListBox->setCurrentRow(selected);
}

void WindowDeviceView::linkReset()
{
    // The message log stays: it is where the user reads what happened to the controller.
    w.DarkenDeviceControls();
    w.firmware().LinkReset();
    for (QAction *item : w.ui->Version1->actions())
        item->setEnabled(true);
    w.RefreshSharedControls();
}

void WindowDeviceView::linkLost()
{
    w.firmware().LinkLost();
    if (w.ui->ListBox1->selectedIndex() != 0) {
        w.ui->ListBox1->setSelectedIndex(0);
        w.ListBoxItemClick(w.NavigationItem(1));
    }
    w.pages().EnableItemControls(false);
    w.updates().linkLost();
    w.RefreshSharedControls();
}

void WindowDeviceView::deviceControlsOff()
{
    w.DarkenDeviceControls();
}

void WindowDeviceView::controllerUnsupported()
{
    // Its pages and the identity of the controller before go; the firmware page shows the one
    // that answered, and is where the user is taken when the page they were on is gone.
    w.pages().ForgetModel();
    w.firmware().ShowUnsupported(w.session().Identity());
    w.DarkenDeviceControls();
    w.ShowPageIfGone(ptFirmware);
}

void WindowDeviceView::linkStatus(const QString &text)
{
    w.ShowLinkStatus(text);
}

void WindowDeviceView::sharedStateChanged()
{
    w.RefreshSharedControls();
}

void WindowDeviceView::connectSwitched(bool on)
{
    w.ui->btnConnect->setText(on ? w.CommonText(QStringLiteral("DisConnect"), QStringLiteral("Disconnect"))
                                 : w.CommonText(QStringLiteral("Connect"), QStringLiteral("Connect")));
    w.RefreshSharedControls();
}

void WindowDeviceView::controllerSupported()
{
    w.pages().ControllerIdentified();
    w.pages().StartModelLoad();
    w.firmware().SelectDatabase();
    w.firmware().ShowDeviceInfo();
    // Over the firmware page that shows what the controller now runs.
    w.firmware().ControllerIdentified(w.session().Identity());
    for (QAction *item : w.ui->Version1->actions())
        item->setEnabled(false);
}

void WindowDeviceView::settingsRead()
{
    // The write buttons need the model's page count: take the model over before the
    // firmware page lights them.
    w.pages().WaitModelLoaded();
    w.firmware().ShowDeviceInfo();
    w.pages().BuildPagesFromRead();
}

void WindowDeviceView::settingsNotRead()
{
    if (w.pages().WaitModelLoaded())
        w.pages().BuildParameterPages();
}

void WindowDeviceView::settingsToPages()
{
    w.pages().SettingsToControls();
}

void WindowDeviceView::pagesToSettings(std::span<uint8_t, kSettingsImageSize> image)
{
    w.pages().ControlsToSettings(image);
}

void WindowDeviceView::pagesDisabled()
{
    w.pages().EnableItemControls(false);
    w.RefreshSharedControls();
}

void WindowDeviceView::idle()
{
    w.RefreshSharedControls();
    w.pages().TellNoteAfterRead();
    w.deviceWorkEnded();
}

void WindowDeviceView::upgradeStatus(const QString &key)
{
    w.firmware().UpgradeStatus(key);
}

void WindowDeviceView::recorderBatch(const uint8_t *data, int size)
{
    w.recorder().RecorderBatch(data, size);
}
