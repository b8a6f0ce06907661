#pragma once
// The files the main window needs before it is first shown: lang.ini and the pictures it
// names for the About page and the fixed navigation items. They are read and decoded on a
// worker thread while the GUI thread builds the widgets.
#include "platform/inifile.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <future>
#include <memory>

struct StartupFiles {
    std::unique_ptr<IniFile> langIni; // its loadStatus() tells how the read went
    QString langIniError;             // why an existing file could not be read
    QHash<QString, QImage> pictures;  // by the name lang.ini gives, decoded when readable
};

// Reads program folder + "lang.ini" and decodes the pictures of its start-up keys.
StartupFiles LoadStartupFiles(const QString &programFolder);
std::future<StartupFiles> LoadStartupFilesInBackground(const QString &programFolder);

// Decodes a picture, trusting its file suffix first so that no other image plugin is
// consulted; a file whose contents disagree with its suffix is still read.
QImage ReadPicture(const QString &path);
