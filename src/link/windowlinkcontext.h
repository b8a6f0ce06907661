#pragma once
// The main window as the owner of the box link: its fields and controls seen through
// LinkContext, plus the two lamp blinks.
#include "link/boxlink.h"

#include <QObject>

class QTimer;
class Lamp;
class TfrmInterface;

// What the message log says while the selected box cannot be opened for reading and writing.
QString UnopenedBoxNote();

// Blinks a lamp by fading it, leaving its fill colour (which the link tests) untouched.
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

class WindowLinkContext final : public QObject, public LinkContext
{
    Q_OBJECT
public:
    explicit WindowLinkContext(TfrmInterface &window);

    bool boxSelected() const override;
    HidDevice *device() const override;
    FrameBytes frame() const override;
    ReceiveSlot slot() override;
    bool connected() const override;
    void setConnected(bool connected) override;
    bool busy() const override;
    QString deviceType() const override;
    uint8_t modeByte() const override;
    bool programCardKind() const override;
    void transferLamp(bool on) override;
    void showProgress() override;
    void advanceProgress(int bytes) override;
    void setProgress(int value) override;
    void recorderBatch(const uint8_t *data, int size) override;

    LampBlink *ColorKeyAnimation1; // device lamp, during a settings read
    LampBlink *ColorKeyAnimation2; // transfer lamp, during a block transfer

private:
    TfrmInterface &w;
    int m_recorderRows = 0; // used while the recorder table is not there
};
