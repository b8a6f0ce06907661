#pragma once
// The zip module (libzip) behind zipunpack.h, loaded when first used (module.h).
#include <QString>
#include <QtGlobal>
#include <QtPlugin>
#include <memory>

// One package opened for reading. Reasons for failures are libzip's.
class ZipReader
{
public:
    struct Entry {
        QString name;      // as stored (its encoding guessed); empty when unreadable
        bool plain = true; // no link, device or pipe
        bool sizeKnown = false;
        quint64 size = 0; // as the package states it
    };
    virtual ~ZipReader() = default;
    virtual qint64 count() const = 0;
    virtual Entry entry(quint64 index) const = 0;
    // Opens entry `index` for read(), ending the one open before.
    virtual bool open(quint64 index, QString *why) = 0;
    // Up to `size` bytes of the open entry: 0 at its end, -1 on failure.
    virtual qint64 read(char *buffer, qint64 size, QString *why) = 0;
};

class ZipModule
{
public:
    struct OpenFailure {
        QString why;       // libzip's reason
        QString nameTwice; // a name the package holds more than once, when that is the reason
    };
    virtual ~ZipModule() = default;
    // Nullptr when the file is no readable package.
    virtual std::unique_ptr<ZipReader> open(const QString &path, OpenFailure *failure) const = 0;
};

#define QUENDRAL_ZIP_IID "org.quendral.Zip/" QUENDRAL_VERSION
Q_DECLARE_INTERFACE(ZipModule, QUENDRAL_ZIP_IID)
