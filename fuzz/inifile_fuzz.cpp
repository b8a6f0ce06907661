// lang.ini and the batch lists as files on disk: parsing keeps every byte, every listed key
// reads, and a write changes that one value (as a reload reads it) and nothing else.
#include "fuzzinput.h"
#include "platform/inifile.h"
#include "platform/iniindex.h"

#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool sameName(const QString &a, const QString &b)
{
    IniIndex::Folded fa, fb;
    IniIndex::fold(a, &fa);
    IniIndex::fold(b, &fb);
    return fa == fb;
}

QString oneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString section = in.text(24), key = in.text(24), value = in.text(48);
    const QByteArray text = in.rest();
    IniFile ini;
    ini.parse(text);

    QByteArray expected = text;
    while (expected.startsWith("\xEF\xBB\xBF"))
        expected.remove(0, 3);
    check(ini.serialize() == expected);

    const QStringList sections = ini.sections();
    for (const QString &s : sections) {
        check(ini.sectionExists(s));
        for (const QString &k : ini.keys(s)) {
            check(ini.valueExists(s, k));
            ini.readInteger(s, k, 0);
            ini.readFloat(s, k, 0);
        }
    }

    const IniFile before = ini;
    ini.writeString(section, key, value);
    check(!ini.serialize().startsWith("\xEF\xBB\xBF"));
    IniFile reloaded;
    reloaded.parse(ini.serialize());
    const QString name = key.trimmed();
    const bool storable = !name.contains(QLatin1Char('=')) && !name.contains(QLatin1Char('\n')) &&
                          !name.contains(QLatin1Char('\r')) && !name.startsWith(QLatin1Char(';')) &&
                          !name.startsWith(QLatin1Char('#')) && !name.startsWith(QLatin1Char('[')) &&
                          !section.contains(QLatin1Char('\n')) && !section.contains(QLatin1Char('\r'));
    if (storable)
        check(reloaded.readString(section, key, QStringLiteral("<none>")) == oneLine(value));
    for (const QString &s : before.sections())
        for (const QString &k : before.keys(s))
            if (!(sameName(s, section) && sameName(k, key)))
                check(reloaded.readString(s, k, QString()) == before.readString(s, k, QString()));
    check(ini.readString(section, key, QStringLiteral("<none>")) ==
          reloaded.readString(section, key, QStringLiteral("<none>")));

    ini.deleteKey(section, key);
    check(!ini.valueExists(section, key));
    ini.eraseSection(section);
    check(!ini.sectionExists(section));
    return 0;
}
