#pragma once
// Rules of the program and database update checks: where the version list lives, which of
// its values a check takes, how versions compare, and how downloads are named and told apart.
#include "platform/texts.h"
#include "tools/versionlist.h"

#include <QString>
#include <QStringList>
#include <QUrl>

enum class UpdateKind { Program, Database };

// The version list's place on the download server.
inline constexpr const char *kVersionListPath = "/download-en/telim/version_control.xml";
// [common] key of lang.ini naming the download server; the environment variable wins over it.
inline constexpr const char *kUpdateHostKey = "updatehost";
inline constexpr const char *kUpdateHostVariable = "QUENDRAL_UPDATE_HOST";
inline constexpr const char *kDefaultUpdateHost = "updates.quendral.invalid";

// The server from the environment variable, else from lang.ini, else the default. A host
// may carry a port and a scheme ("127.0.0.1:8080", "https://mirror.example").
QString UpdateHost(const QString &iniHost);
QUrl VersionListUrl(const QString &host);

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
