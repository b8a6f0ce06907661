#pragma once
// Moving staged files into a folder so that a program that dies halfway can be put right.
//
// Before the first move a journal beside the files names the staging and backup folders,
// the folders to be created and every file to be moved (and whether it replaces one). Each
// old file is renamed into the backup folder, then its new file renamed into place. Removing
// the journal is the moment the install counts as done; the folders are cleaned up after.
// A journal found later means the install never got there: its moves are undone, newest
// first, which is safe to repeat when undoing itself is interrupted.
#include "platform/installfolder.h"
#include "platform/usertext.h"

#include <QString>
#include <QStringList>
#include <functional>

// Test seam: told the number of moves done, first 0 once the journal is written and then
// after every rename. False stops the install right there, as if the program had died:
// nothing is rolled back or cleaned up.
using MoveProbe = std::function<bool(int movesDone)>;

enum class InstallOutcome {
    Installed,
    Failed,          // every move undone; the staging folder may go
    LeftForRecovery, // stopped with its journal in place: the staging folder must stay
};

// Moves `files` (relative names) from `stagingFolder` (a folder inside `folder`) into
// `folder`. Unless installed, the reason is in *error. The staging folder is the caller's.
InstallOutcome MoveIntoPlace(const QString &folder, const QString &stagingFolder, const QStringList &files,
                             UserText *error, const MoveProbe &probe = {});

enum class JournalUndo {
    NoJournal,
    Undone,     // every move undone and the journal removed
    Unreadable, // the journal cannot be read, or names folders that are not the install's own
    Failed,     // a file could not be put back (*system says why); the journal stays
};
// Undoes the install that the journal in `folder` shows unfinished. *folders receives the
// staging and backup folders it names (relative), for the caller to remove. Call it only
// while holding the install lock.
JournalUndo UndoInstallJournal(const QString &folder, QStringList *folders, QString *system);
