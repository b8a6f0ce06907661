/*
 * Turns each file kind into a save or open mode, a name filter and a default suffix, then runs a
 * fresh QFileDialog through RunModal. The remembered folder is a dynamic property on the window
 * whose name comes from the dialog's object name. That name depends only on save versus open, so
 * export, recorder save and setup sheet share one folder, and import and recorder load share the
 * other.
 */
#include "app/dialogs/filedialogs.h"

#include "platform/modal.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>

namespace
{
struct FileDialogKind {
    bool save;
    const char *filter;
    const char *suffix;
};

FileDialogKind kindOf(TFileKind kind)
{
    switch (kind) {
    case TFileKind::SettingsExport:
    case TFileKind::RecorderSave:
        return {true, "TXT Config File (*.txt)", "txt"};
    case TFileKind::SettingsImport:
    case TFileKind::RecorderLoad:
        return {false, "INI File (*.txt)", "txt"};
    case TFileKind::SetupSheet:
        return {true, "PDF Config File (*.pdf)", "pdf"};
    }
    // Reached only for a value outside the enum, and it gives an open dialog with an empty filter.
    return {false, "", ""};
}

// The folder a dialog remembers lives on the window, as long as the window does.
QByteArray folderProperty(const QString &dialogName)
{
    return (dialogName + QStringLiteral("Folder")).toLatin1();
}
} // namespace

QString ChooseFile(QWidget *window, TFileKind kind)
{
    const FileDialogKind k = kindOf(kind);
    QFileDialog dialog(window);
    dialog.setObjectName(k.save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(k.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only a file that exists; saving accepts any name.
    dialog.setFileMode(k.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QLatin1String(k.filter));
    dialog.setDefaultSuffix(QLatin1String(k.suffix));
    const QByteArray remembered = folderProperty(dialog.objectName());
    const QString folder = window->property(remembered.constData()).toString();
    // The property is empty until a file is first chosen in this dialog, so the first use starts
    // in the documents folder.
    dialog.setDirectory(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                         : folder);
    if (RunModal(&dialog) != QDialog::Accepted)
        return QString();
    const QString file = dialog.selectedFiles().value(0);
    // An accepted dialog with no selection leaves the remembered folder as it was.
    if (!file.isEmpty())
        window->setProperty(remembered.constData(), QFileInfo(file).absolutePath());
    return file;
}
