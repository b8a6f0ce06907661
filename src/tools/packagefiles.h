#pragma once
// The checks of the two text files a database package may bring besides its databases: its
// lang.ini against the installed one, and a firmware batch list against its database.
#include "tools/packagecheck.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <atomic>

// The shipped lang.ini is under 100 KB: a far larger one is no lang.ini of this program.
inline constexpr qint64 kMaxPackageLangIniBytes = qint64(16) << 20;

// The [common] keys of lang.ini that hold the user's own choices: the interface language, the
// automatic update check and its server, the calculator values and the set-up sheet choices.
// A lang.ini from a package takes them over from the installed one.
const QStringList &UserLangIniKeys();

// Checks the package's lang.ini (`staged`) against the installed one (`installed`, which may
// be missing): its texts, and every model with each page and parameter the installed one has.
// Writes the user's keys of the installed file into it.
PackageCheck CheckPackageLangIni(const QString &staged, const QString &installed);

// Checks the batch list `staged` (named `name` in the package) against `database`, the
// settings database it goes with. Its queries give up at `deadline` (DatabaseTooSlow, naming
// the database) or as soon as *stop is set (Stopped).
PackageCheck CheckPackageBatchList(const QString &staged, const QString &name, const QString &database,
                                   QDeadlineTimer deadline, const std::atomic<bool> *stop = nullptr);
