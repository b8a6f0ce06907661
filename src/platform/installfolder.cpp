#include "platform/installfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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
// Files whose temporary save files ("<name>.XXXXXX") the program makes in its folder.
const char *const kSavedNames[] = {"lang.ini", kInstallJournalName, "_install.probe"};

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
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QLatin1String(prefix))) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        *error = systemReason();
        return QString();
    }
    const QString made = QFile::decodeName(pattern);
    QFile marker(QDir(made).filePath(QLatin1String(kInstallMarkerName)));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(kInstallMarkerText) < 0 || !marker.flush()) {
        *error = marker.errorString();
        marker.remove();
        QDir(folder).rmdir(QFileInfo(made).fileName());
        return QString();
    }
    return made;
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
    return !info.isSymLink() && info.isDir() && IsOwnFolderName(info.fileName()) && holdsMarker(path);
}

bool IsOwnTemporaryName(const QString &name)
{
    for (const char *saved : kSavedNames) {
        const QLatin1String stem(saved);
        if (name.size() == stem.size() + 1 + kRandomPartLength && name.startsWith(stem) &&
            name.at(stem.size()) == QLatin1Char('.') && isRandomPart(QStringView(name).mid(stem.size() + 1)))
            return true;
    }
    return false;
}

bool ProbeFolderWritable(const QString &folder, QString *systemReason_)
{
    QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QStringLiteral("_install.probe.XXXXXX")));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        *systemReason_ = systemReason();
        return false;
    }
    // A byte written and flushed: a full disk refuses it where an empty file would pass.
    const bool written = ::write(fd, "q", 1) == 1 && ::fsync(fd) == 0;
    const QString why = written ? QString() : systemReason();
    ::close(fd);
    ::unlink(pattern.constData());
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

int RemoveTemporarySaves(const QString &folder)
{
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsOwnTemporaryName(name) && ageMs(dir.filePath(name)) > kTemporarySaveAgeMs &&
            QFile::remove(dir.filePath(name)))
            ++removed;
    return removed;
}
