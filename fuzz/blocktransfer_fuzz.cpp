// The box's replies during an acknowledged block transfer (settings, identification and
// recorder reads, writes): whatever it sends, nothing is written past what the caller can take.
#include "fuzzinput.h"
#include "link/blocktransfer.h"
#include "link/boxlink.h"
#include "platform/eventpump.h"
#include "platform/hidtransport.h"
#include "simlinkcontext.h"

#include <QCoreApplication>
#include <cstdlib>
#include <vector>

namespace
{

class FuzzContext : public SimLinkContext
{
public:
    FuzzContext()
    {
        type = QStringLiteral("CAR_ESC");
        mode = 0;
    }
    void recorderBatch(const uint8_t *data, int size) override
    {
        if (size < 0 || size > BlockTransfer::kCollectionSize)
            std::abort();
        for (int i = 0; i < size; ++i)
            sum += data[i];
    }

    unsigned sum = 0;
};

// Answers each write of the host with the next reply the input describes.
class ScriptedBox : public HidDevice
{
public:
    ScriptedBox(FuzzInput &in, FuzzContext &ctx, uint8_t command)
        : HidDevice(HidDeviceInfo{}), m_in(in), m_ctx(ctx), m_command(command)
    {
    }
    bool isReadWrite() const override { return true; }
    bool write(const uint8_t *, int) override
    {
        if (m_in.empty())
            return true; // silence
        const uint8_t kind = m_in.byte();
        Packet reply;
        switch (kind % 6) {
        case 0:
            return true;
        case 1:
            return false; // the write is refused
        case 2: {
            const QByteArray raw = m_in.bytes(m_in.byte() % (kRxSlotSize + 8));
            reply.assign(raw.cbegin(), raw.cend());
            break;
        }
        case 3:
            reply = BuildShortPacket(FrameBytes{}, (kind & 0x80) ? bcNak : bcAck);
            break;
        default: {
            // A well-formed block, mostly at the index the host expects next.
            const uint16_t index = uint16_t(m_blocks++ + int8_t(m_in.byte()));
            const QByteArray bytes = m_in.bytes(m_in.byte() % (kMaxBlockData + 1));
            reply = BuildDataBlock(FrameBytes{}, m_command, index,
                                   reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
            break;
        }
        }
        m_ctx.slot().store(reply.data(), int(reply.size()));
        return true;
    }

private:
    FuzzInput &m_in;
    FuzzContext &m_ctx;
    uint8_t m_command;
    int m_blocks = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    static const uint8_t commands[] = {bcGetInformation, bcReadSettings, bcReadRecorder, bcWriteSettings};
    const uint8_t command = commands[mode % 4];
    const int capacity = int(in.byte()) << 4 | (in.byte() & 0x0F);

    VirtualEventPump pump;
    EventPump::setInstance(&pump);
    FuzzContext ctx;
    ctx.programCard = mode & 0x10;
    ScriptedBox box(in, ctx, command);
    ctx.hidDevice = &box;
    BoxLink link(ctx, pump);
    BlockTransfer transfer(link);
    if (command == bcWriteSettings) {
        std::vector<uint8_t> image(static_cast<size_t>(capacity), 0x5A);
        transfer.send(command, image.data(), capacity, 0);
    } else {
        // Exactly the room the caller has: anything beyond it is a heap overflow.
        std::vector<uint8_t> destination(static_cast<size_t>(capacity));
        int received = -1;
        if (transfer.receive(command, destination.data(), capacity, mode & 0x20, &received) &&
            command != bcReadRecorder && (received < 0 || received > capacity))
            std::abort();
    }
    EventPump::setInstance(nullptr);
    return 0;
}
