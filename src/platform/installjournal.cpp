#include "platform/installjournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace
{

const QByteArray kJournalHeader = "quendral-install 1";

struct Move {
    QString relative;
    bool replaces = false; // an old file was there: it goes to the backup folder first
};

struct Plan {
    QString staging; // folder names inside the target folder
    QString backup;
    QStringList newFolders; // relative, parents first
    std::vector<Move> moves;
};

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A rename that replaces an existing file in one step.
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The journal is read back at a start-up that may find anything in the folder: only plain
// relative names below it are taken.
bool isPlainRelative(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool isOwnFolderName(const QString &name, const char *prefix)
{
    return name.startsWith(QLatin1String(prefix)) && !name.contains(QLatin1Char('/'));
}

QByteArray serialize(const Plan &plan)
{
    QByteArray text = kJournalHeader + '\n';
    text += "staging " + plan.staging.toUtf8() + '\n';
    text += "backup " + plan.backup.toUtf8() + '\n';
    for (const QString &folder : plan.newFolders)
        text += "folder " + folder.toUtf8() + '\n';
    for (const Move &move : plan.moves)
        text += (move.replaces ? "replace " : "add ") + move.relative.toUtf8() + '\n';
    return text;
}

bool parse(const QByteArray &bytes, Plan *plan)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != kJournalHeader)
        return false;
    for (const QByteArray &line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            return false;
        const QByteArray key = line.left(blank);
        const QString value = QString::fromUtf8(line.mid(blank + 1));
        if (key == "staging" && isOwnFolderName(value, kStagingPrefix))
            plan->staging = value;
        else if (key == "backup" && isOwnFolderName(value, kBackupPrefix))
            plan->backup = value;
        else if (key == "folder" && isPlainRelative(value))
            plan->newFolders << value;
        else if ((key == "replace" || key == "add") && isPlainRelative(value))
            plan->moves.push_back({value, key == "replace"});
        else
            return false;
    }
    return !plan->staging.isEmpty() && !plan->backup.isEmpty();
}

// Which files replace old ones and which folders must be made; refuses what cannot be
// moved (a folder where a file should go, a file where a folder should be).
bool planMoves(const QDir &dir, const QStringList &files, Plan *plan, QString *error)
{
    for (const QString &relative : files) {
        const QString target = dir.filePath(relative);
        const QFileInfo existing(target);
        if (existing.isDir() && !existing.isSymLink())
            return fail(error, QStringLiteral("%1 is a folder; the package cannot replace it").arg(relative));
        const QStringList parts = relative.split(QLatin1Char('/'));
        for (int n = 1; n < parts.size(); ++n) {
            const QString parent = parts.mid(0, n).join(QLatin1Char('/'));
            const QFileInfo info(dir.filePath(parent));
            if (plan->newFolders.contains(parent))
                continue;
            if (!present(info.filePath()))
                plan->newFolders << parent;
            else if (!info.isDir())
                return fail(error, QStringLiteral("%1 is not a folder").arg(parent));
        }
        plan->moves.push_back({relative, present(target)});
    }
    return true;
}

// Undoes the moves of a plan, newest first. Each step looks at what is there, so undoing
// again after an interruption is harmless. False when a file could not be put back.
bool rollBack(const QDir &dir, const Plan &plan)
{
    const QDir staging(dir.filePath(plan.staging));
    const QDir backup(dir.filePath(plan.backup));
    bool ok = true;
    for (auto it = plan.moves.rbegin(); it != plan.moves.rend(); ++it) {
        const QString target = dir.filePath(it->relative);
        if (it->replaces) {
            const QString saved = backup.filePath(it->relative);
            if (present(saved) && !renameOver(saved, target))
                ok = false;
        } else if (!present(staging.filePath(it->relative)) && present(target) && !QFile::remove(target)) {
            ok = false; // a new file that was already moved in
        }
    }
    for (auto it = plan.newFolders.crbegin(); it != plan.newFolders.crend(); ++it)
        dir.rmdir(*it); // only when empty
    return ok;
}

void removeFolder(const QString &path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path); // the link, never what it points at
    else
        QDir(path).removeRecursively();
}

bool writeJournal(const QDir &dir, const Plan &plan, QString *error)
{
    QSaveFile file(dir.filePath(QLatin1String(kInstallJournalName)));
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize(plan)) < 0 || !file.commit())
        return fail(error, QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
    return true;
}

// After a failed move: undo the others. When that worked the journal and the backups go;
// otherwise they stay for the next start to try again.
InstallOutcome undo(const QDir &dir, const Plan &plan, QString *error, const QString &why)
{
    *error = why;
    if (!rollBack(dir, plan)) {
        *error += QStringLiteral("; the old files are put back at the next start");
        return InstallOutcome::LeftForRecovery;
    }
    QFile::remove(dir.filePath(QLatin1String(kInstallJournalName)));
    removeFolder(dir.filePath(plan.backup));
    return InstallOutcome::Failed;
}

} // namespace

InstallOutcome MoveIntoPlace(const QString &folder, const QString &stagingFolder, const QStringList &files,
                             QString *error, const MoveProbe &probe)
{
    const QDir dir(folder);
    Plan plan;
    plan.staging = QFileInfo(stagingFolder).fileName();
    if (!planMoves(dir, files, &plan, error))
        return InstallOutcome::Failed;
    QTemporaryDir backups(dir.filePath(QLatin1String(kBackupPrefix) + QStringLiteral("XXXXXX")));
    if (!backups.isValid()) {
        fail(error, QStringLiteral("Cannot create a temporary folder in %1").arg(folder));
        return InstallOutcome::Failed;
    }
    backups.setAutoRemove(false); // the journal decides when it goes
    plan.backup = QFileInfo(backups.path()).fileName();
    if (!writeJournal(dir, plan, error)) {
        removeFolder(backups.path());
        return InstallOutcome::Failed;
    }

    int moves = 0;
    const auto carryOn = [&] {
        if (!probe || probe(moves))
            return true;
        fail(error, QStringLiteral("Stopped after %1 moves; the old files are put back at the next start")
                        .arg(moves));
        return false;
    };
    if (!carryOn())
        return InstallOutcome::LeftForRecovery;
    for (const QString &relative : plan.newFolders)
        if (!dir.mkdir(relative))
            return undo(dir, plan, error, QStringLiteral("Cannot create the folder %1").arg(relative));
    const QDir staging(stagingFolder);
    for (const Move &move : plan.moves) {
        const QString target = dir.filePath(move.relative);
        if (move.replaces) {
            const QString saved = QDir(backups.path()).filePath(move.relative);
            if (!dir.mkpath(QFileInfo(saved).absolutePath()) || !renameOver(target, saved))
                return undo(dir, plan, error, QStringLiteral("Cannot replace %1").arg(target));
            ++moves;
            if (!carryOn())
                return InstallOutcome::LeftForRecovery;
        }
        if (!renameOver(staging.filePath(move.relative), target))
            return undo(dir, plan, error, QStringLiteral("Cannot put %1 in place").arg(target));
        ++moves;
        if (!carryOn())
            return InstallOutcome::LeftForRecovery;
    }
    // The install is done once its journal is gone.
    if (!QFile::remove(dir.filePath(QLatin1String(kInstallJournalName))))
        return undo(dir, plan, error, QStringLiteral("Cannot finish the install in %1").arg(folder));
    removeFolder(backups.path());
    return InstallOutcome::Installed;
}

QString RecoverInterruptedInstall(const QString &folder)
{
    const QDir dir(folder);
    // By prefix, in any letter case as name filters match; not through name filters, which
    // would compile regular expressions at every start.
    const auto leftovers = [&] {
        QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.removeIf([](const QString &name) {
            return !name.startsWith(QLatin1String(kStagingPrefix), Qt::CaseInsensitive) &&
                   !name.startsWith(QLatin1String(kBackupPrefix), Qt::CaseInsensitive);
        });
        return names;
    };
    const QString journalPath = dir.filePath(QLatin1String(kInstallJournalName));
    const bool journal = present(journalPath);
    if (!journal && leftovers().isEmpty())
        return QString();
    QLockFile lock(dir.filePath(QLatin1String(kInstallLockName)));
    if (!lock.tryLock(0))
        return QString(); // another program is installing, or the folder is read-only

    QString report = QStringLiteral("Leftovers of an earlier database update were removed.");
    if (journal) {
        QFile file(journalPath);
        Plan plan;
        if (!file.open(QIODevice::ReadOnly) || !parse(file.readAll(), &plan))
            return QStringLiteral("%1 cannot be read; the folders of an interrupted database update were "
                                  "kept.")
                .arg(journalPath);
        if (!rollBack(dir, plan))
            return QStringLiteral("An interrupted database update could not be undone in %1; it is tried "
                                  "again at the next start.")
                .arg(folder);
        QFile::remove(journalPath);
        report = QStringLiteral("An interrupted database update was undone; the files are as before it.");
    }
    for (const QString &name : leftovers())
        removeFolder(dir.filePath(name));
    return report;
}
