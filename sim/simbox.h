#pragma once
// A simulated program box with a controller attached: it answers the host's packets as the
// real pair does (handshake, identification, settings read by mode, write, restore
// defaults, disconnect, the two firmware parts, recorder records) and injects faults on
// request. Runs on the GUI thread; its own timing (resends, restarts, late replies) goes
// through the event pump, so tests drive it on virtual time.
#include "link/boxpackets.h"
#include "link/deviceidentity.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

struct SimIdentity {
    QString deviceType;
    QString hardware;
    QString firmware;
    DeviceBlock block1{};
    DeviceBlock block2{};
};

// A fault that hits block `at` (counted from 0 within one transfer) `count` times; `at` < 0
// is off. `count` < 0 means every time.
struct SimBlockFault {
    int at = -1;
    int count = 1;
    bool hits(int block) const { return at >= 0 && block == at && count != 0; }
    void used()
    {
        if (count > 0)
            --count;
    }
};

struct SimFaults {
    // Only transfers of this command are hit by the block faults (0: any).
    uint8_t command = 0;
    SimBlockFault lostAckToHost;   // the box does not acknowledge the host's block
    SimBlockFault lostAckFromHost; // the box does not hear the host's ACK of its block
    SimBlockFault badCrc;          // the box's block goes out with a damaged CRC
    SimBlockFault wrongIndex;      // the box's block carries the index of the one before
    SimBlockFault oversized;       // the box's block announces 20 data bytes (CRC right)
    int extraBlocks = 0;           // full blocks of 0xEE sent before the closing block
    bool silent = false;           // the box answers nothing at all
    SimBlockFault silence;         // from this block of a transfer on, silence for silenceMs
    int silenceMs = -1;            // -1: for good
    int lateMs = 0;                // replies this much later
    int lateCount = -1;            // how many replies are late (-1: all)
    int nakStorm = 0;              // requests and host blocks answered with NAK (-1: all)
    SimBlockFault unplug;          // the box is pulled out at this block
    int replugAfterMs = -1;        // and plugged in again this much later (-1: never)
};

class SimBox : public QObject
{
    Q_OBJECT
public:
    using Sender = std::function<void(const QByteArray &payload)>; // 64 bytes

    explicit SimBox(QObject *parent = nullptr);

    // Sample identities: glider, pid, v4, car, car2, generic, programcard, opto (an
    // unsupported glider). Sets identity, settings and factory image (values the shipped
    // sample model of the identity shows whole) and records.
    static QStringList presetNames();
    bool applyPreset(const QString &name);
    // A plain image for an identity: the automatic read's size, zeros, with the profile name
    // "SIM" where the family keeps one.
    static QByteArray defaultImage(const SimIdentity &identity);
    // `count` recorder records with simple rising values.
    static QByteArray makeRecords(int count);

    void setSender(Sender sender) { m_send = std::move(sender); }
    // The host's output report (report id first) or, with reportId false, a bare packet.
    void receiveReport(const uint8_t *report, int length, bool reportId = true);
    // The box was pulled out or plugged in: any transfer in progress is forgotten.
    void reset();

    SimIdentity identity;
    QByteArray image;        // what command 9 returns
    QByteArray factoryImage; // what command 10 restores
    QByteArray records;      // what command 14 returns
    // Reported after both firmware parts arrived; empty: the firmware named at the start of
    // part 1 (unmasked with the device block), when part 1 was made for this controller.
    QString newFirmware;
    int restartMs = 300;    // silence after firmware part 1, while the controller restarts into its loader
    int bootMs = 300;       // silence after part 2, while it starts its new firmware
    int ackTimeoutMs = 120; // resend of an unacknowledged block
    int maxResends = 10;
    SimFaults faults;
    // The write window of each profile the controller keeps besides the one in `image`
    // (profile families): a read asking for another profile brings that profile's values.
    QHash<int, QByteArray> profileWindows;
    // Another controller is attached behind the box, which goes on answering: identity and
    // images of `preset`, nothing of the box's state reset. False for an unknown preset.
    bool swapController(const QString &preset);
    std::function<void()> onUnplug;
    std::function<void(const QString &)> log; // every packet, when set

    struct Stats {
        int handshakes = 0;
        int disconnects = 0;
        int infoRequests = 0;
        int readRequests = 0;
        int restores = 0;
        int recorderRequests = 0;
        int blocksSent = 0;
        int acksSent = 0;
        int naksSent = 0;
        int acksReceived = 0;
        int naksReceived = 0;
        int lastMode = -1;       // mode byte of the last read or restore; -1: command form
        int writesCompleted = 0; // command 8 transfers
        QByteArray lastWrite;    // their data
        QByteArray firmwarePart1, firmwarePart2;
        int upgrades = 0;            // part 2 transfers completed
        QList<int> hostBlockIndexes; // indexes of the host's blocks, as they came
    } stats;

private:
    void handlePacket(const uint8_t *p, int size);
    void startSending(uint8_t command, const QByteArray &data);
    void sendBlock();
    void blockAcknowledged();
    void armResend();
    void cancelResend();
    void hostBlock(uint8_t command, const DataBlockView &block);
    void finishHostTransfer(uint8_t command, const QByteArray &data);
    void reply(const Packet &packet);
    void replyShort(uint8_t code);
    bool silentNow() const;
    bool faultApplies(uint8_t command) const { return faults.command == 0 || faults.command == command; }
    // A NAK storm hits the requests and host blocks of the faults' command (or of any).
    bool takeNak(uint8_t command);
    void selectProfile(int mode);
    void checkUnplug(uint8_t command, int block);
    QString firmwareOfPart1(const QByteArray &part1) const;

    Sender m_send;
    FrameBytes m_frame;
    quint64 m_silentUntil = 0;
    bool m_silentForGood = false;
    // The box's own transfer.
    bool m_sending = false;
    uint8_t m_sendCommand = 0;
    QByteArray m_sendData;
    int m_sendBlock = 0;
    int m_sendBlocks = 0;
    int m_resends = 0;
    quint64 m_resendTimer = 0;
    // The host's transfer.
    uint8_t m_hostCommand = 0;
    int m_hostExpected = 0;
    bool m_hostFinished = true;
    QByteArray m_hostData;
    bool m_unplugged = false;
};
