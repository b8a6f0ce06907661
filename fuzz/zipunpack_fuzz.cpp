// A database update into a program folder the fuzzer lays out, then the next start: the
// package is built here from fuzz-chosen entry names, sizes and contents; the program dies at
// a fuzz-chosen point of the unpack or of the moves into place; the journal and the leftovers
// are the install's own or of the fuzzer's choosing. Whatever happens, nothing outside the
// program's own files changes: the user's files and folders in the program folder (those no
// package entry and no journal line names) and everything beside the folder stay as they
// were, and an install cut off and undone leaves the program's files as they were before it.
#include "fuzzinput.h"
#include "platform/installfolder.h"
#include "platform/installrecovery.h"
#include "platform/zipunpack.h"
#include "support/foldersnapshot.h"
#include "support/zipmaker.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
}

// The program's files before the update.
const char *const kInstalled[] = {"a_settings.db3", "lang.ini", "help/old.html"};
// Names a package entry may take: the program's files, new ones, and hostile ones.
const char *const kEntryNames[] = {
    "a_settings.db3", "lang.ini",      "help/old.html",  "help/new/page.html", "b_settings.db3",
    "help/",          "images/x.png",  "notes.txt",      "help/user.html",     "../escape.txt",
    "/tmp/abs.txt",   "help/../x.txt", "linked/x.txt",   "_install.marker",    "_unpack-AbC123/x",
    "quendral",       "help",          "lang.ini/x.txt", "a\\b.txt",           "C:x.txt",
};
// The user's files and folders ("/" at the end), some named like the program's own; "@" marks
// a link to the folder beside the program folder.
const char *const kUserNames[] = {
    "notes.txt",       "_backup-my-settings/", "_Backup-abcdef/",      "_unpack-abc123/",
    "_backup-Zz9Yy8/", "lang.ini.bak",         "_dbupdate.zip.part",   "help/user.html",
    "@linked",         "@_unpack-LnK123",      "_install.journal.bak",
};
// What a journal line may name.
const char *const kJournalKeys[] = {"staging", "backup", "add", "replace", "folder", "rm"};

QString pick(FuzzInput &in, const char *const *names, size_t count)
{
    const uint8_t choice = in.byte();
    if (choice == 0xff)
        return in.text(24); // a name of the fuzzer's own
    return QString::fromUtf8(names[choice % count]);
}

class Round
{
public:
    Round(const QString &outer) : m_program(outer + QStringLiteral("/program")), m_outside(outer + "/outside")
    {
    }

    void run(FuzzInput &in)
    {
        layOut(in);
        install(in);
        leaveJournal(in);
        const StartupRecovery recovery = RecoverInterruptedInstall(m_program.path());
        checkUsers();
        check(FolderSnapshot(m_outside.path()) == m_outsideBefore);
        if (m_undoable && !recovery.inconsistent())
            check(programFiles() == m_programBefore);
        if (!recovery.inconsistent() && m_journalKept)
            check(!QFile::exists(m_program.filePath(QLatin1String(kInstallJournalName))));
    }

private:
    void layOut(FuzzInput &in)
    {
        for (const char *name : kInstalled)
            writeFile(m_program.filePath(QLatin1String(name)), QByteArray("old ") + name);
        writeFile(m_outside.filePath(QStringLiteral("keep.txt")), "beside the program");
        writeFile(m_outside.filePath(QLatin1String(kInstallMarkerName)), kInstallMarkerText);
        for (int n = in.byte() % 5; n > 0; --n)
            addUserItem(pick(in, kUserNames, std::size(kUserNames)), in.bytes(in.byte()));
        m_outsideBefore = FolderSnapshot(m_outside.path());
        m_programBefore = programFiles();
    }

    void addUserItem(const QString &name, const QByteArray &bytes)
    {
        if (!IsSafeZipEntryName(name.startsWith(QLatin1Char('@')) ? name.mid(1) : name))
            return;
        const QString path = m_program.filePath(name.startsWith(QLatin1Char('@')) ? name.mid(1) : name);
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            return;
        if (name.startsWith(QLatin1Char('@'))) {
            QFile::link(m_outside.path(), path);
            m_users << name.mid(1);
        } else if (name.endsWith(QLatin1Char('/'))) {
            writeFile(path + QStringLiteral("notes.txt"), bytes);
            m_users << name + QStringLiteral("notes.txt");
        } else {
            writeFile(path, bytes);
            m_users << name;
        }
    }

    void install(FuzzInput &in)
    {
        QList<ZipEntry> entries;
        for (int n = 1 + in.byte() % 6; n > 0; --n) {
            const QString name = pick(in, kEntryNames, std::size(kEntryNames));
            const uint8_t size = in.byte();
            QByteArray data = in.bytes(size % 64);
            if (size >= 0xf0)
                data = QByteArray(int(size - 0xef) << 16, 'z'); // up to a MiB, past the caps below
            entries.append({name.toUtf8(), data, (size & 0x0f) == 0x0f, size == 0xee ? 8 : -1});
            m_named << name;
        }
        const QByteArray zip = MakeZip(entries);
        if (zip.isEmpty())
            return; // libzip refuses names it cannot store (one twice)
        const QString package = m_outside.filePath(QStringLiteral("../package.zip"));
        writeFile(package, zip);
        ZipUnpackOptions options;
        options.limits = {8, qint64(1) << 19, qint64(1) << 20};
        options.protectedNames = {QStringLiteral("quendral")};
        const uint8_t stop = in.byte();
        if (stop < 0x40)
            options.unpackProbe = [stop](int files) { return files < stop % 8; };
        else if (stop < 0xc0)
            options.moveProbe = [stop](int moves) { return moves < stop % 12; };
        QString error;
        QStringList files;
        const bool installed = UnpackZip(package, m_program.path(), &error, &files, options);
        QFile::remove(package);
        m_undoable = !installed;
        if (installed) {
            check(!files.isEmpty());
            for (const QString &file : files)
                check(IsSafeZipEntryName(file));
        } else {
            check(!error.isEmpty());
        }
    }

    // The journal the install left, none, one of the fuzzer's, or leftovers of a killed start.
    void leaveJournal(FuzzInput &in)
    {
        const QString journal = m_program.filePath(QLatin1String(kInstallJournalName));
        m_journalKept = QFile::exists(journal);
        switch (in.byte() % 4) {
        case 1: {
            QByteArray text = in.byte() % 2 ? "quendral-install 1\n" : QByteArray();
            const QStringList own = ownFolders();
            for (int n = in.byte() % 6; n > 0; --n) {
                const QString key = pick(in, kJournalKeys, std::size(kJournalKeys));
                const uint8_t which = in.byte();
                const QString value = which < 0x40 && !own.isEmpty() ? own[which % own.size()]
                                      : which < 0x80 ? pick(in, kUserNames, std::size(kUserNames))
                                                     : pick(in, kEntryNames, std::size(kEntryNames));
                text += key.toUtf8() + ' ' + value.toUtf8() + '\n';
                m_named << value;
            }
            writeFile(journal, text);
            m_undoable = false; // the fuzzer's journal may name anything of the program's
            m_journalKept = false;
            break;
        }
        case 2:
            QFile::remove(journal);
            m_undoable = false;
            m_journalKept = false;
            break;
        case 3:
            // A killed program's lock (a process that is gone) and an empty removal lock.
            writeFile(m_program.filePath(QLatin1String(kInstallLockName)),
                      "4194302\nquendral\n" + QSysInfo::machineHostName().toUtf8() + '\n');
            writeFile(m_program.filePath(QLatin1String(kInstallLockName)) + QStringLiteral(".rmlock"), "");
            break;
        default:
            break;
        }
    }

    QStringList ownFolders() const
    {
        QStringList names;
        for (const QString &name : QDir(m_program.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (IsOwnFolderName(name))
                names << name;
        return names;
    }

    // The user's items that nothing of the update names: each is as it was.
    void checkUsers() const
    {
        for (const QString &user : m_users) {
            // A folder entry ("help/") replaces nothing below it.
            const bool named = std::any_of(m_named.cbegin(), m_named.cend(), [&user](const QString &name) {
                return !name.isEmpty() && !name.endsWith(QLatin1Char('/')) &&
                       (user == name || user.startsWith(name + QLatin1Char('/')) ||
                        name.startsWith(user + QLatin1Char('/')));
            });
            if (named)
                continue;
            const QFileInfo info(m_program.filePath(user));
            check(info.exists() || info.isSymLink());
            if (!info.isSymLink())
                check(m_usersBefore.value(user) == readFile(info.filePath()));
        }
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The program's files and every other file in its folder, but for the user's.
    QMap<QString, QByteArray> programFiles()
    {
        QMap<QString, QByteArray> files = FolderSnapshot(m_program.path());
        if (m_usersBefore.isEmpty())
            for (const QString &user : m_users)
                m_usersBefore.insert(user, files.value(user));
        return files;
    }

    QDir m_program, m_outside;
    QStringList m_users; // relative paths of the user's files and links
    QMap<QString, QByteArray> m_usersBefore;
    QStringList m_named; // what the package's entries and the journal name
    QMap<QString, QByteArray> m_outsideBefore, m_programBefore;
    bool m_undoable = false;    // the install was cut off with the install's own journal
    bool m_journalKept = false; // that journal is still there
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir outer;
    check(outer.isValid());
    FuzzInput in(data, size);
    {
        Round round(outer.path());
        round.run(in);
    }
    for (const char *folder : {"program", "outside"}) {
        const QString path = outer.filePath(QLatin1String(folder));
        check(QDir(path).removeRecursively() || !QFileInfo::exists(path));
    }
    return 0;
}
