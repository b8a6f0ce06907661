#include "app/updates/updatescontroller.h"

#include "app/exceptiondisplay.h"
#include "app/featureframe.h"
#include "app/programfolder.h"
#include "app/updates/frmupdate.h"
#include "app/updates/installtexts.h"
#include "link/devicesession.h"
#include "link/deviceview.h"
#include "platform/http.h"
#include "platform/inifile.h"
#include "platform/modal.h"
#include "platform/screenplace.h"
#include "platform/texts.h"
#include "ui_frmupdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <optional>

namespace
{

constexpr qint64 kMaxVersionListBytes = 1 << 20;
constexpr qint64 kMaxReleaseNoteBytes = 1 << 20;

int &checkDeadlineSetting()
{
    static int ms = kUpdateCheckDeadlineMs;
    return ms;
}

QString fetchReleaseNotes(HttpClient &http, const QString &address)
{
    if (address.isEmpty())
        return QString();
    http.setMaxBodyBytes(kMaxReleaseNoteBytes);
    const HttpResult reply = http.get(QUrl(address));
    return reply.ok ? QString::fromUtf8(reply.body) : QString();
}

// The newer-version window before it is shown: notes, mode, addresses and the size of the
// first download (without a size there is nothing to check a download against).
void prepareDownload(TfrmUpdate &window, HttpClient &http, bool databaseMode, const QString &notes,
                     const QString &urls)
{
    window.FDatabaseMode = databaseMode;
    window.ui->JvMemo1->setPlainText(notes);
    const QString first = SizeRequestAddress(urls);
    const HttpResult size = first.isEmpty() ? HttpResult() : http.head(QUrl(first));
    if (size.ok && size.contentLength >= 0) {
        window.FExpectedSize = size.contentLength;
        window.ui->ProgressBar1->setMaximum(
            int(qMin<qint64>(size.contentLength, std::numeric_limits<int>::max())));
    } else {
        window.ui->btnInstall->setEnabled(false);
    }
    window.FDownloadList = urls;
}

// Puts the connect switch back to the state it had when made.
struct ConnectSwitchRestore {
    explicit ConnectSwitchRestore(DeviceSession &device) : session(device), wanted(device.commEnabled()) {}
    ~ConnectSwitchRestore()
    {
        if (session.commEnabled() != wanted)
            session.SwitchCommunication();
    }
    DeviceSession &session;
    bool wanted;
};

} // namespace

// The texts of one update window.
struct UpdatesController::WindowTexts {
    const char *captionKey, *captionDefault, *labelKey, *labelDefault;
};

// The texts of one kind of check: the window when up to date, and when a newer version waits.
struct UpdatesController::CheckTexts {
    WindowTexts upToDate, newer;
};

UpdatesController::UpdatesController(FeatureFrame &frame, DeviceSession &session)
    : FFrame(frame), FSession(session), FUpdateDeadlineMs(checkDeadlineSetting())
{
}

UpdatesController::~UpdatesController() = default;

void UpdatesController::SetCheckDeadline(int ms)
{
    checkDeadlineSetting() = ms > 0 ? ms : kUpdateCheckDeadlineMs;
}

QPointer<TfrmUpdate> UpdatesController::updateForm() const
{
    return FUpdateForm;
}

void UpdatesController::GetXMLDBVersion()
{
    QString error;
    if (!LoadLocalVersions(ProgramFolderPath() + QStringLiteral("version_control.xml"), &FXmlRoot,
                           &FLocalProgramVersion, &FLocalDatabaseVersion, &error)) {
        // Start-up carries on with empty installed versions: every later step expects the
        // language file, the frame bytes and the flags.
        FXmlRoot = VersionList();
        FLocalProgramVersion.clear();
        FLocalDatabaseVersion.clear();
        ShowException(error);
    }
}

void UpdatesController::takeAutoUpdateSetting(const IniFile &langIni)
{
    if (FAutoUpdate)
        FAutoUpdate = langIni.readBool(QStringLiteral("common"), QStringLiteral("autoupdate"), true);
}

void UpdatesController::FormActivate()
{
    if (!FAutoUpdate)
        return;
    FAutoUpdate = false; // the one automatic update check belongs to the first activation
    StartAutoUpdateChecks();
}

void UpdatesController::mainWindowClosing()
{
    FUpdateChecks.dropWaiting();
    // As its Cancel button: a download or package check ends, and nothing more is said.
    if (FShownWindow)
        FShownWindow->btnCancelClick();
}

int UpdatesController::runWindow(TfrmUpdate &window)
{
    FShownWindow = &window;
    const int result = RunModal(&window);
    FShownWindow = nullptr;
    return result;
}

void UpdatesController::linkLost()
{
    if (FUpdateForm && FUpdateForm->isVisible())
        FUpdateForm->ui->btnInstall->setEnabled(true);
}

void UpdatesController::StartAutoUpdateChecks()
{
    // Behind the window being shown. A server that cannot be reached ends the run after the
    // program check, so the user waits for one time-out at most.
    QTimer::singleShot(0, &FFrame.mainWindow(), [this] {
        const bool busy = FUpdateChecks.running();
        FUpdateChecks.add(UpdateKind::Program, true);
        FUpdateChecks.add(UpdateKind::Database, true);
        if (!busy)
            RunUpdateChecks();
    });
}

void UpdatesController::Update1Click(bool automatic)
{
    RequestUpdateCheck(UpdateKind::Program, automatic);
}

void UpdatesController::DBUpdateClick(bool automatic)
{
    RequestUpdateCheck(UpdateKind::Database, automatic);
}

// While a check waits for the server the menu stays usable: a request joins the running
// check or waits its turn, and the user is told so.
void UpdatesController::RequestUpdateCheck(UpdateKind kind, bool automatic)
{
    const bool busy = FUpdateChecks.running();
    FUpdateChecks.add(kind, automatic);
    if (!busy) {
        RunUpdateChecks();
    } else if (!automatic) {
        FFrame.message(commonText("UpdateRunning",
                                  "An update check is running; the one you asked for follows "
                                  "as soon as the server replies."),
                       smLog);
    }
}

void UpdatesController::RunUpdateChecks()
{
    while (const std::optional<UpdateCheckQueue::Check> check = FUpdateChecks.startNext()) {
        if (check->kind == UpdateKind::Program)
            RunProgramCheck();
        else
            RunDatabaseCheck();
        FUpdateChecks.finish();
    }
}

template <typename Check> void UpdatesController::runCheck(Check check)
{
    try {
        const std::unique_ptr<HttpClient> http = makeClient();
        check(*http);
    } catch (const std::exception &) {
        FUpdateForm = nullptr;
        if (FUpdateChecks.runningAsked())
            FFrame.message(
                commonText("network_connect_fail", "Network fault!Please check network connection."), smLog);
    }
}

void UpdatesController::RunProgramCheck()
{
    runCheck([&](HttpClient &http) {
        const CheckTexts texts{
            {"UpdateTitle", "Check for Updates", "UpdateAlready", "Your product is up-to-date!"},
            {"UpdateTitle", "Check for Updates", "UpdateNew",
             "The wizard has found the following updates for application"}};
        if (!offersNewer(http, UpdateKind::Program, texts))
            return;
        const QString notes = fetchReleaseNotes(http, FReadmeUrl);
        const auto window = makeUpdateWindow(texts.newer);
        prepareDownload(*window, http, false, notes, FDownloadUrls);
        runWindow(*window);
        for (const TfrmUpdate::KeptDownload &kept : window->FKeptDownloads)
            FFrame.message(FFrame.texts().say({"update_kept_download",
                                               "%1 was downloaded into the program folder as %2. It is no "
                                               "installer, so it was not started.",
                                               {kept.address, kept.name}}),
                           smLogAndDialog);
        if (window->FInstallerStarted) {
            FUpdateChecks.dropWaiting();
            FFrame.mainWindow().close(); // the installer replaces the program
        }
    });
}

void UpdatesController::RunDatabaseCheck()
{
    runCheck([&](HttpClient &http) {
        const CheckTexts texts{{"DBUpdateTitle", "Check Updates for Database", "DBUpdateAlready",
                                "Your Database is up-to-date!"},
                               {"DBUpdateTitle", "Check Updates for Database", "DBUpdateNew",
                                "The wizard has found the following updates for Database."}};
        if (!offersNewer(http, UpdateKind::Database, texts))
            return;
        const QString notes = fetchReleaseNotes(http, FReadmeUrl);
        auto window = makeUpdateWindow(texts.newer);
        prepareDownload(*window, http, true, notes, FDownloadUrls);
        window->FOfferedVersion = FServerDatabaseVersion;
        FUpdateForm = window.get();
        runWindow(*window);
        const bool installed = window->FDatabaseInstalled;
        const bool cancelled = window->FCancelled;
        const bool newLangIni = window->FInstalledFiles.contains(QStringLiteral("lang.ini"));
        // Trying again does not help a folder the user cannot write to, or a package that
        // changes nothing: they hear why instead.
        const QString lastingFault = window->FLastingFault, advice = window->FLastingAdvice;
        window.reset();
        FUpdateForm = nullptr;

        if (installed) {
            databaseInstalled(newLangIni);
        } else if (!cancelled && lastingFault.isEmpty()) {
            FFrame.message(commonText("Upgrade_fail", "Update operate fail,Please try again!"),
                           smLogAndDialog);
        } else if (!cancelled) {
            // The dialog keeps to what fits it; the log keeps what the user can do too.
            FFrame.message(advice.isEmpty() ? lastingFault : lastingFault + QLatin1Char('\n') + advice,
                           smLog);
            FFrame.message(lastingFault, smDialog);
        }
    });
}

// The box is identified anew against the new databases, and the connect switch ends where
// the user had it, also when a step below fails.
void UpdatesController::databaseInstalled(bool newLangIni)
{
    DeviceSession &session = FSession;
    const ConnectSwitchRestore restore(session);
    if (session.commEnabled())
        session.SwitchCommunication();
    FFrame.message(commonText("upgrade_succ", "Update operate finished successfully!"), smLogAndDialog);
    GetXMLDBVersion();
    FFrame.databaseInstalled(newLangIni);
}

QString UpdatesController::commonText(const char *key, const char *def) const
{
    return FFrame.texts().CommonText(QLatin1String(key), QLatin1String(def));
}

QString UpdatesController::updateHost() const
{
    const IniFile *langIni = FFrame.texts().ini();
    return UpdateHost(
        langIni ? langIni->readString(QStringLiteral("common"), QLatin1String(kUpdateHostKey), QString())
                : QString());
}

std::unique_ptr<HttpClient> UpdatesController::makeClient() const
{
    auto http = std::make_unique<HttpClient>();
    SetUpUpdateClient(*http);
    http->setDeadline(FUpdateDeadlineMs);
    http->setAllowPlainHttp(IsPlainHttpHost(updateHost()));
    http->setAccept("text/html, */*");
    return http;
}

// Fetches the version list and takes the kind's values from it. Only a complete list
// changes anything: a failed or partial fetch leaves the previous values as they were.
// On failure *fault says why in the user's words, *detail in the log's.
UpdatesController::ListFetch UpdatesController::fetchVersionList(HttpClient &http, UpdateKind kind,
                                                                 QString *fault, QString *detail)
{
    const Texts &texts = FFrame.texts();
    const QUrl url = VersionListUrl(updateHost());
    http.setMaxBodyBytes(kMaxVersionListBytes);
    const HttpResult reply = http.get(url);
    if (!reply.ok) {
        *fault = reply.fault == HttpFault::TooLarge
                     ? DescribeListTooLarge(texts, url.host(), kMaxVersionListBytes)
                     : DescribeFetchFault(texts, reply);
        *detail = reply.error;
        return ListFetch::NoList;
    }
    *fault = DescribeListFault(texts, url.host());
    VersionList list;
    if (!ParseVersionList(reply.body, &list, detail))
        return ListFetch::NoList;
    ServerVersion server;
    if (!ReadServerVersion(list, kind, texts.language(), &server, detail))
        return ListFetch::Incomplete;
    FXmlRoot = list;
    (kind == UpdateKind::Program ? FServerProgramVersion : FServerDatabaseVersion) = server.version;
    FReadmeUrl = server.readmeUrl;
    FDownloadUrls = server.downloadUrls;
    return ListFetch::Taken;
}

// The list for one check. A user who asked hears of a failure and of its cause: there is
// nothing new to show. Without a list the waiting automatic checks would fail alike.
bool UpdatesController::fetchForCheck(HttpClient &http, UpdateKind kind)
{
    QString fault, detail;
    const ListFetch fetched = fetchVersionList(http, kind, &fault, &detail);
    if (fetched == ListFetch::Taken)
        return true;
    std::fprintf(stderr, "quendral: version list: %s\n", qPrintable(detail));
    if (fetched == ListFetch::NoList)
        FUpdateChecks.dropWaitingAutomatic();
    if (FUpdateChecks.runningAsked())
        FFrame.message(commonText("network_connect_fail", "Network fault!Please check network connection.") +
                           QLatin1Char('\n') + fault,
                       smLogAndDialog);
    return false;
}

// The first half both checks share: fetch the version list, decide what to offer and show the
// "up to date" window when asked. Returns true when a newer version waits to be offered.
bool UpdatesController::offersNewer(HttpClient &http, UpdateKind kind, const CheckTexts &texts)
{
    if (!fetchForCheck(http, kind))
        return false;
    const bool program = kind == UpdateKind::Program;
    const QString &local = program ? FLocalProgramVersion : FLocalDatabaseVersion;
    const QString &server = program ? FServerProgramVersion : FServerDatabaseVersion;
    switch (DecideOffer(local, server, !FUpdateChecks.runningAsked())) {
    case UpdateOffer::Nothing:
        return false;
    case UpdateOffer::UpToDate: {
        const auto window = makeUpdateWindow(texts.upToDate);
        FUpdateForm = window.get();
        showUpToDate(*window);
        FUpdateForm = nullptr;
        return false;
    }
    case UpdateOffer::NewerVersion:
        break;
    }
    return true;
}

std::unique_ptr<TfrmUpdate> UpdatesController::makeUpdateWindow(const WindowTexts &texts) const
{
    QWidget &owner = FFrame.mainWindow();
    const QString folder = ProgramFolderPath();
    auto window = std::make_unique<TfrmUpdate>(&owner);
    window->setStyle(owner.style());
    window->setWindowTitle(commonText(texts.captionKey, texts.captionDefault));
    window->ui->Label1->setText(commonText(texts.labelKey, texts.labelDefault));
    window->ui->btnInstall->setText(commonText("UpdateInstall", "Download"));
    window->ui->btnCancel->setText(commonText("UpdateCancel", "Cancel"));
    window->FInstallFolder = folder;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // A package never replaces the running program.
    if (program.absoluteDir() == QDir(folder))
        window->FProtectedNames << program.fileName();
    window->FFailText = commonText("Upgrade_fail", "Update operate fail,Please try again!");
    window->FConfirmText =
        commonText("UpdateStartSetup", "The installer has been downloaded. Start it now? The "
                                       "program closes while the installer runs.");
    window->FTexts = FFrame.texts();
    const bool plainHttp = IsPlainHttpHost(updateHost());
    window->IdHTTP1->setAllowPlainHttp(plainHttp);
    window->IdHTTP2->setAllowPlainHttp(plainHttp);
    if (plainHttp)
        window->FConfirmText +=
            QStringLiteral("\n\n") + commonText("UpdateUnprotected",
                                                "Warning: the download was not protected (plain "
                                                "http://) and may have been changed on its way.");
    const QRect main = owner.frameGeometry();
    MoveOnScreen(window.get(), main.center() - QPoint(window->width() / 2, window->height() / 2), &owner);
    return window;
}

// The up-to-date window: no download, the program's own picture if lang.ini names one.
void UpdatesController::showUpToDate(TfrmUpdate &window)
{
    window.ui->btnInstall->hide();
    window.ui->JvMemo1->clear();
    if (const IniFile *langIni = FFrame.texts().ini())
        FFrame.loadImage(window.ui->Image1, langIni->readString(QStringLiteral("common"),
                                                                QStringLiteral("updateimage"), QString()));
    runWindow(window);
}
