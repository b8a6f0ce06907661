#pragma once
// Settings files: the export report (readable lines, then one ini section named by the
// controller's identity with the same settings in machine form) and the import of such a
// section back into the page values. Plain code: no widgets, no controller.
#include "link/deviceidentity.h"
#include "pages/pagevalues.h"
#include "platform/usertext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The name of the section that holds the settings. Export and import both use it, so a
// file written by the program is always accepted for the same controller and firmware, and
// a demonstration model's file (no hardware, no firmware: the model's own name) only by
// that model.
QString SettingsSectionName(const ControllerIdentity &identity);

// The profile name as its entry holds it. A name with a control character (a line feed read
// from the controller) would break its line: it is written in double quotes with those
// characters as \xHH, and '\' and '"' as \\ and \"; so is a name that stands in quotes
// itself. Every other name is written as it is, as files always held it.
QString SettingsNameEntry(const QString &name);
// The name an entry holds: a quoted entry that holds escapes and nothing unescaped is read
// back; any other entry (every file written before) is the name as it stands.
QString SettingsNameFromEntry(const QString &entry);

// Texts and layout of the readable report.
struct SettingsReportTexts {
    // Reads a [common] text in the interface language: (base key, English default).
    std::function<QString(const QString &, const QString &)> text;
    int language = 2;     // TUiLanguage value of the labels
    int columnWidth = 30; // characters per option column
    int columnCount = 3;  // option columns per line (at least one is used)
};

// The option table of a combo: the entries in columns, "(+)" on the selected one.
QStringList OptionTableLines(const QStringList &options, int selected, int columnWidth, int columnCount);

// The whole export file: UTF-8 without byte-order mark, every line ending in CR LF.
QByteArray SettingsExportText(const VERSION &model, const PageValues &values,
                              const ControllerIdentity &identity, const SettingsReportTexts &texts);

// Writes `bytes` to a temporary file beside `path` and moves it into place only when it is
// complete; on failure an earlier file of that name is left as it was.
bool WriteSettingsFile(const QString &path, const QByteArray &bytes, QString *error);

// What an import sets, per listed parameter; an entry the file lacks is left as it was.
struct SettingsImportEntry {
    int index = -1;
    std::optional<int> option; // 0-based
    std::optional<double> number;
    std::optional<QString> text;
};
struct SettingsImport {
    std::optional<QString> name; // the profile name, when the pages keep profiles
    QList<SettingsImportEntry> entries;
};

enum class SettingsImportError { None, ForeignFile, Malformed };

// Reads the identity's section from an export file and checks every entry against the
// pages. On an error nothing is returned and *why names the entry at fault.
SettingsImportError ParseSettingsImport(const VERSION &model, const PageValues &values,
                                        const QByteArray &file, const ControllerIdentity &identity,
                                        SettingsImport *out, UserText *why);

// Sets the values as a user's choices would (link rules run after each changed option).
// A value equal to the one shown is left alone, so a stored byte the pages keep for the
// controller survives an import of the same settings. Returns the number of changes.
int ApplySettingsImport(const VERSION &model, PageValues &values, const SettingsImport &import);
