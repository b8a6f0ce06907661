#pragma once
// What the device session shows and asks of the program around it: the progress window, the
// lamps, the busy state, messages and texts, and the steps of an identification that belong
// to the parameter pages. The main window implements it; tests implement it without one.
#include "link/deviceidentity.h"
#include "platform/usertext.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// Where a message goes.
enum TInfoMode { smLog = 0, smDialog = 1, smLogAndDialog = 2 };

// The device the user serves, chosen in the Device menu.
enum class TDeviceKind { dkEsc, dkMotorChecker, dkProgramCard };

class DeviceView
{
public:
    virtual ~DeviceView() = default;

    // The [common] text of a base key in the interface language, `def` when it has none.
    virtual QString text(const QString &base, const QString &def) const = 0;
    // A message in the interface language.
    QString say(const UserText &message) const
    {
        return message.say([this](const QString &key, const QString &english) { return text(key, english); });
    }
    virtual void message(const QString &text, TInfoMode mode) = 0;

    // The progress window of a transfer: a new one replaces any open one.
    virtual void openProgress(int maximum) = 0;
    virtual void showProgress() = 0;
    virtual void advanceProgress(int bytes) = 0;
    virtual void setProgress(int value) = 0;
    // A line under the progress window's label (which try of a read runs).
    virtual void progressNote(const QString & /*note*/) {}
    virtual void closeProgress() = 0;

    // Device lamp (a supported controller is identified), transfer lamp, and their blinks:
    // the read blink of the device lamp during a settings read, the transfer blink during a
    // block transfer.
    virtual void deviceLamp(bool on) = 0;
    virtual void transferLamp(bool on) = 0;
    virtual void readBlink(bool on) = 0;
    virtual void transferBlink(bool on) = 0;
    // No user input while a device operation runs.
    virtual void setBusy(bool busy) = 0;
    // The same for an operation the user can stop: its stop control stays usable.
    virtual void setStoppableBusy(bool busy) = 0;
    // The hourglass while the controller identifies itself.
    virtual void waitCursor(bool /*on*/) {}
    // What the link is doing or what stands in its way, in a line the main window shows while
    // it is disabled (identifying, reading, reading again); empty: nothing to say.
    virtual void linkStatus(const QString & /*text*/) {}

    // The selected profile of the pages, -1 when they have none or none is selected.
    virtual int profileIndex() const = 0;

    // The boxes of the last scan and the selected one (-1: none).
    virtual void boxesListed(const QStringList & /*names*/, int /*selected*/) {}
    // The link was reset: identity forgotten, lamps dark, device controls off.
    virtual void linkReset() = 0;
    // A poll pass ended without an identified controller: the device display goes blank.
    virtual void linkLost() = 0;
    // A controller this program does not support was identified: nothing of the controller
    // shown before stays on screen.
    virtual void controllerUnsupported() = 0;
    // The state the write buttons follow changed (communication switched, a controller
    // given up or confirmed).
    virtual void sharedStateChanged() {}
    // Communication with the box was switched on or off by the user.
    virtual void connectSwitched(bool on) = 0;

    // A supported controller was identified: its model starts loading, its database and
    // firmware page are shown.
    virtual void controllerSupported() = 0;
    // The automatic read filled the image: the pages are built from it.
    virtual void settingsRead() = 0;
    // The automatic read gave up: the pages are built without device values.
    virtual void settingsNotRead() = 0;
    // Image <-> page controls, and the value controls off after a failed read. The pages
    // write their values into the image they are given.
    virtual void settingsToPages() = 0;
    virtual void pagesToSettings(std::span<uint8_t, kSettingsImageSize> image) = 0;
    virtual void pagesDisabled() = 0;

    // No operation and no poll pass holds the link any more.
    virtual void idle() {}

    // The language key of the running upgrade's status ("upgrade_drive" while it sends).
    virtual void upgradeStatus(const QString & /*key*/) {}

    // A batch of recorder records (command 14): `size` bytes of 12-byte records.
    virtual void recorderBatch(const uint8_t * /*data*/, int /*size*/) {}
};
