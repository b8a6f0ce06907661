// The databases and batch lists generated beside the program.
#include "dbfixture.h"
#include "link/firmwaretarget.h"
#include "link/settingsdb.h"
#include "platform/crypto.h"
#include "platform/inifile.h"
#include "platform/sqlitedb.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

// Directory where the build places the generated databases and batch lists.
const QString kBin = QStringLiteral(QUENDRAL_BIN_DIR);

// A controller as the sample data describes it: device type, hardware, the firmware it runs now,
// the database that must hold its type, and the list it should be offered.
struct Sample {
    const char *type, *hardware, *firmware, *database;
    QStringList entries;
};

// The two car controller rows differ only in current firmware and get different lists, because the
// list follows the current firmware's batch.
const Sample kSamples[] = {
    {"AIRPLANE",
     "QJ560_V1.00719KT",
     "G1.20",
     "airplane_settings.db3",
     {"G1.30 (Beta)", "G1.20", "G1.10", "G1.00"}},
    {"AIRPLANE_PID", "QJ540V1_120719KT", "P2.05", "airplane_settings.db3", {"KS2.10", "P2.05", "P2.00"}},
    {"Veltrion_V4", "QJ520_V2.00719KT", "V4.10", "series_settings.db3", {"VR4.20 (Beta)", "V4.10", "V4.00"}},
    {"CAR_ESC", "QJ710SD_V1.2", "C1.05", "car_settings.db3", {"C1.90", "C1.08 (Beta)", "C1.05", "C1.00"}},
    {"CAR_ESC", "QJ710SD_V1.2", "C2.01", "car_settings.db3", {"C2.05", "C2.01", "C1.05"}},
    {"AIRPLANE_ESC", "QXM-DV80A00719KT", "A3.01", "airplane_settings.db3", {"A3.05", "A3.01", "A2.10"}},
    {"PROGRAMECARD", "QJ630_V2.1", "B1.00", "series_settings.db3", {"B1.02", "B1.00"}},
};

TEST(SampleDatabases, EverySampleControllerIsOfferedItsBatch)
{
    const QStringList all = FindSettingsDatabases(kBin);
    ASSERT_GE(all.size(), 3);
    for (const Sample &s : kSamples) {
        // The first database holding the type must be the expected one and must raise no problems.
        const DatabaseMatch m = FindDatabaseForType(all, s.type);
        EXPECT_TRUE(m.problems.isEmpty());
        EXPECT_EQ(QFileInfo(m.path).fileName(), s.database) << s.type;
        // Every sample database carries the same version text.
        EXPECT_EQ(m.version, "2026-12-01");
        QStringList versions;
        ASSERT_TRUE(ReadFirmwareVersions(m.path, s.hardware, s.type, &versions)) << s.type;
        EXPECT_TRUE(versions.contains(s.firmware)) << s.type;
        const BatchList batches(BatchListPath(m.path), s.type, s.hardware);
        EXPECT_EQ(BuildFirmwareTargets(versions, batches, s.firmware, s.hardware).shownTexts(), s.entries)
            << s.type << " " << s.firmware;
    }
}

// The firmware image steps of the upgrade: fetch, decrypt, check the layout and the part-1
// digest, drop the line breaks and decode both hex parts.
struct Decoded {
    // Empty on success; otherwise one of the preparation's result texts or a short reason from
    // this decoder.
    QString failure;
    QByteArray part1, part2;
};

Decoded Failed(const char *why)
{
    return {QString::fromLatin1(why), {}, {}};
}

// Repeats the upgrade's image steps with its own code instead of PrepareFirmwareImage, so every
// sample must pass this reading too; unlike preparation, it refuses a key text over kEaxTextLimit
// instead of cutting it.
Decoded DecodeImage(SqliteDb &db, const QString &hardware, const QString &type, const QString &version)
{
    // hardware is matched on the controller name, type on the splash title and version on
    // bootloader_version; the software version column holds the image name used in the key. Only
    // the row with the highest key is read.
    SqliteStatement st(db,
                       "select a.version, a.bootloader from software a left join controller b on "
                       "a.controller_key=b.key left join splash c on b.splash_key=c.key where b.name=? and "
                       "c.title=?  and a.bootloader_version=? order by a.key desc");
    if (!st.ok())
        return Failed("SQL parse Error.");
    st.bindText(1, hardware);
    st.bindText(2, type);
    st.bindText(3, version);
    if (st.step() != SqliteStatement::Row)
        return Failed("Program not found.");
    const QByteArray name = st.columnText(0).toUtf8();
    const QByteArray blob = st.columnBlob(1);
    // Decimal size of the stored blob followed by the image name.
    const QByteArray key = QByteArray::number(blob.size()) + name;
    if (key.size() > kEaxTextLimit)
        return Failed("key text too long");
    QByteArray image;
    if (!EaxDecrypt(key, "quartzend", blob, &image))
        return Failed("decrypt");
    // Reads a signed little-endian 32-bit value, so F0 FF FF FF comes back as −16.
    auto le32 = [&image](int at) {
        return int32_t(uint32_t(uint8_t(image[at])) | uint32_t(uint8_t(image[at + 1])) << 8 |
                       uint32_t(uint8_t(image[at + 2])) << 16 | uint32_t(uint8_t(image[at + 3])) << 24);
    };
    // 8 header bytes plus two 32-byte digests make the smallest image.
    if (image.size() < 72)
        return Failed("File Error.");
    // Each field counts its text plus 32 digest bytes; working in qint64 keeps two fields near
    // 0x7FFFFFF0 from wrapping, so their sum is caught as larger than the image.
    const qint64 l1 = qint64(le32(0)) - 32, l2 = qint64(le32(4)) - 32;
    if (l1 < 0 || l2 < 0 || 72 + l1 + l2 > image.size())
        return Failed("File Error.");
    // Part 1 starts after the 8-byte header, its digest sits at 8 + l1, and part 2 starts at 40 +
    // l1, past that digest.
    QByteArray text1 = image.mid(8, l1);
    if (HashToHex("md5", text1).toLatin1() != image.mid(8 + l1, 32))
        return Failed("Hash1 Error.");
    QByteArray text2 = image.mid(40 + l1, l2);
    // Each CR LF pair is removed in a single pass; a lone CR or LF stays and fails the hex check.
    text1.replace("\r\n", "");
    text2.replace("\r\n", "");
    auto isHex = [](const QByteArray &t) {
        if (t.isEmpty() || t.size() % 2)
            return false;
        for (char c : t)
            if (!std::isxdigit(uchar(c)))
                return false;
        return true;
    };
    if (!isHex(text1) || !isHex(text2))
        return Failed("HtoD Error.");
    return {QString(), QByteArray::fromHex(text1), QByteArray::fromHex(text2)};
}

// Reads a 16-byte text field starting at at, ending at the first NUL or after all 16 bytes.
QString Field16(const QByteArray &bytes, int at)
{
    const QByteArray f = bytes.mid(at, 16);
    const int nul = f.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? f : f.left(nul));
}

TEST(SampleDatabases, EveryImageDecodesAsTheUpgradeExpects)
{
    const QList<SampleImageRow> rows = SampleImageRows();
    for (const SampleImageRow &r : rows) {
        SqliteDb db;
        ASSERT_TRUE(db.open(r.database));
        const Decoded d = DecodeImage(db, r.hardware, r.deviceType, r.version);
        ASSERT_TRUE(d.failure.isEmpty()) << d.failure.toStdString() << " " << r.version.toStdString();
        EXPECT_GE(d.part1.size(), 64);
        EXPECT_GT(d.part2.size(), 0);
        // Part 1 opens with the identity the controller reports once it runs the image.
        QString reported = r.version;
        // Trailing @ and $ marks are stripped, so a database version 1.2@ is reported as 1.2.
        while (reported.endsWith('@') || reported.endsWith('$'))
            reported.chop(1);
        // Part 1 opens with three 16-byte fields: version, hardware and device type.
        EXPECT_EQ(Field16(d.part1, 0), reported);
        EXPECT_EQ(Field16(d.part1, 16), r.hardware);
        EXPECT_EQ(Field16(d.part1, 32), r.deviceType);
    }
    // At least 20 rows, so a shrunken sample list does not pass unnoticed.
    EXPECT_GE(rows.size(), 20);
}

TEST(SampleDatabases, BatchListsNameOnlyVersionsTheDatabaseHolds)
{
    for (const QString &path : FindSettingsDatabases(kBin)) {
        const IniFile ini(BatchListPath(path));
        ASSERT_FALSE(ini.sections().isEmpty()) << path.toStdString();
        for (const QString &section : ini.sections()) {
            // A section is named type, space, hardware; the hardware is everything after the first
            // space.
            const QString type = section.section(' ', 0, 0), hw = section.section(' ', 1);
            QStringList versions;
            ASSERT_TRUE(ReadFirmwareVersions(path, hw, type, &versions));
            ASSERT_FALSE(versions.isEmpty()) << section.toStdString();
            const BatchList b(BatchListPath(path), type, hw);
            ASSERT_GT(b.batchCount(), 0) << section.toStdString();
            QStringList named;
            for (int n = 1; n <= b.batchCount(); ++n) {
                for (int j = 1; j <= b.versionCount(n); ++j)
                    named << b.version(n, j);
                for (const QString &interim : {b.up(n), b.down(n)})
                    if (!interim.isEmpty())
                        named << interim;
            }
            for (const QString &v : named)
                EXPECT_TRUE(versions.contains(v)) << section.toStdString() << ": " << v.toStdString();
        }
    }
}

// A controller is offered the versions listed in its own batch, and a version whose batch is
// another is reached through that batch's interim version. So the interim version must lie in
// the batch of the version first chosen: once it runs, that version is offered again and taken
// directly, never a dead end or another interim step.
TEST(SampleDatabases, EveryOfferedVersionIsReachedThroughAtMostOneInterimVersion)
{
    for (const QString &path : FindSettingsDatabases(kBin)) {
        const IniFile ini(BatchListPath(path));
        for (const QString &section : ini.sections()) {
            const BatchList b(BatchListPath(path), section.section(' ', 0, 0), section.section(' ', 1));
            // For each version a batch offers, find the lowest batch that lists it.
            for (int current = 1; current <= b.batchCount(); ++current)
                for (int j = 1; j <= b.versionCount(current); ++j) {
                    const QString offered = b.version(current, j);
                    const int target = b.batchOf(offered);
                    if (target == current)
                        continue;
                    // The same choice the upgrade makes: down for a lower batch, up for a higher
                    // one.
                    const QString interim = target < current ? b.down(current) : b.up(current);
                    EXPECT_FALSE(interim.isEmpty()) << section.toStdString() << ": " << offered.toStdString();
                    // The interim must itself sit in the target's batch, so once it runs, the
                    // target lies in its own batch and is taken directly.
                    EXPECT_EQ(b.batchOf(interim), target)
                        << section.toStdString() << ": " << offered.toStdString() << " via "
                        << interim.toStdString();
                }
        }
    }
}

} // namespace
