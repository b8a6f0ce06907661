#pragma once
// A firmware image from the settings database made ready for the controller: fetched,
// decrypted, checked (lengths, the part-1 digest, hex text) and decoded into its two parts,
// masked for the controllers that expect it. Nothing here talks to the box, so a bad image
// never reaches the controller.
#include "link/deviceidentity.h"
#include "platform/usertext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The EAX nonce text of every image.
extern const char *const kFirmwareNonce;

// Result texts of the preparation (the empty text: ready to send).
namespace FirmwareError
{
extern const char *const OpenDatabase; // "Open Database Fail."
extern const char *const SqlParse;     // "SQL parse Error."
extern const char *const NotFound;     // "Program not found."
extern const char *const Execute;      // "Execute Query Fail."
extern const char *const File;         // "File Error."
extern const char *const Hash1;        // "Hash1 Error."
extern const char *const HexDecode;    // "HtoD Error."
} // namespace FirmwareError

// What the preparation needs to know about the attached controller.
struct FirmwareSource {
    QString databasePath;
    QString deviceType;
    QString hardware;
    QString version; // software.bootloader_version of the target
    DeviceBlock deviceBlock{};
    bool maskValid = false; // the device block holds a mask source
};

struct FirmwareImage {
    QString error;        // empty when both parts are ready
    bool damaged = false; // the entry does not decrypt or decode: no other try mends it
    QString versionName;  // software.version: the image's name, part of its key
    QByteArray part1;     // goes with command 12
    QByteArray part2;     // goes with command 4
    bool masked = false;
    std::vector<UserText> notes; // lines for the message log
};

// Fetches, decrypts, checks and decodes the image of `source.version`.
FirmwareImage PrepareFirmwareImage(const FirmwareSource &source);

// The decrypted image's checks and decoding alone: two parts or an error text.
struct DecodedFirmware {
    QString error;
    QByteArray part1, part2;
};
DecodedFirmware DecodeFirmwareImage(const QByteArray &plain);

// Strict hex decoding of one part text after its CR LF pairs are dropped: every character a
// hex digit, an even and non-zero count. False for anything else (nothing half decoded).
bool DecodeFirmwareHex(QByteArray text, QByteArray *bytes);

// Key text of an image of `size` bytes named `versionName`, cut to the 32-byte key buffer
// the cipher sees; `truncated` tells whether anything was cut.
QByteArray FirmwareKeyText(qint64 size, const QString &versionName, bool *truncated = nullptr);

using FirmwareMask = std::array<uint8_t, 16>;
// Controllers whose firmware is masked with their device block (DeviceBlockRuleOf's maskValid).
bool IsFirmwareMaskFamily(const QString &deviceType, const QString &hardware);
// Two zero bytes, then DB[12..15], DB[6..11], DB[2..5].
FirmwareMask BuildFirmwareMask(const DeviceBlock &deviceBlock);
// XORs every complete 16-byte block of `part` with the mask; a shorter tail stays as it is.
// Applying it twice gives the part back.
void ApplyFirmwareMask(QByteArray &part, const FirmwareMask &mask);

// The message-log line of a running upgrade: `caption` (the "upgrade_drive" text), then
// "(Version <shown name>)...".
QString FirmwareStatusLine(const QString &caption, const QString &versionName, const QString &hardware);
