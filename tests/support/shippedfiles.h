/*
 * Builds a private copy of the program's shipped files in a temporary folder that a test can read,
 * overwrite or delete without touching the originals. The constructor copies the data tree
 * recursively and drops its db subfolder. It then adds the settings databases and version-control
 * ini files found beside the binary. The other members resolve names inside that copy, which lives
 * only as long as the object.
 */
#pragma once
// A temporary folder with copies of the files shipped beside the program: data/ and the
// settings databases the build generated.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class ShippedFiles
{
public:
    ShippedFiles()
    {
        // copyTree creates the destination first, so an empty source still leaves the folder in
        // place.
        copyTree(QStringLiteral(QUENDRAL_DATA_DIR), m_dir.path());
        QDir(m_dir.filePath(QStringLiteral("db"))).removeRecursively(); // sources, not shipped
        // The settings databases the build generated beside the program.
        const QDir bin(QStringLiteral(QUENDRAL_BIN_DIR));
        for (const QString &name : bin.entryList(
                 {QStringLiteral("*_settings.db3"), QStringLiteral("*_version_control.ini")}, QDir::Files))
            QFile::copy(bin.filePath(name), m_dir.filePath(name));
    }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        // A missing or unreadable file reads as an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    void remove(const QString &name) const { QFile::remove(path(name)); }

private:
    // Recurses depth first, keeping each entry's name under the destination. QFile::copy does not
    // overwrite, so a target that already exists keeps its content.
    static void copyTree(const QString &from, const QString &to)
    {
        QDir src(from);
        QDir().mkpath(to);
        for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (fi.isDir())
                copyTree(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
            else
                QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
        }
    }
    // QTemporaryDir removes the folder with all its contents when the object is destroyed.
    QTemporaryDir m_dir;
};
