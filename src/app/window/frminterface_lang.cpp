// Text lookup in lang.ini and applying language, icons and skin to the main window.
#include "app/window/frminterface.h"

#include "app/captionfit.h"
#include "app/captions.h"
#include "app/link/firmwarecontroller.h"
#include "app/navlist.h"
#include "app/pageform.h"
#include "app/tools/calculatorcontroller.h"
#include "app/tools/recordercontroller.h"
#include "app/updates/updatescontroller.h"
#include "pages/modelloader.h"
#include "platform/inifile.h"
#include "platform/tag.h"
#include "ui_aboutpage.h"
#include "ui_frminterface.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace
{

const QString kCommon = QStringLiteral("common");

QString withoutAccessKey(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1String("\x01"), QLatin1String("&"));
    return text;
}

} // namespace

void TfrmInterface::SetUiLanguage(TUiLanguage language)
{
    // The language follows the tick (ConnectMenus); the group unticks the others.
    const TUiLanguage chosen = Texts::FromValue(language);
    for (QAction *item : {ui->Chinese1, ui->English1, ui->German1, ui->Japanese1})
        if (Tag(item) == chosen)
            item->setChecked(true);
}

void TfrmInterface::ShowWindowTitle()
{
    setWindowTitle(CommonText(QStringLiteral("Title"), QStringLiteral("KORVA TELIM Quendral")) +
                   QStringLiteral("        ") +
                   CommonText(QStringLiteral("TitleDatabase"), QStringLiteral("Database:")) +
                   QLatin1Char(' ') + DatabaseVersionForTitle());
}

QString TfrmInterface::DatabaseVersionForTitle() const
{
    const QString &v = FUpdates->localDatabaseVersion();
    if (UiLanguage() == ulChinese || UiLanguage() == ulJapanese)
        return v;
    // Year-month-day is shown month-day-year: 2018-05-21 becomes 05-21-2018.
    const QString year = v.left(4);
    const qsizetype hyphen = v.indexOf(QLatin1Char('-')); // -1 reads as "no hyphen": from the start
    const QString monthDay = v.mid(hyphen + 1, 5);
    return monthDay + QLatin1Char('-') + year;
}

void TfrmInterface::ApplyLanguage()
{
    const IniFile &ini = *FLangIni;
    // The language lang.ini keeps, at start-up only.
    if (!FLanguageChosen) {
        FLanguageChosen = true;
        SetUiLanguage(Texts::FromValue(ini.readInteger(kCommon, QStringLiteral("lang"), ulEnglish)));
    }
    ApplyPictures(ini);
    ShowWindowTitle();
    // The fixed captions of the frame and of the pages made so far.
    ApplyCaptions(this, FTexts);
    FDeviceView->connectSwitched(FSession->commEnabled());
    ui->Label1->setText(deviceKindCaption());
    FFirmware->ApplyLanguage();
    FRecorder->ApplyLanguage();
    FCalculator->ApplyLanguage();
    // First run: the demonstration models, the calculator's values and "autoupdate".
    if (!FVersionItemsMade) {
        FVersionItemsMade = true;
        MakeVersionItems(ini);
        FCalculator->LoadValues(ini);
        FUpdates->takeAutoUpdateSetting(ini);
    }
    ApplyNavigationLook(ini);
    // The settings database of the current device type.
    FFirmware->SelectDatabase();
    // The connect button shows either of its two captions.
    FitCaption(ui->btnConnect, {CommonText(QStringLiteral("DisConnect"), QStringLiteral("Disconnect")),
                                CommonText(QStringLiteral("Connect"), QStringLiteral("Connect"))});
}

QString TfrmInterface::deviceKindCaption() const
{
    const QAction *kind = FSession->deviceKind() == TDeviceKind::dkProgramCard    ? ui->LCDProgramCard1
                          : FSession->deviceKind() == TDeviceKind::dkMotorChecker ? ui->MotorChecker1
                                                                                  : ui->ESCSpeedController1;
    return withoutAccessKey(kind->text());
}

void TfrmInterface::ApplyPictures(const IniFile &ini)
{
    // The window icon's name is taken as written.
    const QString icon = ini.readString(kCommon, QStringLiteral("icon"), QString());
    if (!icon.isEmpty() && QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    QLabel *logo = FAboutPage->ui()->imgLogo;
    logo->setGeometry(ini.readInteger(kCommon, QStringLiteral("aboutimage_x"), 20),
                      ini.readInteger(kCommon, QStringLiteral("aboutimage_y"), 20),
                      ini.readInteger(kCommon, QStringLiteral("aboutimage_w"), 589),
                      ini.readInteger(kCommon, QStringLiteral("aboutimage_h"), 427));
    LoadImageFile(logo, ini.readString(kCommon, QStringLiteral("aboutimage"), QString()));
    // The navigation icons of the fixed pages.
    const std::pair<const char *, int> icons[] = {
        {"abouticon", 1}, {"firmwareicon", 8}, {"dataicon", 9}, {"calcicon", 10}};
    for (const auto &[key, n] : icons)
        LoadImageFile(NavigationItem(n)->image(), ini.readString(kCommon, QLatin1String(key), QString()));
}

void TfrmInterface::MakeVersionItems(const IniFile &ini)
{
    UserTexts problems;
    for (const DemoModel &model : ReadDemoModels(ini, &problems)) {
        auto *item = new QAction(model.name, ui->Version1);
        item->setObjectName(QStringLiteral("VersionItem"));
        item->setData(model.section); // the section the model loader reads
        item->setToolTip(model.section);
        item->setCheckable(true);
        item->setVisible(model.offered);
        connect(item, &QAction::triggered, this, [this, item] { VersionClick(item); });
        ui->Version1->addAction(item);
        FVersionItems.append(item);
    }
    for (const UserText &problem : problems)
        ShowInfo(FTexts.say(problem), smLog);
}

void TfrmInterface::ApplyNavigationLook(const IniFile &ini)
{
    const QString styleImage = ini.readString(kCommon, QStringLiteral("styleimage"), QString());
    if (!styleImage.isEmpty() && QFile::exists(ProgramFolder() + styleImage)) {
        QPixmap background;
        if (background.load(ProgramFolder() + styleImage))
            ui->ListBox1->setBackground(background);
        else
            ShowInfo(FTexts.say({"picture_unreadable", "Cannot read the picture %1", {styleImage}}), smLog);
    }
    // "labelstyle2": light captions for a dark background.
    if (ini.readBool(kCommon, QStringLiteral("stylecolor"), false))
        for (int n = 1; n <= 10; ++n)
            if (NavItem *item = NavigationItem(n)) {
                item->label()->setProperty("labelstyle", QStringLiteral("labelstyle2"));
                item->label()->setStyleSheet(QStringLiteral("color: #ffffff; font-weight: bold;"));
            }
}

// A package replaced lang.ini: its texts are taken up, and the exit saves the user's keys
// into the new file rather than the one read at start-up over it.
void TfrmInterface::ReloadLangIni()
{
    if (!FLangIni)
        return;
    QString error;
    if (!FLangIni->load(FLangIni->fileName(), &error))
        ShowInfo(
            FTexts.say(
                {"file_unreadable", "Cannot read %1:", {QFileInfo(FLangIni->fileName()).fileName()}, error}),
            smLog);
    try {
        ApplyLanguage();
    } catch (const std::exception &e) {
        ShowInfo(FTexts.say({"langini_apply_stopped",
                             "Applying the new lang.ini stopped:",
                             {},
                             QString::fromLocal8Bit(e.what())}),
                 smLog);
    }
}
