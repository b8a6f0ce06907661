#pragma once
// What became of a device operation. Its kind is what the program acts on; its code is the
// operation's own result text ("Return Fail.", "HtoD Error."), which a failure message shows
// in brackets and the terminal log records, and which nothing compares.
#include <QString>

struct DeviceResult {
    enum class Kind {
        Done,
        Failed,          // the box, the link or the transfer failed
        OtherController, // another controller answers than the one identified: nothing was sent
        DamagedEntry,    // the database's firmware entry does not decode: no retry mends it
        Unconfirmed,     // the firmware went out whole; its controller has not reported since
        NotTaken,        // the controller came back with another firmware than the one sent
    };

    Kind kind = Kind::Failed;
    QString code; // empty when done

    static DeviceResult done() { return {Kind::Done, {}}; }
    static DeviceResult failed(const QString &code) { return {Kind::Failed, code}; }
    static DeviceResult failed(const char *code) { return {Kind::Failed, QString::fromLatin1(code)}; }
    bool ok() const { return kind == Kind::Done; }
};
