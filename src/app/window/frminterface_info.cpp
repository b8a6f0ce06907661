// Messages to the log and the information dialog; the progress window of a transfer.
#include "app/window/frminterface.h"

#include "app/captionfit.h"
#include "app/frminfo.h"
#include "app/frmprogress.h"
#include "platform/modal.h"
#include "platform/screenplace.h"
#include "ui_frminfo.h"
#include "ui_frminterface.h"
#include "ui_frmprogress.h"

#include <QTextCursor>
#include <cstdio>

void TfrmInterface::ShowInfo(const QString &text, int mode)
{
    if (mode != smDialog) {
        FLog.add(text);
        if (!FStarted) {
            // Start-up notes explain what is missing for the whole run: also for a start
            // from a terminal.
            std::fprintf(stderr, "quendral: %s\n", qPrintable(text));
            std::fflush(stderr);
        }
    }
    if (mode > smLog) {
        // Not a child widget of the main window: that is disabled during every device
        // operation, and a disabled dialog could not be answered. Freed with the window.
        if (!FInfoForm)
            FInfoForm = new TfrmInfo(nullptr);
        // Stacked above the main window by the window system all the same.
        KeepAbove(FInfoForm, this);
        FInfoForm->setStyle(style());
        FInfoForm->setWindowTitle(CommonText(QStringLiteral("InfoTitle"), QStringLiteral("Information")));
        FInfoForm->ui->btnOk->setText(CommonText(QStringLiteral("btn_Ok"), QStringLiteral("Ok")));
        FitCaption(FInfoForm->ui->btnOk);
        FInfoForm->ShowText(text);
        const QRect main = frameGeometry();
        const QRect dialog = FInfoForm->frameGeometry();
        MoveOnScreen(FInfoForm,
                     QPoint(main.left() + (main.width() - dialog.width()) / 2,
                            main.top() + (main.height() - dialog.height()) / 2),
                     this);
        RunModal(FInfoForm);
    }
}
