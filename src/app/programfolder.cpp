/*
 * Keeps an optional override folder in a function-local static and returns it, or the executable's
 * folder when it is empty, always ending in '/'.
 */
#include "app/programfolder.h"

#include <QCoreApplication>

namespace
{
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolderPath()
{
    QString folder = programFolderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void SetProgramFolderPath(const QString &folder)
{
    programFolderOverride() = folder;
}
