/*
 * Turns the fault codes of downloads, unpacking, package checks and the start-up recovery into the
 * user's sentences through Texts::say. Each text has a [common] key, an English default, fill-ins
 * for %1, %2… and, where there is one, the system's reason as a fourth part. The public Describe
 * functions switch on the fault. Grouped faults (lang.ini, database version, batch list) go to
 * helpers in the anonymous namespace, and each helper keeps one of its faults for the text after
 * its switch. Folder paths are cleaned and shown with the platform's separators.
 */
#include "app/updates/installtexts.h"

#include "tools/packagefiles.h"
#include "tools/updatecheck.h"

#include <QDir>

namespace
{

QString mebibytes(qint64 bytes)
{
    // Whole mebibytes, rounded down by the shift: 1,572,864 bytes (1.5 MiB) shows as "1", and a
    // cap below 1 MiB shows as "0".
    return QString::number(bytes >> 20);
}

// Language names as each language writes its own.
QString languageName(const QString &prefix)
{
    // c.item carries the language prefix here; any prefix other than the three listed is named
    // "English".
    if (prefix == QLatin1String("de"))
        return QStringLiteral("Deutsch");
    if (prefix == QLatin1String("cht"))
        return QString::fromUtf8("繁體中文");
    if (prefix == QLatin1String("jp"))
        return QString::fromUtf8("日本語");
    return QStringLiteral("English");
}

// DescribePackageFault sends the eight lang.ini faults here. LangIniModelError is the only one
// without a case, so it reaches the text after the switch.
QString describeLangIni(const Texts &texts, const PackageCheck &c)
{
    switch (c.fault) {
    case PackageFault::LangIniUnreadable:
        // The reason the file cannot be read comes as the fourth part, after the sentence, not as
        // a %-fill-in.
        return texts.say(
            {"update_langini_unreadable", "The lang.ini of the package cannot be read:", {}, c.detail});
    case PackageFault::LangIniTooLarge:
        return texts.say({"update_langini_toolarge",
                          "The lang.ini of the package is larger than %1 MiB: it is no language file of this "
                          "program.",
                          {mebibytes(kMaxPackageLangIniBytes)}});
    case PackageFault::LangIniNoTexts:
        return texts.say({"update_langini_notexts",
                          "The lang.ini of the package holds no texts in the language %1.",
                          {languageName(c.item)}});
    case PackageFault::LangIniTextMissing:
        return texts.say({"update_langini_textmissing",
                          "The lang.ini of the package lacks the text %1 that the installed one holds.",
                          {c.item}});
    case PackageFault::LangIniModelMissing:
        return texts.say({"update_langini_modelmissing",
                          "The lang.ini of the package lacks the parameter model [%1] that the installed one "
                          "holds: the controllers of that model would lose their pages.",
                          {c.section}});
    case PackageFault::LangIniModelLosesPage:
        return texts.say({"update_langini_losespage",
                          "The parameter model [%1] in the lang.ini of the package lacks page %2 that the "
                          "installed one has: the controllers of that model would lose it.",
                          {c.section, c.item}});
    case PackageFault::LangIniModelLosesItem:
        return texts.say(
            {"update_langini_losesitem",
             "The parameter model [%1] in the lang.ini of the package lacks or hides parameter %2 "
             "that the installed one shows: the controllers of that model would lose it.",
             {c.section, c.item}});
    default:
        break;
    }
    // Reached by LangIniModelError, and by any other fault passed in; it names only the section.
    return texts.say({"update_langini_modelerror",
                      "The parameter model [%1] in the lang.ini of the package has errors.",
                      {c.section}});
}

// The package's database version against the installed and the offered one.
QString describeVersion(const Texts &texts, const PackageCheck &c)
{
    // In both cases c.item is the package's version and c.detail the version it is compared with.
    // DatabaseMissing reaches the text after the switch, which uses c.item alone.
    switch (c.fault) {
    case PackageFault::DatabaseNotNewer:
        return texts.say({"update_database_older",
                          "The package brings the database version %1, which is not newer than the installed "
                          "version %2.",
                          {c.item, c.detail}});
    case PackageFault::DatabaseNotOffered:
        return texts.say(
            {"update_database_notoffered",
             "The package brings the database version %1, but the update offered the version %2.",
             {c.item, c.detail}});
    default:
        break;
    }
    return texts.say({"update_database_missing",
                      "The package records the database version %1 but holds no settings database of that "
                      "version.",
                      {c.item}});
}

// BatchListVersionMissing has no case and gets the four-part text after the switch. That text
// names the list file, the firmware version in c.item, the section, and c.detail as what does not
// hold it.
QString describeBatchList(const Texts &texts, const PackageCheck &c)
{
    switch (c.fault) {
    case PackageFault::BatchListUnreadable:
        return texts.say({"update_batch_unreadable",
                          "The batch list %1 of the package cannot be read:",
                          {c.file},
                          c.detail});
    case PackageFault::BatchListEmpty:
        return texts.say(
            {"update_batch_empty", "The batch list %1 of the package names no controller.", {c.file}});
    case PackageFault::BatchListMalformed:
        // The text puts %2 before %1; fill-ins go by number, so the section still lands in the
        // brackets and the file after "batch list".
        return texts.say(
            {"update_batch_malformed",
             "The section [%2] of the batch list %1 in the package is not a valid list of firmware "
             "batches.",
             {c.file, c.section}});
    case PackageFault::BatchListNoDatabase:
        return texts.say({"update_batch_nodatabase",
                          "The batch list %1 of the package has no settings database beside it.",
                          {c.file}});
    default:
        break;
    }
    return texts.say(
        {"update_batch_version",
         "The batch list %1 of the package names the firmware version %2 for [%3], which %4 does not "
         "hold.",
         {c.file, c.item, c.section, c.detail}});
}

} // namespace

// The path is cleaned before display: "C:/prog/../app/" shows as "C:\app" on Windows. The system's
// reason follows the sentence.
QString DescribeFolderNotWritable(const Texts &texts, const QString &folder, const QString &system)
{
    return texts.say({"update_folder_readonly",
                      "The program folder %1 cannot be written to, so the update cannot be stored there:",
                      {QDir::toNativeSeparators(QDir::cleanPath(folder))},
                      system});
}

QString FolderNotWritableAdvice(const Texts &texts)
{
    return texts.say(
        {"update_folder_advice",
         "Copy the program folder to a place you can write to (your home folder), start the program "
         "from there and update that copy."});
}

// limitBytes is read only for a TooLarge fault, where the host and the cap are named. Storage
// faults carry the system's reason, and every other fault is worded by DescribeFetchFault.
QString DescribeDownloadFault(const Texts &texts, const HttpResult &result, qint64 limitBytes)
{
    if (result.fault == HttpFault::TooLarge)
        return texts.say({"update_fault_toolarge",
                          "The download from %1 was stopped: it is larger than %2 MiB.",
                          {result.url.host(), mebibytes(limitBytes)}});
    if (result.fault == HttpFault::Storage)
        return texts.say({"update_fault_storage",
                          "The download could not be stored in the program folder:",
                          {},
                          result.system});
    return DescribeFetchFault(texts, result);
}

// Only Locked and NameTwice have their own wording. None and Other break out and return `english`
// unchanged, so such a fault is shown in English whatever the caller's language.
QString DescribeUnpackFault(const Texts &texts, UnpackFault fault, const QString &name,
                            const QString &english)
{
    switch (fault) {
    case UnpackFault::Locked:
        return texts.say(
            {"update_install_locked",
             "Another copy of the program is installing an update into the program folder; try again "
             "when it has finished."});
    case UnpackFault::NameTwice:
        return texts.say({"update_package_twice", "The package holds %1 twice.", {name}});
    case UnpackFault::None:
    case UnpackFault::Other:
        break;
    }
    return english;
}

QString DescribePackageFault(const Texts &texts, const PackageCheck &c)
{
    // None and Stopped give an empty string, which tells the caller there is nothing to show. A
    // value matching no case ends at the empty string after the switch.
    switch (c.fault) {
    case PackageFault::None:
    case PackageFault::Stopped:
        return QString();
    case PackageFault::NothingToInstall:
        // NothingToInstall is one of the faults the update window treats as lasting: trying again
        // does not change it.
        return texts.say(
            {"update_nothing_new",
             "The package changes nothing: it holds no database, batch list, lang.ini, help page or "
             "picture that differs from the installed ones. Nothing was installed."});
    case PackageFault::CannotWrite:
        // c.file names the package member that could not be prepared, and c.detail carries the
        // system's reason.
        return texts.say({"update_package_unwritable",
                          "%1 of the package could not be prepared for installing:",
                          {c.file},
                          c.detail});
    case PackageFault::DatabaseBroken:
        return texts.say({"update_database_broken",
                          "%1 in the package is no working settings database:",
                          {c.file},
                          c.detail});
    case PackageFault::DatabaseNoVersion:
        return texts.say(
            {"update_database_noversion",
             "%1 in the package holds no database version: it cannot be told apart from the installed "
             "one.",
             {c.file}});
    case PackageFault::DatabaseNotPlain:
        return texts.say({"update_database_notplain",
                          "%1 in the package holds \"%2\": a settings database holds plain tables only, "
                          "without views, triggers or computed columns.",
                          {c.file, c.item}});
    // c.item holds the time limit already written as seconds; it is placed into the text as given.
    case PackageFault::DatabaseTooSlow:
        return texts.say({"update_database_slow",
                          "%1 did not answer the program's queries within %2 s: it is no settings database "
                          "the program can use.",
                          {c.file, c.item}});
    case PackageFault::DatabaseNotNewer:
    // The three version faults share one helper, which tells them apart again by c.fault.
    case PackageFault::DatabaseNotOffered:
    case PackageFault::DatabaseMissing:
        return describeVersion(texts, c);
    case PackageFault::DatabaseVersionMismatch:
        return texts.say({"update_database_version",
                          "%1 in the package holds the database version %2, but the version list records %3.",
                          {c.file, c.item, c.detail}});
    case PackageFault::VersionListInvalid:
        return texts.say({"update_list_invalid",
                          "The version list (version_control.xml) of the package is not valid:",
                          {},
                          c.detail});
    case PackageFault::VersionListNoDatabase:
        return texts.say(
            {"update_list_nodatabase",
             "The version list (version_control.xml) of the package names no database version."});
    case PackageFault::InstalledListUnreadable:
        return texts.say(
            {"update_list_installed",
             "The installed version list (version_control.xml) cannot be read; install the program "
             "again before updating its databases."});
    case PackageFault::LangIniUnreadable:
    case PackageFault::LangIniTooLarge:
    case PackageFault::LangIniNoTexts:
    case PackageFault::LangIniTextMissing:
    case PackageFault::LangIniModelMissing:
    case PackageFault::LangIniModelError:
    case PackageFault::LangIniModelLosesPage:
    case PackageFault::LangIniModelLosesItem:
        return describeLangIni(texts, c);
    case PackageFault::BatchListUnreadable:
    case PackageFault::BatchListEmpty:
    case PackageFault::BatchListMalformed:
    case PackageFault::BatchListNoDatabase:
    case PackageFault::BatchListVersionMissing:
        return describeBatchList(texts, c);
    }
    return QString();
}

namespace
{

QString describeRecoveryOutcome(const Texts &texts, const StartupRecovery &recovery, const QString &folder)
{
    using Outcome = StartupRecovery::Outcome;
    // LeftoversRemoved gives no line here because DescribeStartupRecovery names the removed files
    // itself. UndoFailed breaks out to the text after the switch, which adds the folder and the
    // system's reason.
    switch (recovery.outcome) {
    case Outcome::Nothing:
    case Outcome::LeftoversRemoved: // named below
        return QString();
    case Outcome::Undone:
        return texts.say(
            {"install_undone", "An interrupted database update was undone; the files are as before it."});
    case Outcome::OtherCopyInstalling:
        return texts.say({"install_locked",
                          "Another copy of the program is installing a database update; its "
                          "files in the program folder were left alone."});
    case Outcome::JournalUnreadable:
        return texts.say({"install_journal",
                          "An interrupted database update cannot be undone: its journal cannot be read. The "
                          "databases may be inconsistent; install the program again."});
    case Outcome::UndoFailed:
        break;
    }
    return texts.say({"install_undofailed",
                      "An interrupted database update in %1 could not be undone; the databases may be "
                      "inconsistent. It is tried again at the next start:",
                      {QDir::toNativeSeparators(QDir::cleanPath(folder))},
                      recovery.system});
}

} // namespace

QStringList DescribeStartupRecovery(const Texts &texts, const StartupRecovery &recovery,
                                    const QString &folder)
{
    // The lines come in a fixed order: the outcome first, then removed leftovers, then removed
    // save files. The list is empty when the start found nothing to report.
    QStringList lines;
    const QString outcome = describeRecoveryOutcome(texts, recovery, folder);
    if (!outcome.isEmpty())
        lines << outcome;
    // Names are joined with a comma and a space: leftovers {"a.db", "b.db"} become "…were removed:
    // a.db, b.db".
    const QString separator = QStringLiteral(", ");
    if (!recovery.leftoversRemoved.isEmpty())
        lines << texts.say({"install_leftovers",
                            "Leftovers of an earlier database update were removed: %1",
                            {recovery.leftoversRemoved.join(separator)}});
    if (!recovery.savesRemoved.isEmpty())
        lines << texts.say({"startup_saves_removed",
                            "Temporary files of a save that was cut off were removed: %1",
                            {recovery.savesRemoved.join(separator)}});
    return lines;
}
