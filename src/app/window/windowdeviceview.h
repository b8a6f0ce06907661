#pragma once
// The main window as the device session's view: its lamps, progress window, messages and
// the page steps of an identification.
#include "app/window/deviceviewfactory.h"
#include "link/deviceview.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;
class Lamp;
class TfrmInterface;

// Blinks a lamp by fading it, leaving its fill colour untouched.
class LampBlink : public QObject
{
    Q_OBJECT
public:
    LampBlink(Lamp *lamp, int periodMs, QObject *parent);
    void start();
    void stop();
    bool isRunning() const;

private:
    Lamp *m_lamp;
    QTimer *m_timer;
    bool m_dim = false;
};

class WindowDeviceView final : public DeviceView
{
public:
    explicit WindowDeviceView(TfrmInterface &window);

    QString text(const QString &base, const QString &def) const override;
    void message(const QString &text, TInfoMode mode) override;
    void openProgress(int maximum) override;
    void showProgress() override;
    void advanceProgress(int bytes) override;
    void setProgress(int value) override;
    void progressNote(const QString &note) override;
    void closeProgress() override;
    void deviceLamp(bool on) override;
    void transferLamp(bool on) override;
    void readBlink(bool on) override;
    void transferBlink(bool on) override;
    void setBusy(bool busy) override;
    void setStoppableBusy(bool busy) override;
    void waitCursor(bool on) override;
    int profileIndex() const override;
    void boxesListed(const QStringList &names, int selected) override;
    void linkReset() override;
    void linkLost() override;
    void controllerUnsupported() override;
    void linkStatus(const QString &text) override;
    void sharedStateChanged() override;
    void connectSwitched(bool on) override;
    void controllerSupported() override;
    void settingsRead() override;
    void settingsNotRead() override;
    void settingsToPages() override;
    void pagesToSettings(std::span<uint8_t, kSettingsImageSize> image) override;
    void pagesDisabled() override;
    void recorderBatch(const uint8_t *data, int size) override;
    void upgradeStatus(const QString &key) override;
    void idle() override;

    LampBlink *ColorKeyAnimation1; // device lamp, during a settings read
    LampBlink *ColorKeyAnimation2; // transfer lamp, during a block transfer

private:
    TfrmInterface &m_window;
    // What a stoppable operation switched off, to switch on again at its end.
    QList<QPointer<QWidget>> m_stoppableOff;
};
