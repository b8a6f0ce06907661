/*
 * Runs the device session against simulated boxes on virtual time, with RecordingView in place of
 * the window: each DeviceView callback logs, counts or stores what it was given, so a test can
 * assert on what the session showed. SessionRig builds the pieces in order: it installs the
 * transport override, then makes the controller and the session bound to the view, the controller
 * and the poll timer, and then routes timer ticks and the controller's deviceChange signal into
 * the session. Its destructor takes them down in reverse. run moves virtual time on, runUntil
 * pumps until a condition holds or a deadline passes, and identified waits for a box to be fully
 * read.
 */
#pragma once
// The device session on simulated boxes and virtual time, with a view that records what the
// session shows instead of a window.
#include "link/devicesession.h"
#include "link/polltimer.h"
#include "linkrig.h"
#include "platform/hidcontroller.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <span>

class RecordingView : public DeviceView
{
public:
    // Hands back the default text untouched, so tests compare against the session's own default
    // strings.
    QString text(const QString & /*base*/, const QString &def) const override { return def; }
    void message(const QString &text, TInfoMode mode) override
    {
        log << text;
        // smLog messages go only to the log; every other mode counts as a dialog.
        if (mode != smLog) {
            dialogs << text;
            // A modal dialog runs the event loop until the user answers it.
            if (dialogOpenMs > 0)
                EventPump::instance().waitMilliseconds(quint64(dialogOpenMs));
        }
    }
    void openProgress(int maximum) override
    {
        // A bar still open when another opens is recorded first: open(100), advance 40, open(50)
        // leaves {100, 40} in bars.
        if (progressOpen)
            bars.append({progressMax, progress});
        progressMax = maximum, progress = 0;
        progressOpen = true;
    }
    void showProgress() override {}
    // As the window does: a bar moves only while its progress window is open.
    void advanceProgress(int bytes) override { progress += progressOpen ? bytes : 0; }
    void setProgress(int value) override { progress = progressOpen ? value : progress; }
    void closeProgress() override
    {
        // Guarded so that closing twice records the bar only once.
        if (progressOpen)
            bars.append({progressMax, progress});
        progressOpen = false;
    }
    void progressNote(const QString &note) override { progressNotes << note; }
    void deviceLamp(bool on) override { deviceLampOn = on; }
    void transferLamp(bool on) override { transferLampOn = on; }
    void readBlink(bool on) override { readBlinking = on; }
    void transferBlink(bool on) override { transferBlinking = on; }
    void setBusy(bool b) override { busy = b; }
    void setStoppableBusy(bool b) override { busy = b; }
    int profileIndex() const override { return profile; }
    void boxesListed(const QStringList &names, int selected) override
    {
        boxes = names, selectedBox = selected;
    }
    void linkReset() override
    {
        ++resets;
        // busy adds 0 or 1, so this counts the resets that came while setBusy(true) was in effect.
        resetsWhileBusy += busy;
    }
    void linkLost() override { ++lost; }
    // Its pages and device controls go.
    void controllerUnsupported() override { ++controlsOff; }
    void linkStatus(const QString &text) override { status = text; }
    void connectSwitched(bool on) override { connectCaptionOn = on; }
    void controllerSupported() override { ++supported; }
    void settingsRead() override
    {
        ++reads;
        // Lets a test act at the moment the session reports a read, while the session is still in
        // that step.
        if (onSettingsRead)
            onSettingsRead();
    }
    void settingsNotRead() override { ++notReads; }
    void settingsToPages() override { ++toPages; }
    void pagesToSettings(std::span<uint8_t, kSettingsImageSize> image) override
    {
        ++fromPages;
        // The session passes its settings image here, and a test's hook fills it as the pages
        // would.
        if (onPagesToSettings)
            onPagesToSettings(image);
    }
    void pagesDisabled() override { ++disabled; }
    void upgradeStatus(const QString &key) override { statusKey = key; }

    QStringList log, dialogs, boxes;
    int dialogOpenMs = 0;
    int selectedBox = -1;
    // progressMax stays -1 until the first progress window opens.
    int progressMax = -1, progress = 0;
    // Each progress window as it went: its maximum and the value it reached.
    QList<std::pair<int, int>> bars;
    QStringList progressNotes;
    bool progressOpen = false;
    bool deviceLampOn = false, transferLampOn = false, readBlinking = false, transferBlinking = false;
    bool busy = false;
    int profile = -1;
    int resets = 0, resetsWhileBusy = 0, lost = 0, controlsOff = 0;
    QString status; // the main window's line on what the link does
    bool connectCaptionOn = true;
    int supported = 0, reads = 0, notReads = 0, toPages = 0, fromPages = 0, disabled = 0;
    // The pages write into the image they are given.
    std::function<void(std::span<uint8_t, kSettingsImageSize>)> onPagesToSettings;
    std::function<void()> onSettingsRead;
    QString statusKey;
};

struct SessionRig {
    VirtualTime time;
    SimTransport transport;
    RecordingView view;
    std::unique_ptr<HidController> hid;
    PollTimer timer{150};
    std::unique_ptr<DeviceSession> session;

    SessionRig()
    {
        // Set before the controller is made and cleared only after it is destroyed, so the
        // override covers the controller's whole life.
        HidController::setTransportOverride(&transport);
        hid = std::make_unique<HidController>();
        session = std::make_unique<DeviceSession>(view, *hid, timer);
        // Wired after the session exists, since the tick calls straight into it.
        timer.setOnTimer([this] { session->Timer1Timer(); });
        // hid is the connection's context, so the connection goes away with the controller.
        QObject::connect(hid.get(), &HidController::deviceChange, hid.get(),
                         [this] { session->DeviceChange(); });
    }
    ~SessionRig()
    {
        // The timer stops first so that no tick reaches a session being destroyed; the session
        // goes before hid because it holds a reference to it.
        timer.stop();
        session.reset();
        hid.reset();
        HidController::setTransportOverride(nullptr);
    }
    DeviceSession &s() { return *session; }
    void run(quint64 ms) { time.pump.advance(ms); }
    bool runUntil(const std::function<bool()> &done, quint64 maxMs = 10000)
    {
        // Returns false if the deadline, now plus maxMs (10000 by default), comes before done
        // holds.
        return time.pump.pumpUntil(done, time.now() + maxMs);
    }
    bool identified()
    {
        // Identified means settings read, no longer busy and no longer polling, all three at once.
        return runUntil([this] { return s().settingsRead() && !s().isBusy() && !s().polling(); });
    }
};
