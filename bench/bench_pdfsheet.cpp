// File > Print Settings on the demonstration model with the most pages: time from the menu
// item to the sheet written, and the sheet's size (goals: under 2 s and under 3 MB).
#include "app/dialogs/frminput.h"
#include "app/pages/pagescontroller.h"
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "ui_frminput.h"
#include "ui_frminterface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QTemporaryDir folder;
    // Only lang.ini is checked below; version_control.xml is copied if present.
    for (const char *name : {"lang.ini", "version_control.xml"})
        QFile::copy(bin + QLatin1String(name), folder.filePath(QLatin1String(name)));
    if (!QFileInfo::exists(folder.filePath("lang.ini"))) {
        std::printf("lang.ini not found beside the program\n");
        return 1;
    }
    TfrmInterface::SetProgramFolder(folder.path());
    // With an argument the sheet is kept there, to look at.
    const QString sheet = argc > 1 ? QString::fromLocal8Bit(argv[1]) : folder.filePath("sheet.pdf");

    QElapsedTimer t;
    double writtenMs = -1;
    // Answers the window's dialogs in place of a user: the file dialog is given the sheet path and
    // accepted, and a message box records the elapsed time and answers No.
    SetModalRunner([&](QDialog *d) {
        if (auto *files = qobject_cast<QFileDialog *>(d)) {
            files->selectFile(sheet);
            return int(QDialog::Accepted);
        }
        if (qobject_cast<QMessageBox *>(d)) {
            writtenMs = double(t.nsecsElapsed()) / 1e6; // the question follows the write
            return int(QMessageBox::No);
        }
        // The OK click is queued, so it runs once exec has started the input dialog's event loop.
        if (auto *input = qobject_cast<TfrmInput *>(d))
            QTimer::singleShot(0, input, [input] { input->ui->btnOk->click(); });
        return d->exec();
    });
    // Each URL the program would open is reported as handled, and nothing is launched.
    SetShellHandler([](const QUrl &) { return true; });

    TfrmInterface w;
    w.show();
    QAction *largest = nullptr;
    int most = 0;
    // Loads every demonstration model from the menu and keeps the one with the most pages; on a
    // tie the earlier one stays, because the test is a strict >.
    for (QAction *item : w.ui->Version1->actions()) {
        if (item->objectName() != QLatin1String("VersionItem"))
            continue;
        item->trigger();
        if (w.pages().version().tab > most) {
            most = w.pages().version().tab;
            largest = item;
        }
    }
    if (!largest) {
        std::printf("no demonstration model\n");
        return 1;
    }
    // The last model triggered in the loop may not be the largest, so that one is loaded again
    // before timing starts.
    largest->trigger();
    t.start();
    w.ui->Print1->trigger();
    std::printf("setup sheet of %s (%d pages): written in %.0f ms (goal < 2000 ms), %.2f MB (goal < 3 MB)\n",
                qPrintable(largest->data().toString()), w.pages().version().tab, writtenMs,
                double(QFileInfo(sheet).size()) / 1048576.0);
    SetModalRunner(nullptr);
    SetShellHandler(nullptr);
    // writtenMs stays -1 unless a message box appeared, so its absence fails the run.
    return writtenMs < 0 ? 1 : 0;
}
