#include "app/updates/frmupdate.h"

#include "app/updates/installtexts.h"
#include "platform/http.h"
#include "platform/installfolder.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "platform/workerjob.h"
#include "tools/databasepackage.h"
#include "tools/updatecheck.h"
#include "ui_frmupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <limits>

namespace
{

constexpr int kReadTimeoutMs = 3000;
// Between a grown label and the notes, and what is left of the notes at least.
constexpr int kLabelGap = 3;
constexpr int kLeastNotesHeight = 60;
const QByteArray kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// Resets a flag on every way out of a run.
struct RunGuard {
    explicit RunGuard(bool &running) : flag(running) { flag = true; }
    ~RunGuard() { flag = false; }
    bool &flag;
};

// Points at the staging of one run while it lasts.
struct StagingScope {
    StagingScope(ZipStaging *&current, ZipStaging *staging) : slot(current) { slot = staging; }
    ~StagingScope() { slot = nullptr; }
    ZipStaging *&slot;
};

} // namespace

void SetUpUpdateClient(HttpClient &client)
{
    client.setReadTimeout(kReadTimeoutMs);
    client.setDeadline(kUpdateDownloadDeadlineMs);
    client.setUserAgent(kUserAgent);
}

TfrmUpdate::TfrmUpdate(QWidget *owner)
    : QDialog(owner), ui(new Ui::TfrmUpdate), IdHTTP1(new HttpClient(this)), IdHTTP2(new HttpClient(this))
{
    FPackageRules = DatabasePackageOptions();
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(493, 408);
    ui->ProgressBar1->hide();
    ui->JvMemo1->raise();
    FLabelHeight = ui->Label1->height();
    FNotesBottom = ui->JvMemo1->geometry().bottom() + 1;
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(96, 96));

    IdHTTP1->setAccept("text/html, */*");
    IdHTTP2->setAccept("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    for (HttpClient *client : {IdHTTP1, IdHTTP2}) {
        SetUpUpdateClient(*client);
        client->onProgress = [this](qint64 received, qint64) { IdHTTP2Work(received); };
    }
    // A package is stopped at its unpacked cap; its download needs no more.
    IdHTTP1->setMaxFileBytes(kMaxDatabasePackageBytes);
    connect(ui->btnInstall, &QPushButton::clicked, this, &TfrmUpdate::btnInstallClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmUpdate::btnCancelClick);
}

TfrmUpdate::~TfrmUpdate()
{
    delete ui;
}

void TfrmUpdate::btnCancelClick()
{
    FCancelled = true;
    reject();
}

void TfrmUpdate::reject()
{
    // Closing during a download ends the download; the run then stops where it is.
    FClosing = true;
    if (FStaging)
        FStaging->requestStop();
    IdHTTP1->cancel();
    IdHTTP2->cancel();
    QDialog::reject();
}

void TfrmUpdate::IdHTTP2Work(qint64 workCount)
{
    const qint64 value = qMin<qint64>(FProgressBase + workCount, std::numeric_limits<int>::max());
    if (value > ui->ProgressBar1->maximum())
        ui->ProgressBar1->setMaximum(int(value));
    ui->ProgressBar1->setValue(int(value));
}

// A reason longer than the label's lines takes the room it needs from the notes below it.
void TfrmUpdate::showText(const QString &text)
{
    QLabel *label = ui->Label1;
    label->setText(text);
    const int height = qMax(FLabelHeight, label->heightForWidth(label->width()));
    label->resize(label->width(), height);
    const QRect notes = ui->JvMemo1->geometry();
    const int top = qMin(label->y() + height + kLabelGap, FNotesBottom - kLeastNotesHeight);
    ui->JvMemo1->setGeometry(notes.x(), top, notes.width(), FNotesBottom - top);
}

void TfrmUpdate::showFailure(const QString &why)
{
    FLastError = why;
    showText(why.isEmpty() ? FFailText : FFailText + QLatin1Char('\n') + why);
    ui->btnInstall->setEnabled(true);
    ui->btnCancel->setEnabled(true);
}

// Trying again would end the same way: the headline does not ask for it, and Download is off.
void TfrmUpdate::showLastingFault(const QString &why, const QString &advice)
{
    FLastingFault = why;
    FLastingAdvice = advice;
    FLastError = advice.isEmpty() ? why : why + QLatin1Char('\n') + advice;
    showText(FLastError);
    ui->btnInstall->setEnabled(false);
    ui->btnCancel->setEnabled(true);
}

void TfrmUpdate::showUnpackFailure(const QString &english)
{
    // The staging knows why in a form the user's language can take; a check of the staged
    // files (which comes in its own words) passes its text.
    const UserText &reason = FStaging->reason();
    const QString why = reason.isEmpty() ? english : FTexts.say(reason);
    showFailure(DescribeUnpackFault(FTexts, FStaging->fault(), FStaging->faultName(), why));
}

// Before anything is fetched: a folder the user cannot write to (a system-wide install) makes
// every download fail, and trying again never helps.
bool TfrmUpdate::folderWritable()
{
    QString why;
    if (ProbeFolderWritable(FInstallFolder, &why))
        return true;
    showLastingFault(DescribeFolderNotWritable(FTexts, FInstallFolder, why), FolderNotWritableAdvice(FTexts));
    return false;
}

void TfrmUpdate::btnInstallClick()
{
    if (FRunning)
        return;
    RunGuard guard(FRunning);
    FClosing = false;
    FLastError.clear();
    FLastingFault.clear();
    FLastingAdvice.clear();
    FKeptDownloads.clear();
    const QStringList addresses = DownloadAddresses(FDownloadList);
    if (addresses.isEmpty()) {
        showFailure(FTexts.say({"update_no_address", "The update names no download address."}));
        return;
    }
    if (!folderWritable())
        return;
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    ui->btnInstall->setEnabled(false);
    // Cancel stays: it ends a download that takes too long.
    ZipUnpackOptions rules = FPackageRules;
    rules.protectedNames += FProtectedNames;
    ZipStaging staging(FInstallFolder, rules);
    const StagingScope scope(FStaging, &staging);
    // The install lock is held from the download on: another program starting meanwhile leaves
    // the download alone.
    QString error;
    if (FDatabaseMode && !staging.begin(&error)) {
        showUnpackFailure(error);
        return;
    }
    for (int i = 0; i < addresses.size(); ++i)
        if (!downloadAndInstall(addresses[i], i))
            return;
    if (FDatabaseMode && !staging.isEmpty() && !installStaged())
        return;
    if (!FClosing)
        accept();
}

bool TfrmUpdate::downloadAndInstall(const QString &address, int index)
{
    FProgressBase = ui->ProgressBar1->value();
    const DownloadKind kind = ClassifyDownload(address, FDatabaseMode);
    const QString path = QDir(FInstallFolder).filePath(DownloadFileName(address, FDatabaseMode));
    HttpClient *client = FDatabaseMode ? IdHTTP1 : IdHTTP2;
    QFile::remove(path); // always one of our own download names
    const HttpResult result = client->getToFile(QUrl(address), path);
    if (FClosing || FCancelled || result.cancelled) {
        QFile::remove(path);
        return false;
    }
    if (!result.ok) {
        showFailure(DescribeDownloadFault(FTexts, result, client->maxFileBytes()));
        return false;
    }
    if (FDatabaseMode) {
        // Nothing but a package installs anything; other files are not kept.
        const bool staged = kind != DownloadKind::DatabasePackage || stagePackage(path);
        QFile::remove(path);
        return staged;
    }
    if (kind == DownloadKind::Installer)
        return startInstaller(path, result, index);
    FKeptDownloads.append({address, QFileInfo(path).fileName()});
    return true;
}

// Unpacking runs off the GUI thread: a large package leaves the window responsive, and
// Cancel stops it.
bool TfrmUpdate::stagePackage(const QString &path)
{
    QString error;
    bool ok = false;
    RunOffGuiThread([&] { ok = FStaging->add(path, &error); });
    if (!ok && !FClosing)
        showUnpackFailure(error);
    return ok && !FClosing;
}

// The package is checked against the installed files and readied (lang.ini keeps the user's
// keys, the version list the installed program version). Cancel stays usable meanwhile: the
// check of a hostile database ends at once with it, and at its time limit without it.
bool TfrmUpdate::checkStaged(QStringList *files)
{
    PackageCheck check;
    const PackageExpectation expected{FOfferedVersion, FPackageQueryLimitMs, FStaging->stopFlag()};
    RunOffGuiThread(
        [&] { check = CheckDatabasePackage(FInstallFolder, FStaging->stagingFolder(), files, expected); });
    if (FClosing)
        return false;
    if (check.ok())
        return true;
    if (check.fault == PackageFault::NothingToInstall)
        showLastingFault(DescribePackageFault(FTexts, check));
    else
        showFailure(DescribePackageFault(FTexts, check));
    return false;
}

bool TfrmUpdate::installStaged()
{
    QStringList files = FStaging->stagedFiles();
    if (!checkStaged(&files))
        return false;
    QString error;
    bool ok = false;
    ui->btnCancel->setEnabled(false); // the moves into place are not broken off
    RunOffGuiThread([&] {
        FStaging->keepOnly(files);
        ok = FStaging->install(&error, &files);
    });
    ui->btnCancel->setEnabled(true);
    if (!ok) {
        if (!FClosing)
            showUnpackFailure(error);
        return false;
    }
    FDatabaseInstalled = true;
    FInstalledFiles = files;
    return true;
}

bool TfrmUpdate::startInstaller(const QString &path, const HttpResult &result, int index)
{
    // Only an installer that arrived whole is started: of the size the server told before (the
    // size request) and in the answer, when it told one. An answer without a size is whole
    // when it ended cleanly: its last chunk came, or the server closed after the bytes.
    const qint64 received = result.received;
    const qint64 expected = index == 0 ? FExpectedSize : -1;
    const bool whole = (expected < 0 || expected == received) &&
                       (result.contentLength < 0 || result.contentLength == received) &&
                       QFileInfo(path).size() == received;
    if (!whole) {
        QFile::remove(path);
        showFailure(FTexts.say({"update_installer_size",
                                "The installer that arrived does not have the size the server gives."}));
        return false;
    }
    if (!confirmInstaller()) {
        QFile::remove(path); // declined: nothing of it stays in the program folder
        return true;
    }
    if (!ShellOpen(QUrl::fromLocalFile(path))) {
        showFailure(FTexts.say({"update_installer_start",
                                "The installer %1 could not be started.",
                                {QFileInfo(path).fileName()}}));
        return false;
    }
    FInstallerStarted = true;
    return true;
}

bool TfrmUpdate::confirmInstaller()
{
    QMessageBox box(QMessageBox::Question, windowTitle(), FConfirmText, QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setDefaultButton(QMessageBox::No);
    RunModal(&box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}
