/*
 * Keeps an INI file as raw UTF-8 bytes behind an immutable IniIndex that locates sections and
 * entries. Every edit rewrites the bytes and builds a fresh index, so untouched lines, comments
 * and line breaks survive a save unchanged. Each edit that is applied is also recorded as a
 * replayable function in m_changes. save() writes the whole buffer atomically. saveChanges()
 * instead reloads the file from disk and replays only this object's changes onto it, so edits made
 * by other programs in the meantime are kept. The load status keeps both from overwriting a file
 * that could not be read.
 */
#include "platform/inifile.h"

#include "platform/iniindex.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace
{

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

const IniIndex::Entry *findEntry(const IniIndex *index, const QString &section, const QString &key)
{
    if (!index)
        return nullptr;
    const int e = index->findEntry(index->findSection(section), key);
    return e < 0 ? nullptr : &index->entries()[size_t(e)];
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A name a reload reads back as the same key: it must not end at "=" early nor turn the line
// into a comment or a section header.
bool storableKey(const QString &key)
{
    return !hasLineBreak(key) && !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char(';')) &&
           !key.startsWith(QLatin1Char('#')) && !key.startsWith(QLatin1Char('['));
}

// A value stays on its own line: each line break (CR, LF or CR LF) becomes one blank.
QByteArray storedValue(const QString &value)
{
    // Example: "a\r\nb\nc " becomes "a b c ", then is trimmed to "a b c".
    QString line = value;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed().toUtf8();
}

QByteArray keyLine(const QString &key, const QByteArray &value)
{
    // A key of blanks keeps a blank before "=": a line starting with "=" is a comment.
    const QByteArray name = key.isEmpty() ? QByteArray(" ") : key.toUtf8();
    return name + '=' + value;
}

} // namespace

IniFile::IniFile(const QString &path)
{
    load(path);
}

bool IniFile::load(const QString &path, QString *error)
{
    m_path = path;
    m_index.reset();
    m_modified = false;
    m_changes.clear();
    // The status moves from Missing to Unreadable to Empty or Loaded (in parse), so each early
    // return leaves the matching state; a file that does not exist loads successfully with no
    // index.
    m_status = LoadStatus::Missing;
    QFile file(path);
    if (!file.exists())
        return true;
    m_status = LoadStatus::Unreadable;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The size is checked before reading, so an oversized file is never read into memory.
    if (file.size() > IniIndex::kMaxBytes) {
        if (error)
            *error = QStringLiteral("the file is too large");
        return false;
    }
    // Read at its exact size: readAll() may hold twice the bytes for as long as the object lives.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    const qint64 got = file.read(bytes.data(), bytes.size());
    bytes.truncate(std::max<qint64>(got, 0));
    // A short read is cut by the truncate above; bytes beyond the reported size (a file still
    // growing) are appended here.
    if (got >= 0 && !file.atEnd())
        bytes += file.readAll(); // grown meanwhile, or a file without a size
    if (got < 0 || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    parse(bytes);
    return true;
}

void IniFile::parse(const QByteArray &utf8)
{
    m_changes.clear();
    // Bytes handed in directly are held to the same limit as load(); a buffer that is too large
    // marks the file unreadable, which also blocks save().
    if (utf8.size() > IniIndex::kMaxBytes) {
        m_index.reset();
        m_modified = false;
        m_status = LoadStatus::Unreadable;
        return;
    }
    // Editors that add a mark to every save may have left more than one.
    qsizetype marks = 0;
    // Each mark found moves marks on by the mark's length; the index is built only from the bytes
    // after the last one.
    while (QByteArrayView(utf8.constData() + marks, utf8.size() - marks).startsWith(kByteOrderMark))
        marks += kByteOrderMark.size();
    m_index = std::make_shared<const IniIndex>(marks ? utf8.mid(marks) : utf8);
    // The marks are dropped at the next save.
    m_modified = marks > 0;
    m_status = m_index->sections().empty() ? LoadStatus::Empty : LoadStatus::Loaded;
}

QByteArray IniFile::serialize() const
{
    return m_index ? m_index->bytes() : QByteArray();
}

bool IniFile::save(QString *error) const
{
    // An unreadable file is never overwritten: its contents are unknown, and this buffer holds
    // none of them.
    if (m_status == LoadStatus::Unreadable) {
        if (error)
            *error = QStringLiteral("not saved: the file could not be read");
        return false;
    }
    if (!m_modified)
        return true;
    QString why;
    if (!WriteFileAtomically(m_path, serialize(), &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_modified = false;
    m_changes.clear(); // they are in the file now
    return true;
}

bool IniFile::saveChanges(UserText *why)
{
    const QString name = QFileInfo(m_path).fileName();
    const auto fail = [why](UserText reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    // A fresh load of the file as it is on disk now; this object's own buffer is never written by
    // saveChanges.
    IniFile current;
    QString system;
    const bool read = current.load(m_path, &system);
    if (m_changes.empty()) {
        // Nothing of this object's to write; a byte-order mark in the file still goes.
        if (read && current.isModified())
            current.save();
        return true;
    }
    if (!read)
        return fail({"file_unsaved", "Cannot save %1:", {name}, system});
    // Removed or emptied on purpose, or being written by another program right now: the changes
    // alone would make a file that has lost all else.
    if (m_status == LoadStatus::Loaded && current.loadStatus() != LoadStatus::Loaded)
        return fail({"file_gone_unsaved",
                     "%1 was removed or emptied while the program ran; nothing was saved to it.",
                     {name}});
    // Replaying goes through the public writers, so each change repeats its own checks and lookups
    // against the current file contents.
    for (const auto &change : m_changes)
        change(current);
    if (!current.save(&system))
        return fail({"file_unsaved", "Cannot save %1:", {name}, system});
    m_changes.clear();
    m_modified = false;
    return true;
}

bool IniFile::replaceBytes(QByteArray bytes)
{
    if (bytes.size() > IniIndex::kMaxBytes)
        return false;
    m_index = std::make_shared<const IniIndex>(std::move(bytes));
    m_modified = true;
    return true;
}

void IniFile::record(std::function<void(IniFile &)> change)
{
    m_changes.push_back(std::move(change));
}

bool IniFile::sectionExists(const QString &section) const
{
    return m_index && m_index->findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findEntry(m_index.get(), section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    if (!m_index)
        return names;
    names.reserve(qsizetype(m_index->sections().size()));
    for (const IniIndex::Section &s : m_index->sections())
        names.append(m_index->sectionName(s));
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    const int s = m_index ? m_index->findSection(section) : -1;
    if (s < 0)
        return names;
    const IniIndex::Section &found = m_index->sections()[size_t(s)];
    for (uint32_t i = 0; i < found.entryCount; ++i)
        names.append(m_index->key(m_index->entries()[found.firstEntry + i]));
    return names;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const IniIndex::Entry *e = findEntry(m_index.get(), section, key);
    return e ? m_index->value(*e) : def;
}

bool IniFile::parseInteger(const QString &text, int *out)
{
    QString t = text.trimmed();
    bool negative = false;
    // Examples: " -0x10" gives -16 and "$ff" gives 255, while "--5" and "0x-5" are refused by the
    // sign check below.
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
    // Decimal values outside int, and negative hexadecimal below INT_MIN such as "-0xFFFFFFFF",
    // are refused instead of wrapped.
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    *out = int(signedValue);
    return true;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const IniIndex::Entry *e = findEntry(m_index.get(), section, key);
    int result = def;
    if (e && parseInteger(m_index->value(*e), &result))
        return result;
    return def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const IniIndex::Entry *e = findEntry(m_index.get(), section, key);
    int result = 0;
    // Any integer that parseInteger accepts counts, with nonzero meaning true; a word such as
    // "true" falls back to def.
    if (e && parseInteger(m_index->value(*e), &result))
        return result != 0;
    return def;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const IniIndex::Entry *e = findEntry(m_index.get(), section, key);
    if (!e)
        return def;
    bool ok = false;
    const double d = m_index->value(*e).toDouble(&ok); // QString::toDouble is locale-independent
    return ok ? d : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // A key that would not read back as the same name, or a section containing a line break,
    // leaves the file unchanged and records nothing.
    const QString name = key.trimmed();
    if (!storableKey(name) || hasLineBreak(section))
        return;
    const QByteArray stored = storedValue(value);
    const IniIndex *index = m_index.get();
    QByteArray bytes = serialize();
    const int s = index ? index->findSection(section) : -1;
    if (s >= 0) {
        const int e = index->findEntry(s, name);
        if (e >= 0) {
            const IniIndex::Entry &entry = index->entries()[size_t(e)];
            // Writing the value that is already stored changes nothing and records nothing, so an
            // unchanged setting never marks the file modified.
            if (QByteArrayView(bytes.constData() + entry.valuePos, entry.valueLen) == stored)
                return;
            bytes.replace(entry.valuePos, entry.valueLen, stored);
        } else {
            // After the section's last line, before the blank lines that end it.
            const IniIndex::Section &found = index->sections()[size_t(s)];
            const QByteArray line = keyLine(name, stored);
            const QByteArray lineBreak = index->lineBreak();
            // When insertPos follows a line break, the new line goes there with its own break;
            // otherwise a break goes in front so the line does not join the previous one.
            bytes.insert(found.insertPos, found.insertAfterBreak ? line + lineBreak : lineBreak + line);
        }
    } else {
        // A new file uses CR LF; an existing one keeps the line break its index reports.
        const QByteArray lineBreak = index ? index->lineBreak() : QByteArray("\r\n");
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += lineBreak;
        // Example: writing section "Main", key "x", value "1" into an empty buffer gives
        // "[Main]\r\nx=1\r\n".
        bytes += '[' + section.trimmed().toUtf8() + ']' + lineBreak + keyLine(name, stored) + lineBreak;
    }
    // Only an edit that fits the size limit is recorded; the replay looks the entry up again in
    // the file as it is then, editing or adding it there.
    if (replaceBytes(std::move(bytes)))
        record([section, name, value](IniFile &file) { file.writeString(section, name, value); });
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Fifteen significant digits, so 0.1 is written as "0.1" rather than as its full binary
    // expansion.
    writeString(section, key, QString::number(value, 'g', 15));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    // Every line of the key in the section goes, duplicates included.
    bool deleted = false;
    // Each pass deletes one line and rebuilds the index through replaceBytes, so the next lookup
    // finds the next duplicate; the loop ends when none is left.
    while (const IniIndex::Entry *e = findEntry(m_index.get(), section, key)) {
        const uint32_t from = m_index->lineStart(e->keyPos);
        const uint32_t to = m_index->nextLine(e->keyPos);
        replaceBytes(serialize().remove(from, to - from));
        deleted = true;
    }
    if (deleted)
        record([section, key](IniFile &file) { file.deleteKey(section, key); });
}

void IniFile::appendLines(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return;
    QByteArray bytes = serialize();
    // The appended lines start on a line of their own.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    if (replaceBytes(bytes + utf8))
        record([utf8](IniFile &file) { file.appendLines(utf8); });
}

void IniFile::eraseSection(const QString &section)
{
    // Every section of the name goes: from its header to the next header.
    if (!sectionExists(section))
        return;
    // Recorded once, before erasing; the replay erases whatever sections of that name the file
    // holds by then.
    record([section](IniFile &file) { file.eraseSection(section); });
    // Each erase rebuilds the index, so the name is looked up again until no section of it
    // remains.
    while (m_index) {
        const int s = m_index->findSection(section);
        if (s < 0)
            return;
        const auto &all = m_index->sections();
        const uint32_t from = all[size_t(s)].headerPos;
        // The last section runs to the end of the bytes.
        const uint32_t to =
            size_t(s) + 1 < all.size() ? all[size_t(s) + 1].headerPos : uint32_t(serialize().size());
        replaceBytes(serialize().remove(from, to - from));
    }
}
