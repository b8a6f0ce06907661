#pragma once
// A temporary program folder with copies of the shipped data files, plus recorders for the
// modal dialogs and desktop handlers that tests must not block on.
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "platform/shell.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

class ProgramFolder
{
public:
    // Copies data/ and the generated settings databases into a fresh folder and makes it
    // the program folder.
    ProgramFolder()
    {
        copyTree(QStringLiteral(QUENDRAL_DATA_DIR), m_dir.path());
        QDir(m_dir.filePath(QStringLiteral("db"))).removeRecursively(); // sources, not shipped
        // The settings databases the build generated beside the program.
        const QDir bin(QStringLiteral(QUENDRAL_BIN_DIR));
        for (const QString &name : bin.entryList(
                 {QStringLiteral("*_settings.db3"), QStringLiteral("*_version_control.ini")}, QDir::Files))
            QFile::copy(bin.filePath(name), m_dir.filePath(name));
        TfrmInterface::SetProgramFolder(m_dir.path());
        SetModalRunner([this](QDialog *d) {
            QStringList texts;
            for (QLabel *l : d->findChildren<QLabel *>())
                texts << l->text();
            dialogs << texts.join(QLatin1Char('|'));
            return 1;
        });
        SetShellHandler([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~ProgramFolder()
    {
        SetModalRunner(nullptr);
        SetShellHandler(nullptr);
        TfrmInterface::SetProgramFolder(QString());
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    void remove(const QString &name) const { QFile::remove(path(name)); }

    QStringList dialogs; // label texts of every modal dialog shown
    QList<QUrl> opened;  // what was handed to the desktop

private:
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
    QTemporaryDir m_dir;
};
