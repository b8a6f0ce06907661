#pragma once
// The download and install window of the update checks. The caller fills the texts, the
// mode and the address list, shows it modally and reads the result flags afterwards.
// Database mode: each ".zip" package is downloaded and staged; once every address has arrived
// they are installed into the install folder together (all of it or nothing). Program mode:
// each ".exe" installer is downloaded, its size checked and, once the user agrees, handed to
// the desktop's handler.
#include "platform/texts.h"
#include "platform/zipunpack.h"
#include "tools/databasepackage.h"

#include <QDialog>
#include <QStringList>

class HttpClient;
struct HttpResult;

namespace Ui
{
class TfrmUpdate;
}

// The time limits and user agent of every update request: the checks' and the downloads'.
void SetUpUpdateClient(HttpClient &client);

class TfrmUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUpdate(QWidget *owner);
    ~TfrmUpdate() override;

    void btnInstallClick();
    void btnCancelClick();
    // Progress of the running download: bytes of the current file.
    void IdHTTP2Work(qint64 workCount);

    Ui::TfrmUpdate *ui;

    int FProgressBase = 0;
    QString FDownloadList; // "|"-separated addresses
    bool FCancelled = false;
    bool FDatabaseMode = false;
    bool FDatabaseInstalled = false;
    bool FInstallerStarted = false;

    // Where downloads are stored and database packages installed: the folder the program
    // reads its databases from.
    QString FInstallFolder;
    // The server's size of the first address, -1 when unknown; an installer of another size
    // is not started.
    qint64 FExpectedSize = -1;
    // Files a package may never replace (the program itself), relative to FInstallFolder.
    QStringList FProtectedNames;
    // What a database package may hold, its caps and checks.
    ZipUnpackOptions FPackageRules;
    // The database version the check offered: the one a package must bring.
    QString FOfferedVersion;
    // How long the queries on a package's databases may take in all.
    int FPackageQueryLimitMs = kPackageQueryLimitMs;
    // After a database install: the files it put in place, relative to FInstallFolder.
    QStringList FInstalledFiles;
    // Program mode: downloads that are no installer, kept in FInstallFolder but not started.
    struct KeptDownload {
        QString address;
        QString name; // in FInstallFolder
    };
    QList<KeptDownload> FKeptDownloads;
    // Shown in the window when a download or install fails, followed by the reason.
    QString FFailText = QStringLiteral("Update operate fail,Please try again!");
    // Asked before an installer is started.
    QString FConfirmText;
    // The caller's language, for the reason of a failed download.
    Texts FTexts;
    // Why the last run failed; empty when it did not.
    QString FLastError;
    // The last run failed for a reason that trying again does not change (a read-only
    // install folder, a package that changes nothing): why, in the user's words, and for the
    // log what the user can do (may be empty); both empty otherwise.
    QString FLastingFault;
    QString FLastingAdvice;

    HttpClient *IdHTTP1; // database downloads
    HttpClient *IdHTTP2; // program downloads

protected:
    void reject() override;

private:
    bool folderWritable();
    bool downloadAndInstall(const QString &address, int index);
    bool stagePackage(const QString &path);
    bool installStaged();
    bool checkStaged(QStringList *files);
    bool startInstaller(const QString &path, const HttpResult &result, int index);
    void showText(const QString &text);
    void showFailure(const QString &why);
    void showLastingFault(const QString &why, const QString &advice = QString());
    void showUnpackFailure(const QString &english);
    bool confirmInstaller();

    int FLabelHeight = 0; // of Label1 as laid out
    int FNotesBottom = 0; // of JvMemo1 as laid out
    bool FRunning = false;
    bool FClosing = false;
    ZipStaging *FStaging = nullptr; // the database packages of the running download
};
