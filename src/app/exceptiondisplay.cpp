/*
 * Errors are reported on standard error and, when a widget application is running, also in a modal
 * critical box. RunShowingErrors turns any exception escaping the body into that report and exit
 * status 1.
 */
#include "app/exceptiondisplay.h"

#include "platform/modal.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

void ShowException(const QString &message)
{
    std::fprintf(stderr, "quendral: %s\n", qPrintable(message));
    // Without a QApplication no box can be shown, so stderr alone carries the message.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message, QMessageBox::Ok);
    RunModal(&box);
}

int RunShowingErrors(const std::function<int()> &body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return 1;
}
