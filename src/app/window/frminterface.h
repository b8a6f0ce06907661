#pragma once
// The main window: the frame (menus, navigation, the shared bar with the lamps, Apply, Default
// and Connect, the help column) and the feature controllers, each of which owns its page and
// its handlers. The window's own members are grouped in the frminterface_*.cpp files.

#include "app/featureframe.h"
#include "app/messagelog.h"
#include "app/navlist.h"
#include "app/startupfiles.h"
#include "link/devicesession.h"
#include "platform/inifile.h"
#include "platform/texts.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <future>
#include <memory>

class CalculatorController;
class FilesController;
class FirmwareController;
class HidController;
class PagesController;
class PollTimer;
class ProgressWindow;
class RecorderController;
class TfrmInfo;
class UpdatesController;
class QAction;
class QLabel;
class QObject;
class QUrl;
class QWidget;

namespace Ui
{
class TfrmInterface;
class AboutPage;
} // namespace Ui
template <typename Form> class PageForm;

class TfrmInterface : public QMainWindow, public FeatureFrame
{
    Q_OBJECT
public:
    explicit TfrmInterface(QWidget *parent = nullptr);
    ~TfrmInterface() override;

    // Folder of the program file, ending in a separator; tests point it elsewhere.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString &folder);

    // After the event loop: lang.ini keeps the language and the calculator's values.
    void FormDestroy();

    // ---- The features under the frame, each owning its page
    DeviceSession &session() const { return *FSession; }
    PagesController &pages() const { return *FPages; }
    FirmwareController &firmware() const { return *FFirmware; }
    RecorderController &recorder() const { return *FRecorder; }
    CalculatorController &calculator() const { return *FCalculator; }
    UpdatesController &updates() const { return *FUpdates; }
    FilesController &files() const { return *FFiles; }

    // ---- The frame
    // A message to the log (firmware page), the message dialog or both (TInfoMode).
    void ShowInfo(const QString &text, int mode);
    // Navigation item n (1..10), and the page of navigation tag `tag` (TPageTag), made when it
    // is first needed.
    NavItem *NavigationItem(int n) const;
    QWidget *PageOf(int tag);
    // Shows the page of `tag` alone, as its navigation item does.
    void ShowPage(int tag);
    // The interface language and the texts read in it; lang.ini as loaded at start (or after a
    // database install replaced it).
    const Texts &texts() const override { return FTexts; }
    IniFile *langIni() const override { return FLangIni.get(); }
    // The progress window of a transfer.
    ProgressWindow &progress() const { return *FProgress; }

    // The frame's form: menus, navigation, the shared bar and the help column.
    Ui::TfrmInterface *ui;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The session's view reports into the frame and the features.
    friend class WindowDeviceView;

    // ---- What the features ask of the frame (frminterface_frame.cpp)
    QWidget &mainWindow() override { return *this; }
    void message(const QString &text, TInfoMode mode) override { ShowInfo(text, mode); }
    // lang.ini was read and holds sections. A file that could not be read is kept as it is,
    // and a missing or empty one is not replaced by a stub that would hide the loss.
    bool langIniSavable() const override
    {
        return FLangIni && FLangIni->loadStatus() == IniFile::LoadStatus::Loaded;
    }
    void loadImage(QLabel *image, const QString &name) override { LoadImageFile(image, name); }
    bool openDocument(const QUrl &url) override;
    QString controlsStyle() const override;
    QString deviceKindCaption() const override;
    void sharedControlsChanged() override { RefreshSharedControls(); }
    NavItem *navigationItem(int n) const override { return NavigationItem(n); }
    void openPage(int tag) override;
    void controlFocused(QObject *control) override;
    void showHelp(int topic) override { ShowHelpPanel(topic); }
    bool closing() const override { return FDestroyed; }
    bool closeRequested() const override { return FCloseWhenIdle; }
    void deviceWorkEnded() override;
    void keepOpenAfterFailure() override;
    void databaseInstalled(bool newLangIni) override;

    // ---- Life cycle (frminterface.cpp)
    void FormCreate();
    void FormActivate();
    // A device transfer, a poll pass or an upgrade (also while it awaits the box's return)
    // holds the link: closing the window then waits for its end.
    bool DeviceWorkRunning() const;

    // ---- Texts and language (frminterface_lang.cpp)
    QString CommonText(const QString &base, const QString &def) const { return FTexts.CommonText(base, def); }
    TUiLanguage UiLanguage() const { return FTexts.language(); }
    // The language follows the language menu's tick, which this sets.
    void SetUiLanguage(TUiLanguage language);
    void ApplyLanguage();
    // lang.ini's pictures: the window icon, the About logo and the fixed pages' icons.
    void ApplyPictures(const IniFile &ini);
    // The Demo Mode menu: an item per device-version section of lang.ini.
    void MakeVersionItems(const IniFile &ini);
    // The navigation's background picture and caption colour.
    void ApplyNavigationLook(const IniFile &ini);
    // The title: the program's name and the installed database version.
    void ShowWindowTitle();
    QString DatabaseVersionForTitle() const;
    // A package replaced lang.ini: its texts are taken up.
    void ReloadLangIni();

    // ---- Menus and device kinds (frminterface_menu.cpp)
    void ConnectMenus();
    void VersionClick(QAction *sender);
    void DeviceKindClick(QAction *kind);
    void Exit1Click();
    void StyleClick(QAction *sender);
    void Help2Click();
    void History1Click();
    void About1Click();
    bool IsLanguageItem(const QAction *item) const;
    QAction *TickedVersionItem() const;
    QString HelpPageName() const;

    // ---- Context help (frminterface_help.cpp)
    void ShowHelpPanel(int index);
    // Loads program folder + name into the picture when the name is set and the file exists.
    void LoadImageFile(QLabel *image, const QString &name);
    // The help browser over the help column (Left 650) or out of view (Left 1080). Out of
    // view it is hidden as well, so no Tab stop lies outside the window.
    void PlaceHelpBrowser(bool inView);

    // ---- The shared bar (frminterface_link.cpp, frminterface_settings.cpp)
    // The status bar's line on what the link does; readable while the window is disabled.
    void MakeLinkStatus();
    void ShowLinkStatus(const QString &text);
    void HidCtlDeviceChange();
    void Timer1Timer();
    // Both lamps dark; write, restore and upgrade buttons and the value controls disabled.
    void DarkenDeviceControls();
    // The one place that decides the write, restore and upgrade buttons, the lamps and the
    // profile row, from the session's, the pages' and the firmware page's state.
    void RefreshSharedControls();
    void ConnectSettingsButtons();
    void btnUpdateClick();
    void btnDefaultClick();
    void btnConnectClick();
    // Apply and Default: the session's command under an operation and its result in a dialog;
    // `held` marks a click that waited for a poll pass.
    void RunSettingsCommand(DeviceSession::UserRequest request, bool held);
    // The dialog's text of a write (or restore) that `ran` or could not run.
    QString SettingsResultText(bool write, bool ran, const DeviceResult &result) const;

    // ---- The features' making
    static HidController *CreateHidCtl(TfrmInterface *window);
    static PollTimer *CreateTimer1(TfrmInterface *window);
    // The feature controllers, each with the frame and what it works on.
    void MakeFeatures();

    // ---- Navigation (frminterface_nav.cpp)
    void BuildNavigationItems();
    void ListBoxItemClick(QObject *sender);
    // The page shown is no longer listed (its controller went): the page of `tag` is selected
    // and shown instead.
    void ShowPageIfGone(int tag);

    // ---- Fields, in their declared order
    HidController *HidCtl = CreateHidCtl(this);
    PollTimer *Timer1 = CreateTimer1(this);
    // The session reports through the view.
    std::unique_ptr<DeviceView> FDeviceView;
    std::unique_ptr<DeviceSession> FSession;
    std::unique_ptr<IniFile> FLangIni;
    TfrmInfo *FInfoForm = nullptr;
    MessageLog FLog;
    std::unique_ptr<ProgressWindow> FProgress;
    QLabel *FLinkStatus = nullptr;
    bool FDestroyed = false;
    Texts FTexts;

    std::unique_ptr<FirmwareController> FFirmware;
    std::unique_ptr<RecorderController> FRecorder;
    std::unique_ptr<CalculatorController> FCalculator;

    bool FLanguageChosen = false; // start-up has taken the language from lang.ini
    // The Demo Mode menu's items of the models of lang.ini, made once.
    bool FVersionItemsMade = false;
    QList<QAction *> FVersionItems;
    std::array<NavItem *, 10> FNavItems{}; // navigation items 1..10
    QPointer<QWidget> FHelpLayout;         // what the help column shows
    bool FStarted = false;                 // the constructor has run; the device scans follow
    bool FCloseWhenIdle = false;           // the user closed the window while the link was held
    int FShownPage = ptAbout;              // the navigation tag of the page shown
    bool FFramePlaced = false;             // the shown window was kept inside the screen
    // lang.ini and its start-up pictures, read while the widgets are built; the pictures
    // are taken by LoadImageFile once.
    std::future<StartupFiles> FStartupLoad;
    QHash<QString, QImage> FStartupPictures;
    std::unique_ptr<UpdatesController> FUpdates;
    std::unique_ptr<PagesController> FPages;
    std::unique_ptr<FilesController> FFiles;
    // The About page, the first one shown.
    std::unique_ptr<PageForm<Ui::AboutPage>> FAboutPage;
};
