// Builds the sample settings databases and firmware batch lists beside the program.
//
//   quendral-dbgen <source folder> <program folder>
//
// Every "<name>_settings.sql" of the source folder becomes "<name>_settings.db3" (schema.sql,
// then the file's rows, then one encrypted firmware image per software row), and every
// "<name>_version_control.ini" is copied as it is.
#include "platform/crypto.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <sqlite3.h>

namespace
{

// Writes the message to stderr after the tool's name and ends the process with status 1; every
// failure in this tool ends here, so no function below returns an error to its caller.
[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "quendral-dbgen: %s\n", qPrintable(message));
    std::exit(1);
}

// Returns the whole file as bytes; a file that cannot be opened ends the run instead of giving an
// empty result.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

// Deterministic filler, so a rebuild gives the same images.
class Filler
{
public:
    // Folds each seed byte, taken as unsigned so the result does not depend on the signedness of
    // char, into the state by xor and then multiply; a zero result is replaced by 1, because the
    // xor-shift steps in next() would keep a zero state at zero forever.
    explicit Filler(const QByteArray &seedText)
    {
        m_state = 1469598103934665603ull;
        for (char c : seedText)
            m_state = (m_state ^ uint8_t(c)) * 1099511628211ull;
        if (m_state == 0)
            m_state = 1;
    }
    // Three xor-shift steps advance the state; the multiply only changes the returned value, not
    // the state, and callers use its top byte or a remainder of it.
    uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 2685821657736338717ull;
    }

private:
    uint64_t m_state;
};

// Cuts the UTF-8 text to 16 bytes and pads with NULs to exactly 16; for example "V1.2" gives 4
// bytes and 12 NULs.
QByteArray field16(const QString &text)
{
    QByteArray f = text.toUtf8().left(16);
    f.append(16 - f.size(), '\0');
    return f;
}

// Hex text of `bytes`, `perLine` bytes to a line, lines ended by CR LF.
QByteArray hexLines(const QByteArray &bytes, int perLine, bool upper, bool breakAfterLast)
{
    QByteArray text;
    for (int i = 0; i < bytes.size(); i += perLine) {
        QByteArray line = bytes.mid(i, perLine).toHex();
        text += upper ? line.toUpper() : line;
        // Every line but the last gets CR LF, and the last gets one only if breakAfterLast; 40
        // bytes at 32 per line give 64 and 16 hex characters, and with breakAfterLast false only
        // the first line ends in CR LF.
        if (breakAfterLast || i + perLine < bytes.size())
            text += "\r\n";
    }
    return text;
}

// The decrypted image: two little-endian lengths, part 1 as hex text, its MD5 as 32 lower-case
// hex characters, part 2 as hex text, 32 trailing characters (the MD5 of part 2).
// Part 1 opens with the identity the controller reports after the upgrade: firmware,
// hardware and device type, 16 bytes each, NUL-padded.
QByteArray buildImage(const QString &deviceType, const QString &hardware, const QString &firmware)
{
    // The seed is the three identity strings joined by '|', so the same identity always gives the
    // same image bytes.
    Filler fill((deviceType + QLatin1Char('|') + hardware + QLatin1Char('|') + firmware).toUtf8());
    // Part 1 starts with 64 fixed bytes: three 16-byte fields and 16 NULs, then filler.
    QByteArray part1 = field16(firmware) + field16(hardware) + field16(deviceType) + QByteArray(16, '\0');
    // 16 times 0 to 15 gives a part-1 size from 1024 to 1264 bytes, always a multiple of 16; part
    // 2 below is 3000 to 3999 bytes.
    const int size1 = 1024 + 16 * int(fill.next() % 16);
    while (part1.size() < size1)
        part1.append(char(fill.next() >> 56));
    QByteArray part2;
    const int size2 = 3000 + int(fill.next() % 1000);
    while (part2.size() < size2)
        part2.append(char(fill.next() >> 56));

    // Part 1 is upper-case hex at 32 bytes (64 characters) per line with every line ended; a
    // 1024-byte part 1 gives 32 lines of 66 characters, 2112 in all. Part 2 is lower-case, 64
    // bytes per line, with no break after the last line.
    const QByteArray text1 = hexLines(part1, 32, true, true);
    const QByteArray text2 = hexLines(part2, 64, false, false);
    // Writes the value low byte first.
    auto le32 = [](int32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
        return b;
    };
    // Each length counts its hex text plus the 32-character MD5 that follows it; a 2112-character
    // text1 gives 2144.
    QByteArray image = le32(int32_t(text1.size()) + 32) + le32(int32_t(text2.size()) + 32);
    image += text1;
    image += HashToHex("md5", text1).toLatin1();
    image += text2;
    image += HashToHex("md5", text2).toLatin1();
    return image;
}

// Runs every statement in `sql`; on failure the message from sqlite3_exec, or else the
// connection's error, is freed and reported under `what`.
void exec(sqlite3 *db, const QByteArray &sql, const QString &what)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        die(QStringLiteral("%1: %2").arg(what, reason));
    }
}

void fillImages(sqlite3 *db, const QString &what)
{
    // Rows come from software joined to controller and splash, so a software row with no matching
    // controller or splash gets no image. Column 1 (version) names the image, column 2 gives the
    // firmware, 3 the hardware and 4 the device type.
    const char *rows = "select a.key, a.version, a.bootloader_version, b.name, c.title from software a "
                       "join controller b on a.controller_key=b.key join splash c on b.splash_key=c.key";
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *update = nullptr;
    if (sqlite3_prepare_v2(db, rows, -1, &select, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "update software set bootloader=? where key=?", -1, &update, nullptr) !=
            SQLITE_OK)
        die(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
    auto text = [select](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                                 sqlite3_column_bytes(select, column));
    };
    int count = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const sqlite3_int64 key = sqlite3_column_int64(select, 0);
        const QString name = text(1);
        // The controller reports the version without the release marks "@" and "$".
        QString firmware = text(2);
        while (firmware.endsWith(QLatin1Char('@')) || firmware.endsWith(QLatin1Char('$')))
            firmware.chop(1);
        const QByteArray plain = buildImage(text(4), text(3), firmware);
        // The key text is the plain image's size in decimal followed by the version; a 6000-byte
        // image of version "1.4" gives "60001.4", so the same version with another image size gets
        // another key.
        const QByteArray keyText = QByteArray::number(plain.size()) + name.toUtf8();
        QByteArray sealed;
        UserText error;
        if (!EaxEncrypt(keyText, QByteArrayLiteral("quartzend"), plain, &sealed, &error))
            die(QStringLiteral("%1: image %2: %3").arg(what, name, error.inEnglish()));
        // SQLITE_TRANSIENT makes SQLite copy the blob, since `sealed` is destroyed at the end of
        // each pass; reset lets the one update run again with the next row's bindings.
        sqlite3_bind_blob(update, 1, sealed.constData(), int(sealed.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, key);
        if (sqlite3_step(update) != SQLITE_DONE)
            die(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_reset(update);
        ++count;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    // A source with no software rows ends the run instead of giving a database without images.
    if (count == 0)
        die(QStringLiteral("%1: no software rows").arg(what));
}

void buildDatabase(const QString &schema, const QString &source, const QString &target)
{
    // The database is built under a .tmp name and renamed only after commit; a stale temp file is
    // removed first so the schema is run on an empty file.
    const QString temp = target + QStringLiteral(".tmp");
    QFile::remove(temp);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        die(QStringLiteral("cannot create %1: %2").arg(temp, QString::fromUtf8(sqlite3_errmsg(db))));
    // Schema, rows and images all run in one transaction, and any failure exits before commit.
    exec(db, "begin", temp);
    exec(db, readFile(schema), schema);
    exec(db, readFile(source), source);
    fillImages(db, source);
    exec(db, "commit", temp);
    sqlite3_close(db);
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(target);
    if (!QFile::rename(temp, target))
        die(QStringLiteral("cannot write %1").arg(target));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        die(QStringLiteral("usage: quendral-dbgen <source folder> <program folder>"));
    const QDir sources(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // Creates the program folder and any missing parents; it succeeds too when the folder already
    // exists.
    if (!QDir().mkpath(out.path()))
        die(QStringLiteral("cannot create %1").arg(out.path()));

    const QString schema = sources.filePath(QStringLiteral("schema.sql"));
    // Sorted by name so databases are built in a fixed order; "car_settings.sql" becomes
    // "car_settings.db3" through completeBaseName.
    const QStringList databases =
        sources.entryList({QStringLiteral("*_settings.sql")}, QDir::Files, QDir::Name);
    if (databases.isEmpty())
        die(QStringLiteral("no *_settings.sql in %1").arg(sources.path()));
    for (const QString &name : databases)
        buildDatabase(schema, sources.filePath(name),
                      out.filePath(QFileInfo(name).completeBaseName() + ".db3"));

    // QFile::copy does not overwrite, so each old list is removed before the copy.
    for (const QString &name : sources.entryList({QStringLiteral("*_version_control.ini")}, QDir::Files)) {
        const QString target = out.filePath(name);
        QFile::remove(target);
        if (!QFile::copy(sources.filePath(name), target))
            die(QStringLiteral("cannot write %1").arg(target));
    }
    return 0;
}
