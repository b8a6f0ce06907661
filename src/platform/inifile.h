#pragma once
// UTF-8 ini file kept in memory, with the rules the program's data files rely on:
// section and key names match without regard to letter case, sections and keys stay in
// file order, the first of duplicate keys (and of duplicate sections) wins, a missing key
// is told apart from an empty value, and comment and blank lines survive a save.
//
// The object keeps the file's own bytes and an index of where its keys and values lie.
// A write changes only the value it writes (or adds one line), so a save leaves every other
// byte as it was: comments in another encoding, line ends, spacing. A save writes nothing
// when nothing changed, and writes atomically as UTF-8 without byte-order mark.
//
// The bytes and the index are immutable and shared between copies; a write builds new ones.
// So reads are const and touch no shared mutable state: a worker thread may read (or keep a
// copy) while the GUI thread does not write. A write costs a parse of the whole file.

#include "platform/usertext.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class IniIndex;

class IniFile
{
public:
    enum class LoadStatus {
        Loaded,     // read; it holds at least one section
        Missing,    // no such file: an empty object, a save creates the file
        Empty,      // read, but there is no section in it (no bytes, or only comments)
        Unreadable, // it exists but could not be read: an empty object that never saves
    };

    IniFile() = default;
    // Loads `path` when it exists; a missing file gives an empty object.
    explicit IniFile(const QString &path);

    const QString &fileName() const { return m_path; }
    // Re-reads the file. False (and an empty object) when it exists but cannot be read.
    bool load(const QString &path, QString *error = nullptr);
    LoadStatus loadStatus() const { return m_status; }
    // Takes the bytes as the file's contents (a leading byte-order mark is dropped).
    void parse(const QByteArray &utf8);
    // The file as a save writes it.
    QByteArray serialize() const;
    // A write changed the bytes (or a byte-order mark is to be dropped) since the load.
    bool isModified() const { return m_modified; }
    // Writes the file when it was changed: a new file beside it, then renamed over the old one.
    // Never writes over a file that could not be read.
    bool save(QString *error = nullptr) const;
    // Writes the changes made through this object since it was read (or last saved) into the
    // file as it is now, so that what another editor changed meanwhile stays byte for byte:
    // only the values written here change, and only those that were changed here. A file that
    // held sections when it was read and is gone or empty now, or one that cannot be read now,
    // is not written; false with the reason.
    bool saveChanges(UserText *why = nullptr);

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

    // A value is stored on one line: line breaks in it become blanks. Reads give back what a
    // reload of the saved file gives (values without blanks at either end). Names that a
    // reload could not read as this key ("=" in it, or starting with ";", "#" or "[") are
    // not written.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeFloat(const QString &section, const QString &key, double value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);
    // Appends whole lines (UTF-8, each with its line end) at the end of the file in one write,
    // where writing many keys one by one would parse the file once per key.
    void appendLines(const QByteArray &utf8);

    // Integer text rules shared with other readers of the same files.
    static bool parseInteger(const QString &text, int *out);

private:
    bool replaceBytes(QByteArray bytes);
    // Done through this object since the load, for saveChanges to do again on the file.
    void record(std::function<void(IniFile &)> change);

    QString m_path;
    std::shared_ptr<const IniIndex> m_index; // null while empty
    LoadStatus m_status = LoadStatus::Missing;
    mutable bool m_modified = false;
    mutable std::vector<std::function<void(IniFile &)>> m_changes;
};
