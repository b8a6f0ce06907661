#pragma once
// Sends a prepared firmware image to the controller: part 1 (command 12) and part 2
// (command 4), each after a handshake and followed by the controller's restart pause, with
// the box's return awaited in between. Plain code over BoxLink; every wait pumps events.
#include "platform/usertext.h"

#include <QByteArray>
#include <QString>
#include <functional>

class BoxLink;
struct FirmwareImage;

// Result texts of the transfer (the empty text: both parts were taken).
namespace FirmwareError
{
extern const char *const Lost;        // "Error."
extern const char *const Connect;     // "Connect Error."
extern const char *const Return;      // "Return Error."
extern const char *const Communicate; // "Communicate Error."
extern const char *const Program;     // "Program Error."
} // namespace FirmwareError

// How far an upgrade reached the controller, so that a failure can say what its firmware
// may now be.
enum class FirmwareStage {
    NothingSent,      // the controller still has its firmware
    Part1Interrupted, // part 1 began but was not taken whole
    Part1Sent,        // part 1 was taken, part 2 never began
    Part2Interrupted, // part 2 began but was not taken whole
    BothSent,
};
// One sentence for the user on what the controller may hold after a failed upgrade.
UserText FirmwareStageNote(FirmwareStage stage);

// The progress bar of the transfer: its value and its maximum (the bytes of both parts).
// Called with value 0 before anything is sent, then as blocks go out.
using FirmwareProgress = std::function<void(int value, int maximum)>;

class FirmwareTransfer
{
public:
    static constexpr int kAttemptPauseMs = 50;   // before each handshake of a part
    static constexpr int kRestartPauseMs = 2500; // after each part
    static constexpr int kComebackMs = 5000;     // the box's return after part 1, at most
    static constexpr int kComebackPassMs = 100;

    explicit FirmwareTransfer(BoxLink &link, FirmwareProgress progress = {})
        : m_link(link), m_progress(std::move(progress))
    {
    }

    // Both parts, in order; the result text. The link's owner keeps the busy flag set for the
    // whole run; clearing it (or losing the controller) ends the run at its next step.
    QString run(const QByteArray &part1, const QByteArray &part2);
    // How far the last run got.
    FirmwareStage stage() const { return m_stage; }

private:
    BoxLink &m_link;
    FirmwareProgress m_progress;
    FirmwareStage m_stage = FirmwareStage::NothingSent;
};

// After a failed upgrade in the program-box kind: waits for the box to take a handshake again,
// one try every 100 ms for at most `withinMs`. True as soon as one is written; false when the
// time runs out or `cancelled` comes to hold.
bool AwaitProgramBox(BoxLink &link, int withinMs = FirmwareTransfer::kComebackMs,
                     const std::function<bool()> &cancelled = {});

// The transfer of a prepared image (its error must be empty); *stage tells how far it got.
QString SendFirmwareImage(BoxLink &link, const FirmwareImage &image, FirmwareProgress progress = {},
                          FirmwareStage *stage = nullptr);
