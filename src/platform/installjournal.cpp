#include "platform/installjournal.h"

#include "platform/installfolder.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

bool fail(UserText *error, UserText why)
{
    if (error)
        *error = std::move(why);
    return false;
}

// A rename that replaces an existing file in one step; *system gets the reason of a failure.
bool renameOver(const QString &from, const QString &to, QString *system = nullptr)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (system)
        *system = QString::fromLocal8Bit(std::strerror(errno));
    return false;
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
    return name.startsWith(QLatin1String(prefix)) && IsOwnFolderName(name);
}

// Every folder on the way to `relative` below `dir` is a real folder: a link among them would
// lead a move or a removal out of the program folder.
bool parentsAreFolders(const QDir &dir, const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (int n = 1; n < parts.size(); ++n) {
        const QFileInfo parent(dir.filePath(parts.mid(0, n).join(QLatin1Char('/'))));
        if (parent.isSymLink() || (PathPresent(parent.filePath()) && !parent.isDir()))
            return false;
    }
    return true;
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
bool planMoves(const QDir &dir, const QStringList &files, Plan *plan, UserText *error)
{
    for (const QString &relative : files) {
        const QString target = dir.filePath(relative);
        const QFileInfo existing(target);
        if (existing.isDir() && !existing.isSymLink())
            return fail(
                error,
                {"install_folder_in_way", "%1 is a folder; the package cannot replace it", {relative}});
        const QStringList parts = relative.split(QLatin1Char('/'));
        for (int n = 1; n < parts.size(); ++n) {
            const QString parent = parts.mid(0, n).join(QLatin1Char('/'));
            const QFileInfo info(dir.filePath(parent));
            if (plan->newFolders.contains(parent))
                continue;
            if (!PathPresent(info.filePath()))
                plan->newFolders << parent;
            else if (!info.isDir() || info.isSymLink())
                return fail(error, {"install_not_folder", "%1 is not a folder", {parent}});
        }
        plan->moves.push_back({relative, PathPresent(target)});
    }
    return true;
}

// Undoes the moves of a plan, newest first. Each step looks at what is there, so undoing
// again after an interruption is harmless. False when a file could not be put back (*system:
// the first reason).
bool rollBack(const QDir &dir, const Plan &plan, QString *system = nullptr)
{
    const QDir staging(dir.filePath(plan.staging));
    const QDir backup(dir.filePath(plan.backup));
    bool ok = true;
    const auto failed = [&](const QString &why) {
        if (ok && system)
            *system = why;
        ok = false;
    };
    for (auto it = plan.moves.rbegin(); it != plan.moves.rend(); ++it) {
        const QString target = dir.filePath(it->relative);
        if (!parentsAreFolders(dir, it->relative)) {
            failed(QStringLiteral("%1 lies behind a link").arg(it->relative));
            continue;
        }
        QString why;
        if (it->replaces) {
            const QString saved = backup.filePath(it->relative);
            if (PathPresent(saved) && !renameOver(saved, target, &why))
                failed(why);
        } else if (!PathPresent(staging.filePath(it->relative)) && PathPresent(target)) {
            QFile moved(target); // a new file that was already moved in
            if (!moved.remove())
                failed(moved.errorString());
        }
    }
    for (auto it = plan.newFolders.crbegin(); it != plan.newFolders.crend(); ++it)
        if (parentsAreFolders(dir, *it) && !QFileInfo(dir.filePath(*it)).isSymLink())
            dir.rmdir(*it); // only when empty
    return ok;
}

bool writeJournal(const QDir &dir, const Plan &plan, UserText *error)
{
    QString why;
    if (!WriteFileAtomically(dir.filePath(QLatin1String(kInstallJournalName)), serialize(plan), &why))
        return fail(error,
                    {"file_unwritable", "Cannot write %1:", {QLatin1String(kInstallJournalName)}, why});
    return true;
}

// After a failed move: undo the others. When that worked the journal and the backups go;
// otherwise they stay for the next start to try again.
InstallOutcome undo(const QDir &dir, const Plan &plan, UserText *error, UserText why)
{
    if (!rollBack(dir, plan)) {
        *error = UserText("install_undo_later", "%1; the old files are put back at the next start")
                     .with(std::move(why));
        return InstallOutcome::LeftForRecovery;
    }
    *error = std::move(why);
    QFile::remove(dir.filePath(QLatin1String(kInstallJournalName)));
    RemoveOwnFolder(dir.filePath(plan.backup));
    return InstallOutcome::Failed;
}

} // namespace

InstallOutcome MoveIntoPlace(const QString &folder, const QString &stagingFolder, const QStringList &files,
                             UserText *error, const MoveProbe &probe)
{
    const QDir dir(folder);
    Plan plan;
    plan.staging = QFileInfo(stagingFolder).fileName();
    if (!planMoves(dir, files, &plan, error))
        return InstallOutcome::Failed;
    QString why;
    // The journal decides when the backup folder goes.
    const QString backups = MakeOwnFolder(folder, kBackupPrefix, &why);
    if (backups.isEmpty()) {
        fail(error, {"unpack_no_staging", "Cannot create a temporary folder in %1:", {folder}, why});
        return InstallOutcome::Failed;
    }
    plan.backup = QFileInfo(backups).fileName();
    if (!writeJournal(dir, plan, error)) {
        RemoveOwnFolder(backups);
        return InstallOutcome::Failed;
    }

    int moves = 0;
    const auto carryOn = [&] {
        if (!probe || probe(moves))
            return true;
        fail(error, {"install_stopped",
                     "Stopped after %1 moves; the old files are put back at the next start",
                     {QString::number(moves)}});
        return false;
    };
    if (!carryOn())
        return InstallOutcome::LeftForRecovery;
    for (const QString &relative : plan.newFolders)
        if (!dir.mkdir(relative))
            return undo(dir, plan, error, {"install_no_folder", "Cannot create the folder %1", {relative}});
    const QDir staging(stagingFolder);
    for (const Move &move : plan.moves) {
        const QString target = dir.filePath(move.relative);
        if (move.replaces) {
            const QString saved = QDir(backups).filePath(move.relative);
            if (!dir.mkpath(QFileInfo(saved).absolutePath()) || !renameOver(target, saved))
                return undo(dir, plan, error, {"install_no_replace", "Cannot replace %1", {move.relative}});
            ++moves;
            if (!carryOn())
                return InstallOutcome::LeftForRecovery;
        }
        if (!renameOver(staging.filePath(move.relative), target))
            return undo(dir, plan, error, {"install_no_place", "Cannot put %1 in place", {move.relative}});
        ++moves;
        if (!carryOn())
            return InstallOutcome::LeftForRecovery;
    }
    // The install is done once its journal is gone.
    if (!QFile::remove(dir.filePath(QLatin1String(kInstallJournalName))))
        return undo(dir, plan, error, {"install_no_finish", "Cannot finish the install in %1", {folder}});
    RemoveOwnFolder(backups);
    return InstallOutcome::Installed;
}

JournalUndo UndoInstallJournal(const QString &folder, QStringList *folders, QString *system)
{
    const QDir dir(folder);
    const QString journalPath = dir.filePath(QLatin1String(kInstallJournalName));
    if (!PathPresent(journalPath))
        return JournalUndo::NoJournal;
    QFile file(journalPath);
    Plan plan;
    if (!file.open(QIODevice::ReadOnly) || !parse(file.readAll(), &plan))
        return JournalUndo::Unreadable;
    // Files are moved back out of these folders: only the install's own are trusted.
    if (!IsOwnFolder(dir.filePath(plan.staging)) || !IsOwnFolder(dir.filePath(plan.backup)))
        return JournalUndo::Unreadable;
    *folders = {plan.staging, plan.backup};
    if (!rollBack(dir, plan, system))
        return JournalUndo::Failed;
    if (!file.remove()) {
        *system = file.errorString();
        return JournalUndo::Failed;
    }
    return JournalUndo::Undone;
}
