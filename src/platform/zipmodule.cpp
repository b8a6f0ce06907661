/*
 * Provides the zip module as a Qt plugin over libzip. open() opens a package read-only with
 * libzip's consistency check and wraps it in a reader. The reader describes entries by index and
 * streams one open entry at a time. On failure it reports libzip's reason. When the failure is a
 * duplicate name, it reopens the package without the check to learn which name. The deleters let
 * unique_ptr discard archives without writing and close entry files.
 */
#include "platform/zipmodule.h"

#include <QFile>
#include <QObject>
#include <QSet>
#include <sys/stat.h>
#include <zip.h>

namespace
{

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// Symbolic links and device or pipe entries (Unix attributes) are not plain; files and
// folders are, as is every entry written by a system that stores no Unix mode.
bool isPlainEntry(zip_t *zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Attributes that cannot be read count as not plain, so such an entry is refused.
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    if (system != ZIP_OPSYS_UNIX)
        return true;
    // For entries made on Unix, the upper 16 bits hold the file mode. A type of 0 means no type
    // bits were stored; a symlink (S_IFLNK) is not plain.
    const mode_t type = (attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

class LibZipReader : public ZipReader
{
public:
    explicit LibZipReader(ZipHandle archive) : m_archive(std::move(archive)) {}

    qint64 count() const override { return zip_get_num_entries(m_archive.get(), 0); }

    Entry entry(quint64 index) const override
    {
        Entry e;
        // With ZIP_FL_ENC_GUESS libzip returns the name as UTF-8 whatever its stored encoding; the
        // name stays empty when none is given.
        if (const char *raw = zip_get_name(m_archive.get(), index, ZIP_FL_ENC_GUESS))
            e.name = QString::fromUtf8(raw);
        e.plain = isPlainEntry(m_archive.get(), index);
        zip_stat_t st;
        zip_stat_init(&st);
        // The size is kept only when libzip marks it valid; otherwise sizeKnown stays false.
        if (zip_stat_index(m_archive.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            e.sizeKnown = true;
            e.size = st.size;
        }
        return e;
    }

    bool open(quint64 index, QString *why) override
    {
        // The new entry is opened before the reset closes the one open before.
        m_entry.reset(zip_fopen_index(m_archive.get(), index, 0));
        if (!m_entry && why)
            *why = QString::fromUtf8(zip_strerror(m_archive.get()));
        return bool(m_entry);
    }

    qint64 read(char *buffer, qint64 size, QString *why) override
    {
        const zip_int64_t n = zip_fread(m_entry.get(), buffer, zip_uint64_t(size));
        if (n < 0 && why)
            *why = QString::fromUtf8(zip_file_strerror(m_entry.get()));
        return n;
    }

private:
    ZipHandle m_archive;
    EntryHandle m_entry;
};

QString zipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

ZipHandle openArchive(const QString &path, int flags, int *zipError)
{
    // ZIP_RDONLY is always added, so no caller's flags can open the package for writing.
    return ZipHandle(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | flags, zipError));
}

// The consistency check refuses a package that holds a name twice without saying which; opened
// without it, the names tell.
QString nameHeldTwice(const QString &path)
{
    int zipError = 0;
    // Opened without ZIP_CHECKCONS, a package holding a name twice still opens, and its names can
    // be listed.
    const ZipHandle archive = openArchive(path, 0, &zipError);
    if (!archive)
        return QString();
    QSet<QByteArray> seen;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw bytes are used, so names are compared exactly as stored; the first repeat found is
        // returned.
        const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw)
            continue;
        if (seen.contains(raw))
            return QString::fromUtf8(raw);
        seen.insert(raw);
    }
    return QString();
}

} // namespace

// The module's root object, handed out by QPluginLoader.
class LibZip : public QObject, public ZipModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENDRAL_ZIP_IID)
    Q_INTERFACES(ZipModule)

public:
    std::unique_ptr<ZipReader> open(const QString &path, OpenFailure *failure) const override
    {
        int zipError = 0;
        ZipHandle archive = openArchive(path, ZIP_CHECKCONS, &zipError);
        if (archive)
            return std::make_unique<LibZipReader>(std::move(archive));
        failure->why = zipErrorText(zipError);
        // ZIP_ER_EXISTS is where the duplicate name is looked up; any other failure leaves
        // nameTwice empty.
        if (zipError == ZIP_ER_EXISTS)
            failure->nameTwice = nameHeldTwice(path);
        return nullptr;
    }
};

#include "zipmodule.moc"
