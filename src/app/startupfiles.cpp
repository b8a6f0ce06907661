#include "app/startupfiles.h"

#include <QFileInfo>
#include <QImageReader>

QImage ReadPicture(const QString &path)
{
    QImageReader bySuffix(path, QFileInfo(path).suffix().toLower().toLatin1());
    bySuffix.setAutoDetectImageFormat(false);
    QImage image = bySuffix.read();
    if (image.isNull())
        image = QImageReader(path).read();
    return image;
}

StartupFiles LoadStartupFiles(const QString &programFolder)
{
    StartupFiles files;
    const QString langPath = programFolder + QStringLiteral("lang.ini");
    files.langIni = std::make_unique<IniFile>();
    if (!files.langIni->load(langPath, &files.langIniError))
        return files;
    for (const char *key : {"aboutimage", "abouticon", "firmwareicon", "dataicon", "calcicon"}) {
        const QString name =
            files.langIni->readString(QStringLiteral("common"), QLatin1String(key), QString());
        if (name.isEmpty() || files.pictures.contains(name) || !QFileInfo::exists(programFolder + name))
            continue;
        // The first icon Qt loads on the GUI thread (the menu bar's) asks every image plugin
        // whether it reads the file, which loads them all; asking once here does that beside
        // the building of the widgets, and the GUI thread finds them loaded.
        if (files.pictures.isEmpty())
            QImageReader(programFolder + name).format();
        const QImage image = ReadPicture(programFolder + name);
        if (!image.isNull())
            files.pictures.insert(name, image);
    }
    return files;
}

std::future<StartupFiles> LoadStartupFilesInBackground(const QString &programFolder)
{
    return std::async(std::launch::async, LoadStartupFiles, programFolder);
}
