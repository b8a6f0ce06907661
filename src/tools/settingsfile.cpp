/*
 * Builds the settings export, a readable report followed by an ini section named after the
 * controller, and reads such a file back. ParseSettingsImport turns the file into UTF-8, finds the
 * controller's section and checks each listed parameter's entry against the page's current limits
 * and options, collecting a SettingsImport; nothing on the pages changes until ApplySettingsImport
 * writes that import into PageValues and runs the link rules after each option change. Profile
 * names go through SettingsNameEntry and come back through SettingsNameFromEntry, which quote and
 * escape only when the plain text would not survive the ini reader.
 */
#include "tools/settingsfile.h"

#include "link/settingsdb.h"
#include "pages/linkrules.h"
#include "pages/pagecodec.h"
#include "platform/inifile.h"
#include "platform/textutils.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace
{

// Report numbers: one decimal digit, always with a point, so any machine reads them back.
QString reportNumber(double v)
{
    return QString::number(v, 'f', 1);
}

// Entry numbers: as short as exact.
QString entryNumber(double v)
{
    return QString::number(v, 'g', 15);
}

bool near(double a, double b)
{
    // Relative tolerance with an absolute floor: 100 and 100.00005 differ by 5e-5, within 1e-6 *
    // 100 = 1e-4; near zero the tolerance stays 1e-6.
    return std::abs(a - b) <= 1e-6 * qMax(1.0, qMax(std::abs(a), std::abs(b)));
}

// Characters a name entry cannot hold as they are: controls would break the line, and spaces
// other than the blank would be lost where the reader trims the value.
bool needsEscape(QChar c)
{
    // Only characters up to 0xFF are tested: a tab or a no-break space (0xA0) is escaped, while
    // any character above that range is kept as it is.
    return c.unicode() <= 0xFF && (!c.isPrint() || (c.isSpace() && c != QLatin1Char(' ')));
}

// A file without a byte-order mark that begins with two ASCII characters (as an export does)
// written as UTF-16 or UTF-32: the name of that encoding; otherwise nothing.
const char *unmarkedWideEncoding(const QByteArray &f)
{
    // UTF-32 LE would begin "A\0\0\0B\0\0\0" and UTF-16 LE "A\0B\0"; the two ASCII characters show
    // their bytes at these places.
    const auto zero = [&f](qsizetype i) { return f[i] == '\0'; };
    if (f.size() >= 8 && !zero(0) && zero(1) && zero(2) && zero(3) && !zero(4) && zero(5) && zero(6) &&
        zero(7))
        return "UTF-32 LE without a byte-order mark";
    if (f.size() >= 8 && zero(0) && zero(1) && zero(2) && !zero(3) && zero(4) && zero(5) && zero(6) &&
        !zero(7))
        return "UTF-32 BE without a byte-order mark";
    // UTF-16 without a mark is refused, even though UTF-16 with a mark is decoded below.
    if (f.size() >= 4 && !zero(0) && zero(1) && !zero(2) && zero(3))
        return "UTF-16 LE without a byte-order mark";
    if (f.size() >= 4 && zero(0) && !zero(1) && zero(2) && !zero(3))
        return "UTF-16 BE without a byte-order mark";
    return nullptr;
}

// The file as the ini reader takes it: UTF-8 with LF or CR LF line ends. A text editor that
// saved an export again may have written it as UTF-16 with its byte-order mark, or with CR
// alone at each line end. An export in an encoding that is not read is refused with its name;
// any other file is read as UTF-8 and holds no section of the program's.
bool importText(const QByteArray &file, QByteArray *utf8, UserText *why)
{
    const auto notRead = [why](const QString &encoding) {
        if (why)
            *why = {"import_encoding",
                    "the file is saved as %1, which is not read; save it as UTF-8 and import it again",
                    {encoding}};
        return false;
    };
    // The UTF-32 marks are tested first because FF FE 00 00 also begins with the UTF-16 LE mark FF
    // FE.
    if (file.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        file.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return notRead(QStringLiteral("UTF-32"));
    if (const char *wide = unmarkedWideEncoding(file))
        return notRead(QString::fromLatin1(wide));
    QByteArray text = file;
    const bool little = file.startsWith("\xFF\xFE");
    if (little || file.startsWith("\xFE\xFF")) {
        const QString encoding = little ? QStringLiteral("UTF-16 LE") : QStringLiteral("UTF-16 BE");
        // The decoder drops the mark.
        QStringDecoder decode(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString decoded = decode(file);
        // An odd number of bytes cannot be UTF-16, so it is refused as well.
        if (decode.hasError() || file.size() % 2) {
            if (why)
                *why = {
                    "import_bad_text", "the file is marked as %1 but holds bytes that are no %1", {encoding}};
            return false;
        }
        text = decoded.toUtf8();
    }
    utf8->clear();
    utf8->reserve(text.size());
    // A CR not followed by LF becomes LF, and CR LF is kept: "a\rb\r\n" becomes "a\nb\r\n".
    for (qsizetype i = 0; i < text.size(); ++i)
        utf8->append(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n') ? '\n' : text[i]);
    return true;
}

QString itemLabel(const ITEM &it, int language)
{
    return ByLanguage(language, it._cname, it._ename, it._dname, it._jname);
}

} // namespace

QString SettingsSectionName(const ControllerIdentity &id)
{
    // These two hardware families use a fixed model text and drop the firmware's first two
    // characters.
    if (id.hardware.contains(QLatin1String("QJ540")))
        return QStringLiteral("QXM-DV100A KS") + id.firmware.mid(2);
    if (id.hardware.contains(QLatin1String("QJ560")))
        return QStringLiteral("QXM-DV130A KS") + id.firmware.mid(2);
    if (id.hardware == QLatin1String("QXM-DV80A00719KT"))
        return QStringLiteral("QXM-DV80A ") + id.firmware;
    // With no hardware and no firmware, a demo section "Demo " plus the type, or a single blank
    // when the type is empty too; importers read the blank trimmed to "".
    if (id.hardware.isEmpty() && id.firmware.isEmpty())
        return id.deviceType.isEmpty() ? QStringLiteral(" ") : QStringLiteral("Demo ") + id.deviceType;
    return id.deviceType + QLatin1Char(' ') + id.hardware + QLatin1Char(' ') + id.firmware;
}

QString SettingsNameEntry(const QString &name)
{
    const QChar quote = QLatin1Char('"'), backslash = QLatin1Char('\\');
    const bool quoted = name.size() >= 2 && name.front() == quote && name.back() == quote;
    // A name is written bare unless it holds a character needing escape or is itself wrapped in
    // quotes; quoting the latter keeps the reader from stripping its own quotes.
    if (!quoted && std::none_of(name.begin(), name.end(), needsEscape))
        return name;
    QString entry = quote;
    for (QChar c : name) {
        if (c == quote || c == backslash)
            entry += QString(backslash) + c;
        else if (needsEscape(c))
            entry += QLatin1String("\\x") +
                     QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            entry += c;
    }
    return entry + quote;
}

QString SettingsNameFromEntry(const QString &entry)
{
    const QChar quote = QLatin1Char('"'), backslash = QLatin1Char('\\');
    // An unquoted entry is the name itself.
    if (entry.size() < 2 || entry.front() != quote || entry.back() != quote)
        return entry;
    const QString inner = entry.mid(1, entry.size() - 2);
    QString name;
    bool escaped = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A bare quote inside cannot come from SettingsNameEntry, so the whole entry is taken
        // literally.
        if (c == quote)
            return entry;
        if (c != backslash) {
            name += c;
            continue;
        }
        const QChar next = i + 1 < inner.size() ? inner[i + 1] : QChar();
        if (next == quote || next == backslash) {
            name += next;
            i += 1;
        } else if (next == QLatin1Char('x') && i + 3 < inner.size() && IsHexText(inner.mid(i + 2, 2))) {
            name += QChar(inner.mid(i + 2, 2).toUShort(nullptr, 16));
            i += 3;
        } else {
            return entry;
        }
        escaped = true;
    }
    // A quoted entry without any escape was never written by SettingsNameEntry, so its quotes
    // belong to the name.
    return escaped ? name : entry;
}

QStringList OptionTableLines(const QStringList &options, int selected, int columnWidth, int columnCount)
{
    // A negative width counts as 0 and fewer than one column as one.
    const int w = qMax(0, columnWidth);
    const int c = qMax(1, columnCount);
    QStringList lines;
    QString buffer;
    for (int i = 0; i < options.size(); ++i) {
        const QString entry = options[i] + (i == selected ? QStringLiteral("(+)") : QString());
        buffer += entry;
        // Each entry but the last is padded to the column width; longer entries are not cut.
        if (i != options.size() - 1 && entry.size() < w)
            buffer += QString(w - entry.size(), QLatin1Char(' '));
        // Columns are filled by characters, but a line is cut by its UTF-8 length.
        if (i % c == c - 1 || buffer.toUtf8().size() > qint64(c - 1) * w) {
            lines << TrimControls(buffer);
            buffer.clear();
        }
    }
    // The remaining short line is kept only if it holds more than blanks.
    if (!buffer.trimmed().isEmpty())
        lines << TrimControls(buffer);
    return lines;
}

QByteArray SettingsExportText(const VERSION &model, const PageValues &values, const ControllerIdentity &id,
                              const SettingsReportTexts &texts)
{
    // Without a text lookup every caption is its English default.
    auto T = [&](const char *key, const char *def) {
        const QString d = QString::fromUtf8(def);
        return texts.text ? texts.text(QLatin1String(key), d) : d;
    };
    // lang.ini values lose their trailing blanks: a label keeps one before its value.
    auto label = [&](const char *key, const char *def) {
        QString text = T(key, def);
        if (!text.isEmpty() && !text.back().isSpace())
            text += QLatin1Char(' ');
        return text;
    };
    QStringList report;
    QStringList entries;
    report << T("export_top", "*****************************************Device Information"
                              "****************************************");
    report << label("export_hardware", "Hardware version: ") + HardwareModelName(id.hardware);
    report << label("export_firmware", "Firmware version: ") + DisplayVersion(id.firmware, id.hardware);
    report << QString();
    report << T("export_bottom", "*********************************************Settings"
                                 "**********************************************");
    if (values.profileRow) {
        report << QLatin1Char('[') + T("lMode", "Mode: ") + QLatin1Char(']');
        // A profile index outside the list gives an empty line.
        report << (values.profile >= 0 && values.profile < values.profiles.size()
                       ? values.profiles[values.profile]
                       : QString());
        report << QString();
        report << QLatin1Char('[') + T("lName", "Name: ") + QLatin1Char(']');
        report << SettingsNameEntry(values.profileName);
        entries << QStringLiteral("name=") + SettingsNameEntry(values.profileName);
    }
    report << QString();

    for (int k : ListedParameters(model)) {
        const ITEM &it = model.items[size_t(k)];
        const PageValue &v = values.items[size_t(k)];
        const QString n = QString::number(k + 1);
        const int mode = it._mode;
        // Hidden and display-only parameters get neither a report block nor an entry, only the
        // blank line below.
        if (mode != imHidden && mode != imDisplay) {
            report << n + QStringLiteral(".[") + itemLabel(it, texts.language) + QLatin1Char(']');
            if (ModeIsTrack(mode)) {
                // A track is stored by its number alone; other kinds store their 1-based option (0
                // when none is chosen) and, under key "<n>t", a spin's number or a curve's or
                // table's text.
                entries << n + QLatin1Char('=') + entryNumber(v.number);
            } else {
                report << OptionTableLines(v.options, v.option, texts.columnWidth, texts.columnCount);
                entries << n + QLatin1Char('=') + QString::number(v.option >= 0 ? v.option + 1 : 0);
                if (ModeHasSpin(mode))
                    entries << n + QStringLiteral("t=") + entryNumber(v.number);
                else if (ModeIsCurve(mode) || ModeIsTable(mode))
                    entries << n + QStringLiteral("t=") + v.text;
            }
            if (ModeIsTrack(mode) || ModeHasSpin(mode)) {
                report << QStringLiteral("Min:") + reportNumber(v.minimum);
                report << QStringLiteral("Max:") + reportNumber(v.maximum);
                report << QStringLiteral("Val:") + reportNumber(v.number);
            }
        }
        report << QString();
    }
    // The ini section comes after the report, headed by SettingsSectionName, the name
    // ParseSettingsImport looks for.
    report << QLatin1Char('[') + SettingsSectionName(id) + QLatin1Char(']');
    report << entries;

    QByteArray out;
    for (const QString &line : report)
        out += line.toUtf8() + "\r\n";
    return out;
}

bool WriteSettingsFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

SettingsImportError ParseSettingsImport(const VERSION &model, const PageValues &values,
                                        const QByteArray &file, const ControllerIdentity &identity,
                                        SettingsImport *out, UserText *why)
{
    QByteArray utf8;
    if (!importText(file, &utf8, why))
        return SettingsImportError::Malformed;
    IniFile ini;
    ini.parse(utf8);
    // Section names are read trimmed: "[ ]" (no identity at all) is the section "".
    const QString section = SettingsSectionName(identity).trimmed();
    if (!ini.sectionExists(section)) {
        if (why)
            *why = {"import_no_section", "The file holds no section [%1].", {section}};
        return SettingsImportError::ForeignFile;
    }
    auto fail = [&](const QString &key, UserText what) {
        if (why)
            *why = UserText("import_entry", "Entry \"%1\" of [%2]: %3", {key, section}).with(std::move(what));
        return SettingsImportError::Malformed;
    };
    auto has = [&](const QString &key) { return ini.valueExists(section, key); };
    auto read = [&](const QString &key) { return ini.readString(section, key, QString()); };

    SettingsImport result;
    int found = 0;
    // The name counts only on pages that have a profile row; elsewhere a "name" entry is ignored.
    if (values.profileRow && has(QStringLiteral("name"))) {
        result.name = SettingsNameFromEntry(read(QStringLiteral("name")));
        // The pages show only what the controller's name field keeps.
        if (!ProfileNameFits(*result.name))
            return fail(QStringLiteral("name"),
                        {"import_name",
                         "the controller keeps at most %1 Western European characters",
                         {QString::number(kProfileNameBytes)}});
        ++found;
    }
    for (int k : ListedParameters(model)) {
        const PageValue &v = values.items[size_t(k)];
        const int mode = model.items[size_t(k)]._mode;
        if (mode == imHidden || mode == imDisplay)
            continue;
        const QString n = QString::number(k + 1);
        const QString nt = n + QLatin1Char('t');
        SettingsImportEntry e;
        e.index = k;
        if (ModeIsTrack(mode)) {
            if (has(n)) {
                double x = 0;
                if (!ParseDecimal(read(n), &x))
                    return fail(n, {"import_not_number", "not a number"});
                // Tracks allow only 1e-6 beyond their limits and keep the value unclamped; spins
                // below use near() and clamp instead.
                if (x < v.minimum - 1e-6 || x > v.maximum + 1e-6)
                    return fail(n, {"import_outside",
                                    "%1 lies outside %2 to %3",
                                    {read(n), reportNumber(v.minimum), reportNumber(v.maximum)}});
                e.number = x;
            }
        } else {
            if (has(n)) {
                int option = 0;
                if (!IniFile::parseInteger(read(n), &option))
                    return fail(n, {"import_not_whole", "not a whole number"});
                // 0 is allowed and means no choice; values above the option count are refused:
                // with 3 options, 4 fails.
                if (option < 0 || option > v.options.size())
                    return fail(n, {"import_no_option",
                                    "option %1 does not exist (1 to %2)",
                                    {QString::number(option), QString::number(v.options.size())}});
                // 0: nothing was chosen when the file was written; the pages keep theirs.
                if (option > 0)
                    e.option = option - 1;
            }
            if (ModeHasSpin(mode) && has(nt)) {
                double x = 0;
                if (!ParseDecimal(read(nt), &x))
                    return fail(nt, {"import_not_number", "not a number"});
                if (x < v.minimum && !near(x, v.minimum))
                    return fail(nt,
                                {"import_below", "%1 lies below %2", {read(nt), reportNumber(v.minimum)}});
                if (x > v.maximum && !near(x, v.maximum))
                    return fail(nt,
                                {"import_above", "%1 lies above %2", {read(nt), reportNumber(v.maximum)}});
                // A value just outside a limit but within near() is set to that limit.
                e.number = qBound(v.minimum, x, v.maximum);
            } else if ((ModeIsCurve(mode) || ModeIsTable(mode)) && has(nt)) {
                const QString text = read(nt);
                // The text must have as many digits as the page's current text, any even length
                // when the page holds none, e.g. 16 digits against a 16-digit curve.
                const qsizetype digits = v.text.isEmpty() ? text.size() : v.text.size();
                if (!IsHexText(text) || text.size() != digits || text.size() % 2)
                    return fail(nt,
                                {"import_not_hex", "not a hex text of %1 digits", {QString::number(digits)}});
                e.text = text.toUpper();
            }
        }
        // A parameter with any entry counts as found, even when it brings nothing to apply, such
        // as option 0.
        found += has(n) || has(nt);
        // Entries with nothing to set are dropped, so the import lists only real changes.
        if (e.option || e.number || e.text)
            result.entries << e;
    }
    // A section with none of these pages' entries is treated as a malformed file, not a foreign
    // one.
    if (found == 0) {
        if (why)
            *why = {"import_nothing", "The section [%1] holds no settings of these pages.", {section}};
        return SettingsImportError::Malformed;
    }
    if (out)
        *out = result;
    return SettingsImportError::None;
}

int ApplySettingsImport(const VERSION &model, PageValues &values, const SettingsImport &import)
{
    int changes = 0;
    // A name that differs only by the blanks that pad it keeps them.
    if (import.name && values.profileRow && *import.name != values.profileName &&
        *import.name != values.profileName.trimmed()) {
        values.setProfileName(*import.name);
        ++changes;
    }
    for (const SettingsImportEntry &e : import.entries) {
        const PageValue *v = values.value(e.index);
        // An index the values cannot resolve is skipped rather than failing the whole import.
        if (!v)
            continue;
        if (e.option && *e.option != v->option && values.chooseOption(e.index, *e.option)) {
            // Rules run right after each option change, so entries later in the list see the
            // values they set.
            LinkRuleRunner(model, values).optionChanged(e.index);
            ++changes;
        }
        // A rule of an earlier option may have forced this one: the file has the last word.
        if (e.number && !near(*e.number, v->number) && values.setNumber(e.index, *e.number))
            ++changes;
        // Texts compare case-insensitively because the parser uppercases them, so a lower-case
        // page text is not counted as changed.
        if (e.text && e.text->compare(v->text, Qt::CaseInsensitive) != 0 && values.setText(e.index, *e.text))
            ++changes;
    }
    return changes;
}
