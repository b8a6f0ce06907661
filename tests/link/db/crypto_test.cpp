/*
 * Tests the EAX-named encrypt and decrypt helpers and HashToHex. The ciphers are checked against a
 * fixed vector and with texts of several lengths, to show that the output keeps the length of the
 * input and that decrypting with another key gives other bytes. Keys and nonces longer than 32
 * bytes are refused with a message naming the part at fault. MD5 is checked as lower-case hex, and
 * an unknown hash name gives an empty string.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

namespace
{

const QByteArray kNonce = QByteArrayLiteral("quartzend");

TEST(Crypto, EaxMatchesAnIndependentlyComputedVector)
{
    // CMAC of the padded nonce as counter start, then AES-256-CTR, computed outside the program.
    const QByteArray plain = QByteArrayLiteral("Quendral firmware test vector, 40 bytes.");
    const QByteArray sealed = QByteArray::fromHex(
        "ff7314539bac20cbf39ade2fc4192d84b0e1a33a9d0093939366585da7cf72906d3a1b7feb760baa");
    QByteArray out;
    ASSERT_TRUE(EaxEncrypt("40G1.20", kNonce, plain, &out));
    EXPECT_EQ(out.toHex(), sealed.toHex());
    ASSERT_TRUE(EaxDecrypt("40G1.20", kNonce, sealed, &out));
    EXPECT_EQ(out, plain);
}

TEST(Crypto, EaxKeepsTheLengthAndNeedsTheRightKey)
{
    const QByteArray plains[] = {QByteArray(), QByteArray(1, 'a'), QByteArray(16, '\0'),
                                 QByteArray(1000, '\x5a')};
    for (const QByteArray &plain : plains) {
        QByteArray sealed, back, wrong;
        ASSERT_TRUE(EaxEncrypt("1000QJ560-G1.20", kNonce, plain, &sealed));
        EXPECT_EQ(sealed.size(), plain.size());
        ASSERT_TRUE(EaxDecrypt("1000QJ560-G1.20", kNonce, sealed, &back));
        EXPECT_EQ(back, plain);
        // Decrypting with a different key still reports success, so only the changed bytes show
        // the key mismatch; empty input has nothing to change.
        ASSERT_TRUE(EaxDecrypt("1001QJ560-G1.20", kNonce, sealed, &wrong));
        if (!plain.isEmpty()) {
            EXPECT_NE(wrong, plain);
        }
    }
}

TEST(Crypto, EaxRefusesTextsLongerThanTheirBuffers)
{
    QByteArray out = "untouched";
    UserText error;
    const QByteArray fits(32, 'k'), tooLong(33, 'k');
    // A key and nonce of exactly 32 bytes are accepted, and 33 bytes is one too many.
    EXPECT_TRUE(EaxDecrypt(fits, fits, "data", &out));
    EXPECT_FALSE(EaxDecrypt(tooLong, kNonce, "data", &out, &error));
    EXPECT_TRUE(error.inEnglish().contains("key")) << error.inEnglish().toStdString();
    EXPECT_FALSE(EaxEncrypt("key", tooLong, "data", &out, &error));
    EXPECT_TRUE(error.inEnglish().contains("nonce")) << error.inEnglish().toStdString();
}

TEST(Crypto, Md5DigestsAsLowerCaseHex)
{
    struct {
        QByteArray data;
        const char *hex;
    } cases[] = {
        {QByteArray(), "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"0102AB\r\nFF", nullptr},
    };
    for (const auto &c : cases) {
        const QString hex = HashToHex("md5", c.data);
        EXPECT_EQ(hex.size(), 32);
        EXPECT_EQ(hex, hex.toLower());
        if (c.hex) {
            EXPECT_EQ(hex, QLatin1String(c.hex));
        }
    }
    EXPECT_TRUE(HashToHex("no-such-hash", "abc").isEmpty());
}

} // namespace
