#pragma once
// Modal windows are shown through one replaceable function, so headless tests can
// answer them instead of a user.
#include <functional>

class QDialog;
class QWidget;

using ModalRunner = std::function<int(QDialog *)>;
// Shows the dialog modally and returns its result.
int RunModal(QDialog *dialog);
// nullptr restores QDialog::exec.
void SetModalRunner(ModalRunner runner);
// Has the window system keep a dialog without a parent widget stacked above `owner`.
void KeepAbove(QWidget *dialog, const QWidget *owner);
