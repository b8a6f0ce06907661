#pragma once
// Settings databases "*_settings.db3" beside the program and their firmware batch lists
// "*_version_control.ini": which database knows a device type, which firmware versions a
// controller may be given, and how versions and hardware codes are shown.
#include "platform/inifile.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

extern const char *const kSplashQuery;
extern const char *const kDbVersionQuery;
extern const char *const kFirmwareListQuery;
// The image of one firmware version (PrepareFirmwareImage).
extern const char *const kFirmwareImageQuery;

// Full paths of the settings databases in `folder`, by file name.
QStringList FindSettingsDatabases(const QString &folder);
// x_settings.db3 goes with x_version_control.ini.
QString BatchListPath(const QString &databasePath);

struct DatabaseMatch {
    QString path;         // empty when no database knows the type
    QString version;      // the database's version text
    QStringList problems; // one line per database that could not be searched
};
// The first database whose splash table names `deviceType`. A database that cannot be
// opened or searched is noted in `problems` and the search goes on with the next one.
DatabaseMatch FindDatabaseForType(const QStringList &paths, const QString &deviceType);

// What CheckSettingsDatabase found.
struct DatabaseCheck {
    enum Outcome {
        Sound,
        Broken,    // `detail`: the library's reason
        NoVersion, // sound, but it holds no database version
        NotPlain,  // `detail` names a view, a trigger or a settings table that is no plain table
        TooSlow,   // its queries did not end by the deadline
        Stopped,   // told to stop
    };
    Outcome outcome = Broken;
    QString version; // Sound: the database version
    QString detail;
};
// Whether `path` is a settings database the program can work with: its pages are sound, it
// holds no views or triggers, the four settings tables are plain tables with the columns the
// program's queries read, and it has a version. Its queries give up at `deadline`, or as soon
// as *stop is set (from another thread).
DatabaseCheck CheckSettingsDatabase(const QString &path, QDeadlineTimer deadline,
                                    const std::atomic<bool> *stop = nullptr);

// Firmware version texts of one controller, highest software key first. False (with the
// reason in `error`) when the database cannot be opened or queried in time.
bool ReadFirmwareVersions(const QString &databasePath, const QString &hardware, const QString &deviceType,
                          QStringList *versions, QString *error = nullptr);

// One controller's section of a batch list. Versions are grouped in numbered batches;
// a controller moves freely inside its batch and only through an interim version between them.
class BatchList
{
public:
    // Batch and version counts beyond these are not read: a broken count must not stall the window.
    static constexpr int kMaxBatches = 100;
    static constexpr int kMaxVersions = 100;

    BatchList() = default;
    // A missing file or section reads as a list without batches.
    BatchList(const QString &path, const QString &deviceType, const QString &hardware);
    static QString SectionName(const QString &deviceType, const QString &hardware);

    int batchCount() const { return int(m_batches.size()); }
    int versionCount(int batch) const;
    QString version(int batch, int index) const; // both from 1
    bool isBeta(int batch, int index) const;
    // The lowest batch that lists `version`, 0 when none does.
    int batchOf(const QString &version) const;
    // Index of `version` in `batch` (from 1), 0 when it is not there.
    int indexIn(int batch, const QString &version) const;
    QString up(int batch) const;
    QString down(int batch) const;
    // Release note asked before an upgrade; `langPrefix` is "cht", "de", "jp" or "eng".
    QString readme(const QString &langPrefix, const QString &version) const;

private:
    struct Entry {
        QString version;
        bool beta = false;
    };
    IniFile m_ini;
    QString m_section;
    std::vector<std::vector<Entry>> m_batches;
};

// "VR" versions are shown as "KS" except on the two hardware codes that keep the prefix.
QString DisplayVersion(const QString &version, const QString &hardware);
// The model name shown for a hardware code, or the code itself.
QString HardwareModelName(const QString &hardware);
// Text of the database-version label. A dated database version ("-" in it) shows the
// installed version instead, month-day-year unless the interface is Chinese.
QString DatabaseVersionLabel(const QString &caption, const QString &databaseVersion,
                             const QString &installedVersion, bool chinese);
