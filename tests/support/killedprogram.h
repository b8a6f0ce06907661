#pragma once
// What a program killed at some moment leaves behind: a lock file naming a process that is
// gone, or whatever a piece of work had done when the kill came.
#include <QLockFile>
#include <QString>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline void LeaveLockOfKilledProgram(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(path);
        lock.tryLock(0);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

// Runs `work` over and over in a child process and kills it `delayUs` microseconds after its
// first round began, wherever it then is. False when no child could be started.
inline bool KillDuring(const std::function<void()> &work, int delayUs)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::close(ready[0]);
        const char started = 's';
        if (::write(ready[1], &started, 1) != 1)
            ::_exit(1);
        for (int round = 0; round < 100000; ++round)
            work();
        ::_exit(0);
    }
    ::close(ready[1]);
    char started = 0;
    const bool began = ::read(ready[0], &started, 1) == 1;
    ::close(ready[0]);
    if (began)
        ::usleep(useconds_t(delayUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return began;
}
