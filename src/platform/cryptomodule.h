#pragma once
// The cipher module (LibTomCrypt) behind crypto.h, loaded when first used (module.h).
#include <QByteArray>
#include <QString>
#include <QtPlugin>

class CryptoModule
{
public:
    // Longest key or nonce text the cipher takes: each is copied into a zeroed 32-byte buffer.
    static constexpr int kTextLimit = 32;

    virtual ~CryptoModule() = default;
    virtual bool eax(bool encrypt, const QByteArray &keyText, const QByteArray &nonceText,
                     const QByteArray &input, QByteArray *output, QString *error) const = 0;
    virtual QString hashToHex(const char *hashName, const QByteArray &data) const = 0;
};

#define QUENDRAL_CRYPTO_IID "org.quendral.Crypto/" QUENDRAL_VERSION
Q_DECLARE_INTERFACE(CryptoModule, QUENDRAL_CRYPTO_IID)
