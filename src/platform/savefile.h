#pragma once
// Files the program replaces (lang.ini, the install journal, its folders' markers) are written
// whole under a temporary name beside them and renamed over them, so that a reader finds the
// old file or the new one, never half of one. A program killed in between leaves the temporary
// file behind. Its name ends in a check that only this program computes from the rest of the
// name, so a later start can tell it apart from every name a user gives a copy
// ("lang.ini.backup", "lang.ini.241213") and remove only what is provably its own.
#include <QString>

class QFile;

// A new temporary name for the file `name` (a file name, no folder):
// "lang.ini.~save-Ab3dEf9h-1c2b3a4d", with a random part and the check.
QString OwnTemporaryName(const QString &name);
// `fileName` was made by OwnTemporaryName: its form is right and its check holds. *savedName
// gets the name it was made for.
bool IsOwnTemporaryName(const QString &fileName, QString *savedName = nullptr);
// Creates and opens for writing a new file beside `path` under a name from OwnTemporaryName;
// never one that exists. False with the reason in file->errorString().
bool CreateOwnTemporaryFile(const QString &path, QFile *file);
// Replaces `path` with `bytes`: written to a temporary file beside it, flushed to the disk,
// then renamed over it. A link at `path` is followed; the new file keeps the permissions of
// the one it replaces. False with the system's reason, `path` unchanged.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
