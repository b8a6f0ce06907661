#pragma once
// Where the sections, keys and values of an ini file's bytes lie. Built in one pass over the
// bytes without decoding them; names are found through hash tables of their lower-case form.
// Line rules: a line is split at "\n" (a "\r" before it is no part of the line); blanks at
// either end of a line, name or value are what QString::trimmed() takes away; "[name]" opens
// a section; a line starting with ";" or "#", or without "=" after its first character, is a
// comment; anything else is key=value. Lines before the first section are kept, not read.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>
#include <vector>

class IniIndex
{
public:
    struct Section {
        uint32_t headerPos = 0; // start of the "[name]" line
        uint32_t namePos = 0;
        uint32_t nameLen = 0;
        uint32_t insertPos = 0;       // just after the section's last line that is not blank
        bool insertAfterBreak = true; // that line ends in a line break
        bool asciiName = true;
        bool shadowed = false; // an earlier section has the same name
        uint32_t firstEntry = 0;
        uint32_t entryCount = 0;
        uint32_t hash = 0;
    };
    struct Entry {
        uint32_t keyPos = 0;
        uint32_t keyLen : 31;
        uint32_t asciiKey : 1;
        uint32_t valuePos = 0;
        uint32_t valueLen = 0;
        uint32_t section = 0;
        uint32_t hash = 0; // of the folded key and the section
    };

    // The bytes of the file without a byte-order mark; at most kMaxBytes.
    explicit IniIndex(QByteArray bytes);
    static constexpr qsizetype kMaxBytes = qsizetype(1) << 30;

    const QByteArray &bytes() const { return m_bytes; }
    const std::vector<Section> &sections() const { return m_sections; }
    const std::vector<Entry> &entries() const { return m_entries; }

    // The first section of that name, -1 when there is none.
    int findSection(QStringView name) const;
    // The first entry of `key` in `section` (a result of findSection), -1 when there is none.
    int findEntry(int section, QStringView key) const;

    // The text of [pos, pos + len): invalid bytes read as U+FFFD, a leading U+FEFF is kept.
    QString text(uint32_t pos, uint32_t len) const;
    QString sectionName(const Section &s) const { return text(s.namePos, s.nameLen); }
    QString key(const Entry &e) const { return text(e.keyPos, e.keyLen); }
    QString value(const Entry &e) const { return text(e.valuePos, e.valueLen); }

    // Start of the line that holds `pos`, and the start of the line after it.
    uint32_t lineStart(uint32_t pos) const;
    uint32_t nextLine(uint32_t pos) const;
    // "\r\n" unless the file's first line break is a lone "\n".
    QByteArray lineBreak() const;

    // Bytes of the white space character QString::trimmed() removes that starts at `p`
    // (ends just before `p` for the second), 0 when there is none.
    static int blankAt(const uchar *p, const uchar *end);
    static int blankBefore(const uchar *begin, const uchar *p);

    using Folded = QVarLengthArray<char, 128>;
    // A name in the form lookups compare: trimmed, lower case, UTF-8.
    static void fold(QStringView name, Folded *out);

private:
    void scan();
    void buildTables();
    void foldSpan(uint32_t pos, uint32_t len, bool ascii, Folded *out) const;
    bool spanEquals(uint32_t pos, uint32_t len, bool ascii, const Folded &folded) const;
    // Hash of the folded name; tells whether the bytes are all ASCII.
    uint32_t spanHash(uint32_t pos, uint32_t len, bool *ascii) const;

    QByteArray m_bytes;
    std::vector<Section> m_sections;
    std::vector<Entry> m_entries;
    // Open addressing: index + 1 of the first section / entry of a name, 0 for a free slot.
    std::vector<uint32_t> m_sectionSlots;
    std::vector<uint32_t> m_entrySlots;
};
