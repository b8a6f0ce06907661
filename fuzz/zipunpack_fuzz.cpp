// A downloaded zip package unpacked into a program folder: whatever the bytes, the folder ends
// with exactly the package's files or as it was, and a protected file is never replaced.
#include "platform/zipunpack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>

namespace
{

const QString kProtected = QStringLiteral("lang.ini");
const QByteArray kProtectedBytes = "[common]\r\n";

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
}

// Every file and folder under `root` (hidden ones too) by relative name; folders end in "/".
QSet<QString> contents(const QString &root)
{
    QSet<QString> names;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        names.insert(QDir(root).relativeFilePath(path) +
                     (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    return names;
}

// The files and the folders that hold them.
QSet<QString> withFolders(const QStringList &files)
{
    QSet<QString> names;
    for (const QString &file : files) {
        names.insert(file);
        for (qsizetype slash = file.indexOf(QLatin1Char('/')); slash >= 0;
             slash = file.indexOf(QLatin1Char('/'), slash + 1))
            names.insert(file.left(slash + 1));
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir outer;
    const QString package = outer.filePath(QStringLiteral("package.zip"));
    const QString target = outer.filePath(QStringLiteral("program"));
    writeFile(package, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    check(QDir().mkpath(target));
    writeFile(QDir(target).filePath(kProtected), kProtectedBytes);

    ZipUnpackOptions options;
    // Small caps keep each run short: a package that inflates far is refused early.
    options.limits = {64, qint64(1) << 20, qint64(4) << 20};
    options.protectedNames = {kProtected};
    QString error;
    QStringList files;
    const bool unpacked = UnpackZip(package, target, &error, &files, options);

    QSet<QString> expected = {kProtected};
    if (unpacked) {
        check(!files.isEmpty());
        for (const QString &file : files)
            check(IsSafeZipEntryName(file) && file != kProtected);
        expected += withFolders(files);
    } else {
        check(!error.isEmpty());
    }
    check(contents(target) == expected); // no staging or backup folder, journal or lock left
    QFile kept(QDir(target).filePath(kProtected));
    check(kept.open(QIODevice::ReadOnly) && kept.readAll() == kProtectedBytes);
    kept.close();
    check(QDir(target).removeRecursively() && QFile::remove(package));
    return 0;
}
