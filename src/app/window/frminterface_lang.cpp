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
#include "platform/inifile.h"
#include "platform/tag.h"
#include "ui_aboutpage.h"
#include "ui_frminterface.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <optional>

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

// "demo": a number (0 false, other true) or the word true/false in any letter case.
std::optional<bool> parseBoolText(const QString &text)
{
    int v = 0;
    if (IniFile::parseInteger(text, &v))
        return v != 0;
    if (text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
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

    // 1. Language, at start-up only.
    if (!FLanguageChosen) {
        FLanguageChosen = true;
        SetUiLanguage(Texts::FromValue(ini.readInteger(kCommon, QStringLiteral("lang"), ulEnglish)));
    }

    // 2. Section names in file order.
    const QStringList sections = ini.sections();

    // 3. Window icon, the name taken as written.
    const QString icon = ini.readString(kCommon, QStringLiteral("icon"), QString());
    if (!icon.isEmpty() && QFile::exists(icon))
        setWindowIcon(QIcon(icon));

    // 4. About logo.
    QLabel *logo = FAboutPage->ui()->imgLogo;
    logo->setGeometry(ini.readInteger(kCommon, QStringLiteral("aboutimage_x"), 20),
                      ini.readInteger(kCommon, QStringLiteral("aboutimage_y"), 20),
                      ini.readInteger(kCommon, QStringLiteral("aboutimage_w"), 589),
                      ini.readInteger(kCommon, QStringLiteral("aboutimage_h"), 427));
    LoadImageFile(logo, ini.readString(kCommon, QStringLiteral("aboutimage"), QString()));

    // 5. Navigation icons of the fixed pages.
    const std::pair<const char *, int> icons[] = {
        {"abouticon", 1}, {"firmwareicon", 8}, {"dataicon", 9}, {"calcicon", 10}};
    for (const auto &[key, n] : icons)
        LoadImageFile(NavigationItem(n)->image(), ini.readString(kCommon, QLatin1String(key), QString()));

    // 6. Title with the installed database version.
    ShowWindowTitle();

    // 7. Fixed captions of the frame and the pages made so far.
    ApplyCaptions(this, FTexts);

    // 8. Connect button.
    FDeviceView->connectSwitched(FSession->commEnabled());

    // 9. Device label: the caption of the device kind served.
    QAction *kind = FSession->deviceKind() == TDeviceKind::dkProgramCard    ? ui->LCDProgramCard1
                    : FSession->deviceKind() == TDeviceKind::dkMotorChecker ? ui->MotorChecker1
                                                                            : ui->ESCSpeedController1;
    ui->Label1->setText(withoutAccessKey(kind->text()));
    FFirmware->ApplyLanguage();
    FRecorder->ApplyLanguage();
    FCalculator->ApplyLanguage();

    // 10. First run: one menu item per device-version section, calculator values, "autoupdate".
    if (!FVersionItemsMade) {
        FVersionItemsMade = true;
        QStringList offered;
        for (const QString &section : sections) {
            if (section == kCommon)
                continue;
            // Names match without regard to case; the first section of a name is the one read.
            if (offered.contains(section, Qt::CaseInsensitive)) {
                ShowInfo(FTexts.say({"model_section_twice",
                                     "lang.ini holds the section [%1] more than once; the first one is used.",
                                     {section}}),
                         smLog);
                continue;
            }
            offered << section;
            const QString demoText = ini.readString(section, QStringLiteral("demo"), section);
            const std::optional<bool> demo = parseBoolText(demoText);
            if (!demo)
                ShowInfo(
                    FTexts.say({"model_demo_invalid",
                                "lang.ini: section [%1] has no valid \"demo\" value; it is not offered as a "
                                "demonstration model.",
                                {section}}),
                    smLog);
            auto *item = new QAction(ini.readString(section, QStringLiteral("name"), section), ui->Version1);
            item->setObjectName(QStringLiteral("VersionItem"));
            item->setData(section); // the section the model loader reads
            item->setToolTip(section);
            item->setCheckable(true);
            item->setVisible(demo.value_or(false));
            connect(item, &QAction::triggered, this, [this, item] { VersionClick(item); });
            ui->Version1->addAction(item);
        }
        FCalculator->LoadValues(ini);
        FUpdates->takeAutoUpdateSetting(ini);
    }

    // 11. Navigation background.
    const QString styleImage = ini.readString(kCommon, QStringLiteral("styleimage"), QString());
    if (!styleImage.isEmpty() && QFile::exists(ProgramFolder() + styleImage)) {
        QPixmap background;
        if (background.load(ProgramFolder() + styleImage))
            ui->ListBox1->setBackground(background);
        else
            ShowInfo(FTexts.say({"picture_unreadable", "Cannot read the picture %1", {styleImage}}), smLog);
    }

    // 12. Label style "labelstyle2": light text for dark backgrounds.
    if (ini.readBool(kCommon, QStringLiteral("stylecolor"), false))
        for (int n = 1; n <= 10; ++n)
            if (NavItem *item = NavigationItem(n)) {
                item->label()->setProperty("labelstyle", QStringLiteral("labelstyle2"));
                item->label()->setStyleSheet(QStringLiteral("color: #ffffff; font-weight: bold;"));
            }

    // 13. Settings database for the current device type.
    FFirmware->SelectDatabase();

    // The connect button shows either of its two captions.
    FitCaption(ui->btnConnect, {CommonText(QStringLiteral("DisConnect"), QStringLiteral("Disconnect")),
                                CommonText(QStringLiteral("Connect"), QStringLiteral("Connect"))});
}
