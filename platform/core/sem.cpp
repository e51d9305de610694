// Named event and mutex semaphores shared between processes.
//
// Each semaphore is one small file of the runtime directory ("sem." for
// events, "mtx." for mutexes) mapped shared by every process that opens it.
// The file holds a SemShared record with process-shared pthread objects:
//  - an event keeps its post count under `state` and signals `posted`;
//  - a mutex is the robust `hold` mutex, locked by the owning thread for the
//    whole time it owns the semaphore, so the kernel marks it when that thread
//    or its process dies (EOWNERDEAD). A query that meets a dead holder makes
//    the mutex consistent and leaves `ownerDied` set, so the next request
//    still reports the death.
// Handles index a process-local table of mappings; a forked child inherits
// them with the mappings.
#include "orvane/sem.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "objfile.h"
#include "orvane/names.h"

namespace {

constexpr uint32_t kMagic = 0x4f565331;  // "OVS1"
constexpr uint32_t kKindEvent = 1;
constexpr uint32_t kKindMutex = 2;
constexpr uint32_t kMaxPosts = 0xFFFF;
constexpr int kMaxHandles = 1024;

struct SemShared {
    uint32_t magic;            // kMagic once initialised
    uint32_t kind;             // kKindEvent or kKindMutex
    pthread_mutex_t state;     // event: guards posts (robust)
    pthread_cond_t posted;     // event: broadcast on every post (monotonic clock)
    uint32_t posts;            // event: posts since the last reset
    pthread_mutex_t hold;      // mutex: locked by the owner while it owns
    std::atomic<int32_t> ownerPid;   // mutex: owner's pid, 0 when free
    std::atomic<int32_t> ownerTid;   // mutex: owner's thread id
    uint32_t depth;                  // mutex: nested requests of the owner
    std::atomic<uint32_t> ownerDied; // mutex: a dead holder was seen, not yet reported by a request
};

// Other processes see these fields through the mapping: no hidden locks.
static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

struct Slot {
    SemShared *sem;  // nullptr when free
    uint32_t kind;
};

pthread_mutex_t gTableLock = PTHREAD_MUTEX_INITIALIZER;
Slot gSlots[kMaxHandles];

// A fork while another thread holds the table lock must not leave the child
// with a lock nobody will release.
void lockTable() { pthread_mutex_lock(&gTableLock); }
void unlockTable() { pthread_mutex_unlock(&gTableLock); }
const int gForkGuard = pthread_atfork(lockTable, unlockTable, unlockTable);

// What a creator sets before the semaphore becomes visible.
struct InitValues {
    uint32_t kind;
    uint32_t posts;
};

void initShared(void *base, size_t, void *ctx) {
    SemShared *s = static_cast<SemShared *>(base);
    const InitValues *v = static_cast<const InitValues *>(ctx);
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&s->state, &ma);
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&s->hold, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&s->posted, &ca);
    pthread_condattr_destroy(&ca);
    s->posts = v->posts;
    s->kind = v->kind;
    s->magic = kMagic;
}

OvRc addHandle(SemShared *sem, uint32_t kind, OvHsem *out) {
    OvRc rc = OV_ERROR_TOO_MANY_HANDLES;
    pthread_mutex_lock(&gTableLock);
    for (int i = 0; i < kMaxHandles; ++i) {
        if (gSlots[i].sem == nullptr) {
            gSlots[i].sem = sem;
            gSlots[i].kind = kind;
            *out = static_cast<OvHsem>(i + 1);
            rc = OV_OK;
            break;
        }
    }
    pthread_mutex_unlock(&gTableLock);
    return rc;
}

SemShared *lookup(OvHsem h, uint32_t kind) {
    if (h == 0 || h > static_cast<OvHsem>(kMaxHandles)) {
        return nullptr;
    }
    pthread_mutex_lock(&gTableLock);
    Slot slot = gSlots[h - 1];
    pthread_mutex_unlock(&gTableLock);
    return slot.kind == kind ? slot.sem : nullptr;
}

OvRc makeSem(const char *prefix, uint32_t kind, const char *name, bool create, uint32_t posts, SemShared **out) {
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath(prefix, name, path, sizeof path);
    if (rc != OV_OK) {
        return rc;
    }
    void *base = nullptr;
    if (create) {
        InitValues v = {kind, posts};
        rc = ovObjCreate(path, sizeof(SemShared), initShared, &v, &base);
    } else {
        size_t size = 0;
        rc = ovObjOpen(path, sizeof(SemShared), &base, &size);
        if (rc == OV_OK) {
            const SemShared *s = static_cast<const SemShared *>(base);
            if (size != sizeof(SemShared) || s->magic != kMagic || s->kind != kind) {
                munmap(base, size);
                rc = OV_ERROR_CORRUPT;
            }
        }
    }
    if (rc == OV_OK) {
        *out = static_cast<SemShared *>(base);
    }
    return rc;
}

// Creates (create) or opens the semaphore and gives it a handle; posts is
// the initial count of a created event.
OvRc openHandle(const char *prefix, uint32_t kind, const char *name, bool create, uint32_t posts, OvHsem *out) {
    if (out == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    SemShared *sem = nullptr;
    OvRc rc = makeSem(prefix, kind, name, create, posts, &sem);
    if (rc != OV_OK) {
        return rc;
    }
    rc = addHandle(sem, kind, out);
    if (rc != OV_OK) {
        munmap(sem, sizeof(SemShared));
    }
    return rc;
}

OvRc closeHandle(OvHsem h, uint32_t kind) {
    if (h == 0 || h > static_cast<OvHsem>(kMaxHandles)) {
        return OV_ERROR_INVALID_HANDLE;
    }
    SemShared *sem = nullptr;
    OvRc rc = OV_OK;
    pthread_mutex_lock(&gTableLock);
    Slot &slot = gSlots[h - 1];
    if (slot.sem == nullptr || slot.kind != kind) {
        rc = OV_ERROR_INVALID_HANDLE;
    } else if (kind == kKindMutex && slot.sem->ownerPid.load() == getpid() && slot.sem->ownerTid.load() == gettid()) {
        rc = OV_ERROR_SEM_BUSY;  // the caller still owns it
    } else {
        sem = slot.sem;
        slot.sem = nullptr;
    }
    pthread_mutex_unlock(&gTableLock);
    if (sem != nullptr) {
        munmap(sem, sizeof(SemShared));
    }
    return rc;
}

OvRc removeName(const char *prefix, const char *name) {
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath(prefix, name, path, sizeof path);
    if (rc == OV_OK && unlink(path) != 0) {
        rc = ovErrorFromErrno(errno);
    }
    return rc;
}

// Monotonic deadline ms (already scaled) from now.
timespec deadlineIn(int64_t ms) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += static_cast<time_t>(ms / 1000);
    ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

// The event's state lock; a process that died holding it left the count
// intact (every change is one store), so it is simply made consistent.
void lockState(SemShared *s) {
    if (pthread_mutex_lock(&s->state) == EOWNERDEAD) {
        pthread_mutex_consistent(&s->state);
    }
}

void unlockState(void *sem) {
    pthread_mutex_unlock(&static_cast<SemShared *>(sem)->state);
}

bool ownedByCaller(const SemShared *s) {
    return s->ownerPid.load() == getpid() && s->ownerTid.load() == gettid();
}

}  // namespace

extern "C" OvRc ovEventCreate(const char *name, int initiallyPosted, OvHsem *out) {
    return openHandle("sem", kKindEvent, name, true, initiallyPosted ? 1 : 0, out);
}

extern "C" OvRc ovEventOpen(const char *name, OvHsem *out) {
    return openHandle("sem", kKindEvent, name, false, 0, out);
}

extern "C" OvRc ovEventPost(OvHsem h) {
    SemShared *s = lookup(h, kKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    OvRc rc = OV_OK;
    lockState(s);
    if (s->posts >= kMaxPosts) {
        rc = OV_ERROR_TOO_MANY_POSTS;
    } else {
        rc = s->posts > 0 ? OV_ERROR_ALREADY_POSTED : OV_OK;
        s->posts += 1;
        pthread_cond_broadcast(&s->posted);
    }
    pthread_mutex_unlock(&s->state);
    return rc;
}

extern "C" OvRc ovEventWait(OvHsem h, int64_t timeoutMs) {
    SemShared *s = lookup(h, kKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    int64_t ms = ovScaledMs(timeoutMs);
    timespec deadline = deadlineIn(ms == OV_WAIT_FOREVER ? 0 : ms);
    OvRc rc = OV_OK;
    lockState(s);
    // A thread cancelled in the wait below must not keep the state lock.
    pthread_cleanup_push(unlockState, s);
    while (s->posts == 0) {
        if (ms == 0) {
            rc = OV_ERROR_TIMEOUT;
            break;
        }
        int r = ms == OV_WAIT_FOREVER ? pthread_cond_wait(&s->posted, &s->state)
                                      : pthread_cond_timedwait(&s->posted, &s->state, &deadline);
        if (r == EOWNERDEAD) {
            pthread_mutex_consistent(&s->state);
        } else if (r == ETIMEDOUT) {
            rc = s->posts == 0 ? OV_ERROR_TIMEOUT : OV_OK;
            break;
        }
    }
    pthread_cleanup_pop(1);
    return rc;
}

extern "C" OvRc ovEventReset(OvHsem h, uint32_t *count) {
    SemShared *s = lookup(h, kKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    lockState(s);
    uint32_t posts = s->posts;
    s->posts = 0;
    pthread_mutex_unlock(&s->state);
    if (count != nullptr) {
        *count = posts;
    }
    return posts == 0 ? OV_ERROR_ALREADY_RESET : OV_OK;
}

extern "C" OvRc ovEventQuery(OvHsem h, uint32_t *count) {
    SemShared *s = lookup(h, kKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (count == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    lockState(s);
    *count = s->posts;
    pthread_mutex_unlock(&s->state);
    return OV_OK;
}

extern "C" OvRc ovEventClose(OvHsem h) {
    return closeHandle(h, kKindEvent);
}

extern "C" OvRc ovEventRemove(const char *name) {
    return removeName("sem", name);
}

extern "C" OvRc ovMutexCreate(const char *name, int initiallyOwned, OvHsem *out) {
    OvRc rc = openHandle("mtx", kKindMutex, name, true, 0, out);
    if (rc == OV_OK && initiallyOwned) {
        rc = ovMutexRequest(*out, OV_WAIT_FOREVER);
    }
    return rc;
}

extern "C" OvRc ovMutexOpen(const char *name, OvHsem *out) {
    return openHandle("mtx", kKindMutex, name, false, 0, out);
}

extern "C" OvRc ovMutexRequest(OvHsem h, int64_t timeoutMs) {
    SemShared *s = lookup(h, kKindMutex);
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
        timespec deadline = deadlineIn(ms);
        r = pthread_mutex_clocklock(&s->hold, CLOCK_MONOTONIC, &deadline);
    }
    if (r == EBUSY || r == ETIMEDOUT) {
        return OV_ERROR_TIMEOUT;
    }
    if (r != 0 && r != EOWNERDEAD) {
        return ovErrorFromErrno(r);
    }
    bool died = r == EOWNERDEAD;
    if (died) {
        pthread_mutex_consistent(&s->hold);
    }
    // A query may already have met the dead holder and recovered the mutex.
    if (s->ownerDied.exchange(0) != 0) {
        died = true;
    }
    s->depth = 1;
    s->ownerTid.store(gettid());
    s->ownerPid.store(getpid());
    return died ? OV_ERROR_OWNER_DIED : OV_OK;
}

extern "C" OvRc ovMutexRelease(OvHsem h) {
    SemShared *s = lookup(h, kKindMutex);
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
    SemShared *s = lookup(h, kKindMutex);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (ownerPid == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *ownerPid = 0;
    if (ownedByCaller(s)) {
        *ownerPid = getpid();
        return OV_OK;
    }
    if (s->ownerDied.load() != 0) {
        *ownerPid = s->ownerPid.load();
        return OV_ERROR_OWNER_DIED;
    }
    int r = pthread_mutex_trylock(&s->hold);
    if (r == 0) {
        pthread_mutex_unlock(&s->hold);
        return OV_OK;
    }
    if (r == EOWNERDEAD) {
        // Recover the mutex but keep the death on record for the next request.
        *ownerPid = s->ownerPid.load();
        s->ownerDied.store(1);
        pthread_mutex_consistent(&s->hold);
        pthread_mutex_unlock(&s->hold);
        return OV_ERROR_OWNER_DIED;
    }
    if (r != EBUSY) {
        return ovErrorFromErrno(r);
    }
    // Held. The new owner records its pid just after locking; give it a moment.
    int32_t pid = 0;
    for (int i = 0; i < 100 && (pid = s->ownerPid.load()) == 0; ++i) {
        usleep(100);
    }
    *ownerPid = pid;
    if (pid != 0 && kill(pid, 0) != 0 && errno == ESRCH) {
        return OV_ERROR_OWNER_DIED;
    }
    return OV_OK;
}

extern "C" OvRc ovMutexClose(OvHsem h) {
    return closeHandle(h, kKindMutex);
}

extern "C" OvRc ovMutexRemove(const char *name) {
    return removeName("mtx", name);
}
