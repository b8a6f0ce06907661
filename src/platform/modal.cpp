/*
 * RunModal hands each dialog to a runner kept in a function-local static, or to exec when none is
 * set.
 */
#include "platform/modal.h"

#include <QDialog>
#include <QWindow>

namespace
{
ModalRunner &runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

int RunModal(QDialog *dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

void SetModalRunner(ModalRunner r)
{
    runner() = std::move(r);
}

void KeepAbove(QWidget *dialog, const QWidget *owner)
{
    QWindow *main = owner->windowHandle();
    if (!main)
        return;
    // Creates the native window so that windowHandle is not null.
    dialog->winId();
    if (QWindow *handle = dialog->windowHandle())
        handle->setTransientParent(main);
}
