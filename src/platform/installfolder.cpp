#include "platform/installfolder.h"

#include "platform/savefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kRandomPartLength = 6;
// A lock file holding nothing is one being written right now, or one of a program killed
// while it wrote it: after this long it is the latter.
constexpr int kEmptyLockGraceMs = 2000;
// Lock files cleared in one attempt at most: another program may be making them anew.
constexpr int kMaxLockClears = 10;
// A temporary save file younger than this may belong to a program saving right now.
constexpr qint64 kTemporarySaveAgeMs = 60 * 1000;
// Names of new folders tried when the random one is taken.
constexpr int kMaxNameAttempts = 100;

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool isRandomPart(QStringView text)
{
    if (text.size() != kRandomPartLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString randomPart()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < kRandomPartLength; ++i)
        part += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return part;
}

// Renames without ever replacing what stands at `to` (a rename replaces an empty folder).
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that does not know the flag.
    if (PathPresent(to)) {
        errno = EEXIST;
        return false;
    }
    return std::rename(source.constData(), target.constData()) == 0;
}

// Removes everything in an own folder, the marker last, then the folder: cut off anywhere, it
// still holds its marker or nothing of the program's.
bool removeMarkerLast(const QString &path)
{
    const QDir dir(path);
    bool removed = true;
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (entry.fileName() == QLatin1String(kInstallMarkerName))
            continue;
        if (entry.isDir() && !entry.isSymLink())
            removed = QDir(entry.filePath()).removeRecursively() && removed;
        else
            removed = ::unlink(QFile::encodeName(entry.filePath()).constData()) == 0 && removed;
    }
    const QString marker = dir.filePath(QLatin1String(kInstallMarkerName));
    if (!removed || (PathPresent(marker) && !QFile::remove(marker)))
        return false;
    return QFileInfo(path).dir().rmdir(QFileInfo(path).fileName());
}

bool holdsMarker(const QString &folder)
{
    const QString marker = QDir(folder).filePath(QLatin1String(kInstallMarkerName));
    if (QFileInfo(marker).isSymLink())
        return false;
    QFile file(marker);
    const QByteArray expected(kInstallMarkerText);
    return file.open(QIODevice::ReadOnly) && file.size() == expected.size() && file.readAll() == expected;
}

bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

qint64 ageMs(const QString &path)
{
    return QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime());
}

// What a lock file tells about its holder.
enum class Holder { None, Running, Gone, Unknown };

// A lock file whose holder is not running on this machine. One that holds nothing to tell
// (killed while writing it) counts as gone once it is older than `graceMs`.
Holder holderOf(const QString &lockPath, int graceMs)
{
    if (!PathPresent(lockPath))
        return Holder::None;
    QLockFile probe(lockPath);
    qint64 pid = 0;
    QString host, application;
    if (!probe.getLockInfo(&pid, &host, &application))
        return ageMs(lockPath) > graceMs ? Holder::Gone : Holder::Unknown;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return Holder::Unknown; // another machine's program, on a shared folder
    return processRunning(pid) ? Holder::Running : Holder::Gone;
}

// Removes the lock file a killed program left; never one a running program holds (Qt's
// removal refuses a file that is locked natively).
bool clearLeftLock(QLockFile &lock, const QString &path, int graceMs)
{
    // Qt removes a stale lock only under a removal lock of its own; a program killed while it
    // held that one leaves it behind and every later attempt waits for it to age.
    const QString removal = path + QStringLiteral(".rmlock");
    if (holderOf(removal, graceMs) == Holder::Gone)
        QFile::remove(removal);
    return holderOf(path, graceMs) == Holder::Gone && lock.removeStaleLockFile();
}

} // namespace

bool PathPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString MakeOwnFolder(const QString &folder, const char *prefix, QString *error)
{
    const QDir dir(folder);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const QString made = dir.filePath(QLatin1String(prefix) + randomPart());
        // Made under a temporary name that proves it the program's own, and given its own name
        // only once the marker is in it: a program killed at any moment leaves a folder that
        // the next start knows to be its own.
        const QString temporary = dir.filePath(OwnTemporaryName(QFileInfo(made).fileName()));
        if (::mkdir(QFile::encodeName(temporary).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            *error = systemReason();
            return QString();
        }
        QString why;
        if (!WriteFileAtomically(QDir(temporary).filePath(QLatin1String(kInstallMarkerName)),
                                 kInstallMarkerText, &why)) {
            removeMarkerLast(temporary);
            *error = why;
            return QString();
        }
        if (renameNoReplace(temporary, made))
            return made;
        const bool taken = errno == EEXIST || errno == ENOTEMPTY;
        why = systemReason();
        removeMarkerLast(temporary);
        if (!taken) {
            *error = why;
            return QString();
        }
    }
    *error = QString::fromLocal8Bit(std::strerror(EEXIST)); // every name tried was taken
    return QString();
}

bool IsOwnFolderName(const QString &name)
{
    for (const char *prefix : {kStagingPrefix, kBackupPrefix})
        if (name.startsWith(QLatin1String(prefix)) &&
            isRandomPart(QStringView(name).mid(qsizetype(std::strlen(prefix)))))
            return true;
    return false;
}

bool IsOwnFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return false;
    QString named;
    if (IsOwnTemporaryName(info.fileName(), &named))
        return IsOwnFolderName(named);
    return IsOwnFolderName(info.fileName()) && holdsMarker(path);
}

bool RemoveOwnFolder(const QString &path)
{
    if (!IsOwnFolder(path))
        return false;
    // Renamed first: whatever a cut-off removal leaves then carries the proof in its name.
    const QFileInfo info(path);
    if (!IsOwnTemporaryName(info.fileName())) {
        const QString renamed = info.dir().filePath(OwnTemporaryName(info.fileName()));
        if (renameNoReplace(path, renamed))
            return removeMarkerLast(renamed);
    }
    return removeMarkerLast(path);
}

bool ProbeFolderWritable(const QString &folder, QString *systemReason_)
{
    QFile probe;
    if (!CreateOwnTemporaryFile(QDir(folder).filePath(QStringLiteral("_install.probe")), &probe)) {
        *systemReason_ = probe.errorString();
        return false;
    }
    // A byte written and flushed: a full disk refuses it where an empty file would pass.
    bool written = probe.write("q", 1) == 1 && probe.flush();
    QString why = written ? QString() : probe.errorString();
    if (written && ::fsync(probe.handle()) != 0) {
        written = false;
        why = systemReason();
    }
    probe.close();
    probe.remove();
    if (!written)
        *systemReason_ = why;
    return written;
}

InstallLockResult TakeInstallLock(QLockFile &lock, QString *systemReason_)
{
    const QString removal = lock.fileName() + QStringLiteral(".rmlock");
    for (int clears = 0;; ++clears) {
        if (lock.tryLock(0)) {
            // A removal lock left beside it serves nobody now.
            if (holderOf(removal, -1) == Holder::Gone)
                QFile::remove(removal);
            return InstallLockResult::Taken;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            // Qt does not say why; a write into the folder does.
            const QString folder = QFileInfo(lock.fileName()).absolutePath();
            if (ProbeFolderWritable(folder, systemReason_))
                *systemReason_ = QStringLiteral("the lock file cannot be made");
            return InstallLockResult::Failed;
        }
        if (clears == kMaxLockClears || !clearLeftLock(lock, lock.fileName(), kEmptyLockGraceMs))
            return InstallLockResult::HeldByOther;
    }
}

QStringList OwnFolderNames(const QString &folder)
{
    const QDir dir(folder);
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (IsOwnFolder(dir.filePath(name)))
            names << name;
    return names;
}

QStringList RemoveTemporarySaves(const QString &folder)
{
    const QDir dir(folder);
    QStringList removed;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QFileInfo file(dir.filePath(name));
        if (IsOwnTemporaryName(name) && !file.isSymLink() && ageMs(file.filePath()) > kTemporarySaveAgeMs &&
            QFile::remove(file.filePath()))
            removed << name;
    }
    return removed;
}
