/*
 * Checks the recorder's table file and its running statistics. WriteRecorderFile puts a
 * RecorderTable's rows and nine statistic strings into the IniFile's setup section, and
 * IniFile::save writes that section to disk. ReadRecorderFile rebuilds the table from a parsed or
 * loaded IniFile and reads bad values as zero. ApplyRecorderBatch folds a buffer of 12-byte
 * big-endian records into a RecorderStats. The tableOf and recordBytes helpers build the inputs
 * that both halves share.
 */
#include "link/recorder.h"
#include "platform/inifile.h"
#include "tools/recorderfile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Builds a table whose row n holds rpm 1000·n, voltage 11.1 + n/100 and current 0.5·n, so row 1 is
// 1000, 11.11 and 0.50. The nine statistics are fixed strings, and the last of them is the current
// minimum 0.50 that the saved file ends with.
RecorderTable tableOf(int records)
{
    RecorderTable t;
    for (int n = 1; n <= records; ++n)
        t.rows.append({1000 * n, 11.1 + n / 100.0, 0.5 * n});
    t.stats = {"10500", "20000", "1000", "11.21", "11.30", "11.11", "5.25", "10.00", "0.50"};
    return t;
}

TEST(RecorderFile, SaveThenLoadRestoresRowsAndStatistics)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rec.txt");
    IniFile out(path);
    // Twenty rows are saved as count=21, because the stored count is one more than the number of
    // rows; reading count=21 gives the 20 rows back.
    WriteRecorderFile(out, tableOf(20));
    ASSERT_TRUE(out.save());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file has no UTF-8 byte-order mark and ends its lines with CRLF. The rows come first,
    // each in rpm, voltage, current order, and the statistics come last.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(
        bytes.startsWith("[setup]\r\ncount=21\r\nrpm1=1000\r\nvoltage1=11.11\r\ncurrent1=0.50\r\nrpm2="));
    EXPECT_TRUE(bytes.endsWith("currentmin=0.50\r\n"));

    // Reloads from disk rather than reusing `out`, so the check covers the saved bytes themselves.
    const RecorderTable back = ReadRecorderFile(IniFile(path));
    const RecorderTable expected = tableOf(20);
    ASSERT_EQ(back.rows.size(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(back.rows[i].rpm, expected.rows[i].rpm);
        // Voltages and currents are floats, so they are compared through their two-decimal text
        // rather than exactly.
        EXPECT_EQ(RecorderNumberText(back.rows[i].voltage), RecorderNumberText(expected.rows[i].voltage));
        EXPECT_EQ(RecorderNumberText(back.rows[i].current), RecorderNumberText(expected.rows[i].current));
    }
    EXPECT_EQ(back.stats, expected.stats);
}

TEST(RecorderFile, SavingFewerRowsKeepsOldKeysThatCountHides)
{
    IniFile ini;
    ini.parse("[other]\r\nx=1\r\n");
    WriteRecorderFile(ini, tableOf(10));
    // Writing five rows over ten sets count to 6 but leaves rpm6 to current10 in place; only count
    // decides how many rows load.
    WriteRecorderFile(ini, tableOf(5));
    EXPECT_EQ(ini.readString("other", "x", ""), "1");
    EXPECT_EQ(ini.readString("setup", "rpm6", ""), "6000");
    EXPECT_EQ(ini.readString("setup", "current10", ""), "5.00");
    EXPECT_EQ(ReadRecorderFile(ini).rows.size(), 5);

    // Keys of another letter case are the same keys; foreign keys and later sections stay.
    ini.parse("[Setup]\r\nCount=3\r\nRPM1=9\r\nnote=mine\r\n[later]\r\nx=2\r\n");
    WriteRecorderFile(ini, tableOf(1));
    // One row is written as count=2.
    EXPECT_EQ(ini.readString("setup", "count", ""), "2");
    EXPECT_EQ(ini.readString("setup", "rpm1", ""), "1000");
    EXPECT_EQ(ini.readString("setup", "note", ""), "mine");
    EXPECT_EQ(ini.readString("later", "x", ""), "2");
    // The existing Count and RPM1 keep their spelling and their position while their values
    // change. Keys not yet present, starting with voltage1, are added after the foreign note key.
    EXPECT_EQ(ini.keys("setup").mid(0, 4), QStringList({"Count", "RPM1", "note", "voltage1"}));
}

TEST(RecorderFile, ValuesAsTheyLoad)
{
    struct Case {
        const char *file;
        int rows;
        int32_t rpm3;
        const char *voltage3, *current3;
    } cases[] = {
        {"count=4\nrpm3=120\nvoltage3=12.345\ncurrent3=1,5\n", 3, 120, "12.35", "1.50"},
        {"count=4\nrpm3=12.5\nvoltage3=abc\ncurrent3=nan\n", 3, 0, "0.00", "0.00"},
        {"count=4\nrpm3=0x10\nvoltage3=inf\ncurrent3= 7.25 \n", 3, 16, "0.00", "7.25"},
        {"count=4\nrpm3=99999999999\nvoltage3=1e400\ncurrent3=-2\n", 3, 0, "0.00", "-2.00"},
        // Fewer rows than announced: the missing ones read as zero.
        {"count=4\nrpm1=5\n", 3, 0, "0.00", "0.00"},
        // Counts the tables cannot hold are cut; none leaves row 0 alone.
        {"count=0\n", 0, 0, nullptr, nullptr},
        {"count=-7\n", 0, 0, nullptr, nullptr},
        {"count=2147483647\n", kRecorderMaxRecords, 0, "0.00", "0.00"},
        {"count=many\n", 0, 0, nullptr, nullptr},
    };
    // Each file is parsed under a [Setup] header, so the section is found whatever its letter
    // case. From the cases: a comma reads as a decimal point (1,5 gives 1.50), values are trimmed,
    // and a hexadecimal rpm such as 0x10 gives 16. A fractional rpm, a value past int32 or float
    // range, NaN, infinity or plain text all read as zero, and two decimals round 12.345 to 12.35.
    for (const Case &c : cases) {
        IniFile ini;
        ini.parse(QByteArray("[Setup]\n") + c.file);
        const RecorderTable t = ReadRecorderFile(ini);
        ASSERT_EQ(t.rows.size(), c.rows) << c.file;
        // Row 2 is checked only where the case names values, since the cases with no rows have no
        // row 2 to index.
        if (c.voltage3) {
            EXPECT_EQ(t.rows[2].rpm, c.rpm3) << c.file;
            EXPECT_EQ(RecorderNumberText(t.rows[2].voltage), c.voltage3) << c.file;
            EXPECT_EQ(RecorderNumberText(t.rows[2].current), c.current3) << c.file;
        }
    }
}

TEST(RecorderFile, WithoutSetupSectionNothingLoads)
{
    IniFile ini;
    // A count and statistic keys outside the setup section are ignored: no rows load, and every
    // statistic string stays empty.
    ini.parse("[other]\r\ncount=5\r\nrpmavg=3\r\n");
    const RecorderTable t = ReadRecorderFile(ini);
    EXPECT_TRUE(t.rows.isEmpty());
    for (const QString &s : t.stats)
        EXPECT_TRUE(s.isEmpty());
}

// Packs each record as three 32-bit words: rpm, the voltage bits and the current bits. Each word
// is written most significant byte first, giving 12 bytes per record, and memcpy copies the float
// bits without converting them.
QByteArray recordBytes(const QList<TRecorderRecord> &records)
{
    QByteArray out;
    for (const TRecorderRecord &r : records) {
        uint32_t words[3];
        words[0] = uint32_t(r.rpm);
        std::memcpy(&words[1], &r.voltage, 4);
        std::memcpy(&words[2], &r.current, 4);
        for (uint32_t w : words)
            for (int k = 3; k >= 0; --k)
                out.append(char(w >> (8 * k)));
    }
    return out;
}

TEST(RecorderStatistics, StartFromTheFirstRecord)
{
    struct Case {
        const char *name;
        QList<TRecorderRecord> records;
        int32_t rpmAvg, rpmMax, rpmMin;
        float voltageMax, voltageMin, currentMax, currentMin;
    } cases[] = {
        // Every record above the start values of the minimums.
        {"high",
         {{300000, 40.f, 120.f}, {250000, 35.f, 110.f}},
         275000,
         300000,
         250000,
         40.f,
         35.f,
         120.f,
         110.f},
        // Every record below the start values of the maximums.
        {"negative", {{-5, -1.f, -2.f}, {-3, -4.f, -1.f}}, -4, -3, -5, -1.f, -4.f, -1.f, -2.f},
        {"one", {{7, 3.f, 2.f}}, 7, 7, 7, 3.f, 3.f, 2.f, 2.f},
        // Sums beyond 32 bits.
        {"large", QList<TRecorderRecord>(16, {INT32_MAX, 1.f, 1.f}), INT32_MAX, INT32_MAX, INT32_MAX, 1.f,
         1.f, 1.f, 1.f},
        {"none", {}, 0, 0, 0, 0.f, 0.f, 0.f, 0.f},
    };
    // Each case starts from a default RecorderStats, so the first record must replace the starting
    // maximums and minimums whatever their values. The averages work out as (300000 + 250000) / 2
    // = 275000 and (-5 + -3) / 2 = -4. Sixteen INT32_MAX values sum past 32 bits yet must still
    // average INT32_MAX, and an empty batch leaves every figure at 0.
    for (const Case &c : cases) {
        RecorderStats s; // the Start button's start values
        const QByteArray bytes = recordBytes(c.records);
        ApplyRecorderBatch(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()), 0, s);
        EXPECT_EQ(s.rpmAvg, c.rpmAvg) << c.name;
        EXPECT_EQ(s.rpmMax, c.rpmMax) << c.name;
        EXPECT_EQ(s.rpmMin, c.rpmMin) << c.name;
        EXPECT_FLOAT_EQ(s.voltageMax, c.voltageMax) << c.name;
        EXPECT_FLOAT_EQ(s.voltageMin, c.voltageMin) << c.name;
        EXPECT_FLOAT_EQ(s.currentMax, c.currentMax) << c.name;
        EXPECT_FLOAT_EQ(s.currentMin, c.currentMin) << c.name;
    }
}

} // namespace
