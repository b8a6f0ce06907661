#pragma once
// A folder on a disk that holds only a few KiB, to be filled the way a full disk is: a tmpfs
// of that size mounted over the folder, inside the test process's own mount namespace (root
// only, see readonlyfolder.h), so that no mount outlives the process. active() tells whether
// the small disk is there.
#include "support/readonlyfolder.h"

#include <QByteArray>
#include <QString>
#include <sys/mount.h>

class SmallDisk
{
public:
    SmallDisk(const QString &path, int kib) : m_path(QFile::encodeName(path))
    {
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        m_mounted = readonlyfolder::privateMounts() &&
                    ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool active() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};
