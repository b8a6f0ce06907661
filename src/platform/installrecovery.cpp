/*
 * Runs at start-up before the databases are read. Cut-off temporary saves are cleared first. The
 * lock is taken only when a journal or a leftover of an install is present, so a clean folder
 * needs no lock. With the lock held, the journal is undone, and only then are the install's own
 * folders, the download and stale lock files removed. An unreadable journal or a failed undo
 * returns early and leaves everything for the next start.
 */
#include "platform/installrecovery.h"

#include "platform/installfolder.h"
#include "platform/installjournal.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace
{

// Removes the install's own folders and the download; the names of those that went.
QStringList removeLeftovers(const QDir &dir, const QStringList &named)
{
    QStringList removed;
    // The journal's folders come first, then every own folder found in the folder; a name already
    // removed is not tried again.
    for (const QString &name : named + OwnFolderNames(dir.path()))
        if (!removed.contains(name) && RemoveOwnFolder(dir.filePath(name)))
            removed << name;
    const QString download = QLatin1String(kPackageDownloadName);
    if (PathPresent(dir.filePath(download)) && QFile::remove(dir.filePath(download)))
        removed << download;
    return removed;
}

} // namespace

StartupRecovery RecoverInterruptedInstall(const QString &folder)
{
    const QDir dir(folder);
    StartupRecovery result;
    result.savesRemoved = RemoveTemporarySaves(folder);
    const QString lockPath = dir.filePath(QLatin1String(kInstallLockName));
    const bool journal = PathPresent(dir.filePath(QLatin1String(kInstallJournalName)));
    // A lock left by a killed program counts as a leftover, so that TakeInstallLock clears it.
    const bool lockLeft = PathPresent(lockPath) || PathPresent(lockPath + QStringLiteral(".rmlock"));
    const bool leftovers = !OwnFolderNames(folder).isEmpty() ||
                           PathPresent(dir.filePath(QLatin1String(kPackageDownloadName))) || lockLeft;
    if (!journal && !leftovers)
        return result;

    QLockFile lock(lockPath);
    QString why;
    switch (TakeInstallLock(lock, &why)) {
    case InstallLockResult::Taken:
        break;
    case InstallLockResult::HeldByOther:
        // Its download, folders and journal are its own install on its way.
        result.outcome = StartupRecovery::Outcome::OtherCopyInstalling;
        return result;
    case InstallLockResult::Failed:
        // Without a journal, a lock that cannot be made only means the leftovers stay; the outcome
        // remains Nothing.
        if (journal) {
            result.outcome = StartupRecovery::Outcome::UndoFailed;
            result.system = why;
        }
        return result;
    }
    QStringList named;
    switch (UndoInstallJournal(folder, &named, &why)) {
    case JournalUndo::NoJournal:
        break;
    case JournalUndo::Undone:
        result.outcome = StartupRecovery::Outcome::Undone;
        break;
    case JournalUndo::Unreadable:
        result.outcome = StartupRecovery::Outcome::JournalUnreadable;
        return result;
    case JournalUndo::Failed:
        result.outcome = StartupRecovery::Outcome::UndoFailed;
        result.system = why;
        return result;
    }
    result.leftoversRemoved = removeLeftovers(dir, named);
    if (lockLeft)
        result.leftoversRemoved << QLatin1String(kInstallLockName); // goes with the lock
    // An undone install keeps the Undone outcome even when leftovers went too.
    if (result.outcome == StartupRecovery::Outcome::Nothing && !result.leftoversRemoved.isEmpty())
        result.outcome = StartupRecovery::Outcome::LeftoversRemoved;
    return result;
}
