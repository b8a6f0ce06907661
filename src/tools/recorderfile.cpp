/*
 * Reads and writes the recorder table in the ini section "setup". Reading walks "rpm", "voltage"
 * and "current" keys numbered from 1 up to the stored count minus one, then the nine statistics
 * texts. Writing builds the full key list, merges it into the keys the section already holds by
 * their lower-case names, and rebuilds the section as text at the end of the file. Both directions
 * route numbers through RecorderNumberText and RecorderNumber, so a written value reads back the
 * same.
 */
#include "tools/recorderfile.h"

#include "platform/inifile.h"
#include "platform/textutils.h"

#include <QHash>

#include <cmath>

namespace
{
const QString kSection = QStringLiteral("setup");

// Builds a numbered key: key("voltage", 3) gives "voltage3".
QString key(const char *stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}
} // namespace

const std::array<const char *, 9> &RecorderStatsKeys()
{
    static const std::array<const char *, 9> keys = {"rpmavg",     "rpmmax",     "rpmmin",
                                                     "voltageavg", "voltagemax", "voltagemin",
                                                     "currentavg", "currentmax", "currentmin"};
    return keys;
}

QString RecorderNumberText(double value)
{
    return QString::number(value, 'f', 2);
}

double RecorderNumber(const QString &text)
{
    double d = 0.0;
    // A text that does not parse gives 0, so a damaged value becomes a zero reading rather than an
    // error.
    return ParseDecimal(text, &d) ? d : 0.0;
}

RecorderTable ReadRecorderFile(const IniFile &ini)
{
    RecorderTable table;
    // The count includes the empty row 0; a count the tables cannot hold is cut.
    const int count =
        qBound(1, ini.readInteger(kSection, QStringLiteral("count"), 1), kRecorderMaxRecords + 1);
    table.rows.reserve(count - 1);
    for (int n = 1; n < count; ++n) {
        RecorderFileRow row;
        row.rpm = ini.readInteger(kSection, key("rpm", n), 0);
        row.voltage = RecorderNumber(ini.readString(kSection, key("voltage", n), QString()));
        row.current = RecorderNumber(ini.readString(kSection, key("current", n), QString()));
        table.rows.append(row);
    }
    for (size_t i = 0; i < table.stats.size(); ++i)
        table.stats[i] = ini.readString(kSection, QLatin1String(RecorderStatsKeys()[i]), QString());
    return table;
}

void WriteRecorderFile(IniFile &ini, const RecorderTable &table)
{
    // Rows beyond kRecorderMaxRecords are not written, which matches the cut ReadRecorderFile
    // applies.
    const int records = int(qMin<qsizetype>(table.rows.size(), kRecorderMaxRecords));
    QList<std::pair<QString, QString>> entries;
    entries.reserve(3 * records + 10);
    // The count is one above the record number, as the reader expects: three rows write "count=4".
    entries.append({QStringLiteral("count"), QString::number(records + 1)});
    for (int n = 1; n <= records; ++n) {
        const RecorderFileRow &row = table.rows[n - 1];
        entries.append({key("rpm", n), QString::number(row.rpm)});
        entries.append({key("voltage", n), RecorderNumberText(row.voltage)});
        entries.append({key("current", n), RecorderNumberText(row.current)});
    }
    for (size_t i = 0; i < table.stats.size(); ++i)
        entries.append({QLatin1String(RecorderStatsKeys()[i]), table.stats[i]});

    // Keys already in the section keep their place (an earlier, longer table's rows stay
    // behind "count"); new keys follow in file order.
    QList<std::pair<QString, QString>> merged;
    QHash<QString, qsizetype> position;
    // Existing keys are indexed by lower-case name and only the first of a repeated key is kept;
    // the keys built above are already lower case, so the lookup below matches them however the
    // file spells them.
    for (const QString &k : ini.keys(kSection)) {
        const QString lower = k.toLower();
        if (!position.contains(lower)) {
            position.insert(lower, merged.size());
            merged.append({k, ini.readString(kSection, k, QString())});
        }
    }
    for (const auto &[k, value] : entries) {
        const auto it = position.constFind(k);
        if (it != position.constEnd()) {
            // An existing key keeps its own spelling and its place; only its value changes.
            merged[*it].second = value;
        } else {
            position.insert(k, merged.size());
            merged.append({k, value});
        }
    }
    // The section is rebuilt in one pass: adding thousands of keys one by one would cost
    // time in the square of their number.
    QString text = QLatin1Char('[') + kSection + QStringLiteral("]\r\n");
    for (const auto &[k, value] : merged)
        text += k + QLatin1Char('=') + value + QStringLiteral("\r\n");
    // Erasing and appending is what moves the section to the end of the file.
    ini.eraseSection(kSection);
    ini.appendLines(text.toUtf8());
}
