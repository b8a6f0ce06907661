// A data-recorder file opened by the user: its table is read within bounds, and written back it
// reads as the same table while every other section keeps its values.
#include "platform/inifile.h"
#include "platform/iniindex.h"
#include "tools/recorderfile.h"

#include <cmath>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool isSetup(const QString &section)
{
    IniIndex::Folded a, b;
    IniIndex::fold(section, &a);
    IniIndex::fold(QStringLiteral("setup"), &b);
    return a == b;
}

bool sameTable(const RecorderTable &a, const RecorderTable &b)
{
    if (a.rows.size() != b.rows.size() || a.stats != b.stats)
        return false;
    for (qsizetype n = 0; n < a.rows.size(); ++n) {
        const RecorderFileRow &x = a.rows[n], &y = b.rows[n];
        // The file keeps two decimals.
        if (x.rpm != y.rpm || RecorderNumberText(x.voltage) != RecorderNumberText(y.voltage) ||
            RecorderNumberText(x.current) != RecorderNumberText(y.current))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const RecorderTable table = ReadRecorderFile(ini);
    check(table.rows.size() <= kRecorderMaxRecords);
    for (const RecorderFileRow &row : table.rows)
        check(std::isfinite(row.voltage) && std::isfinite(row.current));

    const IniFile before = ini;
    WriteRecorderFile(ini, table);
    IniFile reloaded;
    reloaded.parse(ini.serialize());
    check(sameTable(ReadRecorderFile(reloaded), table));
    for (const QString &s : before.sections())
        if (!isSetup(s))
            for (const QString &k : before.keys(s))
                check(reloaded.readString(s, k, QString()) == before.readString(s, k, QString()));
    return 0;
}
