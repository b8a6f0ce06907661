#pragma once
// Program and database update checks: Help > Update, Help > Database Update and the one
// automatic run at the first activation. The controller keeps the installed and the offered
// versions and the queue of checks; the network is touched only when a check runs.
#include "tools/updatecheck.h"
#include "tools/versionlist.h"

#include <QPointer>
#include <QString>
#include <memory>

class DeviceSession;
class FeatureFrame;
class HttpClient;
class IniFile;
class TfrmUpdate;

class UpdatesController
{
public:
    // The frame owns the update window and is what an installer closes; the session's connect
    // switch is put back after a database install.
    UpdatesController(FeatureFrame &frame, DeviceSession &session);
    ~UpdatesController();
    UpdatesController(const UpdatesController &) = delete;
    UpdatesController &operator=(const UpdatesController &) = delete;

    // The longest one request of a check (list, notes, size) may take, for the controllers
    // made afterwards; tests shorten it. A value of 0 or less restores the default.
    static void SetCheckDeadline(int ms);

    // Help > Update and Help > Database Update; `automatic` marks the run of the first
    // activation, which shows nothing but a newer version.
    void Update1Click(bool automatic);
    void DBUpdateClick(bool automatic);
    // The first activation of the window runs both checks once, when lang.ini allows it.
    void FormActivate();
    // The [common] "autoupdate" setting of lang.ini, read once at start-up.
    void takeAutoUpdateSetting(const IniFile &langIni);
    // Reads the installed versions from version_control.xml; empty when it cannot be read.
    void GetXMLDBVersion();
    // The window closes: a check that waits its turn has nobody to tell, and a shown update
    // window is cancelled (its download or package check ends).
    void mainWindowClosing();
    // The device link was lost: a shown update window's Download button is usable again.
    void linkLost();

    const QString &localProgramVersion() const { return FLocalProgramVersion; }
    const QString &serverProgramVersion() const { return FServerProgramVersion; }
    const QString &localDatabaseVersion() const { return FLocalDatabaseVersion; }
    const QString &readmeUrl() const { return FReadmeUrl; }
    const QString &downloadUrls() const { return FDownloadUrls; }
    // The update window while it is shown.
    QPointer<TfrmUpdate> updateForm() const;
    const UpdateCheckQueue &checks() const { return FUpdateChecks; }

private:
    struct WindowTexts;
    struct CheckTexts;
    enum class ListFetch { Taken, NoList, Incomplete };

    void StartAutoUpdateChecks();
    // Asks for a check; it runs now, or after the one that is running.
    void RequestUpdateCheck(UpdateKind kind, bool automatic);
    void RunUpdateChecks();
    void RunProgramCheck();
    void RunDatabaseCheck();

    // Each check with its own client; a failure ends it, told only to a user who asked.
    template <typename Check> void runCheck(Check check);
    std::unique_ptr<HttpClient> makeClient() const;
    QString updateHost() const;
    QString commonText(const char *key, const char *def) const;
    ListFetch fetchVersionList(HttpClient &http, UpdateKind kind, QString *fault, QString *detail);
    bool fetchForCheck(HttpClient &http, UpdateKind kind);
    bool offersNewer(HttpClient &http, UpdateKind kind, const CheckTexts &texts);
    std::unique_ptr<TfrmUpdate> makeUpdateWindow(const WindowTexts &texts) const;
    void showUpToDate(TfrmUpdate &window);
    // Shows an update window modally; the main window's closing cancels it meanwhile.
    int runWindow(TfrmUpdate &window);
    void databaseInstalled(bool newLangIni);

    FeatureFrame &FFrame;
    DeviceSession &FSession;
    VersionList FXmlRoot; // the last loaded version list
    QString FLocalProgramVersion;
    QString FServerProgramVersion;
    QString FLocalDatabaseVersion;
    QString FServerDatabaseVersion;
    QString FReadmeUrl;
    QString FDownloadUrls;
    bool FAutoUpdate = true; // the automatic run is still to come at the first activation
    QPointer<TfrmUpdate> FUpdateForm;
    QPointer<TfrmUpdate> FShownWindow; // any update window while it is shown
    UpdateCheckQueue FUpdateChecks;
    int FUpdateDeadlineMs; // of each request of a check
};
