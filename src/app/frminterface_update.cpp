// Program and database update checks: Help > Update, Help > Database Update and the one
// automatic run at the first activation.
#include "app/frminterface.h"
#include "app/updates/frmupdate.h"
#include "platform/http.h"
#include "platform/inifile.h"
#include "platform/modal.h"
#include "tools/updatecheck.h"
#include "ui_frminterface.h"
#include "ui_frmupdate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

namespace
{

constexpr qint64 kMaxVersionListBytes = 1 << 20;
constexpr qint64 kMaxReleaseNoteBytes = 1 << 20;

QString updateHost(const TfrmInterface &w)
{
    return UpdateHost(w.FLangIni ? w.FLangIni->readString(QStringLiteral("common"),
                                                          QLatin1String(kUpdateHostKey), QString())
                                 : QString());
}

std::unique_ptr<HttpClient> makeClient(const TfrmInterface &w)
{
    auto http = std::make_unique<HttpClient>();
    SetUpUpdateClient(*http);
    http->setDeadline(w.FUpdateDeadlineMs);
    http->setAllowPlainHttp(IsPlainHttpHost(updateHost(w)));
    http->setAccept("text/html, */*");
    return http;
}

enum class ListFetch { Taken, NoList, Incomplete };

// Fetches the version list and takes the kind's values from it. Only a complete list
// changes anything: a failed or partial fetch leaves the previous values as they were.
// On failure *fault says why in the user's words, *detail in the log's.
ListFetch fetchVersionList(TfrmInterface &w, HttpClient &http, UpdateKind kind, QString *fault,
                           QString *detail)
{
    const QUrl url = VersionListUrl(updateHost(w));
    http.setMaxBodyBytes(kMaxVersionListBytes);
    const HttpResult reply = http.get(url);
    if (!reply.ok) {
        *fault = DescribeFetchFault(w.FTexts, reply);
        *detail = reply.error;
        return ListFetch::NoList;
    }
    *fault = DescribeListFault(w.FTexts, url.host());
    VersionList list;
    if (!ParseVersionList(reply.body, &list, detail))
        return ListFetch::NoList;
    ServerVersion server;
    if (!ReadServerVersion(list, kind, w.UiLanguage(), &server, detail))
        return ListFetch::Incomplete;
    w.FXmlRoot = list;
    (kind == UpdateKind::Program ? w.FServerProgramVersion : w.FServerDatabaseVersion) = server.version;
    w.FReadmeUrl = server.readmeUrl;
    w.FDownloadUrls = server.downloadUrls;
    return ListFetch::Taken;
}

QString networkFaultText(const TfrmInterface &w)
{
    return w.CommonText(QStringLiteral("network_connect_fail"),
                        QStringLiteral("Network fault!Please check network connection."));
}

// The list for one check. A user who asked hears of a failure and of its cause: there is
// nothing new to show. Without a list the waiting automatic checks would fail alike.
bool fetchForCheck(TfrmInterface &w, HttpClient &http, UpdateKind kind)
{
    QString fault, detail;
    const ListFetch fetched = fetchVersionList(w, http, kind, &fault, &detail);
    if (fetched == ListFetch::Taken)
        return true;
    std::fprintf(stderr, "quendral: version list: %s\n", qPrintable(detail));
    if (fetched == ListFetch::NoList)
        w.FUpdateChecks.dropWaitingAutomatic();
    if (w.FUpdateChecks.runningAsked())
        w.ShowInfo(networkFaultText(w) + QLatin1Char('\n') + fault, smLogAndDialog);
    return false;
}

QString fetchReleaseNotes(HttpClient &http, const QString &address)
{
    if (address.isEmpty())
        return QString();
    http.setMaxBodyBytes(kMaxReleaseNoteBytes);
    const HttpResult reply = http.get(QUrl(address));
    return reply.ok ? QString::fromUtf8(reply.body) : QString();
}

struct WindowTexts {
    const char *captionKey, *captionDefault, *labelKey, *labelDefault;
};

std::unique_ptr<TfrmUpdate> makeUpdateWindow(TfrmInterface &w, const WindowTexts &texts)
{
    auto window = std::make_unique<TfrmUpdate>(&w);
    window->setStyle(w.style());
    window->setWindowTitle(
        w.CommonText(QLatin1String(texts.captionKey), QLatin1String(texts.captionDefault)));
    window->ui->Label1->setText(
        w.CommonText(QLatin1String(texts.labelKey), QLatin1String(texts.labelDefault)));
    window->ui->btnInstall->setText(
        w.CommonText(QStringLiteral("UpdateInstall"), QStringLiteral("Download")));
    window->ui->btnCancel->setText(w.CommonText(QStringLiteral("UpdateCancel"), QStringLiteral("Cancel")));
    window->FInstallFolder = TfrmInterface::ProgramFolder();
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // A package never replaces the running program.
    if (program.absoluteDir() == QDir(TfrmInterface::ProgramFolder()))
        window->FProtectedNames << program.fileName();
    window->FFailText =
        w.CommonText(QStringLiteral("Upgrade_fail"), QStringLiteral("Update operate fail,Please try again!"));
    window->FConfirmText = w.CommonText(QStringLiteral("UpdateStartSetup"),
                                        QStringLiteral("The installer has been downloaded. Start it now? The "
                                                       "program closes while the installer runs."));
    window->FTexts = w.FTexts;
    const bool plainHttp = IsPlainHttpHost(updateHost(w));
    window->IdHTTP1->setAllowPlainHttp(plainHttp);
    window->IdHTTP2->setAllowPlainHttp(plainHttp);
    if (plainHttp)
        window->FConfirmText +=
            QStringLiteral("\n\n") +
            w.CommonText(QStringLiteral("UpdateUnprotected"),
                         QStringLiteral("Warning: the download was not protected (plain "
                                        "http://) and may have been changed on its way."));
    const QRect main = w.frameGeometry();
    window->move(main.center() - QPoint(window->width() / 2, window->height() / 2));
    return window;
}

// The up-to-date window: no download, the program's own picture if lang.ini names one.
void showUpToDate(TfrmInterface &w, TfrmUpdate &window)
{
    window.ui->btnInstall->hide();
    window.ui->JvMemo1->clear();
    if (w.FLangIni)
        w.LoadImageFile(window.ui->Image1, w.FLangIni->readString(QStringLiteral("common"),
                                                                  QStringLiteral("updateimage"), QString()));
    RunModal(&window);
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
    explicit ConnectSwitchRestore(TfrmInterface &window) : w(window), wanted(w.FSession->commEnabled()) {}
    ~ConnectSwitchRestore()
    {
        if (w.FSession->commEnabled() != wanted)
            w.btnConnectClick();
    }
    TfrmInterface &w;
    bool wanted;
};

// The texts of one kind of check: the window when up to date, and when a newer version waits.
struct CheckTexts {
    WindowTexts upToDate, newer;
};

// The first half both checks share: fetch the version list, decide what to offer and show the
// "up to date" window when asked. Returns true when a newer version waits to be offered.
bool offersNewer(TfrmInterface &w, HttpClient &http, UpdateKind kind, const QString &local,
                 const QString &server, const CheckTexts &texts)
{
    if (!fetchForCheck(w, http, kind))
        return false;
    switch (DecideOffer(local, server, !w.FUpdateChecks.runningAsked())) {
    case UpdateOffer::Nothing:
        return false;
    case UpdateOffer::UpToDate: {
        const auto window = makeUpdateWindow(w, texts.upToDate);
        w.FUpdateForm = window.get();
        showUpToDate(w, *window);
        w.FUpdateForm = nullptr;
        return false;
    }
    case UpdateOffer::NewerVersion:
        break;
    }
    return true;
}

// Each check with its own client; a failure ends it, told only to a user who asked.
template <typename Check> void runCheck(TfrmInterface &w, Check check)
{
    try {
        const std::unique_ptr<HttpClient> http = makeClient(w);
        check(*http);
    } catch (const std::exception &) {
        w.FUpdateForm = nullptr;
        if (w.FUpdateChecks.runningAsked())
            w.ShowInfo(networkFaultText(w), smLog);
    }
}

// A package replaced lang.ini: its texts are taken up, and the exit saves the user's keys
// into the new file rather than the one read at start-up over it.
void reloadLangIni(TfrmInterface &w)
{
    if (!w.FLangIni)
        return;
    QString error;
    if (!w.FLangIni->load(w.FLangIni->fileName(), &error))
        w.ShowInfo(QStringLiteral("Cannot read %1: %2").arg(w.FLangIni->fileName(), error), smLog);
    try {
        w.ApplyLanguage();
    } catch (const std::exception &e) {
        w.ShowInfo(
            QStringLiteral("Applying the new lang.ini stopped: %1").arg(QString::fromLocal8Bit(e.what())),
            smLog);
    }
}

} // namespace

void TfrmInterface::ConnectUpdateMenus()
{
    connect(ui->Update1, &QAction::triggered, this, [this] { Update1Click(ui->Update1); });
    connect(ui->DBUpdate, &QAction::triggered, this, [this] { DBUpdateClick(ui->DBUpdate); });
}

void TfrmInterface::StartAutoUpdateChecks()
{
    // Behind the window being shown. A server that cannot be reached ends the run after the
    // program check, so the user waits for one time-out at most.
    QTimer::singleShot(0, this, [this] {
        const bool busy = FUpdateChecks.running();
        FUpdateChecks.add(UpdateKind::Program, true);
        FUpdateChecks.add(UpdateKind::Database, true);
        if (!busy)
            RunUpdateChecks();
    });
}

void TfrmInterface::Update1Click(QObject *sender)
{
    RequestUpdateCheck(UpdateKind::Program, sender == this);
}

void TfrmInterface::DBUpdateClick(QObject *sender)
{
    RequestUpdateCheck(UpdateKind::Database, sender == this);
}

// While a check waits for the server the menu stays usable: a request joins the running
// check or waits its turn, and the user is told so.
void TfrmInterface::RequestUpdateCheck(UpdateKind kind, bool automatic)
{
    const bool busy = FUpdateChecks.running();
    FUpdateChecks.add(kind, automatic);
    if (!busy) {
        RunUpdateChecks();
    } else if (!automatic) {
        ShowInfo(
            CommonText(QStringLiteral("UpdateRunning"),
                       QStringLiteral("An update check is running; the one you asked for follows as soon "
                                      "as the server replies.")),
            smLog);
    }
}

void TfrmInterface::RunUpdateChecks()
{
    while (const std::optional<UpdateCheckQueue::Check> check = FUpdateChecks.startNext()) {
        if (check->kind == UpdateKind::Program)
            RunProgramCheck();
        else
            RunDatabaseCheck();
        FUpdateChecks.finish();
    }
}

void TfrmInterface::RunProgramCheck()
{
    runCheck(*this, [&](HttpClient &http) {
        const CheckTexts texts{
            {"UpdateTitle", "Check for Updates", "UpdateAlready", "Your product is up-to-date!"},
            {"UpdateTitle", "Check for Updates", "UpdateNew",
             "The wizard has found the following updates for application"}};
        if (!offersNewer(*this, http, UpdateKind::Program, FLocalProgramVersion, FServerProgramVersion,
                         texts))
            return;
        const QString notes = fetchReleaseNotes(http, FReadmeUrl);
        const auto window = makeUpdateWindow(*this, texts.newer);
        prepareDownload(*window, http, false, notes, FDownloadUrls);
        RunModal(window.get());
        if (window->FInstallerStarted) {
            FUpdateChecks.dropWaiting();
            close(); // the installer replaces the program
        }
    });
}

void TfrmInterface::RunDatabaseCheck()
{
    runCheck(*this, [&](HttpClient &http) {
        const CheckTexts texts{{"DBUpdateTitle", "Check Updates for Database", "DBUpdateAlready",
                                "Your Database is up-to-date!"},
                               {"DBUpdateTitle", "Check Updates for Database", "DBUpdateNew",
                                "The wizard has found the following updates for Database."}};
        if (!offersNewer(*this, http, UpdateKind::Database, FLocalDatabaseVersion, FServerDatabaseVersion,
                         texts))
            return;
        const QString notes = fetchReleaseNotes(http, FReadmeUrl);
        auto window = makeUpdateWindow(*this, texts.newer);
        prepareDownload(*window, http, true, notes, FDownloadUrls);
        FUpdateForm = window.get();
        RunModal(window.get());
        const bool installed = window->FDatabaseInstalled;
        const bool cancelled = window->FCancelled;
        const bool newLangIni = window->FInstalledFiles.contains(QStringLiteral("lang.ini"));
        window.reset();
        FUpdateForm = nullptr;

        if (installed) {
            // The box is identified anew against the new databases, and the connect switch
            // ends where the user had it, also when a step below fails.
            const ConnectSwitchRestore restore(*this);
            if (FSession->commEnabled())
                btnConnectClick();
            ShowInfo(CommonText(QStringLiteral("upgrade_succ"),
                                QStringLiteral("Update operate finished successfully!")),
                     smLogAndDialog);
            GetXMLDBVersion();
            if (newLangIni)
                reloadLangIni(*this);
            ShowWindowTitle();
            SelectDatabase();
        } else if (!cancelled) {
            ShowInfo(CommonText(QStringLiteral("Upgrade_fail"),
                                QStringLiteral("Update operate fail,Please try again!")),
                     smLogAndDialog);
        }
    });
}
