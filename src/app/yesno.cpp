/*
 * Builds a Qt question box with Yes and No captions from the text table, runs it modally and
 * reports whether Yes was the button clicked.
 */
#include "app/yesno.h"

#include "platform/modal.h"
#include "platform/texts.h"

#include <QMessageBox>
#include <QPushButton>

bool AskYesNo(QWidget *owner, const Texts &texts, const QString &title, const QString &text,
              const QString &name, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(name);
    box.button(QMessageBox::Yes)
        ->setText(texts.CommonText(QStringLiteral("btn_Yes"), QStringLiteral("&Yes")));
    box.button(QMessageBox::No)->setText(texts.CommonText(QStringLiteral("btn_No"), QStringLiteral("&No")));
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    if (owner) {
        // The box takes the owner's style, which it would not inherit since it is not the owner's
        // child.
        box.setStyle(owner->style());
        KeepAbove(&box, owner);
    }
    RunModal(&box);
    // Any close other than through the Yes button returns false.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}
