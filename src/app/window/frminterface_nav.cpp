// Page navigation: one content page visible at a time.
#include "app/window/frminterface.h"

#include "platform/tag.h"
#include "ui_frminterface.h"

void TfrmInterface::ListBoxItemClick(QObject *sender)
{
    const int t = Tag(sender);
    for (int k = 0; k <= 9; ++k)
        if (QWidget *page = findChild<QWidget *>(QStringLiteral("tabLayout%1").arg(k + 1)))
            page->setVisible(t == k);
    if (t == ptCalculator)
        Calculate();
    ui->Panel6->setVisible((t >= ptParam1 && t <= ptFirmware) || t == ptCalculator);
    // The callout loses its pointer until a control takes the focus; clearing the panel
    // also puts the browser out of view.
    ui->Panel2->setGeometry(4, ui->Panel2->y(), 215, ui->Panel2->height());
    ShowHelpPanel(-1);
}
