#include "platform/zipunpack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace
{

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Symbolic links and device or pipe entries (Unix attributes) are refused; plain files and
// folders pass, as does every entry written by a system that stores no Unix mode.
bool isPlainEntry(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

// Copies one entry into `path`, counting the bytes as they come (stored sizes can lie).
bool unpackEntry(zip_t *zip, zip_uint64_t index, const QString &name, const QString &path,
                 const ZipLimits &limits, qint64 *total, QString *error)
{
    EntryHandle entry(zip_fopen_index(zip, index, 0));
    if (!entry)
        return fail(error, QStringLiteral("Cannot read %1 in the package: %2")
                               .arg(name, QString::fromUtf8(zip_strerror(zip))));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, QStringLiteral("Cannot create %1: %2").arg(path, out.errorString()));
    qint64 written = 0;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0)
            return fail(error, QStringLiteral("Cannot read %1 in the package: %2")
                                   .arg(name, QString::fromUtf8(zip_file_strerror(entry.get()))));
        if (n == 0)
            break;
        written += n;
        *total += n;
        if (written > limits.maxEntryBytes || *total > limits.maxTotalBytes)
            return fail(error, QStringLiteral("%1 in the package is larger than allowed").arg(name));
        if (out.write(buffer, n) != n)
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    }
    if (!out.flush())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    return true;
}

struct Placed {
    QString target;
    QString backup; // empty when no file was there before
};

// Undoes the moves done so far, newest first.
void rollBack(const std::vector<Placed> &placed)
{
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        QFile::remove(it->target);
        if (!it->backup.isEmpty())
            QFile::rename(it->backup, it->target);
    }
}

} // namespace

bool IsSafeZipEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return false;
    for (const QString &part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool UnpackZip(const QString &zipPath, const QString &targetFolder, QString *error, QStringList *files,
               const ZipUnpackOptions &options)
{
    const ZipLimits &limits = options.limits;
    int zipError = 0;
    ZipHandle zip(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zipError));
    if (!zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, zipError);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return fail(error, QStringLiteral("%1 is not a readable zip package: %2").arg(zipPath, why));
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count <= 0)
        return fail(error, QStringLiteral("The package is empty"));
    if (count > limits.maxEntries)
        return fail(error, QStringLiteral("The package holds more than %1 entries").arg(limits.maxEntries));

    const QDir target(targetFolder);
    if (!target.exists())
        return fail(error, QStringLiteral("The folder %1 does not exist").arg(targetFolder));
    // Staged beside the target, so that the final moves stay on one file system.
    QTemporaryDir staging(target.filePath(QStringLiteral("_unpack-XXXXXX")));
    if (!staging.isValid())
        return fail(error, QStringLiteral("Cannot create a temporary folder in %1").arg(targetFolder));

    QStringList staged;
    QStringList folders;
    QSet<QString> seen;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!IsSafeZipEntryName(name))
            return fail(error,
                        QStringLiteral("The package holds an entry outside its folder: \"%1\"").arg(name));
        if (!isPlainEntry(zip.get(), zip_uint64_t(i)))
            return fail(error, QStringLiteral("The package holds a link or special file: \"%1\"").arg(name));
        const bool isFolder = name.endsWith(QLatin1Char('/'));
        const QString relative = isFolder ? name.chopped(1) : name;
        if (seen.contains(relative))
            return fail(error, QStringLiteral("The package holds \"%1\" twice").arg(relative));
        seen.insert(relative);
        if (options.protectedNames.contains(relative))
            return fail(error, QStringLiteral("The package may not replace \"%1\"").arg(relative));

        const QString path = staging.filePath(relative);
        if (isFolder) {
            if (!QDir().mkpath(path))
                return fail(error, QStringLiteral("Cannot create the folder %1").arg(relative));
            folders << relative;
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > zip_uint64_t(limits.maxEntryBytes))
            return fail(error, QStringLiteral("%1 in the package is larger than allowed").arg(relative));
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(error, QStringLiteral("Cannot create the folder of %1").arg(relative));
        if (!unpackEntry(zip.get(), zip_uint64_t(i), relative, path, limits, &total, error))
            return false;
        staged << relative;
    }
    if (staged.isEmpty())
        return fail(error, QStringLiteral("The package holds no files"));
    if (options.verify && !options.verify(staging.path(), staged, error))
        return false;

    // Everything unpacked: move it into place, keeping the old files until all moves worked.
    QTemporaryDir backups(target.filePath(QStringLiteral("_backup-XXXXXX")));
    if (!backups.isValid())
        return fail(error, QStringLiteral("Cannot create a temporary folder in %1").arg(targetFolder));
    for (const QString &folder : folders)
        QDir().mkpath(target.filePath(folder));
    std::vector<Placed> placed;
    for (const QString &relative : staged) {
        Placed move{target.filePath(relative), QString()};
        const QFileInfo existing(move.target);
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isDir() && !existing.isSymLink()) {
                rollBack(placed);
                return fail(error,
                            QStringLiteral("%1 is a folder; the package cannot replace it").arg(relative));
            }
            const QString backup = backups.filePath(relative);
            QDir().mkpath(QFileInfo(backup).absolutePath());
            if (!QFile::rename(move.target, backup)) {
                rollBack(placed);
                return fail(error, QStringLiteral("Cannot replace %1").arg(move.target));
            }
            move.backup = backup;
        }
        QDir().mkpath(QFileInfo(move.target).absolutePath());
        if (!QFile::rename(staging.filePath(relative), move.target)) {
            if (!move.backup.isEmpty())
                QFile::rename(move.backup, move.target);
            rollBack(placed);
            return fail(error, QStringLiteral("Cannot put %1 in place").arg(move.target));
        }
        placed.push_back(move);
    }
    if (files)
        *files = staged;
    return true;
}
