#pragma once
// Every file and folder under a root with its bytes, by relative name: two snapshots compare
// equal only when nothing below the root was added, removed or changed.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

inline QMap<QString, QByteArray> FolderSnapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(QDir(root).relativeFilePath(path),
                     f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
    }
    return files;
}
