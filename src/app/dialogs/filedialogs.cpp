#include "app/dialogs/filedialogs.h"

#include "platform/modal.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
QFileDialog *dialogOf(QWidget *window, const char *name, QFileDialog::AcceptMode mode, const QString &filter)
{
    const QString objectName = QLatin1String(name);
    if (auto *existing = window->findChild<QFileDialog *>(objectName, Qt::FindDirectChildrenOnly))
        return existing;
    auto *dialog = new QFileDialog(window);
    dialog->setObjectName(objectName);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilter(filter);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return dialog;
}
} // namespace

QFileDialog *SaveDialog1(QWidget *window)
{
    return dialogOf(window, "SaveDialog1", QFileDialog::AcceptSave,
                    QStringLiteral("All Format Config File (*.pdf *.txt);;PDF Config File (*.pdf);;"
                                   "TXT Config File (*.txt)"));
}

QFileDialog *OpenDialog1(QWidget *window)
{
    return dialogOf(window, "OpenDialog1", QFileDialog::AcceptOpen, QStringLiteral("INI File (*.txt)"));
}

QString ExecuteFileDialog(QFileDialog *dialog)
{
    if (RunModal(dialog) != QDialog::Accepted)
        return QString();
    const QString file = dialog->selectedFiles().value(0);
    if (!file.isEmpty())
        dialog->setDirectory(QFileInfo(file).absolutePath());
    return file;
}
