#pragma once
// Builds zip packages for tests with libzip, hostile ones included: names are stored as
// given, and an entry can be marked as a Unix symbolic link.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <sys/stat.h>
#include <zip.h>

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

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
    return done.open(QIODevice::ReadOnly) ? done.readAll() : QByteArray();
}
