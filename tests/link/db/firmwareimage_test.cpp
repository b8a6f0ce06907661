// Firmware image preparation: every result text from a database or image made for it, the
// decoding and masking rules, and the shipped sample images.
#include "dbfixture.h"
#include "link/firmwareimage.h"
#include "link/settingsdb.h"
#include "platform/crypto.h"
#include "platform/sqlitedb.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace
{

const QString kBin = QStringLiteral(QUENDRAL_BIN_DIR);
// Every Rig row is filed under this type and hardware, and every preparation asks for them, so a
// lookup in these cases can only miss on the version.
const QString kType = QStringLiteral("CAR_ESC");
const QString kHardware = QStringLiteral("QJ710SD_V1.2");

// Keeps only the low 32 bits of v, least significant byte first, so cases can forge fields a real
// image never holds: 0xFFFFFFF0 is written F0 FF FF FF, which a signed 32-bit reader takes as −16.
QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((quint64(v) >> (8 * i)) & 0xFF);
    return b;
}

// Hex text exactly as HashToHex gives it; preparation compares the stored digest byte for byte, so
// the upper-cased copy in one failure case no longer matches.
QByteArray md5(const QByteArray &text)
{
    return HashToHex("md5", text).toLatin1();
}

// A plain image from its pieces; digests default to the right ones.
struct Plain {
    // Two 32-digit lines with CR LF endings, 68 bytes in all, mixing upper and lower case hex; the
    // default first length field is 68 + 32 = 100.
    QByteArray text1 = "00112233445566778899AABBCCDDEEFF\r\n0123456789abcdef0123456789ABCDEF\r\n";
    // 32 digits, CR LF and four more digits: 38 bytes, a length field of 70, and 18 bytes once
    // decoded.
    QByteArray text2 = "ffeeddccbbaa99887766554433221100\r\n0102";
    // Left null, build() fills in the md5 of the matching text; any set value, even an empty one,
    // is written as given.
    QByteArray digest1, digest2;
    qint64 n1 = -1, n2 = -1; // the length fields; -1: the texts' lengths + 32
    // Bytes after the part-2 digest, which no length field counts.
    QByteArray tail;

    // Lays out len1, len2, text1, digest1, text2, digest2, tail, each length counting its text
    // plus the 32-byte digest behind it; the defaults give 4 + 4 + 68 + 32 + 38 + 32 = 178 bytes.
    QByteArray build() const
    {
        return le32(n1 >= 0 ? n1 : text1.size() + 32) + le32(n2 >= 0 ? n2 : text2.size() + 32) + text1 +
               (digest1.isNull() ? md5(text1) : digest1) + text2 + (digest2.isNull() ? md5(text2) : digest2) +
               tail;
    }
};

// Sealed as the database keeps it: key = decimal size + image name, cut to 32 bytes.
QByteArray seal(const QByteArray &plain, const QString &name)
{
    // For the default 178-byte image named C9.99 the key text is 178C9.99; truncate keeps only the
    // first 32 bytes of a longer text, as preparation does when it logs a note.
    QByteArray key = QByteArray::number(plain.size()) + name.toUtf8();
    key.truncate(32);
    QByteArray sealed;
    EXPECT_TRUE(EaxEncrypt(key, "quartzend", plain, &sealed));
    return sealed;
}

struct Rig {
    QTemporaryDir dir;
    // dir is declared first, so the temporary directory exists before this initializer builds a
    // path inside it; swapping the two fields would build path from an unset directory.
    QString path = dir.filePath("x_settings.db3");

    // Writes a database with one software row for kType and kHardware whose version serves as both
    // image name and stored version, then prepares without a device block or masking; passing
    // asked requests a different version from the one stored.
    FirmwareImage prepare(const QByteArray &blob, const QString &version = QStringLiteral("C9.99"),
                          const QString &asked = QString())
    {
        MakeDatabase(path, "1", {{kType, kHardware, version, blob}});
        return PrepareFirmwareImage({path, kType, kHardware, asked.isNull() ? version : asked, {}, false});
    }
    FirmwareImage preparePlain(const Plain &p) { return prepare(seal(p.build(), "C9.99")); }
};

// Opens with CREATE so a case can build a database from nothing; a failed open or statement ends
// only this helper, and the calling case goes on.
void execSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(FirmwareImage, EveryFailureHasItsText)
{
    struct Case {
        const char *name;
        const char *error;
        std::function<FirmwareImage(Rig &)> run;
    };
    // Makes a case that changes one piece of a default Plain and prepares it sealed as usual, so
    // each failure comes from that change alone.
    auto plain = [](std::function<void(Plain &)> change) {
        return [change](Rig &r) {
            Plain p;
            change(p);
            return r.preparePlain(p);
        };
    };
    // The length cases follow the layout: with l = field − 32, the texts need 72 + l1 + l2 bytes,
    // so n2 one past its right value asks for a byte the image lacks. Two fields of 0x7FFFFFF0 sum
    // past the signed 32-bit range, and 0xFFFFFFF0 reads back as −16. The HtoD cases show that
    // only CR LF pairs are dropped, that each text must be an even count of hex digits, and that
    // part 2 may not be empty.
    const Case cases[] = {
        {"missing database", "Open Database Fail.",
         [](Rig &r) {
             return PrepareFirmwareImage({r.path, kType, kHardware, "C1.00", {}, false});
         }},
        {"no software table", "SQL parse Error.",
         [](Rig &r) {
             // Only a splash table exists, so the image query fails to compile and the SQL parse
             // text comes back.
             execSql(r.path, "create table splash (key integer primary key, title text)");
             return PrepareFirmwareImage({r.path, kType, kHardware, "C1.00", {}, false});
         }},
        {"version not in the database", "Program not found.",
         [](Rig &r) { return r.prepare(seal(Plain().build(), "C9.99"), "C9.99", "C9.98"); }},
        {"row that fails while read", "Execute Query Fail.",
         [](Rig &r) {
             // Builds the usual tables and a row; the blob is never reached because the failure
             // comes first.
             r.prepare("x");
             // The image name column overflows when the row is produced.
             execSql(r.path, "alter table software rename to software_rows;"
                             "create view software as select key, controller_key, bootloader_version, "
                             "abs(-9223372036854775807 - 1) as version, bootloader from software_rows");
             // The view keeps the name software and the columns the query uses, so the query still
             // compiles and fails only once a row is stepped.
             return PrepareFirmwareImage({r.path, kType, kHardware, "C9.99", {}, false});
         }},
        {"empty image", "File Error.", [](Rig &r) { return r.prepare(QByteArray()); }},
        {"image below 72 bytes", "File Error.",
         [](Rig &r) { return r.prepare(seal(QByteArray(71, '0'), "C9.99")); }},
        {"length field below 32", "File Error.", plain([](Plain &p) { p.n1 = 31; })},
        {"second length field below 32", "File Error.", plain([](Plain &p) { p.n2 = 31; })},
        {"lengths beyond the image", "File Error.", plain([](Plain &p) { p.n2 = p.text2.size() + 33; })},
        {"lengths that wrap in 32 bits", "File Error.", plain([](Plain &p) { p.n1 = p.n2 = 0x7FFFFFF0; })},
        {"negative length field", "File Error.", plain([](Plain &p) { p.n1 = 0xFFFFFFF0; })},
        {"wrong part-1 digest", "Hash1 Error.", plain([](Plain &p) { p.digest1 = md5("other"); })},
        {"upper-case part-1 digest", "Hash1 Error.",
         plain([](Plain &p) { p.digest1 = md5(p.text1).toUpper(); })},
        // Only part 1 carries a digest: what follows part 2 is read and left unchecked.
        {"any 32 characters after part 2", "", plain([](Plain &p) { p.digest2 = QByteArray(32, 'z'); })},
        {"odd part-1 text", "HtoD Error.", plain([](Plain &p) { p.text1 = "ABC"; })},
        {"empty part 2", "HtoD Error.", plain([](Plain &p) { p.text2 = ""; })},
        {"lone LF", "HtoD Error.", plain([](Plain &p) { p.text1 = "AB\nCD"; })},
        {"lone CR", "HtoD Error.", plain([](Plain &p) { p.text2 = "AB\rCDEF"; })},
        {"not a hex digit", "HtoD Error.", plain([](Plain &p) { p.text2 = "0g"; })},
        // Never flashed with a zero-filled tail.
        {"NUL inside part 2", "HtoD Error.", plain([](Plain &p) { p.text2 = QByteArray("0102\0\0", 6); })},
        {"a good image", "", plain([](Plain &) {})},
    };
    for (const Case &c : cases) {
        Rig rig;
        const FirmwareImage image = c.run(rig);
        EXPECT_EQ(image.error, QLatin1String(c.error)) << c.name;
        // A failed preparation hands back neither part, so a caller never gets half-decoded data
        // alongside an error.
        if (*c.error) {
            EXPECT_TRUE(image.part1.isEmpty() && image.part2.isEmpty()) << c.name;
        }
    }
}

TEST(FirmwareImage, LineBreaksAreDroppedAndThePartsDecodeExactly)
{
    Rig rig;
    Plain p;
    p.text1 = "0A0b\r\nFF\r\n";
    // Expecting 12 shows the removal repeats: CR CR LF LF leaves one CR LF pair, which goes as
    // well.
    p.text2 = "\r\r\n\n12"; // a pair appears when the inner one is dropped
    p.tail = "ignored after the trailer";
    const FirmwareImage image = rig.preparePlain(p);
    ASSERT_EQ(image.error, QString());
    EXPECT_EQ(image.part1, QByteArray::fromHex("0a0bff"));
    EXPECT_EQ(image.part2, QByteArray::fromHex("12"));
    EXPECT_EQ(image.versionName, "C9.99");
    // Masking needs the mask flag, which prepare leaves false; no note is logged because the key
    // text fits in 32 bytes.
    EXPECT_FALSE(image.masked);
    EXPECT_TRUE(image.notes.empty());
}

TEST(FirmwareImage, AKeyTextLongerThanTheKeyBufferIsCutAndLogged)
{
    Rig rig;
    // 36 characters, so with the decimal size 178 in front the key text is 39 bytes and must be
    // cut to 32.
    const QString name = QStringLiteral("QJ710SD-C9.99-long-release-name-2026");
    const QByteArray plain = Plain().build();
    // The library refuses the whole text, so cutting it is the preparation's own decision.
    QByteArray out;
    EXPECT_FALSE(EaxDecrypt(QByteArray::number(plain.size()) + name.toUtf8(), "quartzend", plain, &out));
    // seal cuts the key the same way, so success shows that preparation also cut it at exactly 32
    // bytes.
    const FirmwareImage image = rig.prepare(seal(plain, name), name);
    EXPECT_EQ(image.error, QString());
    EXPECT_EQ(image.part2, QByteArray::fromHex("ffeeddccbbaa998877665544332211000102"));
    ASSERT_EQ(image.notes.size(), 1);
    EXPECT_TRUE(image.notes[0].inEnglish().contains(name)) << image.notes[0].inEnglish().toStdString();
}

TEST(FirmwareImage, MaskFamilies)
{
    struct {
        const char *type, *hardware;
        bool family;
    } cases[] = {
        {"Veltrion_V3", "ANY", true},      {"Veltrion_HV_V3", "ANY", true},
        {"Veltrion_V3x", "ANY", false},    {"veltrion_v3", "ANY", false},
        {"CAR_ESC", "QJ720SL_V1", true},   {"CAR_ESC", "QJ740SL_V1", true},
        {"CAR_ESC", "QJ710SL_V1", false}, // "SL" only from QJ72 on
        {"CAR_ESC", "QJ710SD_V1.2", true}, {"CAR_ESC", "QJ750SD_V1", false},
        {"CAR_ESC", "QJ71SD", false},      {"BOAT_ESC", "QJ850_YT1", true},
        {"BOAT_ESC", "QJ850_Y", false},    {"AIRPLANE", "QJ710SD_V1.2", false},
    };
    // Type names must match whole and in the same case. For the car and boat types the hardware
    // code decides as well, and a shortened code falls out of the family. The same hardware under
    // the airplane type is not in a family.
    for (const auto &c : cases)
        EXPECT_EQ(IsFirmwareMaskFamily(c.type, c.hardware), c.family) << c.type << " " << c.hardware;
}

TEST(FirmwareImage, MaskTakesTheDeviceBlockInItsOrderAndSparesTheTail)
{
    DeviceBlock db;
    for (int k = 0; k < 16; ++k)
        db[size_t(k)] = uint8_t(0xD0 + k);
    const QByteArray mask = QByteArray::fromHex("0000dcdddedfd6d7d8d9dadbd2d3d4d5");
    QByteArray part(40, '\x0F');
    ApplyFirmwareMask(part, BuildFirmwareMask(db));
    // The mask is XORed over the first 32 bytes, its 16 bytes used twice; bytes from 32 on keep
    // their value.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(uint8_t(part[i]), uint8_t(0x0F ^ uint8_t(mask[i % 16]))) << i;
    EXPECT_EQ(part.mid(32), QByteArray(8, '\x0F'));

    // Preparation masks only a mask family whose device block holds a mask source.
    Rig rig;
    const QByteArray sealed = seal(Plain().build(), "C9.99");
    MakeDatabase(rig.path, "1",
                 {{kType, kHardware, "C9.99", sealed}, {"AIRPLANE", kHardware, "C9.99", sealed}});
    const FirmwareImage plain = PrepareFirmwareImage({rig.path, kType, kHardware, "C9.99", db, false});
    const FirmwareImage masked = PrepareFirmwareImage({rig.path, kType, kHardware, "C9.99", db, true});
    // The mask flag is set, but this type is outside the mask families, so its part 1 equals the
    // unmasked one.
    const FirmwareImage other = PrepareFirmwareImage({rig.path, "AIRPLANE", kHardware, "C9.99", db, true});
    ASSERT_EQ(masked.error, QString());
    EXPECT_TRUE(masked.masked);
    EXPECT_FALSE(plain.masked || other.masked);
    EXPECT_EQ(other.part1, plain.part1);
    QByteArray unmasked = masked.part1;
    // Applying the same mask again undoes it, so the masked part differs from the plain one only
    // by the XOR.
    ApplyFirmwareMask(unmasked, BuildFirmwareMask(db));
    EXPECT_EQ(unmasked, plain.part1);
    EXPECT_NE(masked.part1, plain.part1);
    EXPECT_EQ(masked.part2.size(), 18);
}

TEST(FirmwareImage, StatusLineShowsTheDisplayName)
{
    // The hardware code decides whether a VR prefix is shown as KS: it changes for the first code
    // and stays for the second, and a name without that prefix is shown as given. The line is the
    // text, then (Version name) and three dots.
    EXPECT_EQ(FirmwareStatusLine("Update firmware", "VR2.10", "QJ540V1_120719KT"),
              "Update firmware(Version KS2.10)...");
    EXPECT_EQ(FirmwareStatusLine("Update firmware", "VR4.20", "QJ520_V2.00719KT"),
              "Update firmware(Version VR4.20)...");
    EXPECT_EQ(FirmwareStatusLine("Firmware", "QJ710SD-C1.08", "QJ710SD_V1.2"),
              "Firmware(Version QJ710SD-C1.08)...");
}

// Every shipped image passes all checks, the part-2 trailer included: it is part 2's digest.
TEST(FirmwareImage, EverySampleImageIsReady)
{
    const QList<SampleImageRow> rows = SampleImageRows();
    for (const SampleImageRow &r : rows) {
        const FirmwareImage image =
            PrepareFirmwareImage({r.database, r.deviceType, r.hardware, r.version, {}, false});
        EXPECT_EQ(image.error, QString()) << r.version.toStdString();
        EXPECT_GE(image.part1.size(), 1024);
        EXPECT_GE(image.part2.size(), 3000);
    }
    // At least 20 rows, so an empty or shrunken sample list cannot pass unnoticed.
    EXPECT_GE(rows.size(), 20);
}

} // namespace
