// A decrypted firmware image from a settings database: the header, the part-1 digest and the
// hex texts of both parts. Either the input bytes as the image, or an image built around two
// part texts from the input with a true header and digest, so that decoding itself is reached.
#include "fuzzinput.h"
#include "link/firmwareimage.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cctype>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The rule written out the slow way: drop CR LF pairs while there are any, then every
// character must be a hex digit, an even and non-zero count of them.
bool referenceHex(QByteArray text, QByteArray *bytes)
{
    while (text.contains("\r\n"))
        text.replace("\r\n", "");
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    *bytes = QByteArray::fromHex(text);
    return true;
}

QByteArray le32(qsizetype v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(v), out.data());
    return out;
}

QByteArray builtImage(const QByteArray &text1, const QByteArray &text2, const QByteArray &tail)
{
    const QByteArray digest = QCryptographicHash::hash(text1, QCryptographicHash::Md5).toHex();
    return le32(text1.size() + 32) + le32(text2.size() + 32) + text1 + digest + text2 +
           tail.leftJustified(32, '\0', true);
}

void checkHex(const QByteArray &text)
{
    QByteArray bytes, expected;
    const bool ok = DecodeFirmwareHex(text, &bytes);
    check(ok == referenceHex(text, &expected));
    check(ok ? bytes == expected : bytes.isEmpty());
}

void checkMask(FuzzInput &in, const QByteArray &part)
{
    DeviceBlock block{};
    for (uint8_t &b : block)
        b = in.byte();
    const FirmwareMask mask = BuildFirmwareMask(block);
    QByteArray masked = part;
    ApplyFirmwareMask(masked, mask);
    const qsizetype whole = part.size() / 16 * 16;
    check(masked.size() == part.size() && masked.mid(whole) == part.mid(whole));
    ApplyFirmwareMask(masked, mask);
    check(masked == part);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    if (in.byte() % 2 == 0) {
        const QByteArray plain = in.rest();
        const DecodedFirmware d = DecodeFirmwareImage(plain);
        check(d.error.isEmpty() == (!d.part1.isEmpty() && !d.part2.isEmpty()));
        return 0;
    }
    const QByteArray text1 = in.bytes(size_t(in.byte()) << 2);
    const QByteArray text2 = in.bytes(size_t(in.byte()) << 2);
    const QByteArray tail = in.bytes(32);
    checkHex(text1);
    checkHex(text2);

    const DecodedFirmware d = DecodeFirmwareImage(builtImage(text1, text2, tail));
    QByteArray part1, part2;
    const bool decodable = referenceHex(text1, &part1) && referenceHex(text2, &part2);
    check(d.error.isEmpty() == decodable);
    if (decodable)
        check(d.part1 == part1 && d.part2 == part2);
    else
        check(d.error == QLatin1String(FirmwareError::HexDecode) && d.part1.isEmpty() && d.part2.isEmpty());
    checkMask(in, d.part1);
    return 0;
}
