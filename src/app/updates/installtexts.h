#pragma once
// The user's words for what stops a download or an install, and for what the start-up found
// of an earlier install: [common] texts of lang.ini, with the system's reason after them.
#include "platform/http.h"
#include "platform/installfolder.h"
#include "platform/installrecovery.h"
#include "platform/texts.h"
#include "platform/zipunpack.h"
#include "tools/databasepackage.h"

#include <QString>
#include <QStringList>

// The program folder cannot be written to, with the system's reason; and what the user can do.
QString DescribeFolderNotWritable(const Texts &texts, const QString &folder, const QString &system);
QString FolderNotWritableAdvice(const Texts &texts);
// A failed download; `limitBytes` is the cap a TooLarge fault passed.
QString DescribeDownloadFault(const Texts &texts, const HttpResult &result, qint64 limitBytes);
// A package that could not be unpacked; `english` is the reason of any other fault.
QString DescribeUnpackFault(const Texts &texts, UnpackFault fault, const QString &name,
                            const QString &english);
// A package refused by its check.
QString DescribePackageFault(const Texts &texts, const PackageCheck &check);
// Lines for the message log: what the start found and what it removed, by name.
QStringList DescribeStartupRecovery(const Texts &texts, const StartupRecovery &recovery,
                                    const QString &folder);
