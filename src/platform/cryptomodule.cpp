/*
 * Implements the cipher module as a Qt plugin whose root object forwards to two LibTomCrypt
 * routines. eaxRun checks the text lengths and zero-pads key and nonce into 32-byte buffers. It
 * then starts an EAX state with an empty header and runs one encrypt or decrypt over the whole
 * input, reading no tag. hashToHex registers md5 or sha256 on demand, or else looks the name up
 * among hashes already registered, and returns the digest as hex.
 */
#include "platform/cryptomodule.h"

#include <QObject>
#include <tomcrypt.h>

#include <array>
#include <cstring>

namespace
{

int aesIndex()
{
    // Registering twice is harmless: the library hands back the slot it already has.
    return register_cipher(&aes_desc);
}

int hashIndex(const char *name)
{
    // Only md5 and sha256 are registered here. Any other name is found only if it was registered
    // elsewhere; otherwise find_hash gives a negative index and the result is empty.
    if (qstrcmp(name, "md5") == 0)
        return register_hash(&md5_desc);
    if (qstrcmp(name, "sha256") == 0)
        return register_hash(&sha256_desc);
    return find_hash(name);
}

bool eaxRun(bool encrypt, const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
            QByteArray *output, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (keyText.size() > CryptoModule::kTextLimit)
        return fail(QStringLiteral("key text longer than %1 bytes").arg(CryptoModule::kTextLimit));
    if (nonceText.size() > CryptoModule::kTextLimit)
        return fail(QStringLiteral("nonce text longer than %1 bytes").arg(CryptoModule::kTextLimit));
    const int cipher = aesIndex();
    if (cipher < 0)
        return fail(QStringLiteral("wrong cipher"));

    std::array<unsigned char, CryptoModule::kTextLimit> key{};
    std::array<unsigned char, CryptoModule::kTextLimit> nonce{};
    // The full 32 bytes are always passed, so a 5-byte key text becomes those 5 bytes followed by
    // 27 zero bytes.
    std::memcpy(key.data(), keyText.constData(), size_t(keyText.size()));
    std::memcpy(nonce.data(), nonceText.constData(), size_t(nonceText.size()));
    // The library checks every pointer, even for zero lengths.
    const unsigned char noHeader[1] = {0};

    eax_state state;
    int rc = eax_init(&state, cipher, key.data(), key.size(), nonce.data(), nonce.size(), noHeader, 0);
    if (rc != CRYPT_OK)
        return fail(QString::fromLatin1(error_to_string(rc)));

    // An empty input gives an empty output, with no library call after eax_init.
    output->resize(input.size());
    if (!input.isEmpty()) {
        const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
        auto *out = reinterpret_cast<unsigned char *>(output->data());
        const auto length = static_cast<unsigned long>(input.size());
        rc = encrypt ? eax_encrypt(&state, in, out, length) : eax_decrypt(&state, in, out, length);
        if (rc != CRYPT_OK) {
            // On failure the output is emptied rather than left holding part of the result.
            output->clear();
            return fail(QString::fromLatin1(error_to_string(rc)));
        }
    }
    return true;
}

QString hashToHex(const char *hashName, const QByteArray &data)
{
    const int hash = hashIndex(hashName);
    if (hash < 0)
        return QString();
    // Sixty-four bytes fit the md5 (16) and sha256 (32) digests. hash_memory sets length to the
    // number of bytes it wrote, and only those are turned into hex.
    std::array<unsigned char, 64> digest{};
    unsigned long length = digest.size();
    const unsigned char empty[1] = {0};
    // The library checks its pointers, so empty data is handed over as a one-byte buffer with
    // length zero.
    const auto *in = data.isEmpty() ? empty : reinterpret_cast<const unsigned char *>(data.constData());
    if (hash_memory(hash, in, static_cast<unsigned long>(data.size()), digest.data(), &length) != CRYPT_OK)
        return QString();
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest.data()), int(length)).toHex());
}

} // namespace

// The module's root object, handed out by QPluginLoader.
class TomCrypt : public QObject, public CryptoModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENDRAL_CRYPTO_IID)
    Q_INTERFACES(CryptoModule)

public:
    bool eax(bool encrypt, const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
             QByteArray *output, QString *error) const override
    {
        return eaxRun(encrypt, keyText, nonceText, input, output, error);
    }
    QString hashToHex(const char *hashName, const QByteArray &data) const override
    {
        return ::hashToHex(hashName, data);
    }
};

#include "cryptomodule.moc"
