#include "app/window/frminterface.h"

#include "app/exceptiondisplay.h"
#include "app/files/filescontroller.h"
#include "app/frminfo.h"
#include "app/frmprogress.h"
#include "app/link/firmwarecontroller.h"
#include "app/navlist.h"
#include "app/pageform.h"
#include "app/pages/pagescontroller.h"
#include "app/programfolder.h"
#include "app/progresswindow.h"
#include "app/startupfiles.h"
#include "app/tools/calculatorcontroller.h"
#include "app/tools/recordercontroller.h"
#include "app/updates/installtexts.h"
#include "app/updates/updatescontroller.h"
#include "app/window/deviceviewfactory.h"
#include "platform/eventpump.h"
#include "platform/inifile.h"
#include "platform/installfolder.h"
#include "platform/installrecovery.h"
#include "platform/screenplace.h"
#include "platform/tag.h"
#include "ui_aboutpage.h"
#include "ui_frminterface.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace
{
constexpr int kBrowserStartDelayMs = 300;
} // namespace

QString TfrmInterface::ProgramFolder()
{
    return ProgramFolderPath();
}

void TfrmInterface::SetProgramFolder(const QString &folder)
{
    SetProgramFolderPath(folder);
}

TfrmInterface::TfrmInterface(QWidget *parent) : QMainWindow(parent), ui(new Ui::TfrmInterface)
{
    // A database update cut off while it moved its files is undone before any of them is read.
    const StartupRecovery recovered = RecoverInterruptedInstall(ProgramFolder());
    FStartupLoad = LoadStartupFilesInBackground(ProgramFolder());
    ui->setupUi(this);
    FAboutPage = std::make_unique<PageForm<Ui::AboutPage>>(ui->Panel3);
    FAboutPage->page(nullptr);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->ControlsScene->setFixedSize(1044, 601);
    // Fixed border: the window follows the menu bar's height, which changes with the language.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Centred, but on a screen too small for it the menu bar and title stay in view.
    if (const QScreen *screen = this->screen())
        MoveOnScreen(this, screen->availableGeometry().center() - rect().center());
    MakeLinkStatus();
    FProgress = std::make_unique<ProgressWindow>(*this, FTexts);
    FDeviceView = CreateWindowDeviceView(*this);
    FSession = std::make_unique<DeviceSession>(*FDeviceView, *HidCtl, *Timer1);
    MakeFeatures();
    BuildNavigationItems();
    ConnectMenus();
    ConnectSettingsButtons();
    FormCreate();
    // Told once lang.ini gives the words; a database that may be half old and half new is
    // worth a dialog.
    const QStringList recovery = DescribeStartupRecovery(FTexts, recovered, ProgramFolder());
    for (const QString &line : recovery)
        ShowInfo(line, recovered.inconsistent() && line == recovery.first() ? smLogAndDialog : smLog);
    FStarted = true;
}

TfrmInterface::~TfrmInterface()
{
    FormDestroy();
    FSession.reset();
    delete FInfoForm;
    delete ui;
}

void TfrmInterface::MakeFeatures()
{
    FUpdates = std::make_unique<UpdatesController>(*this, *FSession);
    FFirmware = std::make_unique<FirmwareController>(*this, *FSession, *FUpdates, ui->Panel3, FLog);
    FPages = std::make_unique<PagesController>(
        *this, *FSession,
        PagesController::Widgets{ui->Panel3, ui->Panel6, ui->Panel2, ui->Panel1, ui->ListBox1, ui->ListBox2});
    FFiles = std::make_unique<FilesController>(*this, *FSession, *FPages, *FUpdates, ui->Panel3);
    FRecorder = std::make_unique<RecorderController>(*this, *FSession, ui->Panel3);
    FCalculator = std::make_unique<CalculatorController>(*this, ui->Panel3);
    // The menu items that lead to a feature's handlers.
    connect(ui->Export1, &QAction::triggered, this, [this] { FFiles->Export1Click(); });
    connect(ui->Import1, &QAction::triggered, this, [this] { FFiles->Import1Click(); });
    connect(ui->Print1, &QAction::triggered, this, [this] { FFiles->Print1Click(); });
    connect(ui->Update1, &QAction::triggered, this, [this] { FUpdates->Update1Click(false); });
    connect(ui->DBUpdate, &QAction::triggered, this, [this] { FUpdates->DBUpdateClick(false); });
}

void TfrmInterface::BuildNavigationItems()
{
    // Item 1 (About) starts in the visible list, the others wait in the hidden one.
    for (int n = 1; n <= 10; ++n) {
        auto *item = new NavItem(n);
        FNavItems[size_t(n - 1)] = item;
        (n == 1 ? ui->ListBox1 : ui->ListBox2)->insertItem(item);
        connect(ui->ListBox1, &NavList::itemClicked, this, [this, item](NavItem *clicked) {
            if (clicked == item)
                ListBoxItemClick(item);
        });
    }
}

NavItem *TfrmInterface::NavigationItem(int n) const
{
    return n >= 1 && n <= int(FNavItems.size()) ? FNavItems[size_t(n - 1)] : nullptr;
}

void TfrmInterface::FormCreate()
{
    FUpdates->GetXMLDBVersion();

    const QString langPath = ProgramFolder() + QStringLiteral("lang.ini");
    StartupFiles files = FStartupLoad.get();
    FLangIni = std::move(files.langIni);
    FStartupPictures = std::move(files.pictures);
    FTexts.setIni(FLangIni.get());
    const IniFile::LoadStatus langIni = FLangIni->loadStatus();
    // Without lang.ini there are no translations: these say it in English.
    if (langIni == IniFile::LoadStatus::Unreadable) {
        ShowException(QStringLiteral("Cannot read %1: %2").arg(langPath, files.langIniError));
    } else if (langIni != IniFile::LoadStatus::Loaded) {
        ShowInfo(QStringLiteral("%1 %2: the program's texts, pictures and demonstration models are "
                                "missing. Texts are shown in English; nothing is saved to the file at "
                                "exit. Install the program again to restore it.")
                     .arg(langPath, langIni == IniFile::LoadStatus::Empty
                                        ? QStringLiteral("holds no sections")
                                        : QStringLiteral("was not found")),
                 smLogAndDialog);
    }

    // The browser starts out of view: its start page is laid out when the window has been up
    // a moment, not on the way to showing it.
    const QUrl startPage = QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("help/help_en.html"));
    QTimer::singleShot(kBrowserStartDelayMs, ui->web, [browser = ui->web, startPage] {
        if (browser->source().isEmpty())
            browser->setSource(startPage);
    });

    try {
        ApplyLanguage();
    } catch (const std::exception &e) {
        // A faulty lang.ini ends the language step; start-up goes on with what it did.
        std::fprintf(stderr, "quendral: applying lang.ini stopped: %s\n", e.what());
    }

    openPage(ptAbout);
}

void TfrmInterface::FormActivate()
{
    // Only a shown window knows its frame: the title bar of a window larger than a small
    // screen is brought into view once.
    if (!FFramePlaced) {
        FFramePlaced = true;
        MoveOnScreen(this, frameGeometry().topLeft());
    }
    FUpdates->FormActivate();
}

void TfrmInterface::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

bool TfrmInterface::DeviceWorkRunning() const
{
    return FSession->isBusy() || FSession->polling() || FFirmware->upgradeRunning();
}

void TfrmInterface::closeEvent(QCloseEvent *event)
{
    // Closing now would end the program in the middle of a transfer and could leave the
    // controller with half its firmware or settings.
    if (DeviceWorkRunning()) {
        event->ignore();
        // A poll pass is over in moments; a transfer the user waits for is worth a word.
        if (!FCloseWhenIdle && (FSession->isBusy() || FFirmware->upgradeRunning()))
            ShowInfo(CommonText(
                         QStringLiteral("close_waits"),
                         QStringLiteral("The window closes once the transfer to the controller has ended.")),
                     smLog);
        FCloseWhenIdle = true;
        return;
    }
    FUpdates->mainWindowClosing();
    QMainWindow::closeEvent(event);
}

void TfrmInterface::deviceWorkEnded()
{
    if (!FCloseWhenIdle || DeviceWorkRunning())
        return;
    FCloseWhenIdle = false;
    // After the handler that ended the work has returned.
    EventPump::instance().post(0, [self = QPointer<TfrmInterface>(this)] {
        if (self)
            self->close();
    });
}

void TfrmInterface::keepOpenAfterFailure()
{
    if (!FCloseWhenIdle)
        return;
    FCloseWhenIdle = false;
    ShowInfo(CommonText(QStringLiteral("close_cancelled"),
                        QStringLiteral("The transfer failed, so the window stays open: you can try again.")),
             smLog);
}

void TfrmInterface::FormDestroy()
{
    if (FDestroyed || !FLangIni)
        return;
    FDestroyed = true;
    if (!langIniSavable())
        return;
    const QString common = QStringLiteral("common");
    FLangIni->writeInteger(common, QStringLiteral("lang"), UiLanguage());
    FCalculator->SaveValues(*FLangIni);
    // Into the file as it is now: what another editor changed while the program ran stays.
    UserText why;
    if (!FLangIni->saveChanges(&why))
        ShowException(FTexts.say(why));
}
