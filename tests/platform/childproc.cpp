// Forked helper processes and scoped environment for the platform tests.
#include "childproc.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

pid_t ovStartChild(const std::function<int()> &body) {
    pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    return pid;
}

int ovWaitChild(pid_t pid, int timeoutMs) {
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

OvScopedEnv::OvScopedEnv(const char *name, const char *value) : name_(name), had_(false), old_{} {
    const char *old = getenv(name);
    if (old != nullptr) {
        had_ = true;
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
