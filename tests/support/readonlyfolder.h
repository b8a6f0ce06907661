#pragma once
// A folder made read-only the way a user meets it (a program installed system-wide). Tests
// may run as root, whom permissions do not stop: there the folder becomes a read-only bind
// mount of itself, inside a mount namespace of the test process alone (entered at the start
// of main, before any thread), so that no mount outlives the process. Other users get the
// folder's permissions taken away. active() tells whether writes are refused either way.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace readonlyfolder
{
inline bool &privateMounts()
{
    static bool entered = false;
    return entered;
}
} // namespace readonlyfolder

// Call first thing in main: a new mount namespace is the calling thread's alone.
inline void EnterPrivateMountNamespace()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    // Mounts made here must not reach the namespace the process came from.
    readonlyfolder::privateMounts() = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(QFile::encodeName(path))
    {
        if (readonlyfolder::privateMounts()) {
            m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (m_mounted)
                ::mount(nullptr, m_path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
        } else {
            struct stat st;
            if (::stat(m_path.constData(), &st) == 0) {
                m_mode = st.st_mode & 07777;
                m_chmodded = ::chmod(m_path.constData(), 0555) == 0;
            }
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        if (m_chmodded)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // A file cannot be made in the folder.
    bool active() const
    {
        const QByteArray probe = m_path + "/.readonly-probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_chmodded = false;
    mode_t m_mode = 0755;
};
