/*
 * Writes a file whole under a temporary sibling name and renames it over the target.
 * OwnTemporaryName builds that name from the target's name, a random part and a check derived by
 * hash. IsOwnTemporaryName recomputes the check to recognise leftovers. CreateOwnTemporaryFile
 * retries names until one is new, and WriteFileAtomically follows links to the real file, writes,
 * syncs and renames.
 */
#include "platform/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{

const QLatin1String kTag(".~save-");
constexpr qsizetype kRandomLength = 8;
constexpr qsizetype kCheckLength = 8;
// Names already taken are tried again with another random part.
constexpr int kMaxAttempts = 100;
// Links followed to the file a save replaces.
constexpr int kMaxLinkDepth = 40;
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The check is the first 8 hex digits of a SHA-256 over a fixed prefix, the target name and the
// random part, so a name that only copies the shape fails the comparison in IsOwnTemporaryName.
QString checkOf(const QString &name, QStringView random)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView("quendral temporary save\n"));
    hash.addData(name.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(random.toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(kCheckLength));
}

bool isRandomPart(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file a save of `path` replaces: the end of a chain of links.
QFileInfo savedFile(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    // A chain longer than kMaxLinkDepth, or a loop, still ends on a link; the path itself is then
    // used as given.
    return info.isSymLink() ? QFileInfo(path) : info;
}

} // namespace

QString OwnTemporaryName(const QString &name)
{
    QString random;
    for (qsizetype i = 0; i < kRandomLength; ++i)
        random += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    return name + kTag + random + QLatin1Char('-') + checkOf(name, random);
}

bool IsOwnTemporaryName(const QString &fileName, QString *savedName)
{
    // ".~save-" (7) + 8 random + "-" + 8 check = 24 characters; the name must be longer, so at
    // least one character of the saved name remains.
    const qsizetype tail = kTag.size() + kRandomLength + 1 + kCheckLength;
    if (fileName.size() <= tail)
        return false;
    const qsizetype at = fileName.size() - tail;
    const QStringView view(fileName);
    const QStringView random = view.mid(at + kTag.size(), kRandomLength);
    if (view.mid(at, kTag.size()) != kTag || !isRandomPart(random) ||
        view.at(at + kTag.size() + kRandomLength) != QLatin1Char('-'))
        return false;
    const QString name = fileName.left(at);
    if (view.right(kCheckLength) != checkOf(name, random))
        return false;
    if (savedName)
        *savedName = name;
    return true;
}

bool CreateOwnTemporaryFile(const QString &path, QFile *file)
{
    const QFileInfo target(path);
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        file->setFileName(target.dir().filePath(OwnTemporaryName(target.fileName())));
        // NewOnly makes open fail on an existing name, so no existing file is ever reused or
        // truncated; another random name is tried only while something is at the name.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // Nothing at the name means open failed for another reason, such as a missing folder or no
        // write permission, which a new name would not cure.
        if (!present(file->fileName()))
            return false;
    }
    return false;
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo target = savedFile(path);
    QFile temporary;
    if (!CreateOwnTemporaryFile(target.filePath(), &temporary)) {
        *error = temporary.errorString();
        return false;
    }
    // Permissions are set before any bytes are written, so the file that replaces the target never
    // appears with different permissions.
    if (target.exists())
        temporary.setPermissions(target.permissions());
    QString why;
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        why = temporary.errorString();
    else if (::fsync(temporary.handle()) != 0)
        why = systemReason();
    temporary.close();
    // Renaming only after close and fsync means the name points to content already on the disk.
    // The rename targets the end of the link chain, so a link at `path` stays and points to the
    // new file.
    if (why.isEmpty() && std::rename(QFile::encodeName(temporary.fileName()).constData(),
                                     QFile::encodeName(target.filePath()).constData()) != 0)
        why = systemReason();
    if (why.isEmpty())
        return true;
    // Whether writing, syncing or renaming failed, the target was never replaced; only the
    // temporary file is removed.
    temporary.remove();
    *error = why;
    return false;
}
