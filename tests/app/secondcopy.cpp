// A second copy of the program, started by a test while the first one works in the same
// program folder (given as the argument): it goes through the window's start-up, prints its
// message log and the texts of the dialogs it showed, one per line, and ends.
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "support/pagecontrols.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    TfrmInterface::SetProgramFolder(QFile::decodeName(argv[1]));
    QStringList dialogs;
    SetModalRunner([&dialogs](QDialog *d) {
        QStringList texts;
        for (const QLabel *l : d->findChildren<QLabel *>())
            texts << l->text();
        dialogs << texts.join(QLatin1Char('|'));
        return 1;
    });
    {
        TfrmInterface window;
        for (const QString &line : page::LogText(window).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            std::printf("log: %s\n", qPrintable(line));
    }
    for (const QString &dialog : dialogs)
        std::printf("dialog: %s\n", qPrintable(dialog));
    return 0;
}
