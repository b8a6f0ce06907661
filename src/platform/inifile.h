#pragma once
// UTF-8 ini file kept in memory, with the rules the program's data files rely on:
// section and key names match without regard to letter case, sections and keys stay in
// file order, a missing key is told apart from an empty value, comment and blank lines
// survive a save, and the file is written back atomically as UTF-8 without byte-order mark.
//
// Reads are const and touch no shared mutable state, so a worker thread may read while
// the GUI thread does not write.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class IniFile
{
public:
    IniFile() = default;
    // Loads `path` when it exists; a missing file gives an empty object.
    explicit IniFile(const QString &path);

    const QString &fileName() const { return m_path; }
    // Re-reads the file. False (and an empty object) when it exists but cannot be read.
    bool load(const QString &path, QString *error = nullptr);
    void parse(const QByteArray &utf8);
    QByteArray serialize() const;
    // Writes the whole file: a new file beside it, then renamed over the old one.
    bool save(QString *error = nullptr) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives `def`.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Read as an integer: 0 false, any other integer true; a word gives `def`.
    bool readBool(const QString &section, const QString &key, bool def) const;
    // "." is the decimal separator whatever the user's locale.
    double readFloat(const QString &section, const QString &key, double def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

    // Integer text rules shared with other readers of the same files.
    static bool parseInteger(const QString &text, int *out);

private:
    struct Line {
        QString key;   // empty for a comment or blank line
        QString value; // the value, or the raw line for a comment
        bool raw = false;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
        QHash<QString, int> index; // lower-case key -> first line holding it
    };
    static void reindex(Section &s);
    const Section *findSection(const QString &name) const;
    Section &sectionFor(const QString &name);
    const QString *findValue(const QString &section, const QString &key) const;

    QString m_path;
    QStringList m_preamble; // lines before the first section
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // lower-case name -> first section of that name
};
