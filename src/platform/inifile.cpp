#include "platform/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace
{
QString lowerName(const QString &name)
{
    return name.trimmed().toLower();
}
} // namespace

void IniFile::reindex(Section &s)
{
    s.index.clear();
    for (int i = 0; i < int(s.lines.size()); ++i) {
        const Line &l = s.lines[size_t(i)];
        if (!l.raw && !s.index.contains(l.key.toLower()))
            s.index.insert(l.key.toLower(), i);
    }
}

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path, QString *error)
{
    m_path = path;
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    parse(file.readAll());
    return true;
}

void IniFile::parse(const QByteArray &utf8)
{
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    Section *current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0)
            end = n;
        QStringView line = QStringView(text).mid(pos, end - pos);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        pos = end + 1;
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed().toString();
            m_sections.push_back(Section{name, {}, {}});
            // The first section of a name is the one lookups see.
            if (!m_sectionIndex.contains(name.toLower()))
                m_sectionIndex.insert(name.toLower(), int(m_sections.size() - 1));
            current = &m_sections.back();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment = trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
                             trimmed.startsWith(QLatin1Char('#')) || eq <= 0;
        if (!current) {
            m_preamble.append(line.toString());
            continue;
        }
        if (comment) {
            current->lines.push_back(Line{QString(), line.toString(), true});
            continue;
        }
        Line entry{line.left(eq).trimmed().toString(), line.mid(eq + 1).trimmed().toString(), false};
        const QString lower = entry.key.toLower();
        if (!current->index.contains(lower))
            current->index.insert(lower, int(current->lines.size()));
        current->lines.push_back(std::move(entry));
    }
}

QByteArray IniFile::serialize() const
{
    QString out;
    out.reserve(1 << 12);
    for (const QString &line : m_preamble)
        out += line + QLatin1String("\r\n");
    for (const Section &s : m_sections) {
        out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Line &l : s.lines) {
            if (l.raw)
                out += l.value;
            else
                out += l.key + QLatin1Char('=') + l.value;
            out += QLatin1String("\r\n");
        }
    }
    return out.toUtf8();
}

bool IniFile::save(QString *error) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(serialize());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(lowerName(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[size_t(*it)];
}

IniFile::Section &IniFile::sectionFor(const QString &name)
{
    if (const Section *s = findSection(name))
        return const_cast<Section &>(*s);
    m_sections.push_back(Section{name.trimmed(), {}, {}});
    m_sectionIndex.insert(lowerName(name), int(m_sections.size() - 1));
    return m_sections.back();
}

const QString *IniFile::findValue(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->index.constFind(lowerName(key));
    return it == s->index.constEnd() ? nullptr : &s->lines[size_t(*it)].value;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findValue(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    names.reserve(qsizetype(m_sections.size()));
    for (const Section &s : m_sections)
        names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Line &l : s->lines)
            if (!l.raw)
                names.append(l.key);
    return names;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const QString *v = findValue(section, key);
    return v ? *v : def;
}

bool IniFile::parseInteger(const QString &text, int *out)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        t.remove(0, 2);
        base = 16;
    } else if (t.startsWith(QLatin1Char('$'))) {
        t.remove(0, 1);
        base = 16;
    }
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedValue = negative ? -v : v;
    // Hexadecimal may spell the full 32-bit pattern (0xFFFFFFFF is -1).
    if (base == 16 && !negative && v <= 0xFFFFFFFFLL) {
        *out = int(quint32(v));
        return true;
    }
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    *out = int(signedValue);
    return true;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const QString *v = findValue(section, key);
    int result = def;
    if (v && parseInteger(*v, &result))
        return result;
    return def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const QString *v = findValue(section, key);
    int result = 0;
    if (v && parseInteger(*v, &result))
        return result != 0;
    return def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const QString *v = findValue(section, key);
    if (!v)
        return def;
    bool ok = false;
    const double d = v->trimmed().toDouble(&ok); // QString::toDouble is locale-independent
    return ok ? d : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section &s = sectionFor(section);
    const QString lower = lowerName(key);
    if (const auto it = s.index.constFind(lower); it != s.index.constEnd()) {
        s.lines[size_t(*it)].value = value;
        return;
    }
    // Append after the last key, before trailing blank lines, so sections stay readable.
    size_t at = s.lines.size();
    while (at > 0 && s.lines[at - 1].raw && s.lines[at - 1].value.trimmed().isEmpty())
        --at;
    s.lines.insert(s.lines.begin() + qsizetype(at), Line{key.trimmed(), value, false});
    reindex(s);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, QString::number(value, 'g', 15));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const Section *found = findSection(section);
    if (!found)
        return;
    Section &s = const_cast<Section &>(*found);
    const QString lower = lowerName(key);
    std::erase_if(s.lines, [&](const Line &l) { return !l.raw && l.key.toLower() == lower; });
    reindex(s);
}

void IniFile::eraseSection(const QString &section)
{
    const QString lower = lowerName(section);
    std::erase_if(m_sections, [&](const Section &s) { return s.name.toLower() == lower; });
    m_sectionIndex.clear();
    for (int i = int(m_sections.size()) - 1; i >= 0; --i)
        m_sectionIndex.insert(m_sections[size_t(i)].name.toLower(), i);
}
