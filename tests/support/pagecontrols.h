#pragma once
// The controls of the window's pages, which are made when first needed: the page that holds a
// control is made (as the navigation makes it) before the control is looked up.
#include "app/window/frminterface.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

namespace page
{

// The navigation tag of the page a control of that name lives on; ptAbout for the frame's own.
inline int PageTagOf(const QString &name)
{
    static const QStringList firmware = {"tabLayout8", "Label3",   "Label4",    "eController", "Label5",
                                         "eHardware",  "Label6",   "eFirmware", "Label7",      "cbFirmware",
                                         "btnUpgrade", "lVersion", "eMessage"};
    static const QStringList recorder = {"tabLayout9", "TabControl1", "TabItem1",    "StringGrid1",
                                         "TabItem2",   "PlotGrid1",   "StringGrid2", "btnStart",
                                         "btnLoad",    "btnSave",     "btnPrint"};
    if (firmware.contains(name))
        return ptFirmware;
    if (recorder.contains(name))
        return ptRecorder;
    if (name.startsWith(QLatin1String("calc")) || name == QLatin1String("tabLayout10"))
        return ptCalculator;
    return ptAbout;
}

template <typename T> T *Control(TfrmInterface &w, const QString &name)
{
    w.PageOf(PageTagOf(name));
    return w.findChild<T *>(name);
}

// The message log as the user reads it on the firmware page.
inline QString LogText(TfrmInterface &w)
{
    auto *log = Control<QPlainTextEdit>(w, QStringLiteral("eMessage"));
    return log ? log->toPlainText() : QString();
}

} // namespace page
