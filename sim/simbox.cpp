/*
 * Simulates a controller box at the level of single reports: receiveReport passes each packet to
 * handlePacket, which picks the framing from the start byte and sorts short packets from data
 * blocks. Box-to-host transfers (startSending, sendBlock, blockAcknowledged, armResend) send one
 * 16-byte block at a time and wait for an ACK, a NAK or the resend timer. Host-to-box transfers
 * are gathered in order by hostBlock and applied by finishHostTransfer. Faults are checked against
 * the block index at each step, and reply drops everything while the box is silent.
 */
#include "simbox.h"

#include "link/firmwareimage.h"
#include "link/settingslayout.h"
#include "platform/eventpump.h"
#include "simpresets.h"

#include <QPointer>
#include <cstring>

namespace
{

// Each row gives a preset's name and the identity texts it sets: device type, hardware and
// firmware.
struct Preset {
    const char *name, *type, *hardware, *firmware;
};
const Preset kPresets[] = {
    {"glider", "AIRPLANE", "QJ560_V1.00719KT", "G1.20"},
    {"pid", "AIRPLANE_PID", "QJ540V1_120719KT", "P2.05"},
    {"v4", "Veltrion_V4", "QJ520_V2.00719KT", "V4.10"},
    {"car", "CAR_ESC", "QJ710SD_V1.2", "C1.05"},
    {"car2", "CAR_ESC", "QJ710SD_V1.2", "C2.01"},
    {"generic", "AIRPLANE_ESC", "QXM-DV80A00719KT", "A3.01"},
    {"programcard", "PROGRAMECARD", "QJ630_V2.1", "B1.00"},
    {"opto", "AIRPLANE", "QJ560_V1.00719KT", "G1.20_OPTO"},
};

// Copies at most 16 UTF-8 bytes with no terminator; shorter text leaves the rest of the field as
// it was, zeros in a fresh buffer.
void putText(QByteArray &out, int offset, const QString &text)
{
    const QByteArray bytes = text.toUtf8().left(16);
    std::memcpy(out.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// Most significant byte first: 10000 (0x2710) is written as 00 00 27 10.
void putBig32(QByteArray &out, int offset, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out[offset + k] = char(v >> (24 - 8 * k));
}

} // namespace

SimBox::SimBox(QObject *parent) : QObject(parent)
{
    // The box has an identity and images before any argument changes them.
    applyPreset(QStringLiteral("generic"));
}

QStringList SimBox::presetNames()
{
    QStringList names;
    for (const Preset &p : kPresets)
        names << QLatin1String(p.name);
    return names;
}

// An unknown name returns false and leaves the box unchanged; a known one resets every identity
// field, images, records and kept profiles.
bool SimBox::applyPreset(const QString &name)
{
    for (const Preset &p : kPresets) {
        if (name != QLatin1String(p.name))
            continue;
        identity = SimIdentity();
        identity.deviceType = QLatin1String(p.type);
        identity.hardware = QLatin1String(p.hardware);
        identity.firmware = QLatin1String(p.firmware);
        // Telemetry digits and a device block with a recognisable pattern.
        std::memcpy(identity.block1.data(), "1234567890123456", 16);
        // block2 becomes the bytes 0x10 to 0x1F.
        for (int k = 0; k < 16; ++k)
            identity.block2[size_t(k)] = uint8_t(0x10 + k);
        SimPresetImages images;
        if (PresetImages(name, &images)) {
            image = images.image;
            factoryImage = images.factory;
        } else {
            image = defaultImage(identity);
            factoryImage = image;
        }
        records = makeRecords(20);
        profileWindows.clear();
        return true;
    }
    return false;
}

// A zero-filled image; for families other than Airplane, "SIM" goes one byte after blockStart, so
// the profile byte at blockStart stays 0.
QByteArray SimBox::defaultImage(const SimIdentity &id)
{
    QByteArray img(AutoReadProgressMax(id.deviceType, id.hardware), '\0');
    const TSettingsFamily family = SettingsFamilyOf(id.deviceType, id.hardware);
    if (family != TSettingsFamily::Airplane) {
        const TSettingsLayout layout = LayoutOfFamily(family);
        if (layout.blockStart + 4 <= img.size())
            std::memcpy(img.data() + layout.blockStart + 1, "SIM", 3);
    }
    return img;
}

// Twelve bytes per record, each big-endian: the counter 10000 + 100k, then the bit patterns of the
// voltage and current floats. Record 2 holds 10200, 11.2 and 3.0.
QByteArray SimBox::makeRecords(int count)
{
    QByteArray out(12 * count, '\0');
    for (int k = 0; k < count; ++k) {
        const float voltage = 11.0f + 0.1f * float(k);
        const float current = 2.0f + 0.5f * float(k);
        uint32_t v, c;
        std::memcpy(&v, &voltage, 4);
        std::memcpy(&c, &current, 4);
        putBig32(out, 12 * k, uint32_t(10000 + 100 * k));
        putBig32(out, 12 * k + 4, v);
        putBig32(out, 12 * k + 8, c);
    }
    return out;
}

// Ends transfers in both directions and lifts any silence; faults, stats and identity are kept.
void SimBox::reset()
{
    cancelResend();
    m_sending = false;
    m_hostExpected = 0;
    m_hostFinished = true;
    m_silentUntil = 0;
    m_silentForGood = false;
}

bool SimBox::silentNow() const
{
    return faults.silent || m_silentForGood || EventPump::instance().tickCount() < m_silentUntil;
}

void SimBox::receiveReport(const uint8_t *report, int length, bool reportId)
{
    // With a report id, the first byte is that id and is skipped; reports of under 2 bytes are
    // ignored.
    if (reportId) {
        if (length < 2)
            return;
        handlePacket(report + 1, length - 1);
    } else {
        handlePacket(report, length);
    }
}

void SimBox::handlePacket(const uint8_t *p, int size)
{
    if (size < 4)
        return;
    // m_frame is kept for every reply, so the box answers in the framing the host used last. An
    // unknown start byte is dropped before logging.
    switch (p[0]) {
    case 0xA5:
        m_frame = {0xA5, 0x5A};
        break;
    case 0xA6:
        m_frame = {0xA6, 0x6A};
        break;
    case 0xC3:
        m_frame = {0xC3, 0x3C};
        break;
    default:
        return;
    }
    if (log)
        log(QStringLiteral("host: %1")
                .arg(QString::fromLatin1(
                    QByteArray(reinterpret_cast<const char *>(p), qMin(size, 24)).toHex(' '))));
    // Silent boxes still log what the host sent.
    if (silentNow())
        return;

    const uint8_t code = p[1];
    // Codes up to bcNak and bcDisconnect are short packets and must pass IsShortPacket; all other
    // codes are data blocks.
    if (code <= bcNak || code == bcDisconnect) {
        if (!IsShortPacket(m_frame, p, size_t(size), code))
            return;
        switch (code) {
        case bcHandshake:
            ++stats.handshakes;
            cancelResend();
            m_sending = false; // the host starts over
            replyShort(bcReady);
            break;
        case bcAck:
            ++stats.acksReceived;
            if (!m_sending)
                break;
            if (faultApplies(m_sendCommand) && faults.lostAckFromHost.hits(m_sendBlock)) {
                faults.lostAckFromHost.used();
                break; // the resend timer sends the block again
            }
            blockAcknowledged();
            break;
        case bcNak:
            ++stats.naksReceived;
            // A NAK resends the current block, at most maxResends times per block; the count
            // restarts for each new block.
            if (m_sending && ++m_resends <= maxResends)
                sendBlock();
            break;
        case bcDisconnect:
            ++stats.disconnects;
            break;
        default:
            break;
        }
        return;
    }

    const DataBlockView block = ParseDataBlock(m_frame, code, p, size_t(size));
    const bool hostData = code == bcWriteSettings || code == bcFirmwarePart1 || code == bcFirmwarePart2;
    // Bad host data gets a NAK so the host can resend; a bad request gets no answer.
    if (block.status != DataBlockView::Valid) {
        if (hostData)
            replyShort(bcNak);
        return;
    }
    if (hostData) {
        hostBlock(code, block);
        return;
    }
    // Requests use block 0 only; mode is its first data byte, or -1 when it carries none.
    if (block.index != 0)
        return;
    const int mode = block.n >= 1 ? block.data[0] : -1;
    switch (code) {
    case bcGetInformation: {
        ++stats.infoRequests;
        if (takeNak(code))
            return;
        // Three 16-byte texts at 0, 16 and 32, then block1 and block2: 80 bytes, sent as five full
        // blocks and an empty closing block.
        QByteArray info(80, '\0');
        putText(info, 0, identity.firmware);
        putText(info, 16, identity.hardware);
        putText(info, 32, identity.deviceType);
        std::memcpy(info.data() + 48, identity.block1.data(), 16);
        std::memcpy(info.data() + 64, identity.block2.data(), 16);
        startSending(code, info);
        break;
    }
    case bcReadSettings:
        ++stats.readRequests;
        stats.lastMode = mode;
        if (takeNak(code))
            return;
        // The profile is switched before sending, so the image sent already shows it.
        selectProfile(mode);
        startSending(code, image);
        break;
    case bcRestoreDefaults:
        ++stats.restores;
        stats.lastMode = mode;
        if (takeNak(code))
            return;
        image = factoryImage;
        replyShort(bcAck);
        break;
    case bcReadRecorder:
        ++stats.recorderRequests;
        if (takeNak(code))
            return;
        replyShort(bcAck);
        // Twenty records are 240 bytes: fifteen full blocks and an empty closing one.
        startSending(code, records);
        break;
    default:
        break;
    }
}

// For V4Series and CarWithProfiles only. The byte at blockStart holds the current profile and the
// byte at countStart the highest allowed. From profile 0 asking for 2: the window is kept under 0,
// a kept window for 2 is copied in if its length matches, and the byte becomes 2.
void SimBox::selectProfile(int mode)
{
    // A read that names one of the kept profiles switches the controller to it, so the pages
    // show the profile they asked for.
    const TSettingsFamily family = SettingsFamilyOf(identity.deviceType, identity.hardware);
    if (mode < 0 || (family != TSettingsFamily::V4Series && family != TSettingsFamily::CarWithProfiles))
        return;
    const TSettingsLayout layout = LayoutOfFamily(family);
    if (layout.countStart >= image.size() || layout.blockStart + layout.blockLength > image.size() ||
        mode > uint8_t(image[layout.countStart]))
        return;
    const int current = uint8_t(image[layout.blockStart]);
    if (mode == current)
        return;
    // The profile left keeps its values; the one asked for brings its own, when it has some.
    const QByteArray left = image.mid(layout.blockStart, layout.blockLength);
    if (const QByteArray kept = profileWindows.take(mode); kept.size() == layout.blockLength)
        std::memcpy(image.data() + layout.blockStart, kept.constData(), size_t(kept.size()));
    profileWindows.insert(current, left);
    image[layout.blockStart] = char(mode);
}

bool SimBox::swapController(const QString &preset)
{
    // applyPreset changes identity and images only: the box's transfers and faults go on.
    return applyPreset(preset);
}

// A positive nakStorm counts down; a negative one never reaches 0, so every affected request is
// NAKed. True means the caller must drop the request.
bool SimBox::takeNak(uint8_t command)
{
    if (faults.nakStorm == 0 || !faultApplies(command))
        return false;
    if (faults.nakStorm > 0)
        --faults.nakStorm;
    replyShort(bcNak);
    return true;
}

// Callers clear m_unplugged before and test it after; reset ends all transfers before onUnplug
// runs.
void SimBox::checkUnplug(uint8_t command, int block)
{
    if (!faultApplies(command) || !faults.unplug.hits(block))
        return;
    faults.unplug.used();
    m_unplugged = true;
    reset();
    if (onUnplug)
        onUnplug();
}

// Block count: full 16-byte blocks, any filler blocks, and one closing block with the rest,
// possibly empty. 240 bytes with 2 extra give 15 + 2 + 1 = 18.
void SimBox::startSending(uint8_t command, const QByteArray &data)
{
    cancelResend();
    m_sending = true;
    m_sendCommand = command;
    m_sendData = data;
    m_sendBlock = 0;
    const int extra = faultApplies(command) ? faults.extraBlocks : 0;
    m_sendBlocks = int(data.size() / 16) + extra + 1; // the last one is the closing block
    m_resends = 0;
    sendBlock();
}

void SimBox::sendBlock()
{
    const int k = m_sendBlock;
    const uint8_t command = m_sendCommand;
    // Cleared so checkUnplug can report through it.
    m_unplugged = false;
    checkUnplug(command, k);
    if (m_unplugged)
        return;
    if (faultApplies(command) && faults.silence.hits(k)) {
        faults.silence.used();
        // A negative silenceMs keeps the box silent until reset; the transfer ends either way.
        if (faults.silenceMs < 0)
            m_silentForGood = true;
        else
            m_silentUntil = EventPump::instance().tickCount() + quint64(faults.silenceMs);
        m_sending = false;
        return;
    }
    const int full = int(m_sendData.size() / 16);
    // Filler count is derived back from m_sendBlocks. For 80 bytes with 1 extra: blocks 0-4 carry
    // data, block 5 sixteen 0xEE bytes, block 6 the empty rest.
    const int extra = m_sendBlocks - 1 - full;
    QByteArray data;
    if (k < full)
        data = m_sendData.mid(16 * k, 16);
    else if (k < full + extra)
        data = QByteArray(16, char(0xEE));
    else
        data = m_sendData.mid(16 * full);
    uint16_t index = uint16_t(k);
    if (faultApplies(command) && faults.wrongIndex.hits(k)) {
        faults.wrongIndex.used();
        // Block 0 is sent as index 1, any other as the one before it.
        index = uint16_t(k == 0 ? 1 : k - 1);
    }
    Packet packet;
    if (faultApplies(command) && faults.oversized.hits(k)) {
        faults.oversized.used();
        // Twenty data bytes, framed and checked as if that were allowed.
        const int n = 20;
        // Start, command, length, index low and high, data, CRC over the first n + 5 bytes low
        // byte first, end: n + 8 bytes.
        packet.assign(size_t(n) + 8, 0);
        packet[0] = m_frame.start;
        packet[1] = command;
        packet[2] = n;
        packet[3] = uint8_t(index);
        packet[4] = uint8_t(index >> 8);
        for (int b = 0; b < n; ++b)
            packet[size_t(5 + b)] = 0x77;
        const uint16_t crc = CalcCrc16(packet.data(), size_t(n) + 5);
        packet[size_t(5 + n)] = uint8_t(crc);
        packet[size_t(6 + n)] = uint8_t(crc >> 8);
        packet[size_t(7 + n)] = m_frame.end;
    } else {
        packet = BuildDataBlock(m_frame, command, index, reinterpret_cast<const uint8_t *>(data.constData()),
                                int(data.size()));
    }
    if (faultApplies(command) && faults.badCrc.hits(k)) {
        faults.badCrc.used();
        // In the layout built above, three bytes from the end is the CRC's low byte.
        packet[packet.size() - 3] ^= 0xFF;
    }
    ++stats.blocksSent;
    reply(packet);
    // Every block sent starts the timer, so one with no answer goes again after ackTimeoutMs.
    armResend();
}

void SimBox::blockAcknowledged()
{
    cancelResend();
    // The closing block's ACK ends the transfer.
    if (m_sendBlock + 1 >= m_sendBlocks) {
        m_sending = false;
        return;
    }
    ++m_sendBlock;
    m_resends = 0;
    sendBlock();
}

// The timer fires once; QPointer skips a deleted box. Each firing counts as a resend, and past
// maxResends the transfer is dropped without a word to the host.
void SimBox::armResend()
{
    cancelResend();
    QPointer<SimBox> self(this);
    m_resendTimer = EventPump::instance().post(quint64(ackTimeoutMs), [self] {
        if (!self)
            return;
        self->m_resendTimer = 0;
        if (!self->m_sending)
            return;
        if (++self->m_resends > self->maxResends) {
            self->m_sending = false;
            return;
        }
        self->sendBlock();
    });
}

// A timer id of 0 means none is pending.
void SimBox::cancelResend()
{
    if (m_resendTimer)
        EventPump::instance().cancel(m_resendTimer);
    m_resendTimer = 0;
}

// Index 0 opens a new transfer unless it repeats block 0 of the open one (same command, expected
// 1), which then falls to the re-ACK branch. Blocks for another command while one is open get no
// reply.
void SimBox::hostBlock(uint8_t command, const DataBlockView &block)
{
    // Every index is recorded, repeats included, before any check.
    stats.hostBlockIndexes.append(block.index);
    if (block.index == 0 && (m_hostFinished || m_hostExpected != 1 || command != m_hostCommand)) {
        m_hostCommand = command;
        m_hostExpected = 0;
        m_hostData.clear();
        m_hostFinished = false;
    }
    if (command != m_hostCommand)
        return;
    if (takeNak(command))
        return;
    m_unplugged = false;
    checkUnplug(command, block.index);
    if (m_unplugged)
        return;
    if (faultApplies(command) && faults.silence.hits(block.index)) {
        faults.silence.used();
        if (faults.silenceMs < 0)
            m_silentForGood = true;
        else
            m_silentUntil = EventPump::instance().tickCount() + quint64(faults.silenceMs);
        return;
    }
    if (!m_hostFinished && block.index == m_hostExpected) {
        m_hostData.append(reinterpret_cast<const char *>(block.data), block.n);
        ++m_hostExpected;
        // Fewer than 16 data bytes close the transfer: 40 bytes go as 16, 16 and 8, and 32 bytes
        // need an empty third block.
        const bool closing = block.n < 16;
        if (faultApplies(command) && faults.lostAckToHost.hits(block.index))
            faults.lostAckToHost.used(); // taken, but the ACK never reaches the host
        else
            replyShort(bcAck);
        if (closing) {
            m_hostFinished = true;
            finishHostTransfer(command, m_hostData);
        }
    } else if (block.index + 1 == m_hostExpected) {
        if (faultApplies(command) && faults.lostAckToHost.hits(block.index))
            faults.lostAckToHost.used();
        else
            replyShort(bcAck); // a repeat of a block already taken
    } else {
        // Any other index, ahead or further behind, is refused.
        replyShort(bcNak);
    }
}

void SimBox::finishHostTransfer(uint8_t command, const QByteArray &data)
{
    switch (command) {
    case bcWriteSettings: {
        ++stats.writesCompleted;
        stats.lastWrite = data;
        const TSettingsFamily family = SettingsFamilyOf(identity.deviceType, identity.hardware);
        const TSettingsLayout layout = LayoutOfFamily(family);
        // A write reaching past the image's end grows it with zeros.
        if (image.size() < layout.blockStart + data.size())
            image.resize(layout.blockStart + data.size(), '\0');
        // A write names its profile first: the controller keeps the values of the one it held.
        const bool profiles =
            family == TSettingsFamily::V4Series || family == TSettingsFamily::CarWithProfiles;
        // The old profile's window, as long as the write, is kept under its number; any kept copy
        // of the written profile is dropped, as the write replaces it.
        if (profiles && !data.isEmpty() && data[0] != image[layout.blockStart]) {
            profileWindows.insert(uint8_t(image[layout.blockStart]),
                                  image.mid(layout.blockStart, data.size()));
            profileWindows.remove(uint8_t(data[0]));
        }
        std::memcpy(image.data() + layout.blockStart, data.constData(), size_t(data.size()));
        break;
    }
    case bcFirmwarePart1:
        stats.firmwarePart1 = data;
        m_silentUntil = EventPump::instance().tickCount() + quint64(restartMs); // the controller restarts
        break;
    case bcFirmwarePart2:
        stats.firmwarePart2 = data;
        // newFirmware wins; else the text read from part 1; else the firmware stays.
        if (!newFirmware.isEmpty())
            identity.firmware = newFirmware;
        else if (const QString flashed = firmwareOfPart1(stats.firmwarePart1); !flashed.isEmpty())
            identity.firmware = flashed;
        ++stats.upgrades;
        m_silentUntil = EventPump::instance().tickCount() + quint64(bootMs);
        break;
    default:
        break;
    }
}

// Unmasks a copy of part 1 and reads its identification; fewer than 48 bytes, or texts for other
// hardware or device type, give an empty string.
QString SimBox::firmwareOfPart1(const QByteArray &part1) const
{
    if (part1.size() < 48)
        return QString();
    // The controller takes the mask off with its own device block.
    QByteArray plain = part1;
    const DeviceBlockRule rule = DeviceBlockRuleOf(identity.deviceType, identity.hardware);
    if (rule.maskValid)
        ApplyFirmwareMask(plain,
                          BuildFirmwareMask(rule.deviceBlockSource == 2 ? identity.block2 : identity.block1));
    // Part 1 opens with the identification's texts.
    const DeviceInfoReply flashed =
        ParseDeviceInfoReply(reinterpret_cast<const uint8_t *>(plain.constData()), size_t(plain.size()));
    // An image for another controller leaves the firmware as it was.
    if (flashed.hardware != identity.hardware || flashed.deviceType != identity.deviceType)
        return QString();
    return flashed.firmware;
}

void SimBox::replyShort(uint8_t code)
{
    // Counted even when a silent box then drops the reply.
    if (code == bcAck)
        ++stats.acksSent;
    else if (code == bcNak)
        ++stats.naksSent;
    reply(BuildShortPacket(m_frame, code));
}

void SimBox::reply(const Packet &packet)
{
    if (silentNow())
        return; // nothing leaves a silent box, resends included
    // Each report is padded or cut to kPayloadSize bytes.
    QByteArray payload(kPayloadSize, '\0');
    std::memcpy(payload.data(), packet.data(), qMin<size_t>(packet.size(), kPayloadSize));
    if (log)
        log(QStringLiteral("box:  %1")
                .arg(QString::fromLatin1(payload.left(int(qMin<size_t>(packet.size(), 24))).toHex(' '))));
    // A positive lateCount counts down to 0; a negative one delays every reply by lateMs.
    if (faults.lateMs > 0 && faults.lateCount != 0) {
        if (faults.lateCount > 0)
            --faults.lateCount;
        QPointer<SimBox> self(this);
        EventPump::instance().post(quint64(faults.lateMs), [self, payload] {
            if (self && self->m_send)
                self->m_send(payload);
        });
        return;
    }
    if (m_send)
        m_send(payload);
}
