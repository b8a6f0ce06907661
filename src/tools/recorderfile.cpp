#include "tools/recorderfile.h"

#include "platform/inifile.h"

#include <cmath>

namespace
{
const QString kSection = QStringLiteral("setup");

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
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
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
    const int records = int(qMin<qsizetype>(table.rows.size(), kRecorderMaxRecords));
    ini.writeInteger(kSection, QStringLiteral("count"), records + 1);
    for (int n = 1; n <= records; ++n) {
        const RecorderFileRow &row = table.rows[n - 1];
        ini.writeString(kSection, key("rpm", n), QString::number(row.rpm));
        ini.writeString(kSection, key("voltage", n), RecorderNumberText(row.voltage));
        ini.writeString(kSection, key("current", n), RecorderNumberText(row.current));
    }
    for (size_t i = 0; i < table.stats.size(); ++i)
        ini.writeString(kSection, QLatin1String(RecorderStatsKeys()[i]), table.stats[i]);
}
