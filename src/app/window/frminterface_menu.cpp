// Menus: interface language, demonstration models, device kinds, help and history.
#include "app/window/frminterface.h"

#include "app/captionfit.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "platform/inifile.h"
#include "platform/qttexts.h"
#include "platform/shell.h"
#include "platform/tag.h"
#include "ui_frminterface.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>

namespace
{
// The device label's width while the connect switch sits beside it.
constexpr int kDeviceLabelWidth = 140;
} // namespace

// Builds three exclusive groups: languages, device kinds and styles. The language and style items
// carry their values as tags.
void TfrmInterface::ConnectMenus()
{
    auto *languages = new QActionGroup(this);
    const std::pair<QAction *, int> langs[] = {{ui->Chinese1, ulChinese},
                                               {ui->English1, ulEnglish},
                                               {ui->German1, ulGerman},
                                               {ui->Japanese1, ulJapanese}};
    for (const auto &[action, tag] : langs) {
        SetTag(action, tag);
        languages->addAction(action);
        // The one way the language changes: the menu, SetUiLanguage and any other tick.
        connect(action, &QAction::toggled, this, [this, tag = tag](bool on) {
            if (on) {
                FTexts.setLanguage(TUiLanguage(tag));
                UseQtTexts(TUiLanguage(tag));
            }
        });
        connect(action, &QAction::triggered, this, [this, action] { VersionClick(action); });
    }
    auto *kinds = new QActionGroup(this);
    for (QAction *kind : {ui->ESCSpeedController1, ui->MotorChecker1, ui->LCDProgramCard1}) {
        kinds->addAction(kind);
        connect(kind, &QAction::triggered, this, [this, kind] { DeviceKindClick(kind); });
    }
    auto *styles = new QActionGroup(this);
    const std::pair<QAction *, int> styleItems[] = {{ui->Default1, 0}, {ui->Modern1, 1}, {ui->Vista1, 2},
                                                    {ui->AIR1, 3},     {ui->Blend1, 4},  {ui->Extreme1, 5}};
    for (const auto &[action, tag] : styleItems) {
        SetTag(action, tag);
        styles->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { StyleClick(action); });
    }
    // The style items stay connected while their menu is hidden.
    ui->Style1->menuAction()->setVisible(false);
    // The test item runs the same handler as a real device change.
    connect(ui->test1, &QAction::triggered, this, &TfrmInterface::HidCtlDeviceChange);
    connect(ui->Exit1, &QAction::triggered, this, &TfrmInterface::Exit1Click);
    ui->Help2->setShortcut(QKeySequence(Qt::Key_F1));
    connect(ui->Help2, &QAction::triggered, this, &TfrmInterface::Help2Click);
    connect(ui->History1, &QAction::triggered, this, &TfrmInterface::History1Click);
    connect(ui->About1, &QAction::triggered, this, &TfrmInterface::About1Click);
}

bool TfrmInterface::IsLanguageItem(const QAction *item) const
{
    return item == ui->Chinese1 || item == ui->English1 || item == ui->German1 || item == ui->Japanese1;
}

// The first ticked version item, or null when none is ticked.
QAction *TfrmInterface::TickedVersionItem() const
{
    for (QAction *a : std::as_const(FVersionItems))
        if (a->isChecked())
            return a;
    return nullptr;
}

// A language item rebuilds the ticked demonstration model, if any. A version item is the model
// itself.
void TfrmInterface::VersionClick(QAction *sender)
{
    QAction *version = nullptr;
    if (IsLanguageItem(sender)) {
        // The tick has set the language (the group keeps a clicked tick). A language change while a
        // demonstration model is shown rebuilds that model's pages.
        version = TickedVersionItem();
    } else {
        version = sender;
        // Version items form one radio group; a click on the ticked one unticks it.
        if (version->isChecked())
            for (QAction *a : std::as_const(FVersionItems))
                if (a != version)
                    a->setChecked(false);
    }

    ApplyLanguage();

    // A version item that was just unticked still loads its section, but with demo mode off. The
    // session forgets the controller either way.
    if (version) {
        FSession->SetDemoMode(version->isChecked());
        ui->Demo1->setChecked(FSession->demoMode());
        FSession->ForgetController();
        FPages->LoadParameterModel(version->data().toString());
    } else {
        // With no model ticked the model name is empty.
        FPages->LoadParameterModel(QString());
    }
    FPages->BuildParameterPages();
    // Each of these clicks ends on the about page.
    openPage(ptAbout);
}

void TfrmInterface::Exit1Click()
{
    close();
}

// Tag 0 paints every control with the window colour. Tag 2 clears the sheet. Tags 1, 3, 4 and 5
// leave it as it is.
void TfrmInterface::StyleClick(QAction *sender)
{
    // Tag 0 draws plainly, tag 2 is the program's own look; the others have no look of their own.
    switch (Tag(sender)) {
    case 0:
        ui->ControlsScene->setStyleSheet(QStringLiteral("* { background: palette(window); }"));
        break;
    case 2:
        ui->ControlsScene->setStyleSheet(QString());
        break;
    default:
        break;
    }
}

// Only the table row whose item is the clicked action is applied; any other action does nothing.
void TfrmInterface::DeviceKindClick(QAction *kind)
{
    struct Kind {
        QAction *item;
        TDeviceKind device;
        int navIndex;
        bool escControls;
    };
    const Kind kinds[] = {{ui->ESCSpeedController1, TDeviceKind::dkEsc, 0, true},
                          {ui->MotorChecker1, TDeviceKind::dkMotorChecker, 1, false},
                          {ui->LCDProgramCard1, TDeviceKind::dkProgramCard, 1, false}};
    for (const Kind &k : kinds) {
        if (k.item != kind)
            continue;
        // ESC selects list row 0, the other kinds row 1. All three then show navigation item 1's
        // page.
        ui->ListBox1->setSelectedIndex(k.navIndex);
        ListBoxItemClick(NavigationItem(1));
        FSession->SetDeviceKind(k.device);
        ui->Label1->setText(deviceKindCaption());
        ui->GroupBox2->setVisible(k.escControls);
        // The empty model drops the pages of the previous kind before they are rebuilt.
        FPages->LoadParameterModel(QString());
        FPages->BuildParameterPages();
        kind->setChecked(true);
        ui->btnConnect->setVisible(k.escControls);
        // Without the connect switch beside it, the device label has the group's width for
        // the longer device captions.
        ui->Label1->resize(k.escControls ? kDeviceLabelWidth : ui->GroupBox1->width() - ui->Label1->x() - 10,
                           ui->Label1->height());
        FitCaption(ui->Label1);
        // Export, import and print only work for the ESC.
        for (QAction *a : {ui->Export1, ui->Import1, ui->Print1})
            a->setEnabled(k.escControls);
    }
}

QString TfrmInterface::HelpPageName() const
{
    return FTexts.helpPage();
}

// A local file must exist before it is handed to the desktop; other URLs go straight there. A
// failure is logged and shown with the native path or the URL, and false is returned.
bool TfrmInterface::openDocument(const QUrl &url)
{
    const bool local = url.isLocalFile();
    if ((!local || QFileInfo::exists(url.toLocalFile())) && ShellOpen(url))
        return true;
    const QString shown = local ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    ShowInfo(CommonText(QStringLiteral("openerror"), QStringLiteral("Could not open:")) + QLatin1Char(' ') +
                 shown,
             smLogAndDialog);
    return false;
}

void TfrmInterface::Help2Click()
{
    // A missing page is named like one the desktop cannot open.
    openDocument(QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("help/") + HelpPageName()));
}

// The History text comes from lang.ini. An empty one does nothing, and one containing "://" is
// opened as a URL.
void TfrmInterface::History1Click()
{
    const QString value = CommonText(QStringLiteral("History"), QString());
    if (value.isEmpty())
        return;
    if (value.contains(QLatin1String("://"))) {
        openDocument(QUrl(value));
        return;
    }
    // A relative name is looked up in the current folder, then beside the program.
    QFileInfo document(value);
    if (document.isRelative() && !document.exists())
        document = QFileInfo(ProgramFolder() + value);
    openDocument(QUrl::fromLocalFile(document.absoluteFilePath()));
}
