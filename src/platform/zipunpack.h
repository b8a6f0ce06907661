#pragma once
// Safe unpacking of a zip package into a folder. Every entry is first unpacked into a
// temporary folder beside the target; only when all of them unpacked (and the caller's check
// of the staged files passed) are they moved into place, each replacing its old file. A move
// that fails puts back what was already replaced, so the target is never left half-updated.
#include <QString>
#include <QStringList>
#include <functional>

struct ZipLimits {
    int maxEntries = 4096;
    qint64 maxEntryBytes = qint64(512) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;
};

struct ZipUnpackOptions {
    ZipLimits limits;
    // Relative names (as in the target folder) that a package may not replace.
    QStringList protectedNames;
    // Looks at the staged files (folder, relative names) before anything is moved; false with
    // a reason refuses the package.
    std::function<bool(const QString &stagingFolder, const QStringList &files, QString *error)> verify;
};

// True for a relative name of forward-slash components without "..", ".", empty parts,
// backslashes, drive letters or other colons.
bool IsSafeZipEntryName(const QString &name);

// Unpacks `zipPath` into `targetFolder`. False with a reason in *error, the target unchanged.
// *files receives the relative names of the files put in place.
bool UnpackZip(const QString &zipPath, const QString &targetFolder, QString *error,
               QStringList *files = nullptr, const ZipUnpackOptions &options = {});
