#pragma once
// What a program killed while it held a lock file leaves behind: the lock file, naming a
// process that is gone.
#include <QLockFile>
#include <QString>
#include <csignal>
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
