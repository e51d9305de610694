// Mutex semaphores: a robust process-shared mutex per semaphore (semrec.h).
//
// The owning thread keeps `hold` locked while it owns the semaphore, so the
// kernel's robust-futex handling marks the lock word (FUTEX_OWNER_DIED) when
// that thread or its process dies; the next request then gets EOWNERDEAD,
// makes the mutex consistent and reports OV_ERROR_OWNER_DIED. A query only
// reads the lock word (owner's thread id and the death mark), so it neither
// waits nor leaves a lock behind if it is killed.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <unistd.h>

#include "semrec.h"

namespace {

// The kernel's robust-futex protocol keeps the owner's thread id in the
// mutex's first word; glibc's robust mutexes follow it.
static_assert(offsetof(pthread_mutex_t, __data.__lock) == 0);

uint32_t lockWord(SemShared *s) {
    return __atomic_load_n(reinterpret_cast<uint32_t *>(&s->hold.__data.__lock), __ATOMIC_ACQUIRE);
}

// The lock word, not the recorded owner, says who holds the mutex: a holder
// killed before it could clear the record leaves its pid and thread id
// there, and a later thread given the same ids must not pass for the owner.
// The kernel marks a dead holder's word FUTEX_OWNER_DIED, so it matches
// nobody.
bool ownedByCaller(SemShared *s) {
    uint32_t word = lockWord(s);
    return (word & (FUTEX_TID_MASK | FUTEX_OWNER_DIED)) == static_cast<uint32_t>(gettid()) &&
           s->ownerPid.load() == getpid();
}

// The process of thread tid (0 when it is gone), for the moment between a
// new owner's lock and its recording of its pid.
int32_t processOfThread(int32_t tid) {
    char path[48];
    snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(tid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[1024];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) {
        return 0;
    }
    text[n] = '\0';
    const char *tgid = strstr(text, "\nTgid:");
    return tgid != nullptr ? static_cast<int32_t>(atoi(tgid + 6)) : 0;
}

}  // namespace

extern "C" OvRc ovMutexCreate(const char *name, int initiallyOwned, OvHsem *out) {
    OvRc rc = ovSemOpenHandle("mtx", kSemKindMutex, name, true, 0, out);
    if (rc == OV_OK && initiallyOwned) {
        rc = ovMutexRequest(*out, OV_WAIT_FOREVER);
    }
    return rc;
}

extern "C" OvRc ovMutexOpen(const char *name, OvHsem *out) {
    return ovSemOpenHandle("mtx", kSemKindMutex, name, false, 0, out);
}

extern "C" OvRc ovMutexRequest(OvHsem h, int64_t timeoutMs) {
    SemShared *s = ovSemLookup(h, kSemKindMutex);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (ownedByCaller(s)) {
        s->depth += 1;
        return OV_OK;
    }
    int64_t ms = ovScaledMs(timeoutMs);
    int r;
    if (ms == OV_WAIT_FOREVER) {
        r = pthread_mutex_lock(&s->hold);
    } else if (ms == 0) {
        r = pthread_mutex_trylock(&s->hold);
    } else {
        timespec deadline = ovSemDeadline(ms);
        r = pthread_mutex_clocklock(&s->hold, CLOCK_MONOTONIC, &deadline);
    }
    if (r == EBUSY || r == ETIMEDOUT) {
        return OV_ERROR_TIMEOUT;
    }
    if (r != 0 && r != EOWNERDEAD) {
        return ovErrorFromErrno(r);
    }
    if (r == EOWNERDEAD) {
        pthread_mutex_consistent(&s->hold);
    }
    s->depth = 1;
    s->ownerTid.store(gettid());
    s->ownerPid.store(getpid());
    return r == EOWNERDEAD ? OV_ERROR_OWNER_DIED : OV_OK;
}

extern "C" OvRc ovMutexRelease(OvHsem h) {
    SemShared *s = ovSemLookup(h, kSemKindMutex);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (!ownedByCaller(s)) {
        return OV_ERROR_NOT_OWNER;
    }
    s->depth -= 1;
    if (s->depth == 0) {
        s->ownerPid.store(0);
        s->ownerTid.store(0);
        pthread_mutex_unlock(&s->hold);
    }
    return OV_OK;
}

extern "C" OvRc ovMutexQuery(OvHsem h, int32_t *ownerPid) {
    SemShared *s = ovSemLookup(h, kSemKindMutex);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (ownerPid == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *ownerPid = 0;
    uint32_t word = lockWord(s);
    if ((word & FUTEX_OWNER_DIED) != 0) {
        // The holder died; the kernel cleared its id, the record still has it.
        *ownerPid = s->ownerPid.load();
        return OV_ERROR_OWNER_DIED;
    }
    int32_t tid = static_cast<int32_t>(word & FUTEX_TID_MASK);
    if (tid == 0) {
        return OV_OK;
    }
    int32_t pid = s->ownerTid.load() == tid ? s->ownerPid.load() : 0;
    if (pid == 0) {
        pid = processOfThread(tid);  // locked, not yet recorded
    }
    *ownerPid = pid;
    if (pid == 0 || (kill(pid, 0) != 0 && errno == ESRCH)) {
        return OV_ERROR_OWNER_DIED;
    }
    return OV_OK;
}

extern "C" OvRc ovMutexClose(OvHsem h) {
    return ovSemCloseHandle(h, kSemKindMutex);
}

extern "C" OvRc ovMutexRemove(const char *name) {
    return ovSemRemoveName("mtx", name);
}
