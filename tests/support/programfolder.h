#pragma once
// A temporary program folder with copies of the shipped data files, plus recorders for the
// modal dialogs and desktop handlers that tests must not block on.
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "support/shippedfiles.h"

#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <functional>

class ProgramFolder : public ShippedFiles
{
public:
    // Makes the copy the program folder.
    ProgramFolder()
    {
        TfrmInterface::SetProgramFolder(folder());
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

    QStringList dialogs; // label texts of every modal dialog shown
    QList<QUrl> opened;  // what was handed to the desktop
};
