/*
 * Forwards encryption and hashing to the cipher module, loading it through ModuleApi on each call.
 * The module's plain error text is turned into a UserText for the caller.
 */
#include "platform/crypto.h"

#include "platform/cryptomodule.h"
#include "platform/module.h"

// The front's limit and the module's must agree; otherwise a key text accepted here could be
// refused there.
static_assert(kEaxTextLimit == CryptoModule::kTextLimit);

namespace
{
const CryptoModule *cryptoModule(UserText *error)
{
    return ModuleApi<CryptoModule>("crypto", error);
}

bool eax(bool encrypt, const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
         QByteArray *output, UserText *error)
{
    const CryptoModule *module = cryptoModule(error);
    if (!module)
        return false;
    QString why;
    if (module->eax(encrypt, keyText, nonceText, input, output, &why))
        return true;
    if (error)
        *error = UserText::Verbatim(why); // the library's own words
    return false;
}
} // namespace

bool EaxDecrypt(const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
                QByteArray *output, UserText *error)
{
    return eax(false, keyText, nonceText, input, output, error);
}

bool EaxEncrypt(const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
                QByteArray *output, UserText *error)
{
    return eax(true, keyText, nonceText, input, output, error);
}

QString HashToHex(const char *hashName, const QByteArray &data)
{
    // No error is collected here, so a module that fails to load gives the same empty text as an
    // unknown hash.
    const CryptoModule *module = cryptoModule(nullptr);
    return module ? module->hashToHex(hashName, data) : QString();
}
