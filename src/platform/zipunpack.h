#pragma once
// Safe unpacking of zip packages into a folder. Every entry is first unpacked into a staging
// folder beside the target; only when all packages unpacked (and the caller's check of the
// staged files passed) are they moved into place through an install journal, so that the
// target ends with all of the new files or none of them, also when the program dies midway.
#include "platform/installjournal.h"
#include "platform/usertext.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class ZipModule;
class ZipReader;

struct ZipLimits {
    int maxEntries = 4096;
    qint64 maxEntryBytes = qint64(512) << 20;
    qint64 maxTotalBytes = qint64(1) << 30;
};

struct ZipUnpackOptions {
    // Over everything staged: all packages of one install together.
    ZipLimits limits;
    // Relative names (as in the target folder) that a package may not replace.
    QStringList protectedNames;
    // Whether a package may hold an entry (relative name, folders without their "/"); a
    // package with any other entry is refused before anything is unpacked. Empty: any.
    std::function<bool(const QString &relative)> acceptEntry;
    // Looks at the staged files (folder, relative names) before anything is moved; false with
    // a reason refuses the package.
    std::function<bool(const QString &stagingFolder, const QStringList &files, QString *error)> verify;
    // Test seam: told the files unpacked so far after each one; false stops right there, as
    // if the program had died (the staging folder stays for the next start to remove).
    std::function<bool(int filesUnpacked)> unpackProbe;
    MoveProbe moveProbe; // the same for the moves into place
};

// True for a relative name of forward-slash components without "..", ".", empty parts,
// backslashes, drive letters or other colons.
bool IsSafeZipEntryName(const QString &name);

// Why an unpack or install stopped, where the window words it itself; every other reason
// is Other, with the English reason in the error text.
enum class UnpackFault {
    None,
    Other,
    Locked,    // another program is installing into the folder
    NameTwice, // the package holds a name more than once (faultName())
};

// One install of one or more packages into a folder. add() may run on a worker thread;
// requestStop() from any thread ends an unpack in progress (the moves, once begun, finish).
// While it exists it holds the folder's install lock, so that a second program starting
// meanwhile does not take its folders for leftovers.
class ZipStaging
{
public:
    ZipStaging(const QString &targetFolder, ZipUnpackOptions options);
    ~ZipStaging(); // removes the staging folder unless an install is left for recovery
    ZipStaging(const ZipStaging &) = delete;
    ZipStaging &operator=(const ZipStaging &) = delete;

    // Takes the folder's install lock and makes the staging folder; add() does it when not
    // done before. A download into the folder begins with it, so that no other program takes
    // the download for a leftover.
    bool begin(QString *error);
    // Unpacks a package over what is staged already (a later package's file wins).
    bool add(const QString &zipPath, QString *error);
    bool isEmpty() const { return m_staged.isEmpty(); }
    const QString &stagingFolder() const { return m_staging; }
    const QStringList &stagedFiles() const { return m_staged; }
    // Leaves only `files` of the staged ones to install (a check found the others unchanged).
    void keepOnly(const QStringList &files);
    // Checks the staged files and moves them into place. *files: the relative names put there.
    bool install(QString *error, QStringList *files = nullptr);
    void requestStop() { m_stop = true; }
    // Set by requestStop(): other work on what is staged (its check) ends with it.
    const std::atomic<bool> *stopFlag() const { return &m_stop; }
    // Why the last failure happened, when the window words it itself.
    UnpackFault fault() const { return m_fault; }
    const QString &faultName() const { return m_faultName; }
    // Why the last step failed, to be put in the user's language.
    const UserText &reason() const { return m_reason; }

private:
    bool checkEntries(ZipReader &archive, qint64 count, QString *error);
    bool unpackEntry(ZipReader &archive, quint64 index, const QString &relative, QString *error);
    bool fail(QString *error, const UserText &why, UnpackFault fault = UnpackFault::Other,
              const QString &name = QString());

    QString m_target;
    ZipUnpackOptions m_options;
    std::unique_ptr<QLockFile> m_lock;
    QString m_staging; // empty until the first add
    QStringList m_staged;
    qint64 m_total = 0;
    bool m_failed = false; // what is staged is not whole
    bool m_keep = false;   // left for the next start
    UnpackFault m_fault = UnpackFault::None;
    QString m_faultName;
    UserText m_reason;
    std::atomic<bool> m_stop{false};
};

// Unpacks `zipPath` into `targetFolder`. False with a reason in *error, the target unchanged.
// *files receives the relative names of the files put in place.
bool UnpackZip(const QString &zipPath, const QString &targetFolder, QString *error,
               QStringList *files = nullptr, const ZipUnpackOptions &options = {});
