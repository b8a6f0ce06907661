// lang.ini and the batch lists as files on disk: parsing keeps every byte, every listed key
// reads, and a write changes that one value (as a reload reads it) and nothing else.
#include "fuzzinput.h"
#include "platform/inifile.h"
#include "platform/iniindex.h"

#include <QHash>
#include <QStringDecoder>
#include <cstdlib>

namespace
{

// Aborting makes the fuzzer record the input as a crash whenever a property fails.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Two names count as one when their folded forms are equal; used below to skip the one key the
// write may change.
bool sameName(const QString &a, const QString &b)
{
    IniIndex::Folded fa, fb;
    IniIndex::fold(a, &fa);
    IniIndex::fold(b, &fb);
    return fa == fb;
}

// CR LF is replaced first so it becomes one space, not two; "a\r\nb " gives "a b".
QString oneLine(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value.trimmed();
}

// The rules read the simple way: the whole text decoded, then split into lines.
struct Reference {
    QStringList sections;
    QHash<QString, QHash<QString, QString>> values; // first section and first key of a name
    QHash<QString, QStringList> keys;

    explicit Reference(QByteArray bytes)
    {
        // Every leading copy of the three-byte prefix is stripped, as is done to `expected` in the
        // fuzz entry.
        while (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder.decode(bytes);
        QString current;
        bool reading = false;
        for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QStringView trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
                const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
                sections << name;
                current = name.toLower();
                // A section name seen before, in any case, is still listed in `sections`, but
                // reading stays off so none of its lines add keys or values.
                reading = !values.contains(current);
                if (reading)
                    values.insert(current, {});
                continue;
            }
            // A line with no '=' or with '=' first has no key and is skipped, as are blank and
            // comment lines.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (!reading || trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
                trimmed.startsWith(QLatin1Char('#')) || eq <= 0)
                continue;
            const QString key = line.left(eq).trimmed().toString();
            keys[current] << key;
            // `keys` keeps every occurrence, duplicates included, while `values` keeps only the
            // first value of each lower-cased key.
            if (!values[current].contains(key.toLower()))
                values[current].insert(key.toLower(), line.mid(eq + 1).trimmed().toString());
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    // Three length-prefixed texts are taken first, and everything left is the file text.
    const QString section = in.text(24), key = in.text(24), value = in.text(48);
    const QByteArray text = in.rest();
    IniFile ini;
    ini.parse(text);

    QByteArray expected = text;
    while (expected.startsWith("\xEF\xBB\xBF"))
        expected.remove(0, 3);
    // Parsing followed by serializing must give back the input byte for byte, less the stripped
    // prefixes.
    check(ini.serialize() == expected);

    const Reference reference(text);
    const QStringList sections = ini.sections();
    check(sections == reference.sections);
    for (const QString &s : sections) {
        check(ini.sectionExists(s));
        check(ini.keys(s) == reference.keys.value(s.toLower()));
        for (const QString &k : ini.keys(s)) {
            check(ini.readString(s, k, QString()) == reference.values.value(s.toLower()).value(k.toLower()));
            ini.readInteger(s, k, 0);
            ini.readFloat(s, k, 0);
        }
    }

    // A copy from before the write, to show that no other key changed.
    const IniFile before = ini;
    ini.writeString(section, key, value);
    check(!ini.serialize().startsWith("\xEF\xBB\xBF"));
    IniFile reloaded;
    reloaded.parse(ini.serialize());
    const QString name = key.trimmed();
    // Only a key and section that a reload reads back as the same names are checked for the
    // written value; other keys must still be unchanged.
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
    // The edited file and its reload must agree on the key, whether or not it was storable.
    check(ini.readString(section, key, QStringLiteral("<none>")) ==
          reloaded.readString(section, key, QStringLiteral("<none>")));

    // After deleteKey the value must be gone, and after eraseSection the whole section.
    ini.deleteKey(section, key);
    check(!ini.valueExists(section, key));
    ini.eraseSection(section);
    check(!ini.sectionExists(section));
    return 0;
}
