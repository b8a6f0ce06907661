#include "platform/installrecovery.h"

#include "platform/installfolder.h"
#include "platform/installjournal.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

StartupRecovery RecoverInterruptedInstall(const QString &folder)
{
    const QDir dir(folder);
    StartupRecovery result;
    if (RemoveTemporarySaves(folder) > 0)
        result.outcome = StartupRecovery::Outcome::LeftoversRemoved;
    const QString lockPath = dir.filePath(QLatin1String(kInstallLockName));
    const bool journal = PathPresent(dir.filePath(QLatin1String(kInstallJournalName)));
    const bool leftovers = !OwnFolderNames(folder).isEmpty() ||
                           PathPresent(dir.filePath(QLatin1String(kPackageDownloadName))) ||
                           PathPresent(lockPath) || PathPresent(lockPath + QStringLiteral(".rmlock"));
    if (!journal && !leftovers)
        return result;

    QLockFile lock(lockPath);
    QString why;
    const InstallLockResult taken = TakeInstallLock(lock, &why);
    if (taken != InstallLockResult::Taken) {
        // Without a journal the folders may be another program's install on its way.
        if (journal)
            result = {taken == InstallLockResult::HeldByOther ? StartupRecovery::Outcome::Locked
                                                              : StartupRecovery::Outcome::UndoFailed,
                      why};
        return result;
    }
    QStringList named;
    switch (UndoInstallJournal(folder, &named, &why)) {
    case JournalUndo::NoJournal:
        result.outcome = StartupRecovery::Outcome::LeftoversRemoved;
        break;
    case JournalUndo::Undone:
        result.outcome = StartupRecovery::Outcome::Undone;
        break;
    case JournalUndo::Unreadable:
        return {StartupRecovery::Outcome::JournalUnreadable, QString()};
    case JournalUndo::Failed:
        return {StartupRecovery::Outcome::UndoFailed, why};
    }
    for (const QString &name : named + OwnFolderNames(folder))
        if (IsOwnFolder(dir.filePath(name)))
            QDir(dir.filePath(name)).removeRecursively();
    QFile::remove(dir.filePath(QLatin1String(kPackageDownloadName)));
    return result; // the lock file goes with the lock
}
