/*
 * Sends the two firmware parts over a BoxLink built on a wrapping context. ProgressContext
 * forwards everything to the owner's context except progress, which it counts itself and reports
 * to the transfer's callback. sendPart handshakes and then sends one part as a block transfer.
 * FirmwareTransfer::run calls it for part 1, waits for the box to return, then calls it for part
 * 2, recording in m_stage how far it got. SendFirmwareImage refuses images with an error or an
 * empty part before any of this; AwaitProgramBox and FirmwareStageNote serve the caller after a
 * failure.
 */
#include "link/firmwaretransfer.h"

#include "link/blocktransfer.h"
#include "link/boxlink.h"
#include "link/firmwareimage.h"
#include "platform/eventpump.h"

namespace FirmwareError
{
// Lost is the starting error of each part in run and stays the result unless handshakeReady or the
// block transfer puts another text in its place.
const char *const Lost = "Error.";
const char *const Connect = "Connect Error.";
const char *const Return = "Return Error.";
const char *const Communicate = "Communicate Error.";
const char *const Program = "Program Error.";
} // namespace FirmwareError

namespace
{

// The owner's context with the transfer's own progress bar in place of the owner's.
class ProgressContext final : public LinkContext
{
public:
    // m_progress is held by reference; run passes its own member, which outlives this context.
    ProgressContext(LinkContext &inner, int maximum, const FirmwareProgress &progress)
        : m_inner(inner), m_maximum(maximum), m_progress(progress)
    {
    }

    bool boxSelected() const override { return m_inner.boxSelected(); }
    HidDevice *device() const override { return m_inner.device(); }
    FrameBytes frame() const override { return m_inner.frame(); }
    ReceiveSlot slot() override { return m_inner.slot(); }
    bool connected() const override { return m_inner.connected(); }
    void setConnected(bool connected) override { m_inner.setConnected(connected); }
    bool busy() const override { return m_inner.busy(); }
    QString deviceType() const override { return m_inner.deviceType(); }
    uint8_t modeByte() const override { return m_inner.modeByte(); }
    bool programCardKind() const override { return m_inner.programCardKind(); }
    void transferLamp(bool on) override { m_inner.transferLamp(on); }
    void showProgress() override { m_inner.showProgress(); }
    // Repeats of a block count again, as long as the bar does not pass its maximum.
    void advanceProgress(int bytes) override
    {
        // Example: with maximum 1000 and value 990, a 64-byte block is not counted and no callback
        // is made.
        if (m_value + bytes > m_maximum)
            return;
        m_value += bytes;
        if (m_progress)
            m_progress(m_value, m_maximum);
    }
    // Absolute settings from the link are ignored, so only advanceProgress moves this bar and the
    // owner's bar is left alone.
    void setProgress(int) override {}

private:
    LinkContext &m_inner;
    int m_value = 0;
    int m_maximum;
    const FirmwareProgress &m_progress;
};

// Handshake, then the part; up to five handshakes while the link holds. *began is set once
// the part's first block goes out.
bool sendPart(BoxLink &link, uint8_t command, const QByteArray &part, const char *failure, QString *error,
              bool *began)
{
    // The continue test ends the handshake tries once the owner clears busy or the controller is
    // lost. If the handshake does not reach Ready, *error keeps what handshakeReady left there and
    // *began stays false.
    LinkContext &ctx = link.context();
    *began = false;
    if (link.handshakeReady(*error, QString::fromLatin1(FirmwareError::Connect),
                            QString::fromLatin1(FirmwareError::Return), FirmwareTransfer::kAttemptPauseMs,
                            BoxLink::HandshakePause::BeforeEachTry,
                            [&ctx] { return ctx.connected() && ctx.busy(); }) != BoxLink::Handshake::Ready)
        return false;
    *began = true;
    // A failed block transfer replaces *error with this part's own text: Communicate for part 1,
    // Program for part 2.
    BlockTransfer transfer(link);
    if (transfer.send(command, reinterpret_cast<const uint8_t *>(part.constData()), int(part.size()),
                      FirmwareTransfer::kRestartPauseMs))
        return true;
    *error = QString::fromLatin1(failure);
    return false;
}

} // namespace

QString FirmwareTransfer::run(const QByteArray &part1, const QByteArray &part2)
{
    // The bar's maximum is the byte total of both parts, so it fills only once part 2 has gone
    // out.
    const int maximum = int(part1.size() + part2.size());
    ProgressContext ctx(m_link.context(), maximum, m_progress);
    // This link runs over ctx, so every block that BlockTransfer sends advances the transfer's own
    // bar.
    BoxLink link(ctx, m_link.pump());
    EventPump &pump = m_link.pump();
    if (m_progress)
        m_progress(0, maximum);

    // m_stage is reset on each run, so stage() describes the last run alone.
    m_stage = FirmwareStage::NothingSent;
    bool began = false;
    QString error = QString::fromLatin1(FirmwareError::Lost);
    if (!sendPart(link, bcFirmwarePart1, part1, FirmwareError::Communicate, &error, &began)) {
        // A failed handshake keeps NothingSent, since no block of the part went out.
        if (began)
            m_stage = FirmwareStage::Part1Interrupted;
        return error;
    }
    m_stage = FirmwareStage::Part1Sent;

    // The controller restarts into its loader; going on without its ready reply is allowed.
    const quint64 partOneDone = pump.tickCount();
    // Each pass waits 100 ms and tries one handshake, so about 50 passes fit in 5000 ms. The loop
    // also ends once the owner clears busy or the link drops.
    while (pump.tickCount() - partOneDone < quint64(kComebackMs) && ctx.connected() && ctx.busy()) {
        link.WaitMilliseconds(kComebackPassMs);
        if (link.SendCommand(bcHandshake) && link.CheckReply(bcReady) == rrExpected)
            break;
    }

    // Part 2's failures are its own: what went wrong before part 1 was taken no longer counts.
    error = QString::fromLatin1(FirmwareError::Lost);
    // If the box never gave its ready reply, part 2's own handshake tries decide the outcome.
    if (!sendPart(link, bcFirmwarePart2, part2, FirmwareError::Program, &error, &began)) {
        if (began)
            m_stage = FirmwareStage::Part2Interrupted;
        return error;
    }
    m_stage = FirmwareStage::BothSent;
    return QString();
}

// BothSent, and any value outside the enum, end in the closing return.
UserText FirmwareStageNote(FirmwareStage stage)
{
    switch (stage) {
    case FirmwareStage::NothingSent:
        return {"stage_nothing", "Nothing was sent to the controller: its firmware is unchanged."};
    case FirmwareStage::Part1Interrupted:
        return {"stage_part1_cut", "Part 1 of the firmware was interrupted: the controller may not start "
                                   "until an upgrade succeeds."};
    case FirmwareStage::Part1Sent:
        return {
            "stage_part1",
            "Part 1 of the firmware was sent, part 2 was not: the controller may not start until an upgrade "
            "succeeds."};
    case FirmwareStage::Part2Interrupted:
        return {"stage_part2_cut", "Part 2 of the firmware was interrupted: the controller may not start "
                                   "until an upgrade succeeds."};
    case FirmwareStage::BothSent:
        break;
    }
    return {"stage_both", "Both parts of the firmware were sent."};
}

// Waits before each try and checks cancellation after the wait, so a cancel takes effect within
// one pass. Success needs only a written handshake, not a reply; the default 5000 ms allows about
// 50 tries.
bool AwaitProgramBox(BoxLink &link, int withinMs, const std::function<bool()> &cancelled)
{
    EventPump &pump = link.pump();
    const quint64 start = pump.tickCount();
    while (pump.tickCount() - start < quint64(withinMs)) {
        link.WaitMilliseconds(FirmwareTransfer::kComebackPassMs);
        if (cancelled && cancelled())
            return false;
        if (link.SendCommand(bcHandshake))
            return true;
    }
    return false;
}

QString SendFirmwareImage(BoxLink &link, const FirmwareImage &image, FirmwareProgress progress,
                          FirmwareStage *stage)
{
    // NothingSent is set first, so every early return reports that nothing was sent; the
    // transfer's stage replaces it only after run.
    if (stage)
        *stage = FirmwareStage::NothingSent;
    // An image that failed its checks never reaches the controller.
    if (!image.error.isEmpty())
        return image.error;
    // An image with no error text but an empty part is refused with the hex-decode text.
    if (image.part1.isEmpty() || image.part2.isEmpty())
        return QString::fromLatin1(FirmwareError::HexDecode);
    FirmwareTransfer transfer(link, std::move(progress));
    const QString result = transfer.run(image.part1, image.part2);
    if (stage)
        *stage = transfer.stage();
    return result;
}
