// The handle table of named semaphores and the making of their files.
//
// Handles index a process-local table of mappings; a forked child inherits
// them with the mappings. Events and mutexes themselves are in event.cpp and
// mutex.cpp; semrec.h describes the shared record.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "objfile.h"
#include "orvane/names.h"
#include "semrec.h"

namespace {

constexpr int kMaxHandles = 1024;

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
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&s->hold, &ma);
    pthread_mutexattr_destroy(&ma);
    s->posts.store(v->posts);
    s->resetAt.store(0);
    s->kind = v->kind;
    s->magic = kSemMagic;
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
            // A file of another layout (an older kit's) is refused, not misread.
            const SemShared *s = static_cast<const SemShared *>(base);
            if (size != sizeof(SemShared) || s->magic != kSemMagic || s->kind != kind) {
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

}  // namespace

OvRc ovSemOpenHandle(const char *prefix, uint32_t kind, const char *name, bool create, uint32_t posts,
                     OvHsem *out) {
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

SemShared *ovSemLookup(OvHsem h, uint32_t kind) {
    if (h == 0 || h > static_cast<OvHsem>(kMaxHandles)) {
        return nullptr;
    }
    pthread_mutex_lock(&gTableLock);
    Slot slot = gSlots[h - 1];
    pthread_mutex_unlock(&gTableLock);
    return slot.kind == kind ? slot.sem : nullptr;
}

OvRc ovSemCloseHandle(OvHsem h, uint32_t kind) {
    if (h == 0 || h > static_cast<OvHsem>(kMaxHandles)) {
        return OV_ERROR_INVALID_HANDLE;
    }
    SemShared *sem = nullptr;
    OvRc rc = OV_OK;
    pthread_mutex_lock(&gTableLock);
    Slot &slot = gSlots[h - 1];
    if (slot.sem == nullptr || slot.kind != kind) {
        rc = OV_ERROR_INVALID_HANDLE;
    } else if (kind == kSemKindMutex && slot.sem->ownerPid.load() == getpid() &&
               slot.sem->ownerTid.load() == gettid()) {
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

OvRc ovSemRemoveName(const char *prefix, const char *name) {
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath(prefix, name, path, sizeof path);
    if (rc == OV_OK && unlink(path) != 0) {
        rc = ovErrorFromErrno(errno);
    }
    return rc;
}

timespec ovSemDeadline(int64_t ms) {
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
