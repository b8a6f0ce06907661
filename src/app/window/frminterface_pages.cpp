// The window's part of the parameter pages (src/app/pages): the controller, what it asks of
// the window and the handlers' forwards.
#include "app/window/frminterface.h"

#include "app/pages/pagescontroller.h"
#include "app/yesno.h"
#include "ui_frminterface.h"

// PagesHost is filled by position, so this order must follow its members. FSession is dereferenced
// here and must already exist. The lang.ini getter reads FLangIni at each call, so it returns the
// current object.
void TfrmInterface::ConnectPages()
{
    FPages = std::make_unique<PagesController>(PagesHost{
        *this,
        ui->Panel3,
        ui->Panel6,
        ui->Panel2,
        ui->Panel1,
        ui->ListBox1,
        ui->ListBox2,
        *FSession,
        [this] { return static_cast<const IniFile *>(FLangIni.get()); },
        [this] { return UiLanguage(); },
        [this](const QString &key, const QString &def) { return CommonText(key, def); },
        [this](const QString &text, int mode) { ShowInfo(text, mode); },
        [this](const UserText &question) {
            // The question opens in a yes/no dialog titled "Information".
            return AskYesNo(this, FTexts,
                            CommonText(QStringLiteral("InfoTitle"), QStringLiteral("Information")),
                            FTexts.say(question), QString(), false);
        },
        [this] { RefreshSharedControls(); },
        [this](QLabel *image, const QString &name) { LoadImageFile(image, name); },
        [this](int n) { return NavigationItem(n); },
        [this](QObject *item) { ListBoxItemClick(item); },
        [this](int topic) { ShowHelpPanel(topic); },
    });
}
