/*
 * Tests the text helpers with case tables: hex conversion both ways and its return codes,
 * splitting on a delimiter with quoting and a piece limit, expanding value lists with numeric
 * ranges, and finding the default marker. Each row is printed when it fails.
 */
#include "platform/textutils.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{

// The rows show the return codes: the count of bytes on success, -1 for empty text or a non-hex
// digit, and -2 for an odd number of digits.
TEST(Utils, HexToBytes)
{
    struct {
        const char *text;
        int result;
        std::vector<unsigned char> bytes; // the buffer's first bytes afterwards
    } cases[] = {
        {"", -1, {0xEE}},
        {"A", -1, {0xEE}},
        {"ABC", -2, {0xEE}},
        {"0aFf", 2, {0x0A, 0xFF}},
        {"12zz34", -1, {0x12, 0xEE}}, // earlier pairs stay written
        {"\xC1"
         "1",
         -1,
         {0xEE}}, // bytes above 0x7F are no digits
    };
    for (const auto &c : cases) {
        unsigned char out[8];
        // Any byte still 0xEE after the call was left alone.
        std::fill(std::begin(out), std::end(out), 0xEE);
        EXPECT_EQ(HexToBytes(c.text, out, sizeof out), c.result) << c.text;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << c.text << " byte " << i;
    }
}

TEST(Utils, HexToBytesNeverWritesPastTheBuffer)
{
    unsigned char out[3] = {0xEE, 0xEE, 0xEE};
    // Two bytes with a size of 1 returns -3.
    EXPECT_EQ(HexToBytes("0102", out, 1), -3);
    EXPECT_EQ(out[0], 0xEE); // nothing written when it cannot all fit
    EXPECT_EQ(HexToBytes("0102", out, 2), 2);
    EXPECT_EQ(out[2], 0xEE);
}

TEST(Utils, BytesToHex)
{
    const unsigned char data[] = {0x00, 0xAB, 0x5f};
    char out[7];
    // Two bytes give four uppercase digits and a terminating nul, which fits the seven-char
    // buffer; the count returned leaves out the nul.
    EXPECT_EQ(BytesToHex(data, 2, out), 4);
    EXPECT_STREQ(out, "00AB");
    EXPECT_EQ(BytesToHex(data, 0, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(BytesToHex(data, 3), QString("00AB5F"));
}

// A positive limit fixes the piece count: the last piece keeps the rest of the text with its
// delimiters, and short text is padded with empty pieces.
TEST(Utils, SplitText)
{
    struct {
        const char *delimiter, *text;
        int limit;
        QStringList expected;
    } cases[] = {
        {",", "0,1,-,5", 0, {"0", "1", "-", "5"}},
        {",", "", 0, {}},
        {"|", "a|", 0, {"a", ""}},
        {"|", "a||b", 0, {"a", "", "b"}},
        {"|", " a | b ", 0, {" a ", " b "}},           // strict: blanks stay
        {"|", "\"x|y\"|z", 0, {"x|y", "z"}},           // quoted piece
        {"|", "\"a\"\"b\"c|d", 0, {"a\"b", "c", "d"}}, // doubled quote; text after the quote is a piece
        {";;", "pic.png;;", 0, {"pic.png"}},
        {";;", "a;;;;b", 0, {"a", "", "b"}},
        {";;", "a;;b;;;c", 0, {"a", "b", ";c"}},
        {";;", "", 0, {}},
        {";;", "a;;b;;c", 2, {"a", "b;;c"}},
        {";;", "a", 3, {"a", "", ""}},
        {";;", "a;;;;", -1, {"a", "", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitText(c.delimiter, c.text, c.limit), c.expected) << c.delimiter << " " << c.text;
}

// Each value is from + i*step rather than a running sum, so the expected strings carry no
// accumulated rounding.
QStringList numbers(double from, int count, double step)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(from + i * step, 'f', 1);
    return out;
}

// Pieces shaped from-to/step expand to numbers with one decimal; other pieces stay as written.
TEST(Utils, ExpandValueList)
{
    struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"Off|On(*)|Auto", {"Off", "On(*)", "Auto"}},
        {"Off|10-50/10", {"Off", "10.0", "20.0", "30.0", "40.0", "50.0"}},
        {"1-3/0.5", {"1.0", "1.5", "2.0", "2.5", "3.0"}},
        {"0-1/0.1", numbers(0, 11, 0.1)},
        {"2.6-4.2/0.2", numbers(2.6, 8, 0.2)}, // the end 4.2 is held as 4.1999998: 8 values
        {"3.0-3.8/0.1", numbers(3.0, 8, 0.1)}, // ends at 3.7
        {"2.5-4.5/0.1", numbers(2.5, 21, 0.1)},
        {"0-255/1", numbers(0, 256, 1)},
        {"5-1/1", {}}, // start above the end adds nothing
        {"Forward", {"Forward"}},
        {"1/8", {"1"}},
        {"Forward/Reverse|Low-High", {"Forward/Reverse", "Low-High"}},
    };
    for (const auto &c : cases) {
        UserText error;
        EXPECT_EQ(ExpandValueList(c.text, &error), c.expected) << c.text;
        EXPECT_TRUE(error.isEmpty()) << c.text << ": " << error.inEnglish().toStdString();
    }
}

TEST(Utils, ExpandValueListRejectsMalformedRanges)
{
    // Each row lacks a step, has a non-number, has a zero or negative step, or asks for too many
    // values.
    for (const char *text : {"Auto-Detect", "10-20", "1-10/0", "1-10/-1", "a-b/1", "Off|/x-1", "/abc",
                             "0-100000/1", "16777216-16777300/1"}) {
        UserText error;
        EXPECT_TRUE(ExpandValueList(text, &error).isEmpty()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(Utils, ExpandValueListIgnoresTheUserLocale)
{
    // German writes decimals with a comma, yet the output must keep a point; the C locale is set
    // back afterwards for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(ExpandValueList("0.5-1.5/0.5"), (QStringList{"0.5", "1.0", "1.5"}));
    QLocale::setDefault(QLocale::c());
}

TEST(Utils, DefaultIndex)
{
    // The first item marked (*) wins; with none, or no items, the index is 0.
    EXPECT_EQ(FindDefaultIndex({"A", "B(*)", "C(*)"}), 1);
    EXPECT_EQ(FindDefaultIndex({"A", "B"}), 0);
    EXPECT_EQ(FindDefaultIndex({}), 0);
}

} // namespace
