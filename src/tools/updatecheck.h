#pragma once
// Rules of the program and database update checks: where the version list lives, which of
// its values a check takes, how versions compare, and how downloads are named and told apart.
#include "platform/http.h"
#include "platform/texts.h"
#include "tools/versionlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

enum class UpdateKind { Program, Database };

// The version list's place on the download server.
inline constexpr const char *kVersionListPath = "/download-en/telim/version_control.xml";
// [common] key of lang.ini naming the download server; the environment variable wins over it.
inline constexpr const char *kUpdateHostKey = "updatehost";
inline constexpr const char *kUpdateHostVariable = "QUENDRAL_UPDATE_HOST";
inline constexpr const char *kDefaultUpdateHost = "updates.quendral.invalid";

// The server from the environment variable, else from lang.ini, else the default. A host
// may carry a port and a scheme ("mirror.example:8443", "http://127.0.0.1:8080").
QString UpdateHost(const QString &iniHost);
// A host without a scheme is reached over https.
QUrl VersionListUrl(const QString &host);
// Plain http (no protection of the list, the notes or the downloads) only for a host that
// names it.
bool IsPlainHttpHost(const QString &host);

// The overall time limit of each request a check makes (the list, the notes, the size),
// besides the read time-out that ends it when no data comes.
inline constexpr int kUpdateCheckDeadlineMs = 15000;
// A download may take longer; the window's Cancel button ends it sooner.
inline constexpr int kUpdateDownloadDeadlineMs = 15 * 60 * 1000;

// The user's words for a failed request and for a list that cannot be read: the [common]
// texts "update_fault_*" with the server (and the status) filled in; a network part of the
// program that cannot be loaded says so instead.
QString DescribeFetchFault(const Texts &texts, const HttpResult &result);
QString DescribeListFault(const Texts &texts, const QString &host);
// A list larger than the `limitBytes` a check takes: no version list of this program.
QString DescribeListTooLarge(const Texts &texts, const QString &host, qint64 limitBytes);

// Versions compare as texts, byte by byte (so "1.10" < "1.9").
int CompareVersions(const QString &local, const QString &server);

enum class UpdateOffer { Nothing, UpToDate, NewerVersion };
// A newer version is offered on every run; "up to date" only to a user who asked.
UpdateOffer DecideOffer(const QString &local, const QString &server, bool automatic);

// Name of the release-note element a check reads for the interface language.
QString ReadmeElementName(UpdateKind kind, TUiLanguage language);

// What one check takes from the server's list.
struct ServerVersion {
    QString version;
    QString readmeUrl;    // may be empty: the window then shows no notes
    QString downloadUrls; // "|"-separated
};
// Reads the kind's element of a fetched list. The list counts only when the element has a
// "Version" and a "Url"; the notes fall back to the English ones, then to none. False with
// a reason when the list is not complete, so the caller keeps what it had.
bool ReadServerVersion(const VersionList &list, UpdateKind kind, TUiLanguage language, ServerVersion *out,
                       QString *error);

// The download addresses of a "|"-separated list, blanks trimmed, empty ones dropped.
QStringList DownloadAddresses(const QString &urls);
// The address whose size the check asks for: the first one.
QString SizeRequestAddress(const QString &urls);

enum class DownloadKind { DatabasePackage, Installer, Other };
// ".zip" in database mode and ".exe" in program mode, by the four characters that begin at
// the last "." of the address, case-sensitively; everything else is Other.
DownloadKind ClassifyDownload(const QString &address, bool databaseMode);

inline constexpr const char *kDatabasePackageName = "_dbupdate.zip";
inline constexpr const char *kInstallerName = "_setup.exe";
// The file a download is stored as in the program folder: the fixed names for packages and
// installers; any other file gets its last address part, reduced to letters, digits, ".",
// "-" and "_", behind a "_" so that it can never replace one of the program's own files.
QString DownloadFileName(const QString &address, bool databaseMode);

// The update checks asked for and the one running. One check runs at a time; a request for
// a kind that runs or waits already joins it, any other waits its turn. A request of the
// user turns the check it joins into one the user asked for (it then says "up to date" and
// names a fault).
class UpdateCheckQueue
{
public:
    struct Check {
        UpdateKind kind;
        bool automatic;
    };
    void add(UpdateKind kind, bool automatic);
    // Makes the next waiting check the running one; nothing when none waits or one runs.
    std::optional<Check> startNext();
    void finish() { m_running.reset(); }
    bool running() const { return m_running.has_value(); }
    // The running check was asked for by the user (read after its fetch: a request may join it).
    bool runningAsked() const { return m_running && !m_running->automatic; }
    // The server could not be reached: the waiting automatic checks would fare no better.
    void dropWaitingAutomatic();
    void dropWaiting() { m_waiting.clear(); }

private:
    std::optional<Check> m_running;
    QList<Check> m_waiting;
};
