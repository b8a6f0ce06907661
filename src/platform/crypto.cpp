#include "platform/crypto.h"

#include "platform/cryptomodule.h"
#include "platform/module.h"

namespace
{
const CryptoModule *cryptoModule(QString *error)
{
    return ModuleApi<const CryptoModule>("crypto", error);
}

bool eax(bool encrypt, const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
         QByteArray *output, QString *error)
{
    const CryptoModule *module = cryptoModule(error);
    return module && module->eax(encrypt, keyText, nonceText, input, output, error);
}
} // namespace

bool EaxDecrypt(const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
                QByteArray *output, QString *error)
{
    return eax(false, keyText, nonceText, input, output, error);
}

bool EaxEncrypt(const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
                QByteArray *output, QString *error)
{
    return eax(true, keyText, nonceText, input, output, error);
}

QString HashToHex(const char *hashName, const QByteArray &data)
{
    const CryptoModule *module = cryptoModule(nullptr);
    return module ? module->hashToHex(hashName, data) : QString();
}
