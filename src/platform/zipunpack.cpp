/*
 * Unpacks zip packages through a ZipStaging. add() loads the zip module and checks every entry's
 * name, kind and stated size. It then takes the install lock and makes the staging folder through
 * begin(), and copies each file into staging while counting the real bytes against the limits.
 * install() runs the caller's verify, then MoveIntoPlace moves the staged files into the target.
 * Most failures go through fail(), which records the fault and its reason and writes the English
 * text to *error; afterwards add() and install() refuse. The destructor removes the staging folder
 * unless it is kept for the next start.
 */
#include "platform/zipunpack.h"

#include "platform/installfolder.h"
#include "platform/module.h"
#include "platform/savefile.h"
#include "platform/zipmodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <string_view>

namespace
{

// The install's own files all begin so.
constexpr std::string_view kInstallFilePrefix = "_install.";
// Ensures the marker, journal and lock names all begin with the prefix, so the prefix test in
// holdsInstallName covers each of them.
static_assert(std::string_view(kInstallMarkerName).starts_with(kInstallFilePrefix) &&
              std::string_view(kInstallJournalName).starts_with(kInstallFilePrefix) &&
              std::string_view(kInstallLockName).starts_with(kInstallFilePrefix));

// A name the install gives its own files and folders ("_install.*", "_unpack-…", "_backup-…",
// the package download, a temporary save) anywhere in `relative`: a package may bring none, in
// no folder, or it could pass for the install's own work.
bool holdsInstallName(const QString &relative)
{
    // Every path component is tested, so "a/_install.x" is refused just as "_install.x" is.
    const QStringList parts = relative.split(QLatin1Char('/'));
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.startsWith(
                   QLatin1String(kInstallFilePrefix.data(), qsizetype(kInstallFilePrefix.size()))) ||
               IsOwnFolderName(part) || part == QLatin1String(kPackageDownloadName) ||
               IsOwnTemporaryName(part);
    });
}

} // namespace

bool IsSafeZipEntryName(const QString &name)
{
    // Refuses absolute paths, backslashes and any colon, which also rules out drive letters such
    // as "C:x".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    // Control characters, NUL and DEL included, are refused.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    QString path = name;
    // One trailing slash marks a folder. "a/" passes, but "a//" becomes "a/", whose split leaves
    // an empty part, and fails.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return false;
    for (const QString &part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

ZipStaging::ZipStaging(const QString &targetFolder, ZipUnpackOptions options)
    : m_target(targetFolder), m_options(std::move(options))
{
}

ZipStaging::~ZipStaging()
{
    // m_keep is set when the unpack probe stopped the work or when an install was left for
    // recovery.
    if (!m_staging.isEmpty() && !m_keep)
        RemoveOwnFolder(m_staging);
}

// Always returns false, so callers can return its result directly; the fault defaults to Other.
bool ZipStaging::fail(QString *error, const UserText &why, UnpackFault fault, const QString &name)
{
    m_failed = true;
    m_fault = fault;
    m_faultName = name;
    m_reason = why;
    if (error)
        *error = why.inEnglish();
    return false;
}

// The staging folder lies beside the target so that the moves into place stay on one file
// system.
bool ZipStaging::begin(QString *error)
{
    // A second call does nothing once the staging folder exists.
    if (!m_staging.isEmpty())
        return true;
    const QDir target(m_target);
    if (!target.exists())
        return fail(error, UserText("unpack_no_folder", "The folder %1 does not exist", {m_target}));
    // The lock file lives in the target folder itself.
    m_lock = std::make_unique<QLockFile>(target.filePath(QLatin1String(kInstallLockName)));
    QString why;
    switch (TakeInstallLock(*m_lock, &why)) {
    case InstallLockResult::Taken:
        break;
    case InstallLockResult::HeldByOther:
        return fail(error,
                    UserText("unpack_locked", "Another program is installing an update in %1", {m_target}),
                    UnpackFault::Locked);
    case InstallLockResult::Failed:
        return fail(error, UserText("unpack_lock_failed", "Cannot lock %1:", {m_target}, why));
    }
    const QString staging = MakeOwnFolder(m_target, kStagingPrefix, &why);
    if (staging.isEmpty())
        return fail(
            error, UserText("unpack_no_staging", "Cannot create a temporary folder in %1:", {m_target}, why));
    m_staging = staging;
    return true;
}

void ZipStaging::keepOnly(const QStringList &files)
{
    m_staged.removeIf([&files](const QString &name) { return !files.contains(name); });
}

bool ZipStaging::add(const QString &zipPath, QString *error)
{
    // After a failure, what is staged may be partial, so no further package is taken.
    if (m_failed)
        return fail(error, UserText("unpack_failed_before", "The update has already failed"));
    QString why;
    UserText missing;
    const ZipModule *zips = ModuleApi<ZipModule>("zip", &missing);
    if (!zips)
        return fail(error, missing);
    ZipModule::OpenFailure failure;
    const std::unique_ptr<ZipReader> archive = zips->open(zipPath, &failure);
    // A duplicate name gets its own fault and carries the name, so the window can word it.
    if (!archive && !failure.nameTwice.isEmpty())
        return fail(error,
                    UserText("update_package_twice", "The package holds %1 twice.", {failure.nameTwice}),
                    UnpackFault::NameTwice, failure.nameTwice);
    if (!archive)
        return fail(error, UserText("unpack_not_zip", "%1 is not a readable zip package:",
                                    {QFileInfo(zipPath).fileName()}, failure.why));
    const qint64 count = archive->count();
    // Zero also covers a negative count from a reader that cannot count.
    if (count <= 0)
        return fail(error, UserText("unpack_empty", "The package is empty"));
    // Checks run before begin(), so a refused first package takes no lock and creates no staging
    // folder.
    if (!checkEntries(*archive, count, error) || !begin(error))
        return false;

    const QDir staging(m_staging);
    int unpacked = 0;
    for (qint64 i = 0; i < count; ++i) {
        const QString name = archive->entry(quint64(i)).name;
        // Folder entries are skipped: mkpath creates each file's folders, so a folder with no
        // files is never made.
        if (name.endsWith(QLatin1Char('/')))
            continue; // folders are made for the files in them
        if (!QDir().mkpath(QFileInfo(staging.filePath(name)).absolutePath()))
            return fail(error, UserText("unpack_no_subfolder", "Cannot create the folder of %1", {name}));
        if (!unpackEntry(*archive, quint64(i), name, error))
            return false;
        ++unpacked;
        // A name staged by an earlier package is listed once; its file was overwritten, so the
        // later package wins.
        if (!m_staged.contains(name))
            m_staged << name;
        // The probe gets the count of distinct files staged from all packages, not this package's
        // count.
        if (m_options.unpackProbe && !m_options.unpackProbe(int(m_staged.size()))) {
            m_keep = true;
            return fail(error, UserText("unpack_stopped_after", "Stopped after %1 files",
                                        {QString::number(m_staged.size())}));
        }
    }
    // A package of folders only counts as holding no files.
    if (unpacked == 0)
        return fail(error, UserText("unpack_no_files", "The package holds no files"));
    return true;
}

// Every entry is looked at before anything is written: names, kinds and the sizes the
// package states (the real sizes are counted again while unpacking, stated ones can lie).
bool ZipStaging::checkEntries(ZipReader &archive, qint64 count, QString *error)
{
    const ZipLimits &limits = m_options.limits;
    // Counts what is already staged, folders included. For example, with 4000 staged and a limit
    // of 4096, a package of 100 entries gives 4100 and is refused.
    if (count + m_staged.size() > limits.maxEntries)
        return fail(error, UserText("unpack_too_many", "The package holds more than %1 entries",
                                    {QString::number(limits.maxEntries)}));
    QSet<QString> seen;
    // Starts from the real bytes already unpacked by earlier packages.
    qint64 stated = m_total;
    for (qint64 i = 0; i < count; ++i) {
        const ZipReader::Entry entry = archive.entry(quint64(i));
        const QString &name = entry.name;
        if (!IsSafeZipEntryName(name))
            return fail(error, UserText("unpack_outside",
                                        "The package holds an entry outside its folder: \"%1\"", {name}));
        if (!entry.plain)
            return fail(error,
                        UserText("unpack_link", "The package holds a link or special file: \"%1\"", {name}));
        // "a/" and "a" compare the same, so a folder and a file of one name count as held twice.
        const QString relative = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
        if (seen.contains(relative))
            return fail(error, UserText("update_package_twice", "The package holds %1 twice.", {relative}),
                        UnpackFault::NameTwice, relative);
        seen.insert(relative);
        // The install's own names tell its files and folders from a user's.
        if (m_options.protectedNames.contains(relative) || holdsInstallName(relative))
            return fail(error,
                        UserText("unpack_protected", "The package may not replace \"%1\"", {relative}));
        if (m_options.acceptEntry && !m_options.acceptEntry(relative))
            return fail(error,
                        UserText("unpack_not_allowed", "A database package may not hold \"%1\"", {name}));
        // Entries of unknown size skip the stated-size checks; unpackEntry still counts their real
        // bytes.
        if (!entry.sizeKnown)
            continue;
        if (entry.size > quint64(limits.maxEntryBytes))
            return fail(error, UserText("unpack_entry_too_large", "%1 in the package is larger than allowed",
                                        {relative}));
        stated += qint64(entry.size);
        if (stated > limits.maxTotalBytes)
            return fail(error, UserText("unpack_too_large",
                                        "The package is larger than allowed when unpacked (%1 bytes)",
                                        {QString::number(limits.maxTotalBytes)}));
    }
    return true;
}

// Copies one entry into the staging folder, counting the bytes as they come.
bool ZipStaging::unpackEntry(ZipReader &archive, quint64 index, const QString &relative, QString *error)
{
    QString why;
    if (!archive.open(index, &why))
        return fail(error,
                    UserText("unpack_entry_unreadable", "Cannot read %1 in the package:", {relative}, why));
    const QString path = QDir(m_staging).filePath(relative);
    // Truncate lets a later package's file replace one staged earlier.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(error, UserText("file_unwritable", "Cannot write %1:", {QFileInfo(path).fileName()},
                                    out.errorString()));
    const ZipLimits &limits = m_options.limits;
    qint64 written = 0;
    char buffer[65536];
    for (;;) {
        // Checked before each 64 KiB read, so a stop requested on another thread takes effect
        // within one buffer.
        if (m_stop)
            return fail(error, UserText("unpack_stopped", "Stopped"));
        const qint64 n = archive.read(buffer, sizeof buffer, &why);
        if (n < 0)
            return fail(error, UserText("unpack_entry_unreadable",
                                        "Cannot read %1 in the package:", {relative}, why));
        if (n == 0)
            break;
        written += n;
        m_total += n;
        // Real bytes are counted, so an entry that states a small size but inflates further stops
        // once it passes a limit.
        if (written > limits.maxEntryBytes || m_total > limits.maxTotalBytes)
            return fail(error, UserText("unpack_entry_too_large", "%1 in the package is larger than allowed",
                                        {relative}));
        if (out.write(buffer, n) != n)
            return fail(error, UserText("file_unwritable", "Cannot write %1:", {QFileInfo(path).fileName()},
                                        out.errorString()));
    }
    // Flushing surfaces write errors still buffered in QFile here, rather than losing them at
    // close.
    if (!out.flush())
        return fail(error, UserText("file_unwritable", "Cannot write %1:", {QFileInfo(path).fileName()},
                                    out.errorString()));
    return true;
}

bool ZipStaging::install(QString *error, QStringList *files)
{
    if (m_failed || m_staged.isEmpty())
        return fail(error, UserText("unpack_nothing", "Nothing to install"));
    // verify writes its own reason into *error, so fail() is not called and only m_failed is set.
    if (m_options.verify && !m_options.verify(m_staging, m_staged, error)) {
        m_failed = true;
        return false;
    }
    // The last point at which a stop is honoured; m_stop is not passed to MoveIntoPlace, so moves
    // once begun run to their end.
    if (m_stop)
        return fail(error, UserText("unpack_stopped", "Stopped"));
    UserText why;
    const InstallOutcome outcome = MoveIntoPlace(m_target, m_staging, m_staged, &why, m_options.moveProbe);
    if (outcome != InstallOutcome::Installed) {
        // LeftForRecovery keeps the staging folder for the next start; any other failure lets the
        // destructor remove it.
        m_keep = outcome == InstallOutcome::LeftForRecovery;
        return fail(error, why);
    }
    if (files)
        *files = m_staged;
    return true;
}

bool UnpackZip(const QString &zipPath, const QString &targetFolder, QString *error, QStringList *files,
               const ZipUnpackOptions &options)
{
    ZipStaging staging(targetFolder, options);
    // install() runs only if add() succeeded; the destructor then clears the staging folder unless
    // it is kept.
    return staging.add(zipPath, error) && staging.install(error, files);
}
