#pragma once
// What a database package may hold and when it counts as working: the rules the database
// update holds a package to before anything of it replaces the installed files.
#include "platform/zipunpack.h"
#include "tools/packagecheck.h"

#include <QString>
#include <QStringList>
#include <atomic>

// A package carries a few settings databases, their batch lists, the version list, lang.ini
// and the help pages and pictures that go with them: a few MB. 64 MiB unpacked leaves ample
// room for growth; anything beyond is no database package and is stopped there. The download
// of a package is held to the same size.
inline constexpr qint64 kMaxDatabasePackageBytes = qint64(64) << 20;
inline constexpr int kMaxDatabasePackageEntries = 2000;
// The queries that check a package's databases answer in well under a second; a database
// that keeps them busy this long is none of the program's.
inline constexpr int kPackageQueryLimitMs = 30000;
// The kinds of file a database package may hold: "*_settings.db3", "*_version_control.ini",
// "version_control.xml" and "lang.ini" beside the program, and anything below "help/" and
// "images/" (those folders included). Case-sensitive, as the program opens them.
bool IsDatabasePackageEntry(const QString &relative);

// Unpack options that apply these kinds and caps.
ZipUnpackOptions DatabasePackageOptions();

// What the install expects of a package, and how long its check may take.
struct PackageExpectation {
    // The database version the update check offered: the one the package must bring.
    QString offeredVersion;
    // All queries on the databases together; a database that takes longer is refused.
    int queryLimitMs = kPackageQueryLimitMs;
    // Set from another thread: the check ends at once (Stopped).
    const std::atomic<bool> *stop = nullptr;
};

// Checks the staged files of a database package (`files`, relative to `stagingFolder`)
// against the installed ones in `installFolder`, and readies them for the move into place:
// - every settings database works, holds no views or triggers, and each one that changes
//   holds the database version the installed version list will record;
// - that version is newer than the installed one and the offered one, and a database of the
//   package brings it: the recorded version moves only forward, and only with a database;
// - every batch list reads and names only firmware versions its database holds;
// - lang.ini reads, holds the texts of the four languages and every text and parameter model
//   of the installed file, each model loading cleanly and keeping every page and parameter
//   the installed one shows; it takes over the user's keys;
// - version_control.xml gives only its database version: the file put in place is the
//   installed one with that version;
// - files equal to the installed ones are dropped from *files; when nothing but the version
//   list is left, there is nothing to install.
PackageCheck CheckDatabasePackage(const QString &installFolder, const QString &stagingFolder,
                                  QStringList *files, const PackageExpectation &expected);
