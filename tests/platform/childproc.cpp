// Forked helper processes and scoped environment for the platform tests.
#include "childproc.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs test bodies in forked processes, watches through /proc for a thread that blocks, and limits
// environment changes to a scope. A pid from ovStartChild goes to ovWaitChild or ovKillChild once,
// since both collect the child and the system may then reuse the number.
pid_t ovStartChild(const std::function<int()> &body) {
    pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    return pid;
}

int ovWaitChild(pid_t pid, int timeoutMs) {
    // A failed fork gives -1, which waitpid would take as any child and kill as every process it
    // may signal.
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 2) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0) {
            return -1;
        }
        usleep(2000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

void ovKillChild(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

namespace {
// True when /proc says tid sleeps in futex() on a shared word with a wait
// operation (private words are the C library's own locks).
bool inSharedFutexWait(pid_t tid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(tid));
    FILE *f = fopen(path, "r");
    if (f == nullptr) {
        return false;
    }
    long nr = -1;
    unsigned long word = 0, op = 0;
    // The file holds the call number in decimal and its arguments in hex; a thread that is running
    // shows the word "running" instead, so fewer than three fields match.
    int got = fscanf(f, "%ld %lx %lx", &nr, &word, &op);
    fclose(f);
    if (got != 3 || nr != SYS_futex) {
        return false;
    }
    if ((op & FUTEX_PRIVATE_FLAG) != 0) {
        return false;
    }
    // The mask drops the flag bits, such as the clock choice, and leaves the bare operation.
    unsigned long cmd = op & FUTEX_CMD_MASK;
    return cmd == FUTEX_WAIT || cmd == FUTEX_WAIT_BITSET;
}
}  // namespace

bool ovWaitBlockedOnSharedFutex(pid_t tid, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; ++waited) {
        if (inSharedFutexWait(tid)) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

OvScopedEnv::OvScopedEnv(const char *name, const char *value) : name_(name), had_(false), old_{} {
    const char *old = getenv(name);
    if (old != nullptr) {
        had_ = true;
        // A copy is needed because setenv or unsetenv below may invalidate the pointer from
        // getenv.
        snprintf(old_, sizeof old_, "%s", old);
    }
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

OvScopedEnv::~OvScopedEnv() {
    if (had_) {
        setenv(name_, old_, 1);
    } else {
        unsetenv(name_);
    }
}
