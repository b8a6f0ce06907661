#pragma once
// What a database package may hold and when it counts as working: the rules the database
// update holds a package to before anything of it replaces the installed files.
#include "platform/zipunpack.h"

#include <QString>
#include <QStringList>

// A package carries a few settings databases, their batch lists, the version list, lang.ini
// and the help pages and pictures that go with them: a few MB. 64 MiB unpacked leaves ample
// room for growth; anything beyond is no database package and is stopped there.
inline constexpr qint64 kMaxDatabasePackageBytes = qint64(64) << 20;
inline constexpr int kMaxDatabasePackageEntries = 2000;

// The kinds of file a database package may hold: "*_settings.db3", "*_version_control.ini",
// "version_control.xml" and "lang.ini" beside the program, and anything below "help/" and
// "images/" (those folders included). Case-sensitive, as the program opens them.
bool IsDatabasePackageEntry(const QString &relative);

// The staged files of a package work: every settings database (CheckSettingsDatabase), the
// version list and lang.ini (with its [common] section). False with the reason otherwise.
bool VerifyDatabasePackage(const QString &stagingFolder, const QStringList &files, QString *error);

// Unpack options that apply these rules and caps.
ZipUnpackOptions DatabasePackageOptions();
