#pragma once
// What a start-up puts right of an install that a killed program left: the journal's moves
// undone, the program's own folders and files of the install removed.
#include <QString>
#include <QStringList>

// What the start-up found of an earlier install.
struct StartupRecovery {
    enum class Outcome {
        Nothing,
        LeftoversRemoved,    // files and folders of an install that never got to its moves
        Undone,              // an interrupted install was undone: the files are as before it
        OtherCopyInstalling, // another running copy holds the lock: it is installing; nothing touched
        JournalUnreadable,   // a journal that cannot be read or names folders not ours
        UndoFailed,          // undoing did not work (*system says why); tried again next start
    };
    Outcome outcome = Outcome::Nothing;
    QString system; // the system's reason, when there is one
    // By their names in the folder: the install's folders, download and lock that went, and
    // the temporary files of saves that were cut off.
    QStringList leftoversRemoved;
    QStringList savesRemoved;
    // The databases may be half old and half new.
    bool inconsistent() const
    {
        return outcome == Outcome::JournalUnreadable || outcome == Outcome::UndoFailed;
    }
};

// At start-up, before anything reads the databases: undoes an install that its journal shows
// unfinished, then removes what the program itself left behind: its own staging and backup
// folders, the package download, temporary save files and a lock of a killed program.
// Nothing else in the folder is touched, and nothing of an install another copy of the
// program is running.
StartupRecovery RecoverInterruptedInstall(const QString &folder);
