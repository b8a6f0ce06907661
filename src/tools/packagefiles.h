#pragma once
// The checks of the two text files a database package may bring besides its databases: its
// lang.ini against the installed one, and a firmware batch list against its database.
#include "tools/databasepackage.h"

#include <QString>

// Checks the package's lang.ini (`staged`) against the installed one (`installed`, which may
// be missing) and writes the user's keys of the installed file into it.
PackageCheck CheckPackageLangIni(const QString &staged, const QString &installed);

// Checks the batch list `staged` (named `name` in the package) against `database`, the
// settings database it goes with.
PackageCheck CheckPackageBatchList(const QString &staged, const QString &name, const QString &database);
