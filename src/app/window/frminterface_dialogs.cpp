// Dialogs the main window opens from its menus.
#include "app/dialogs/frmabout.h"
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "ui_frmabout.h"

#include <QPushButton>
#include <memory>

void TfrmInterface::About1Click()
{
    // A new window for every opening, so the credits always start from the beginning.
    auto about = std::make_unique<TfrmAbout>(this);
    auto text = [this](const char *key, const QString &def) { return CommonText(QLatin1String(key), def); };
    const QString title = UiLanguage() == ulChinese ? QStringLiteral("關於") : QStringLiteral("About");
    about->setWindowTitle(text("About_title", title));
    about->ui->Text1->setText(text("About_label1", QString()));
    about->ui->Text2->setText(text("About_label2", QString()));
    about->ui->Text3->setText(text("About_label3", QString()));
    about->ui->Button1->setText(text("About_btncredits", QString()));
    about->ui->Button2->setText(text("About_btnok", QString()));
    RunModal(about.get());
}
