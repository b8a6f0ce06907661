// Page navigation: one content page visible at a time.
#include "app/window/frminterface.h"

#include "app/link/firmwarecontroller.h"
#include "app/navlist.h"
#include "app/pageform.h"
#include "app/pages/pagescontroller.h"
#include "app/tools/calculatorcontroller.h"
#include "app/tools/recordercontroller.h"
#include "platform/tag.h"
#include "ui_aboutpage.h"
#include "ui_frminterface.h"

QWidget *TfrmInterface::PageOf(int tag)
{
    switch (tag) {
    case ptAbout:
        return FAboutPage->page(nullptr);
    case ptFirmware:
        return FFirmware->page();
    case ptRecorder:
        return FRecorder->page();
    case ptCalculator:
        return FCalculator->page();
    default:
        return FPages->page(tag);
    }
}

void TfrmInterface::ListBoxItemClick(QObject *sender)
{
    ShowPage(Tag(sender));
}

void TfrmInterface::ShowPage(int t)
{
    // Pages not shown yet are made now.
    QWidget *shown = PageOf(t);
    FShownPage = t;
    for (QWidget *page : ui->Panel3->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        page->setVisible(page == shown);
    if (t == ptCalculator)
        FCalculator->Calculate();
    ui->Panel6->setVisible((t >= ptParam1 && t <= ptFirmware) || t == ptCalculator);
    // The callout loses its pointer until a control takes the focus; clearing the panel
    // also puts the browser out of view.
    ui->Panel2->setGeometry(4, ui->Panel2->y(), 215, ui->Panel2->height());
    ShowHelpPanel(-1);
}

void TfrmInterface::openPage(int tag)
{
    ui->ListBox1->setSelectedIndex(ui->ListBox1->indexOf(NavigationItem(tag + 1)));
    ShowPage(tag);
}

void TfrmInterface::ShowPageIfGone(int tag)
{
    if (ui->ListBox1->indexOf(NavigationItem(FShownPage + 1)) >= 0)
        return;
    openPage(tag);
}
