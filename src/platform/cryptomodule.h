#pragma once
// The cipher module (LibTomCrypt) behind crypto.h, loaded when first used.
#include <QByteArray>
#include <QString>

class CryptoModule
{
public:
    virtual ~CryptoModule() = default;
    virtual bool eax(bool encrypt, const QByteArray &keyText, const QByteArray &nonceText,
                     const QByteArray &input, QByteArray *output, QString *error) const = 0;
    virtual QString hashToHex(const char *hashName, const QByteArray &data) const = 0;
};
