/*
 * Indexes an ini file's bytes as offsets, without copying names or values out of them. The
 * constructor caps the size, scan() walks the lines once and records each section header and
 * key=value line, and buildTables() then fills two open-addressing tables, one for section names
 * and one for keys of all sections, whose entry hashes are salted with the section index. Lookups
 * fold the asked name the same way the stored names were folded and probe the table. ASCII names
 * are hashed and compared straight from the bytes; other names are decoded, lower-cased and
 * re-encoded on both sides, so both sides always produce the same hashes.
 */
#include "platform/iniindex.h"

#include <QStringDecoder>

#include <cstring>

namespace
{

constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

inline uchar lowerAscii(uchar c)
{
    // The unsigned wrap lets one compare test 'A'..'Z': 'C' gives 2 and becomes 'c', while 'a'
    // gives 32 and bytes below 'A' give large values, so they stay as they are.
    return uchar(c - 'A') < 26u ? uchar(c + 32) : c;
}

inline uint32_t finish(uint32_t h, uint32_t salt)
{
    h ^= salt * 0x9E3779B9u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// FNV-1a over bytes already folded; for an ASCII name this equals spanHash's in-loop result, which
// lowers each byte in the same loop.
uint32_t hashFolded(const char *p, qsizetype n)
{
    uint32_t h = kFnvBasis;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ uchar(p[i])) * kFnvPrime;
    return h;
}

size_t tableSize(size_t count)
{
    // The smallest power of two of at least 8 and at least twice `count`, so masks work and a
    // table stays at most half full: count 5 gives 8, then 16 since 8 < 10. A free slot therefore
    // always ends a probe.
    size_t n = 8;
    while (n < count * 2)
        n <<= 1;
    return n;
}

} // namespace

// `end` bounds every read: a multi-byte blank cut off by the end of the span counts as no blank.
int IniIndex::blankAt(const uchar *p, const uchar *end)
{
    const uchar c = p[0];
    if (c == ' ' || (c >= 9 && c <= 13))
        return 1;
    if (c < 0x80)
        return 0;
    const qsizetype left = end - p;
    if (c == 0xC2)
        return left >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0; // U+0085, U+00A0
    if (left < 3)
        return 0;
    if (c == 0xE1)
        return p[1] == 0x9A && p[2] == 0x80 ? 3 : 0; // U+1680
    if (c == 0xE2 && p[1] == 0x80)                   // U+2000..U+200A, U+2028, U+2029, U+202F
        return (p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF ? 3 : 0;
    if (c == 0xE2)
        return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0; // U+205F
    if (c == 0xE3)
        return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0; // U+3000
    return 0;
}

int IniIndex::blankBefore(const uchar *begin, const uchar *p)
{
    const uchar c = p[-1];
    if (c == ' ' || (c >= 9 && c <= 13))
        return 1;
    if (c < 0x80)
        return 0;
    // Lead bytes are never continuation bytes, so a whole blank sequence before `p` is
    // decoded as that blank whatever precedes it.
    if (p - begin >= 2 && p[-2] == 0xC2 && (c == 0x85 || c == 0xA0))
        return 2;
    // The three-byte blanks are checked by running blankAt on the last three bytes.
    if (p - begin >= 3 && blankAt(p - 3, p) == 3)
        return 3;
    return 0;
}

namespace
{

// Trims [b, e) in place.
inline void trim(const uchar *base, uint32_t &b, uint32_t &e)
{
    while (b < e) {
        const int n = IniIndex::blankAt(base + b, base + e);
        if (!n)
            break;
        b += uint32_t(n);
    }
    while (e > b) {
        const int n = IniIndex::blankBefore(base + b, base + e);
        if (!n)
            break;
        e -= uint32_t(n);
    }
}

} // namespace

IniIndex::IniIndex(QByteArray bytes) : m_bytes(std::move(bytes))
{
    // Past kMaxBytes the index is built over nothing, so every offset fits in 32 bits and a key
    // length in its 31-bit field.
    if (m_bytes.size() > kMaxBytes)
        m_bytes.clear();
    scan();
    m_entries.shrink_to_fit(); // held for the object's life: no room left over from growing
    buildTables();
}

void IniIndex::scan()
{
    const uchar *d = reinterpret_cast<const uchar *>(m_bytes.constData());
    const uint32_t n = uint32_t(m_bytes.size());
    // A first guess of one entry per 64 bytes; growth beyond it is allowed and shrink_to_fit trims
    // the rest.
    m_entries.reserve(n / 64);
    Section *current = nullptr;
    uint32_t pos = 0;
    while (pos < n) {
        const void *found = std::memchr(d + pos, '\n', n - pos);
        const uint32_t lineEnd = found ? uint32_t(static_cast<const uchar *>(found) - d) : n;
        const uint32_t next = found ? lineEnd + 1 : n;
        uint32_t contentEnd = lineEnd;
        // A "\r" only counts when it comes right before the "\n" (or ends the file); a "\r"
        // anywhere else is part of the line.
        if (contentEnd > pos && d[contentEnd - 1] == '\r')
            --contentEnd;
        uint32_t b = pos, e = contentEnd;
        trim(d, b, e);
        // The trimmed line must start with '[' and end with ']': "  [ Main ]  " opens section
        // "Main", while "[a] x" is no header.
        if (e > b && d[b] == '[' && d[e - 1] == ']' && e - b >= 2) {
            Section s;
            s.headerPos = pos;
            uint32_t nb = b + 1, ne = e - 1;
            trim(d, nb, ne);
            s.namePos = nb;
            s.nameLen = ne - nb;
            // Starts just after the header, so a key added to a section without entries lands
            // right below its header.
            s.insertPos = next;
            s.insertAfterBreak = found != nullptr;
            s.firstEntry = uint32_t(m_entries.size());
            m_sections.push_back(s);
            // Taken again after each push_back, so the pointer never outlives a reallocation of
            // m_sections.
            current = &m_sections.back();
            bool ascii = true;
            current->hash = spanHash(nb, ne - nb, &ascii);
            current->asciiName = ascii;
        } else if (current && e > b) {
            current->insertPos = next;
            current->insertAfterBreak = found != nullptr;
            const void *eq =
                d[b] == ';' || d[b] == '#' ? nullptr : std::memchr(d + pos, '=', contentEnd - pos);
            if (eq && eq != d + pos) {
                const uint32_t at = uint32_t(static_cast<const uchar *>(eq) - d);
                uint32_t kb = pos, ke = at, vb = at + 1, ve = contentEnd;
                trim(d, kb, ke);
                trim(d, vb, ve);
                Entry entry;
                entry.keyPos = kb;
                entry.keyLen = (ke - kb) & 0x7FFFFFFFu; // the file is far shorter
                entry.valuePos = vb;
                entry.valueLen = ve - vb;
                entry.section = uint32_t(m_sections.size() - 1);
                bool ascii = true;
                // Salting with the section index gives one key different hashes in different
                // sections, so they rarely share a probe chain.
                entry.hash = finish(spanHash(kb, ke - kb, &ascii), entry.section);
                entry.asciiKey = ascii;
                m_entries.push_back(entry);
                ++current->entryCount;
            }
        }
        pos = next;
    }
}

void IniIndex::buildTables()
{
    m_sectionSlots.assign(tableSize(m_sections.size()), 0);
    const size_t sectionMask = m_sectionSlots.size() - 1;
    Folded folded;
    for (uint32_t i = 0; i < m_sections.size(); ++i) {
        Section &s = m_sections[i];
        foldSpan(s.namePos, s.nameLen, s.asciiName, &folded);
        // Only the first section of a name enters the table; a later equal name is marked shadowed
        // and never found.
        for (size_t slot = s.hash & sectionMask;; slot = (slot + 1) & sectionMask) {
            const uint32_t held = m_sectionSlots[slot];
            if (!held) {
                m_sectionSlots[slot] = i + 1;
                break;
            }
            const Section &other = m_sections[held - 1];
            if (other.hash == s.hash && spanEquals(other.namePos, other.nameLen, other.asciiName, folded)) {
                s.shadowed = true;
                break;
            }
        }
    }

    m_entrySlots.assign(tableSize(m_entries.size()), 0);
    const size_t entryMask = m_entrySlots.size() - 1;
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        // Keys of a shadowed section are left out, so a duplicate section's keys are never found.
        if (m_sections[e.section].shadowed)
            continue;
        for (size_t slot = e.hash & entryMask;; slot = (slot + 1) & entryMask) {
            const uint32_t held = m_entrySlots[slot];
            if (!held) {
                m_entrySlots[slot] = i + 1;
                break;
            }
            const Entry &other = m_entries[held - 1];
            // A different hash or section skips the costlier fold and compare.
            if (other.hash != e.hash || other.section != e.section)
                continue;
            foldSpan(e.keyPos, e.keyLen, e.asciiKey, &folded);
            if (spanEquals(other.keyPos, other.keyLen, other.asciiKey, folded))
                break; // the first of duplicate keys wins
        }
    }
}

void IniIndex::fold(QStringView name, Folded *out)
{
    // Trimmed the way stored names were, so " Key " finds "key".
    name = name.trimmed();
    out->clear();
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        out->resize(name.size());
        for (qsizetype i = 0; i < name.size(); ++i)
            (*out)[i] = char(lowerAscii(uchar(name[i].unicode())));
        return;
    }
    // QString's full lower-casing is used here; foldSpan sends stored non-ASCII names through this
    // same path, so both sides fold alike.
    const QByteArray utf8 = name.toString().toLower().toUtf8();
    out->append(utf8.constData(), utf8.size());
}

void IniIndex::foldSpan(uint32_t pos, uint32_t len, bool ascii, Folded *out) const
{
    const char *p = m_bytes.constData() + pos;
    if (ascii) {
        out->resize(len);
        for (uint32_t i = 0; i < len; ++i)
            (*out)[i] = char(lowerAscii(uchar(p[i])));
        return;
    }
    fold(text(pos, len), out);
}

bool IniIndex::spanEquals(uint32_t pos, uint32_t len, bool ascii, const Folded &folded) const
{
    // A non-ASCII stored name is folded in full and compared byte for byte; an ASCII one is
    // lowered byte by byte against `folded` without a copy.
    if (!ascii) {
        Folded mine;
        foldSpan(pos, len, false, &mine);
        return mine.size() == folded.size() &&
               std::memcmp(mine.constData(), folded.constData(), size_t(mine.size())) == 0;
    }
    if (qsizetype(len) != folded.size())
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(m_bytes.constData()) + pos;
    for (uint32_t i = 0; i < len; ++i)
        if (lowerAscii(p[i]) != uchar(folded[i]))
            return false;
    return true;
}

uint32_t IniIndex::spanHash(uint32_t pos, uint32_t len, bool *ascii) const
{
    const uchar *p = reinterpret_cast<const uchar *>(m_bytes.constData()) + pos;
    uint32_t h = kFnvBasis;
    uchar any = 0;
    for (uint32_t i = 0; i < len; ++i) {
        // `any` gets the high bit exactly when some byte is 0x80 or above.
        any |= p[i];
        h = (h ^ lowerAscii(p[i])) * kFnvPrime;
    }
    *ascii = any < 0x80;
    if (*ascii)
        return h;
    // For non-ASCII names the in-loop hash is thrown away and the folded form hashed instead,
    // matching what findSection computes.
    Folded folded;
    foldSpan(pos, len, false, &folded);
    return hashFolded(folded.constData(), folded.size());
}

int IniIndex::findSection(QStringView name) const
{
    // No section means nothing to find, so the query is not folded.
    if (m_sections.empty())
        return -1;
    Folded folded;
    fold(name, &folded);
    const uint32_t h = hashFolded(folded.constData(), folded.size());
    const size_t mask = m_sectionSlots.size() - 1;
    // The probe stops at the first free slot.
    for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = m_sectionSlots[slot];
        if (!held)
            return -1;
        const Section &s = m_sections[held - 1];
        if (s.hash == h && spanEquals(s.namePos, s.nameLen, s.asciiName, folded))
            return int(held - 1);
    }
}

int IniIndex::findEntry(int section, QStringView key) const
{
    // -1 from findSection ends up here.
    if (section < 0 || m_entries.empty())
        return -1;
    Folded folded;
    fold(key, &folded);
    // Salted with the same section index as in scan().
    const uint32_t h = finish(hashFolded(folded.constData(), folded.size()), uint32_t(section));
    const size_t mask = m_entrySlots.size() - 1;
    for (size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const uint32_t held = m_entrySlots[slot];
        if (!held)
            return -1;
        const Entry &e = m_entries[held - 1];
        if (e.hash == h && e.section == uint32_t(section) &&
            spanEquals(e.keyPos, e.keyLen, e.asciiKey, folded))
            return int(held - 1);
    }
}

QString IniIndex::text(uint32_t pos, uint32_t len) const
{
    const char *p = m_bytes.constData() + pos;
    // Only a span starting with EF BB BF needs the decoder, which keeps it as U+FEFF.
    if (len < 3 || std::memcmp(p, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(p, qsizetype(len));
    // QString::fromUtf8() would take it for a byte-order mark and drop it.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(p, qsizetype(len)));
}

uint32_t IniIndex::lineStart(uint32_t pos) const
{
    const char *d = m_bytes.constData();
    // Walks back to the byte after the previous "\n", or to 0.
    while (pos > 0 && d[pos - 1] != '\n')
        --pos;
    return pos;
}

uint32_t IniIndex::nextLine(uint32_t pos) const
{
    const uint32_t n = uint32_t(m_bytes.size());
    // A position at or past the end gives the end.
    const void *found = pos < n ? std::memchr(m_bytes.constData() + pos, '\n', n - pos) : nullptr;
    return found ? uint32_t(static_cast<const char *>(found) - m_bytes.constData()) + 1 : n;
}

QByteArray IniIndex::lineBreak() const
{
    const qsizetype at = m_bytes.indexOf('\n');
    // "a\r\nb" gives "\r\n" and "a\nb" gives "\n"; a file whose first byte is "\n" gives "\n", and
    // a file without any "\n" gives "\r\n".
    return at == 0 || (at > 0 && m_bytes[at - 1] != '\r') ? QByteArray("\n") : QByteArray("\r\n");
}
