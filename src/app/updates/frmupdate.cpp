#include "app/updates/frmupdate.h"

#include "platform/http.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "platform/workerjob.h"
#include "tools/databasepackage.h"
#include "tools/updatecheck.h"
#include "ui_frmupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <limits>

namespace
{

constexpr int kReadTimeoutMs = 3000;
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
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(96, 96));

    IdHTTP1->setAccept("text/html, */*");
    IdHTTP2->setAccept("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    for (HttpClient *client : {IdHTTP1, IdHTTP2}) {
        SetUpUpdateClient(*client);
        client->onProgress = [this](qint64 received, qint64) { IdHTTP2Work(received); };
    }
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
    m_closing = true;
    if (m_staging)
        m_staging->requestStop();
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

void TfrmUpdate::showFailure(const QString &why)
{
    FLastError = why;
    ui->Label1->setText(why.isEmpty() ? FFailText : FFailText + QLatin1Char('\n') + why);
    ui->btnInstall->setEnabled(true);
    ui->btnCancel->setEnabled(true);
}

void TfrmUpdate::btnInstallClick()
{
    if (m_running)
        return;
    RunGuard guard(m_running);
    m_closing = false;
    FLastError.clear();
    const QStringList addresses = DownloadAddresses(FDownloadList);
    if (addresses.isEmpty()) {
        showFailure(QStringLiteral("No download address"));
        return;
    }
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    ui->btnInstall->setEnabled(false);
    // Cancel stays: it ends a download that takes too long.
    ZipUnpackOptions rules = FPackageRules;
    rules.protectedNames += FProtectedNames;
    ZipStaging staging(FInstallFolder, rules);
    const StagingScope scope(m_staging, &staging);
    for (int i = 0; i < addresses.size(); ++i)
        if (!downloadAndInstall(addresses[i], i))
            return;
    if (FDatabaseMode && !staging.isEmpty() && !installStaged())
        return;
    if (!m_closing)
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
    if (m_closing || FCancelled || result.cancelled) {
        QFile::remove(path);
        return false;
    }
    if (!result.ok) {
        showFailure(DescribeFetchFault(FTexts, result));
        return false;
    }
    if (FDatabaseMode) {
        // Nothing but a package installs anything; other files are not kept.
        const bool staged = kind != DownloadKind::DatabasePackage || stagePackage(path);
        QFile::remove(path);
        return staged;
    }
    if (kind == DownloadKind::Installer)
        return startInstaller(path, result.received, result.contentLength, index);
    return true;
}

// Unpacking runs off the GUI thread: a large package leaves the window responsive, and
// Cancel stops it.
bool TfrmUpdate::stagePackage(const QString &path)
{
    UserText error;
    bool ok = false;
    RunOffGuiThread([&] { ok = m_staging->add(path, &error); });
    if (!ok && !m_closing)
        showFailure(FTexts.say(error));
    return ok && !m_closing;
}

bool TfrmUpdate::installStaged()
{
    QString error;
    QStringList files;
    bool ok = false;
    ui->btnCancel->setEnabled(false); // the moves into place are not broken off
    RunOffGuiThread([&] { ok = m_staging->install(&error, &files); });
    ui->btnCancel->setEnabled(true);
    if (!ok) {
        if (!m_closing)
            showFailure(error);
        return false;
    }
    FDatabaseInstalled = true;
    FInstalledFiles = files;
    return true;
}

bool TfrmUpdate::startInstaller(const QString &path, qint64 received, qint64 announced, int index)
{
    // Only an installer whose size the server told, and that arrived whole, is started.
    const qint64 expected = index == 0 && FExpectedSize >= 0 ? FExpectedSize : announced;
    if (announced < 0 || expected != received || QFileInfo(path).size() != received) {
        QFile::remove(path);
        showFailure(QStringLiteral("The installer does not have the size the server gives"));
        return false;
    }
    if (!confirmInstaller()) {
        QFile::remove(path); // declined: nothing of it stays in the program folder
        return true;
    }
    if (!ShellOpen(QUrl::fromLocalFile(path))) {
        showFailure(QStringLiteral("Cannot start %1").arg(QFileInfo(path).fileName()));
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
