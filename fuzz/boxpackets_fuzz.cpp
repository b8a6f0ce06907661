// Packets from the box: data blocks and short replies, checked against frame, command and CRC.
#include "fuzzinput.h"
#include "link/boxpackets.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    FrameBytes frame;
    if (in.byte() & 1) {
        frame.start = in.byte();
        frame.end = in.byte();
    }
    const uint8_t command = in.byte();
    const QByteArray bytes = in.rest();
    const auto *packet = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t n = size_t(bytes.size());

    IsShortPacket(frame, packet, n, command);
    const DataBlockView block = ParseDataBlock(frame, command, packet, n);
    if (block.status == DataBlockView::Valid) {
        // A block that checks out is exactly what the builder makes of its fields.
        const Packet rebuilt = BuildDataBlock(frame, command, block.index, block.data, block.n);
        if (rebuilt.size() > n || std::memcmp(rebuilt.data(), packet, rebuilt.size()) != 0)
            std::abort();
    }
    BuildOutputReport(Packet(packet, packet + n));
    return 0;
}
