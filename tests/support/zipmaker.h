#pragma once
// Builds zip packages for tests with libzip, hostile ones included: names are stored as
// given, an entry can be marked as a Unix symbolic link, and its headers can state a false
// unpacked size.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <QtEndian>
#include <sys/stat.h>
#include <zip.h>

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;
    qint64 statedSize = -1; // >= 0: the unpacked size its headers give instead of the true one
};

// Writes `size` as the unpacked size of the entry `name` into its local and central headers.
inline void StateUnpackedSize(QByteArray &zip, const QByteArray &name, quint32 size)
{
    const auto u16 = [&zip](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto u32 = [&zip](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    const qsizetype end = zip.size() - 22; // the end record, without a comment
    qsizetype at = u32(end + 16);
    for (int n = u16(end + 10); n > 0; --n) {
        const quint16 nameLength = u16(at + 28);
        if (zip.mid(at + 46, nameLength) == name) {
            qToLittleEndian<quint32>(size, zip.data() + at + 24);
            qToLittleEndian<quint32>(size, zip.data() + u32(at + 42) + 22);
        }
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
}

// The package's bytes; empty when libzip could not build it.
inline QByteArray MakeZip(const QList<ZipEntry> &entries)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    const QByteArray path = QFile::encodeName(file.fileName());
    file.close();
    int error = 0;
    zip_t *zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return {};
    for (const ZipEntry &e : entries) {
        // zip_source_buffer keeps the pointer: the list outlives zip_close below.
        zip_source_t *source = zip_source_buffer(zip, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return {};
        }
        if (e.symlink)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return {};
    }
    QFile done(file.fileName());
    QByteArray bytes = done.open(QIODevice::ReadOnly) ? done.readAll() : QByteArray();
    for (const ZipEntry &e : entries)
        if (e.statedSize >= 0 && !bytes.isEmpty())
            StateUnpackedSize(bytes, e.name, quint32(e.statedSize));
    return bytes;
}
