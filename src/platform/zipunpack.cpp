#include "platform/zipunpack.h"

#include "platform/module.h"
#include "platform/zipmodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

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

ZipStaging::ZipStaging(const QString &targetFolder, ZipUnpackOptions options)
    : m_target(targetFolder), m_options(std::move(options))
{
}

ZipStaging::~ZipStaging()
{
    if (!m_staging.isEmpty() && !m_keep)
        QDir(m_staging).removeRecursively();
}

bool ZipStaging::fail(QString *error, const QString &why)
{
    m_failed = true;
    if (error)
        *error = why;
    return false;
}

// The first package makes the staging folder, beside the target so that the moves into place
// stay on one file system.
bool ZipStaging::prepare(QString *error)
{
    if (!m_staging.isEmpty())
        return true;
    const QDir target(m_target);
    if (!target.exists())
        return fail(error, QStringLiteral("The folder %1 does not exist").arg(m_target));
    m_lock = std::make_unique<QLockFile>(target.filePath(QLatin1String(kInstallLockName)));
    if (!m_lock->tryLock(0))
        return fail(error, QStringLiteral("Another program is installing an update in %1").arg(m_target));
    QTemporaryDir staging(target.filePath(QLatin1String(kStagingPrefix) + QStringLiteral("XXXXXX")));
    if (!staging.isValid())
        return fail(error, QStringLiteral("Cannot create a temporary folder in %1").arg(m_target));
    staging.setAutoRemove(false);
    m_staging = staging.path();
    return true;
}

bool ZipStaging::add(const QString &zipPath, UserText *error)
{
    UserText missing;
    const ZipModule *zips = ModuleApi<ZipModule>("zip", &missing);
    if (!zips) {
        m_failed = true;
        if (error)
            *error = missing;
        return false;
    }
    QString why;
    if (unpack(*zips, zipPath, &why))
        return true;
    if (error)
        *error = UserText::Verbatim(why);
    return false;
}

bool ZipStaging::unpack(const ZipModule &zips, const QString &zipPath, QString *error)
{
    if (m_failed)
        return fail(error, QStringLiteral("The update has already failed"));
    QString why;
    const std::unique_ptr<ZipReader> archive = zips.open(zipPath, &why);
    if (!archive)
        return fail(error, QStringLiteral("%1 is not a readable zip package: %2").arg(zipPath, why));
    const qint64 count = archive->count();
    if (count <= 0)
        return fail(error, QStringLiteral("The package is empty"));
    if (!checkEntries(*archive, count, error) || !prepare(error))
        return false;

    const QDir staging(m_staging);
    int unpacked = 0;
    for (qint64 i = 0; i < count; ++i) {
        const QString name = archive->entry(quint64(i)).name;
        if (name.endsWith(QLatin1Char('/')))
            continue; // folders are made for the files in them
        if (!QDir().mkpath(QFileInfo(staging.filePath(name)).absolutePath()))
            return fail(error, QStringLiteral("Cannot create the folder of %1").arg(name));
        if (!unpackEntry(*archive, quint64(i), name, error))
            return false;
        ++unpacked;
        if (!m_staged.contains(name))
            m_staged << name;
        if (m_options.unpackProbe && !m_options.unpackProbe(int(m_staged.size()))) {
            m_keep = true;
            return fail(error, QStringLiteral("Stopped after %1 files").arg(m_staged.size()));
        }
    }
    if (unpacked == 0)
        return fail(error, QStringLiteral("The package holds no files"));
    return true;
}

// Every entry is looked at before anything is written: names, kinds and the sizes the
// package states (the real sizes are counted again while unpacking, stated ones can lie).
bool ZipStaging::checkEntries(ZipReader &archive, qint64 count, QString *error)
{
    const ZipLimits &limits = m_options.limits;
    if (count + m_staged.size() > limits.maxEntries)
        return fail(error, QStringLiteral("The package holds more than %1 entries").arg(limits.maxEntries));
    QSet<QString> seen;
    qint64 stated = m_total;
    for (qint64 i = 0; i < count; ++i) {
        const ZipReader::Entry entry = archive.entry(quint64(i));
        const QString &name = entry.name;
        if (!IsSafeZipEntryName(name))
            return fail(error,
                        QStringLiteral("The package holds an entry outside its folder: \"%1\"").arg(name));
        if (!entry.plain)
            return fail(error, QStringLiteral("The package holds a link or special file: \"%1\"").arg(name));
        const QString relative = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
        if (seen.contains(relative))
            return fail(error, QStringLiteral("The package holds \"%1\" twice").arg(relative));
        seen.insert(relative);
        if (m_options.protectedNames.contains(relative))
            return fail(error, QStringLiteral("The package may not replace \"%1\"").arg(relative));
        if (m_options.acceptEntry && !m_options.acceptEntry(relative))
            return fail(error, QStringLiteral("A database package may not hold \"%1\"").arg(name));
        if (!entry.sizeKnown)
            continue;
        if (entry.size > quint64(limits.maxEntryBytes))
            return fail(error, QStringLiteral("%1 in the package is larger than allowed").arg(relative));
        stated += qint64(entry.size);
        if (stated > limits.maxTotalBytes)
            return fail(error, QStringLiteral("The package is larger than allowed when unpacked (%1 bytes)")
                                   .arg(limits.maxTotalBytes));
    }
    return true;
}

// Copies one entry into the staging folder, counting the bytes as they come.
bool ZipStaging::unpackEntry(ZipReader &archive, quint64 index, const QString &relative, QString *error)
{
    QString why;
    if (!archive.open(index, &why))
        return fail(error, QStringLiteral("Cannot read %1 in the package: %2").arg(relative, why));
    const QString path = QDir(m_staging).filePath(relative);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, QStringLiteral("Cannot create %1: %2").arg(path, out.errorString()));
    const ZipLimits &limits = m_options.limits;
    qint64 written = 0;
    char buffer[65536];
    for (;;) {
        if (m_stop)
            return fail(error, QStringLiteral("Stopped"));
        const qint64 n = archive.read(buffer, sizeof buffer, &why);
        if (n < 0)
            return fail(error, QStringLiteral("Cannot read %1 in the package: %2").arg(relative, why));
        if (n == 0)
            break;
        written += n;
        m_total += n;
        if (written > limits.maxEntryBytes || m_total > limits.maxTotalBytes)
            return fail(error, QStringLiteral("%1 in the package is larger than allowed").arg(relative));
        if (out.write(buffer, n) != n)
            return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    }
    if (!out.flush())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    return true;
}

bool ZipStaging::install(QString *error, QStringList *files)
{
    if (m_failed || m_staged.isEmpty())
        return fail(error, QStringLiteral("Nothing to install"));
    if (m_options.verify && !m_options.verify(m_staging, m_staged, error)) {
        m_failed = true;
        return false;
    }
    if (m_stop)
        return fail(error, QStringLiteral("Stopped"));
    QString why;
    const InstallOutcome outcome = MoveIntoPlace(m_target, m_staging, m_staged, &why, m_options.moveProbe);
    if (outcome != InstallOutcome::Installed) {
        m_keep = outcome == InstallOutcome::LeftForRecovery;
        return fail(error, why);
    }
    if (files)
        *files = m_staged;
    return true;
}

bool UnpackZip(const QString &zipPath, const QString &targetFolder, QString *error, QStringList *files,
               const ZipUnpackOptions &options)
{
    ZipStaging staging(targetFolder, options);
    UserText why;
    if (!staging.add(zipPath, &why)) {
        if (error)
            *error = why.inEnglish();
        return false;
    }
    return staging.install(error, files);
}
