#pragma once
// The main window: the frame, its menus and pages, and the feature controllers that own the
// program's state. The window's handlers keep their names and forward to the controllers;
// their definitions are grouped by feature in the frminterface_*.cpp files of this folder.

#include "app/messagelog.h"
#include "app/startupfiles.h"
#include "link/devicesession.h"
#include "platform/texts.h"
#include "tools/settingsfile.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <span>
#include <vector>

class IniFile;
class HidDevice;
class HidController;
class PollTimer;
class FirmwareController;
class RecorderController;
class CalculatorController;
class TfrmInfo;
struct SetupSheetSource;
class TfrmProgress;
class UpdatesController;
class PagesController;
class QAction;
class QComboBox;
class QLabel;
class QObject;
class QWidget;
class QPushButton;
class NavItem;

namespace Ui
{
class TfrmInterface;
class AboutPage;
} // namespace Ui
template <typename Form> class PageForm;

// Navigation page numbers (tags of the navigation items).
enum TPageTag {
    ptAbout = 0,
    ptParam1,
    ptParam2,
    ptParam3,
    ptParam4,
    ptParam5,
    ptParam6,
    ptFirmware,
    ptRecorder,
    ptCalculator
};

class TfrmInterface : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmInterface(QWidget *parent = nullptr);
    ~TfrmInterface() override;

    // Folder of the program file, ending in a separator; tests point it elsewhere.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString &folder);

    // ---- Life cycle (src/app/window/frminterface.cpp)
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    // A device transfer, a poll pass or an upgrade (also while it awaits the box's return)
    // holds the link: closing the window then waits for its end.
    bool DeviceWorkRunning() const;
    // The link is free again: a close asked for meanwhile is carried out.
    void DeviceWorkEnded();
    // A transfer the user waited for failed: a close asked for meanwhile is not carried out,
    // so that the user can try again (the log says so).
    void KeepOpenAfterFailure();
    // A close asked for while the link was held waits to be carried out.
    bool closeRequested() const { return m_closeWhenIdle; }

    // ---- Texts (src/app/window/frminterface_lang.cpp)
    QString GetLangKey(const QString &base) const;
    // The [common] text of a base key in the interface language.
    QString CommonText(const QString &base, const QString &def) const;
    QString ReadSectionString(const QString &s1, const QString &s2, const QString &s3, const QString &s4,
                              const QString &key, const QString &def) const;
    int ReadSectionInteger(const QString &s1, const QString &s2, const QString &s3, const QString &s4,
                           const QString &key, int def) const;
    bool ReadSectionBool(const QString &s1, const QString &s2, const QString &s3, const QString &s4,
                         const QString &key, bool def) const;
    // The interface language: it follows the language menu's tick, which SetUiLanguage sets.
    TUiLanguage UiLanguage() const;
    void SetUiLanguage(TUiLanguage language);
    void ApplyLanguage();

    // ---- Messages and progress (src/app/window/frminterface_info.cpp)
    void ShowInfo(const QString &text, int mode);
    // Opens a fresh progress window for a transfer of `maximum` bytes.
    void OpenProgress(int maximum);
    void CloseProgress();
    // A second line under the progress window's label.
    void ProgressNote(const QString &note);
    // Block transfers move the bar: by n sent bytes, or to the running received count.
    void AdvanceProgress(int bytes);
    void SetProgress(int value);

    // ---- Menus and device kinds (src/app/window/frminterface_menu.cpp)
    void VersionClick(QAction *sender);
    void DeviceKindClick(QAction *kind);
    void Exit1Click();
    void StyleClick(QAction *sender);
    void Help2Click();
    void History1Click();
    // Hands a document or an address to the desktop. A local file that is missing, or one no
    // handler opens, is named in the log and the message dialog; false then.
    bool OpenDocument(const QUrl &url);
    QString HelpPageName() const;

    // ---- Context help (src/app/window/frminterface_help.cpp)
    void ShowHelpPanel(int index);
    // Loads program folder + name into the picture when the name is set and the file exists.
    void LoadImageFile(QLabel *image, const QString &name);
    // The help browser over the help column (Left 650) or out of view (Left 1080). Out of
    // view it is hidden as well, so no Tab stop lies outside the window.
    void PlaceHelpBrowser(bool inView);
    // The firmware page was made: it shows the message log, and its boxes and the log show
    // their help through the pages' focus handler, as the page controls do.
    void FirmwarePageMade(QWidget *page);

    // ---- Device link (src/app/link): handlers that call the device session
    // The firmware page: its settings database, targets and upgrade
    // (src/app/link/firmwarecontroller.h).
    FirmwareController &firmware();
    const FirmwareController &firmware() const;
    // Settings database and firmware page for the identified controller.
    void SelectDatabase();
    void ShowDeviceInfo();
    // Device scan on arrival or removal of a HID device.
    void HidCtlDeviceChange();
    // Both lamps dark; write, restore and upgrade buttons and the value controls disabled.
    void DarkenDeviceControls();
    // The one place that decides the write, restore and upgrade buttons and the profile row,
    // from the session's, the pages' and the firmware page's state.
    void RefreshSharedControls();
    void Timer1Timer();
    void btnUpdateClick();
    void btnDefaultClick();
    void btnConnectClick();
    // The firmware page's Update button.
    void btnUpgradeClick();
    // The write and restore buttons run only outside demo mode, when idle and identified.
    bool DeviceButtonAllowed() const;
    void ConnectSettingsButtons();

    // ---- Parameter pages (src/app/pages; the forwards in src/app/window/frminterface_pages.cpp)
    // Makes the pages' controller; before any page is built or focus help connected.
    void ConnectPages();
    PagesController &pages();
    const PagesController &pages() const;
    // Handlers of the page controls.
    void itemChange(QObject *sender);
    void ProfileChange(QComboBox *combo);
    void itemEnterFocus(QObject *sender);
    void btnShowClick();

    // ---- Settings files: File > Export and File > Import (src/app/window/frminterface_files.cpp)
    void Export1Click();
    void Import1Click();
    void ConnectFileMenus();
    // File > Print Settings: the PDF setup sheet (src/app/window/frminterface_print.cpp).
    void Print1Click();
    // What the set-up sheet dialog takes from the window.
    SetupSheetSource SetupSheetInput();
    void ConnectPrintMenu();

    // ---- Online updates (src/app/updates; the forwards in src/app/window/frminterface_update.cpp)
    // Help > Update and Help > Database Update. The window itself as sender marks the
    // automatic run of the first activation, which shows nothing but a newer version.
    void Update1Click(QObject *sender);
    void DBUpdateClick(QObject *sender);
    // Makes the update checks' controller and connects the two menu items to it.
    void ConnectUpdateMenus();
    UpdatesController &updates();
    const UpdatesController &updates() const;
    // ---- Data recorder page (src/app/tools/recordercontroller.h)
    RecorderController &recorder();
    const RecorderController &recorder() const;

    // ---- Dialogs of the menus (src/app/dialogs)
    void About1Click();

    // ---- Navigation (src/app/window/frminterface_nav.cpp)
    void ListBoxItemClick(QObject *sender);
    // The page of navigation tag `tag` (TPageTag), made when it is first needed.
    QWidget *PageOf(int tag);
    NavItem *NavigationItem(int n) const; // ListBoxItem<n>, n = 1..10

    // ---- Calculator page (src/app/tools/calculatorcontroller.h)
    CalculatorController &calculator();
    const CalculatorController &calculator() const;

    // ---- What the window owns, for its controllers, views and dialogs
    // The link to the box and the attached controller.
    DeviceSession &session() { return *FSession; }
    const DeviceSession &session() const { return *FSession; }
    // The HID controller and the poll timer, components of the window made with it.
    HidController *hidController() const { return HidCtl; }
    PollTimer *pollTimer() const { return Timer1; }
    // lang.ini as loaded at start (or after a database install replaced it).
    IniFile *langIni() const { return FLangIni.get(); }
    // lang.ini was read and holds sections. A file that could not be read is kept as it is,
    // and a missing or empty one is not replaced by a stub that would hide the loss.
    bool LangIniSavable() const { return FLangIni && FLangIni->loadStatus() == IniFile::LoadStatus::Loaded; }
    // The interface language and the texts read in it.
    const Texts &texts() const { return FTexts; }
    // The message dialog and the progress window, while shown (or kept for reuse).
    TfrmInfo *infoForm() const { return FInfoForm; }
    TfrmProgress *progressForm() const { return FProgressForm; }
    // The window is being closed for good: nothing more is saved or shown.
    bool formDestroyed() const { return FDestroyed; }

    Ui::TfrmInterface *ui;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // ---- Fields, in their declared order
    HidController *HidCtl = CreateHidCtl(this);
    PollTimer *Timer1 = CreateTimer1(this);
    // The session reports through the view.
    std::unique_ptr<DeviceView> m_deviceView;
    std::unique_ptr<DeviceSession> FSession;
    std::unique_ptr<IniFile> FLangIni;
    TfrmInfo *FInfoForm = nullptr;
    MessageLog FLog;
    TfrmProgress *FProgressForm = nullptr;
    bool FDestroyed = false;
    Texts FTexts;

    static HidController *CreateHidCtl(TfrmInterface *window);
    static PollTimer *CreateTimer1(TfrmInterface *window);
    static std::unique_ptr<FirmwareController> CreateFirmware(TfrmInterface &window);
    static std::unique_ptr<RecorderController> CreateRecorder(TfrmInterface &window);
    static std::unique_ptr<CalculatorController> CreateCalculator(TfrmInterface &window);

    void BuildNavigationItems();
    // The pages, filled from `settings` when not null.
    void BuildPages(const uint8_t *settings);
    void ConnectMenus();
    // Apply and Default: the session's command under an operation, its result in a dialog,
    // and the button again while the controller answers.
    void RunSettingsCommand(DeviceSession::UserRequest request, void (TfrmInterface::*handler)(),
                            QString (DeviceSession::*command)(), const char *key, const char *what);
    bool IsLanguageItem(const QAction *item) const;
    QAction *TickedVersionItem() const;
    // The title: the program's name and the installed database version.
    void ShowWindowTitle();
    QString DatabaseVersionForTitle() const;

    std::unique_ptr<FirmwareController> m_firmware;
    std::unique_ptr<RecorderController> m_recorder;
    std::unique_ptr<CalculatorController> m_calculator;

    bool m_languageChosen = false;   // start-up has taken the language from lang.ini
    bool m_versionItemsMade = false; // the Demo Mode menu lists the models of lang.ini
    bool m_started = false;          // the constructor has run; the device scans follow
    bool m_closeWhenIdle = false;    // the user closed the window while the link was held
    // lang.ini and its start-up pictures, read while the widgets are built; the pictures
    // are taken by LoadImageFile once.
    std::future<StartupFiles> m_startupLoad;
    QHash<QString, QImage> m_startupPictures;
    std::unique_ptr<UpdatesController> m_updates;
    std::unique_ptr<PagesController> m_pages;
    // The About page, the first one shown.
    std::unique_ptr<PageForm<Ui::AboutPage>> FAboutPage;
};
