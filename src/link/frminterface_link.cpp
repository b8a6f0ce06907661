// The box link of the main window: packets and the receive slot, block transfers, box
// discovery and the poll timer. The protocol itself is plain code (boxlink, blocktransfer);
// these members bind it to the window's fields and controls.
#include "app/frminterface.h"

#include "app/frmprogress.h"
#include "app/lamp.h"
#include "app/pages/pageevents.h"
#include "link/blocktransfer.h"
#include "link/polltimer.h"
#include "link/recorder.h"
#include "link/windowlinkcontext.h"
#include "platform/eventpump.h"
#include "platform/hidcontroller.h"
#include "ui_frminterface.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QListWidget>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

namespace
{

// Only HID devices reporting exactly this vendor and product pair are listed as program boxes.
constexpr quint16 kBoxVendorId = 0x10C4;
constexpr quint16 kBoxProductId = 0x82CD;

// Builds a new BoxLink on every call, over the window's single context from LinkContextOf and the
// shared event pump.
BoxLink linkOf(TfrmInterface &w)
{
    return BoxLink(*w.LinkContextOf(), EventPump::instance());
}

// The item's user-role data holds the opened HidDevice as a void pointer, stored by
// HidCtlEnumerate; a null item gives null.
HidDevice *deviceOf(const QListWidgetItem *item)
{
    return item ? static_cast<HidDevice *>(item->data(Qt::UserRole).value<void *>()) : nullptr;
}

} // namespace

// ---- Lamp blinks

LampBlink::LampBlink(Lamp *lamp, int periodMs, QObject *parent)
    : QObject(parent), m_lamp(lamp), m_timer(new QTimer(this))
{
    // The state flips every half period, so a 500 ms lamp is dim for 250 ms and bright for 250 ms.
    m_timer->setInterval(periodMs / 2);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_dim = !m_dim;
        // Only an opacity effect is changed; start() installs one when the lamp has no effect.
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_lamp->graphicsEffect()))
            effect->setOpacity(m_dim ? 0.3 : 1.0);
    });
}

void LampBlink::start()
{
    // The effect is parented to the lamp and installed once; an effect already on the lamp is
    // kept.
    if (!m_lamp->graphicsEffect())
        m_lamp->setGraphicsEffect(new QGraphicsOpacityEffect(m_lamp));
    m_timer->start();
}

void LampBlink::stop()
{
    // Resetting m_dim makes the next start begin at full opacity and dim on its first tick.
    m_timer->stop();
    m_dim = false;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_lamp->graphicsEffect()))
        effect->setOpacity(1.0);
}

bool LampBlink::isRunning() const
{
    return m_timer->isActive();
}

// ---- The window as link owner

WindowLinkContext::WindowLinkContext(TfrmInterface &window)
    : QObject(&window), ColorKeyAnimation1(new LampBlink(window.ui->Circle1, 500, this)),
      ColorKeyAnimation2(new LampBlink(window.ui->Circle2, 200, this)), w(window)
{
}

bool WindowLinkContext::boxSelected() const
{
    // A box counts as selected only when the list has entries and a current row, since currentRow
    // is -1 otherwise.
    return w.ui->DevListBox->count() > 0 && w.ui->DevListBox->currentRow() >= 0;
}

HidDevice *WindowLinkContext::device() const
{
    return w.FHidDevice;
}

FrameBytes WindowLinkContext::frame() const
{
    return {w.FFrameStart, w.FFrameEnd};
}

ReceiveSlot WindowLinkContext::slot()
{
    // Pointers into the window's receive fields, so whatever the slot stores lands directly in
    // FRxBuffer, FRxSize and FRxAvailable.
    return {&w.FRxBuffer, &w.FRxSize, &w.FRxAvailable};
}

bool WindowLinkContext::connected() const
{
    return w.FConnected;
}

void WindowLinkContext::setConnected(bool connected)
{
    w.FConnected = connected;
}

bool WindowLinkContext::busy() const
{
    return w.FBusy;
}

QString WindowLinkContext::deviceType() const
{
    return w.FDeviceType;
}

uint8_t WindowLinkContext::modeByte() const
{
    // Auto-read always sends 0xFF, whatever the profile combo shows.
    if (w.FAutoRead)
        return 0xFF;
    // Without a profile combo (models without profiles) or a selection: 0xFF.
    const auto *mode = w.findChild<QComboBox *>(QStringLiteral("cbMode"));
    // An unselected combo has index -1, which the uint8_t cast turns into 0xFF.
    return mode ? uint8_t(mode->currentIndex()) : 0xFF;
}

bool WindowLinkContext::programCardKind() const
{
    return w.ui->LCDProgramCard1->isChecked();
}

void WindowLinkContext::transferLamp(bool on)
{
    // The transfer lamp is Circle2, which blinks with a 200 ms period; Circle1's 500 ms blink is
    // not driven from here.
    if (on)
        ColorKeyAnimation2->start();
    else
        ColorKeyAnimation2->stop();
}

void WindowLinkContext::showProgress()
{
    // Shown only when a progress form already exists; none is created here.
    if (w.FProgressForm)
        w.FProgressForm->show();
}

void WindowLinkContext::advanceProgress(int bytes)
{
    w.AdvanceProgress(bytes);
}

void WindowLinkContext::setProgress(int value)
{
    w.SetProgress(value);
}

void WindowLinkContext::recorderBatch(const uint8_t *data, int size)
{
    // The running statistics are copied from the window, updated by ApplyRecorderBatch with this
    // batch, and written back afterwards.
    RecorderStats s{w.FRpmAvg,     w.FRpmMax,     w.FRpmMin,     w.FVoltageAvg, w.FVoltageMax,
                    w.FVoltageMin, w.FCurrentAvg, w.FCurrentMax, w.FCurrentMin};
    auto *grid = w.findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
    // Records start at row 1 at the earliest. Example: 5 rows with the last first cell filled give
    // next = 5, while the same rows with that cell empty give next = 4, reusing the blank row.
    // Without a grid, m_recorderRows decides.
    int next = m_recorderRows + 1;
    if (grid) {
        const int rows = grid->rowCount();
        const QTableWidgetItem *last = rows > 0 ? grid->item(rows - 1, 0) : nullptr;
        next = qMax(1, last && !last->text().isEmpty() ? rows : rows - 1);
    }
    // next - 1 is the number of records already in the grid.
    const QList<TRecorderRecord> records = ApplyRecorderBatch(data, size, next - 1, s);
    const QLocale locale;
    for (const TRecorderRecord &r : records) {
        if (grid) {
            // The grid grows by one row before each record, so row next exists. Its cells are the
            // running number, the rpm, and voltage and current with two decimals in the current
            // locale.
            grid->setRowCount(next + 1);
            const QString cells[] = {QString::number(next), QString::number(r.rpm),
                                     locale.toString(double(r.voltage), 'f', 2),
                                     locale.toString(double(r.current), 'f', 2)};
            for (int c = 0; c < 4; ++c)
                grid->setItem(next, c, new QTableWidgetItem(cells[c]));
        }
        ++next;
    }
    // Kept for a later batch, which uses it when no grid is found.
    m_recorderRows = next - 1;
    w.FRpmAvg = s.rpmAvg, w.FRpmMax = s.rpmMax, w.FRpmMin = s.rpmMin;
    w.FVoltageAvg = s.voltageAvg, w.FVoltageMax = s.voltageMax, w.FVoltageMin = s.voltageMin;
    w.FCurrentAvg = s.currentAvg, w.FCurrentMax = s.currentMax, w.FCurrentMin = s.currentMin;
    if (auto *stats = w.findChild<QTableWidget *>(QStringLiteral("StringGrid2"))) {
        // The statistics grid is kept at least 4 by 4. Rows 1..3 hold rpm, voltage and current,
        // and columns 1..3 hold average, maximum and minimum; row 0 and column 0 are left
        // untouched.
        if (stats->rowCount() < 4)
            stats->setRowCount(4);
        if (stats->columnCount() < 4)
            stats->setColumnCount(4);
        const QString texts[3][3] = {
            {QString::number(s.rpmAvg), QString::number(s.rpmMax), QString::number(s.rpmMin)},
            {locale.toString(double(s.voltageAvg), 'f', 2), locale.toString(double(s.voltageMax), 'f', 2),
             locale.toString(double(s.voltageMin), 'f', 2)},
            {locale.toString(double(s.currentAvg), 'f', 2), locale.toString(double(s.currentMax), 'f', 2),
             locale.toString(double(s.currentMin), 'f', 2)}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                stats->setItem(row + 1, col + 1, new QTableWidgetItem(texts[row][col]));
    }
}

WindowLinkContext *TfrmInterface::LinkContextOf()
{
    // Created on first use and parented to the window, so every BoxLink the window builds shares
    // this one context and its lamps.
    if (!m_linkContext)
        m_linkContext = new WindowLinkContext(*this);
    return m_linkContext;
}

HidController *TfrmInterface::CreateHidCtl(TfrmInterface *window)
{
    auto *controller = new HidController(window);
    // Every device change rebuilds the box list through HidCtlDeviceChange.
    QObject::connect(controller, &HidController::deviceChange, window, &TfrmInterface::HidCtlDeviceChange);
    return controller;
}

PollTimer *TfrmInterface::CreateTimer1(TfrmInterface *window)
{
    // Fires every 150 ms and runs Timer1Timer.
    auto *timer = new PollTimer(150, window);
    timer->setOnTimer([window] { window->Timer1Timer(); });
    return timer;
}

// ---- Packets and the receive slot

int TfrmInterface::SendCommand(uint8_t code)
{
    // These wrappers turn the link's results into 1 for success and 0 for failure.
    return linkOf(*this).SendCommand(code) ? 1 : 0;
}

int TfrmInterface::WritePacket(const uint8_t *packet, int length)
{
    return linkOf(*this).WritePacket(packet, length) ? 1 : 0;
}

int TfrmInterface::ReadPacket(uint8_t *destination, int capacity, int timeoutMs)
{
    // A read of zero or fewer bytes counts as failure.
    return linkOf(*this).ReadPacket(destination, capacity, timeoutMs) > 0 ? 1 : 0;
}

TReplyResult TfrmInterface::CheckReply(uint8_t code)
{
    return linkOf(*this).CheckReply(code);
}

TReplyResult TfrmInterface::WaitReply(uint8_t code)
{
    return linkOf(*this).WaitReply(code);
}

void TfrmInterface::WaitMilliseconds(int ms)
{
    linkOf(*this).WaitMilliseconds(ms);
}

void TfrmInterface::HidDeviceData(HidDevice *device, const uint8_t *data, int size)
{
    // A late payload of a box that is no longer selected is no reply.
    if (device != FHidDevice)
        return;
    // The payload goes into the shared receive slot, then the event pump is woken.
    LinkContextOf()->slot().store(data, size);
    EventPump::instance().wake();
}

// ---- Block transfer

int TfrmInterface::SendData(uint8_t command, const uint8_t *data, int length, int delayMs)
{
    // BlockTransfer works on this local link for the whole send.
    BoxLink link = linkOf(*this);
    return BlockTransfer(link).send(command, data, length, delayMs) ? 1 : 0;
}

int TfrmInterface::ReceiveData(uint8_t command, uint8_t *destination, int capacity, bool waitForAck)
{
    BoxLink link = linkOf(*this);
    return BlockTransfer(link).receive(command, destination, capacity, waitForAck) ? 1 : 0;
}

// ---- Discovery and the poll timer

void TfrmInterface::HidCtlDeviceChange()
{
    if (!ui->DevListBox)
        return;
    // The current device's handler is cleared first, so no payload is taken while the list is
    // rebuilt.
    if (FHidDevice) {
        FHidDevice->setInputHandler({});
        FHidDevice = nullptr;
    }
    // Every listed device is released before clear(), while the items still hold their pointers.
    for (int row = 0; row < ui->DevListBox->count(); ++row)
        HidCtl->release(deviceOf(ui->DevListBox->item(row)));
    ResetConnection();
    ui->DevListBox->clear();
    // Enumeration refills the list and leaves the last box found selected; SelectDevice then
    // connects to it.
    int index = 0;
    for (const HidDeviceInfo &device : HidCtl->enumerate())
        HidCtlEnumerate(device, index++);
    SelectDevice();
}

bool TfrmInterface::HidCtlEnumerate(const HidDeviceInfo &device, int index)
{
    Q_UNUSED(index);
    // Only a matching box that checkOut opens is listed; other devices are skipped, and the result
    // is true for every device.
    if (ui->DevListBox && device.vendorId == kBoxVendorId && device.productId == kBoxProductId) {
        if (HidDevice *opened = HidCtl->checkOut(device)) {
            auto *item = new QListWidgetItem(device.productName, ui->DevListBox);
            item->setData(Qt::UserRole, QVariant::fromValue<void *>(opened));
            ui->DevListBox->setCurrentItem(item); // the last box found stays selected
        }
    }
    return true;
}

// Logged by SelectDevice when the chosen box is not open for both reading and writing.
QString UnopenedBoxNote()
{
    return QStringLiteral("The program box was found but cannot be opened for reading and writing: install "
                          "dist/70-quendral-program-box.rules and plug the box in again.");
}

void TfrmInterface::SelectDevice()
{
    // The progress form stays open while FPendingUpgrade is non-zero.
    if (FPendingUpgrade == 0)
        CloseProgress();
    if (FHidDevice) {
        FHidDevice->setInputHandler({});
        FHidDevice = nullptr;
    }
    QListWidgetItem *selected = ui->DevListBox->currentItem();
    // With no box listed or none selected, it returns here with no device, without ResetConnection
    // and without starting the poll timer.
    if (ui->DevListBox->count() == 0 || !selected)
        return;
    ResetConnection();
    FHidDevice = deviceOf(selected);
    if (FHidDevice->isReadWrite()) {
        HidDevice *device = FHidDevice;
        // The handler carries the device it was set for, so HidDeviceData can drop payloads from a
        // device that has since been replaced.
        FHidDevice->setInputHandler(
            [this, device](const uint8_t *data, int size) { HidDeviceData(device, data, size); });
    } else {
        // Polled all the same, but no reply can ever arrive.
        ShowInfo(UnopenedBoxNote(), smLog);
    }
    // A fresh selection starts its auto-read count at zero and begins polling at once.
    FAutoReadCount = 0;
    Timer1->start();
}

void TfrmInterface::ResetConnection()
{
    // Polling stops first, then the receive slot is emptied, so no reply from before the reset is
    // read as an answer.
    Timer1->stop();
    linkOf(*this).emptySlot();
    ui->eMessage->clear();
    // Focusing the message log shows its help, as the page controls do.
    if (!FPageEvents)
        FPageEvents = CreatePageEvents(*this);
    ui->eMessage->installEventFilter(FPageEvents);
    // Everything known about the controller is forgotten, and the mask, polling, connected and
    // busy flags are cleared, so the next poll starts from nothing.
    FDeviceType.clear();
    FHardwareVersion.clear();
    FFirmwareVersion.clear();
    FMaskValid = false;
    FPolling = false;
    FConnected = false;
    FBusy = false;
    // An image read from the previous controller is never offered for writing.
    FSettingsRead = false;
    WindowLinkContext *ctx = LinkContextOf();
    // Both lamps stop blinking and are darkened with the controls; the Version1 menu actions are
    // enabled again.
    ctx->ColorKeyAnimation1->stop();
    ctx->ColorKeyAnimation2->stop();
    DarkenDeviceControls();
    for (QAction *item : ui->Version1->actions())
        item->setEnabled(true);
}

void TfrmInterface::Timer1Timer()
{
    // No poll runs in demo mode, without a selected box, while FBusy is set, or while FPolling
    // shows a poll still running.
    if (ui->Demo1->isChecked() || ui->DevListBox->count() == 0 || ui->DevListBox->currentRow() < 0 || FBusy ||
        FPolling)
        return;
    // FReidentify is one-shot: it clears FConnected once, so this poll runs as for an unconnected
    // controller.
    if (FReidentify) {
        FReidentify = false;
        FConnected = false;
    }
    PollDevice();
}

void TfrmInterface::DarkenDeviceControls()
{
    // Both lamps take the Off fill, and the update, default and upgrade buttons are disabled along
    // with the item controls.
    ui->Circle1->setFill(QString::fromLatin1(Lamp::Off));
    ui->Circle2->setFill(QString::fromLatin1(Lamp::Off));
    ui->btnUpdate->setEnabled(false);
    ui->btnDefault->setEnabled(false);
    ui->btnUpgrade->setEnabled(false);
    EnableItemControls(false);
}
