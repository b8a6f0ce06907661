#include "app/exceptiondisplay.h"

#include "platform/modal.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

void ShowException(const QString &message)
{
    std::fprintf(stderr, "quendral: %s\n", qPrintable(message));
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok);
    RunModal(&box);
}
