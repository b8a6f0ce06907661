#pragma once
// The window's pages, which are made when first needed, and their controls as the controllers
// hand them out: `w.firmware().form().btnUpgrade`, `w.pages().itemControls(k).combo`, ... A test
// includes the forms it reads (ui_firmwarepage.h, ...) itself, so that they are generated for
// its target.
#include "app/link/firmwarecontroller.h"
#include "app/pages/pagescontroller.h"
#include "app/tools/calculatorcontroller.h"
#include "app/tools/recordercontroller.h"
#include "app/window/frminterface.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>

namespace page
{

// Every page made, as the navigation makes each page when it is first shown.
inline void MakeAll(TfrmInterface &w)
{
    for (int tag = ptAbout; tag <= ptCalculator; ++tag)
        w.PageOf(tag);
}

// The Show button of a chart parameter as the user finds it: the one push button on the
// parameter pages.
inline QPushButton *ShowButton(const TfrmInterface &w)
{
    for (int tag = ptParam1; tag <= ptParam6; ++tag)
        if (const QWidget *page = w.pages().page(tag))
            if (auto *show = page->findChild<QPushButton *>())
                return show;
    return nullptr;
}

// The message log as the user reads it in the firmware page's one text area.
inline QString LogText(TfrmInterface &w)
{
    const auto *log = w.firmware().page()->findChild<QPlainTextEdit *>();
    return log ? log->toPlainText() : QString();
}

} // namespace page
