#pragma once
// The program folder as the database install uses it: the folders it makes for itself (told
// apart from a user's folders of a similar name), its lock, a write probe, and what the next
// start removes or undoes after the program was killed.
#include "platform/savefile.h"

#include <QString>
#include <QStringList>

class QLockFile;

// The install's journal and lock beside the program's files.
inline constexpr const char *kInstallJournalName = "_install.journal";
inline constexpr const char *kInstallLockName = "_install.lock";
// Staging and backup folders are named with these prefixes followed by a random part.
inline constexpr const char *kStagingPrefix = "_unpack-";
inline constexpr const char *kBackupPrefix = "_backup-";

// Every folder the install makes holds this file with these bytes, so that a start-up can
// tell its own folders from a user's.
inline constexpr const char *kInstallMarkerName = "_install.marker";
inline constexpr const char *kInstallMarkerText = "quendral install folder\n";
// The package download of the database update, removed when a start finds it.
inline constexpr const char *kPackageDownloadName = "_dbupdate.zip";

// Something stands at `path`: a file, a folder, or a link even where it leads nowhere.
bool PathPresent(const QString &path);

// Makes a folder `prefix` + six letters or digits inside `folder`, with the marker in it.
// Empty with the system's reason in *error when it cannot.
QString MakeOwnFolder(const QString &folder, const char *prefix, QString *error);
// `name` has the form MakeOwnFolder gives it (either prefix, exactly as written).
bool IsOwnFolderName(const QString &name);
// `path` is a real folder (no link) the install made: of that form and holding the marker, or
// under the temporary name such a folder has while it is made or removed.
bool IsOwnFolder(const QString &path);
// Removes an own folder (IsOwnFolder) and all it holds. Cut off at any moment it leaves a
// folder that is still IsOwnFolder (or nothing). False when something stays.
bool RemoveOwnFolder(const QString &path);
// The folders of `folder` that the install made (IsOwnFolder).
QStringList OwnFolderNames(const QString &folder);
// Removes the program's temporary save files in `folder` (IsOwnTemporaryName) that a save
// cut off left; young ones may belong to a save going on. The names of those removed.
QStringList RemoveTemporarySaves(const QString &folder);

// Writes a file into `folder` and removes it again: false with the system's reason
// ("Read-only file system", "Permission denied") when the folder cannot be written to.
bool ProbeFolderWritable(const QString &folder, QString *systemReason);

enum class InstallLockResult {
    Taken,
    HeldByOther, // a running program holds it (or one that cannot be told from running)
    Failed,      // the lock file cannot be made: *systemReason says why
};
// Takes the install lock at once, clearing a lock (and the removal lock beside it) that a
// killed program left: one naming a process that is gone, or an empty one that is not being
// written right now. A lock of a running program is not waited for: the start-up must not
// run events while the window is being built, and an install takes the lock only while the
// user watches it.
InstallLockResult TakeInstallLock(QLockFile &lock, QString *systemReason);
