// Forked helper processes for the cross-process tests of the platform core.
//
// The child runs a function and ends with its return value through _exit, so
// no test framework state is flushed twice. A child that does not end in
// time is killed, so a wait that hangs fails the test instead of stalling it.
#pragma once
#include <functional>
#include <sys/types.h>

// Forks a child running body; returns its pid (-1 when fork fails).
pid_t ovStartChild(const std::function<int()> &body);

// Waits up to timeoutMs for the child; its exit code, or -1 when it was
// killed (signal or time-out).
int ovWaitChild(pid_t pid, int timeoutMs = 10000);

// Kills the child with SIGKILL and collects it.
void ovKillChild(pid_t pid);

// Waits up to timeoutMs (real time) until thread tid (a process's pid for
// its main thread; a thread of this process, or of a child) sleeps in a
// wait on a process-shared futex word: inside an event wait or a mutex
// request, the state a test of wake-ups wants before it posts or releases.
// False when it never does.
bool ovWaitBlockedOnSharedFutex(pid_t tid, int timeoutMs = 10000);

// Sets an environment variable for one scope and restores it afterwards.
class OvScopedEnv {
public:
    OvScopedEnv(const char *name, const char *value);
    ~OvScopedEnv();
    OvScopedEnv(const OvScopedEnv &) = delete;
    OvScopedEnv &operator=(const OvScopedEnv &) = delete;
private:
    const char *name_;
    bool had_;
    char old_[256];
};
