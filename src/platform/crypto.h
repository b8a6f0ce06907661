#pragma once
// AES in EAX mode and digests through LibTomCrypt, in the form the firmware images use:
// the key and nonce texts are copied into the start of zeroed 32-byte buffers (AES-256,
// 32-byte nonce), no header is authenticated and no tag is kept with the data, so the
// output has exactly as many bytes as the input.
#include "platform/usertext.h"

#include <QByteArray>
#include <QString>

// Longest key or nonce text that fits its buffer.
constexpr int kEaxTextLimit = 32;

// False (with the reason in `error`) when a text does not fit its buffer, the library fails or
// the cipher module cannot be loaded.
bool EaxDecrypt(const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
                QByteArray *output, UserText *error = nullptr);
bool EaxEncrypt(const QByteArray &keyText, const QByteArray &nonceText, const QByteArray &input,
                QByteArray *output, UserText *error = nullptr);

// The digest of `data` as lower-case hex text; `hashName` is a LibTomCrypt hash name ("md5").
// Empty for an unknown hash.
QString HashToHex(const char *hashName, const QByteArray &data);
