#pragma once
// The outcome of checking a database package before it is installed: why it is refused, and
// what of it is at fault.
#include <QString>

// Why a staged package is not installed. The window words each one; `file` is the package's
// file at fault, `item` and `section` what in it, `detail` the system's or library's reason.
enum class PackageFault {
    None,
    Stopped,                 // the check was told to stop
    NothingToInstall,        // no database, batch list, lang.ini, help page or picture differs
    CannotWrite,             // a staged file cannot be rewritten (detail)
    DatabaseBroken,          // file, detail
    DatabaseNoVersion,       // file is sound but holds no database version
    DatabaseNotPlain,        // file holds `item`: a view, a trigger or a table that is no plain one
    DatabaseTooSlow,         // file did not answer the check's queries within `item` seconds
    DatabaseVersionMismatch, // file holds version `item`, the version list records `detail`
    DatabaseNotNewer,        // the package's version `item` is not newer than the installed `detail`
    DatabaseNotOffered,      // the package's version `item` is not the offered `detail`
    DatabaseMissing,         // no database of the package holds its version `item`
    VersionListInvalid,      // detail
    VersionListNoDatabase,   // the version list names no database version
    InstalledListUnreadable, // the installed version_control.xml (detail)
    LangIniUnreadable,       // detail
    LangIniTooLarge,
    LangIniNoTexts,          // no texts in the language whose key prefix is `item`
    LangIniTextMissing,      // the installed file's text `item` is missing
    LangIniModelMissing,     // the installed file's model section `section` is missing
    LangIniModelError,       // the model of `section` does not load cleanly (detail)
    LangIniModelLosesPage,   // the model of `section` lacks the installed one's page `item`
    LangIniModelLosesItem,   // the model of `section` lacks or hides the installed one's parameter `item`
    BatchListUnreadable,     // file, detail
    BatchListEmpty,          // file holds no controller section
    BatchListMalformed,      // file, section
    BatchListNoDatabase,     // file has no database beside it, in the package or installed
    BatchListVersionMissing, // file names version `item` for `section`; `detail`: the database
};

struct PackageCheck {
    PackageFault fault = PackageFault::None;
    QString file;
    QString item;
    QString section;
    QString detail;
    bool ok() const { return fault == PackageFault::None; }
};
