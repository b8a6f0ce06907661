/*
 * Turns a settings-database row into the two firmware parts the controller takes.
 * PrepareFirmwareImage reads the version name and the sealed blob, then closes the database. It
 * builds the EAX key text from the blob size and the version name, decrypts with the fixed nonce,
 * and hands the plain bytes to DecodeFirmwareImage. That function checks the header lengths and
 * the part-1 MD5 digest, then hex-decodes both parts through DecodeFirmwareHex. For mask-family
 * controllers both parts are then XORed with a mask built from the device block; every failure
 * yields an error text and empty parts, while notes collect log lines on the way.
 */
#include "link/firmwareimage.h"

#include "link/settingsdb.h"
#include "link/settingslayout.h"
#include "platform/crypto.h"
#include "platform/sqlitedb.h"
#include "platform/textutils.h"

// Used as the nonce of every decryption in PrepareFirmwareImage; only the key text differs between
// images.
const char *const kFirmwareNonce = "quartzend";

namespace FirmwareError
{
// Each text is copied into an error field where the empty text means success, so none of them may
// be empty.
const char *const OpenDatabase = "Open Database Fail.";
const char *const SqlParse = "SQL parse Error.";
const char *const NotFound = "Program not found.";
const char *const Execute = "Execute Query Fail.";
const char *const File = "File Error.";
const char *const Hash1 = "Hash1 Error.";
const char *const HexDecode = "HtoD Error.";
} // namespace FirmwareError

namespace
{

// Image layout: an 8-byte header holding two little-endian 32-bit lengths, the part-1 hex text,
// its 32-character MD5 digest, the part-2 hex text and 32 more characters; each header length
// counts its text plus 32.
constexpr qint64 kHeaderSize = 8;
constexpr qint64 kDigestSize = 32;
// 72 bytes: the header and both 32-character trailers with both texts empty.
constexpr qint64 kSmallestImage = kHeaderSize + 2 * kDigestSize;

// Byte 3 is shifted in first, so the bytes are read little-endian. The result is sign-extended
// from 32 bits, so a header value of 0x80000000 or more comes out negative and the length check
// rejects it. Bytes 64 00 00 00 read as 100.
qint64 readLe32(const QByteArray &bytes, int at)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | uint8_t(bytes[at + k]);
    return qint64(int32_t(v));
}

// Drops CR LF pairs until none is left; a pair that appears when one is dropped goes as well.
QByteArray withoutLineBreaks(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n' && !out.isEmpty() && out.back() == '\r')
            out.chop(1);
        else
            out.append(c);
    }
    return out;
}

// Takes the image by value and keeps its notes, versionName and flags, so log lines gathered
// before the failure still reach the caller; only the parts are emptied.
FirmwareImage failed(FirmwareImage image, const char *error)
{
    image.error = QString::fromLatin1(error);
    image.part1.clear();
    image.part2.clear();
    return image;
}

} // namespace

// Example: "0A1\r\nB" loses its CR LF, leaving "0A1B", which decodes to the bytes 0x0A 0x1B.
// *bytes is cleared before any check, so every false return leaves it empty.
bool DecodeFirmwareHex(QByteArray text, QByteArray *bytes)
{
    text = withoutLineBreaks(text);
    bytes->clear();
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    QByteArray out(text.size() / 2, '\0');
    // HexToBytes stops at a NUL, so a text with one inside decodes short and fails here as well.
    if (HexToBytes(text.constData(), reinterpret_cast<unsigned char *>(out.data()),
                   std::size_t(out.size())) != out.size())
        return false;
    *bytes = out;
    return true;
}

// Worked case: header lengths 100 and 50 give l1 = 68 and l2 = 18, so at least 72 + 86 = 158 bytes
// are needed. Part 1 is then bytes 8..75, its digest 76..107 and part 2 108..125.
DecodedFirmware DecodeFirmwareImage(const QByteArray &plain)
{
    DecodedFirmware d;
    const qint64 size = plain.size();
    if (size < kSmallestImage) {
        d.error = QString::fromLatin1(FirmwareError::File);
        return d;
    }
    // 64-bit sums: lengths near the 32-bit limit must not wrap into a passing test.
    const qint64 l1 = readLe32(plain, 0) - kDigestSize;
    const qint64 l2 = readLe32(plain, 4) - kDigestSize;
    if (l1 < 0 || l2 < 0 || kSmallestImage + l1 + l2 > size) {
        d.error = QString::fromLatin1(FirmwareError::File);
        return d;
    }
    const QByteArray text1 = plain.mid(kHeaderSize, l1);
    const QByteArray digest1 = plain.mid(kHeaderSize + l1, kDigestSize);
    const QByteArray text2 = plain.mid(kHeaderSize + kDigestSize + l1, l2);
    // The digest covers part 1 as stored, line breaks included; lower-case hex only. The 32
    // characters after part 2 are not a digest every database keeps, so they are not checked.
    if (HashToHex("md5", text1).toLatin1() != digest1) {
        d.error = QString::fromLatin1(FirmwareError::Hash1);
        return d;
    }
    // Part 2 is decoded only if part 1 succeeds; if either fails, both are cleared so no
    // half-decoded pair is returned.
    if (!DecodeFirmwareHex(text1, &d.part1) || !DecodeFirmwareHex(text2, &d.part2)) {
        d.part1.clear();
        d.part2.clear();
        d.error = QString::fromLatin1(FirmwareError::HexDecode);
    }
    return d;
}

// The decimal size comes first, then the version name in the local 8-bit encoding: size 1234 and
// "V2.1" give "1234V2.1". A negative size counts as 0. Only the first kEaxTextLimit bytes are
// kept, so names that differ only past that point share a key.
QByteArray FirmwareKeyText(qint64 size, const QString &versionName, bool *truncated)
{
    QByteArray key = QByteArray::number(size < 0 ? 0 : size) + versionName.toLocal8Bit();
    const bool cut = key.size() > kEaxTextLimit;
    if (cut)
        key.truncate(kEaxTextLimit);
    if (truncated)
        *truncated = cut;
    return key;
}

bool IsFirmwareMaskFamily(const QString &type, const QString &hardware)
{
    return DeviceBlockRuleOf(type, hardware).maskValid;
}

// Mask bytes 0 and 1 are zero, so the first two bytes of every 16-byte block pass through
// unchanged. Mask bytes 2..5 take DB[12..15], 6..11 take DB[6..11], and 12..15 take DB[2..5].
FirmwareMask BuildFirmwareMask(const DeviceBlock &db)
{
    return {0,     0,     db[12], db[13], db[14], db[15], db[6], db[7],
            db[8], db[9], db[10], db[11], db[2],  db[3],  db[4], db[5]};
}

void ApplyFirmwareMask(QByteArray &part, const FirmwareMask &mask)
{
    // Example: a 40-byte part has its first 32 bytes XORed, byte i with mask[i % 16], and its last
    // 8 left alone; a part under 16 bytes is untouched.
    const qsizetype whole = part.size() / 16 * 16;
    for (qsizetype i = 0; i < whole; ++i)
        part[i] = char(uint8_t(part[i]) ^ mask[size_t(i % 16)]);
}

// No space is put between the caption and "(Version"; DisplayVersion decides the shown name from
// the hardware.
QString FirmwareStatusLine(const QString &caption, const QString &versionName, const QString &hardware)
{
    return caption + QStringLiteral("(Version ") + DisplayVersion(versionName, hardware) +
           QStringLiteral(")...");
}

// The database work sits in its own scope, so the statement and the connection are destroyed
// before decryption starts. Database failures leave damaged false; only decryption and decoding
// failures set it.
FirmwareImage PrepareFirmwareImage(const FirmwareSource &source)
{
    FirmwareImage image;
    QByteArray sealed;
    {
        SqliteDb db;
        if (!db.open(source.databasePath))
            return failed(image, FirmwareError::OpenDatabase);
        SqliteStatement query(db, QString::fromLatin1(kFirmwareImageQuery));
        if (!query.ok())
            return failed(image, FirmwareError::SqlParse);
        // Parameters 1 to 3 are hardware, device type and version, in that order; only the first
        // row returned is used.
        query.bindText(1, source.hardware);
        query.bindText(2, source.deviceType);
        query.bindText(3, source.version);
        // No row means no image for this hardware, type and version (NotFound); a step error also
        // logs the database's own message before failing.
        switch (query.step()) {
        case SqliteStatement::Row:
            break;
        case SqliteStatement::Done:
            return failed(image, FirmwareError::NotFound);
        case SqliteStatement::Error:
            image.notes.push_back({"firmware_query", "Firmware query: %1", {db.errorMessage()}});
            return failed(image, FirmwareError::Execute);
        }
        image.versionName = query.columnText(0);
        sealed = query.columnBlob(1);
    }

    bool truncated = false;
    // The key depends on the size of the sealed blob as stored, not on the size of the plain
    // image.
    const QByteArray key = FirmwareKeyText(sealed.size(), image.versionName, &truncated);
    if (truncated)
        image.notes.push_back(
            {"firmware_key_cut",
             "Firmware %1: the key text is longer than %2 bytes; its first %2 bytes are used.",
             {image.versionName, QString::number(kEaxTextLimit)}});
    QByteArray plain;
    UserText why;
    if (!EaxDecrypt(key, QByteArray(kFirmwareNonce), sealed, &plain, &why)) {
        image.notes.push_back(
            UserText{"firmware_decrypt", "Firmware %1: decryption failed: %2", {image.versionName}}.with(
                why));
        image.damaged = true;
        return failed(image, FirmwareError::File);
    }

    // On a decode failure the parts were never set on the image, so it goes back with the error
    // and empty parts.
    DecodedFirmware decoded = DecodeFirmwareImage(plain);
    if (!decoded.error.isEmpty()) {
        image.error = decoded.error;
        image.damaged = true;
        return image;
    }
    image.part1 = std::move(decoded.part1);
    image.part2 = std::move(decoded.part2);
    // Masking needs both the source's maskValid flag and a mask-family type and hardware. It runs
    // after decoding, so the digest and hex checks see the unmasked text.
    if (source.maskValid && IsFirmwareMaskFamily(source.deviceType, source.hardware)) {
        const FirmwareMask mask = BuildFirmwareMask(source.deviceBlock);
        ApplyFirmwareMask(image.part1, mask);
        ApplyFirmwareMask(image.part2, mask);
        image.masked = true;
    }
    return image;
}
