// The handle table of named semaphores and the making of their files.
//
// Handles index a process-local table of mappings, each with the descriptor
// whose mark keeps the semaphore alive and the path to end it by; a forked
// child inherits them with the mappings. Events and mutexes themselves are in event.cpp and
// mutex.cpp; semrec.h describes the shared record.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "objfile.h"
#include "orvane/names.h"
#include "semrec.h"

namespace {

constexpr int kMaxHandles = 1024;

struct Slot {
    SemShared *sem;  // nullptr when free
    uint32_t kind;
    int fd;          // the handle's descriptor (its mark)
    char *path;      // the object file's path, for the last user's close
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

OvRc addHandle(const Slot &made, OvHsem *out) {
    OvRc rc = OV_ERROR_TOO_MANY_HANDLES;
    pthread_mutex_lock(&gTableLock);
    for (int i = 0; i < kMaxHandles; ++i) {
        if (gSlots[i].sem == nullptr) {
            gSlots[i] = made;
            *out = static_cast<OvHsem>(i + 1);
            rc = OV_OK;
            break;
        }
    }
    pthread_mutex_unlock(&gTableLock);
    return rc;
}

// Creates or opens the semaphore file of the name into *out (path on the heap).
OvRc makeSem(const char *prefix, uint32_t kind, const char *name, bool create, uint32_t posts, Slot *out) {
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath(prefix, name, path, sizeof path);
    if (rc != OV_OK) {
        return rc;
    }
    char *kept = strdup(path);
    if (kept == nullptr) {
        return OV_ERROR_NOT_ENOUGH_MEMORY;
    }
    void *base = nullptr;
    int fd = -1;
    if (create) {
        InitValues v = {kind, posts};
        rc = ovObjCreate(path, sizeof(SemShared), initShared, &v, &base, &fd);
    } else {
        size_t size = 0;
        rc = ovObjOpen(path, sizeof(SemShared), &base, &size, &fd);
        if (rc == OV_OK) {
            // A file of another layout (an older kit's) is refused, not misread.
            const SemShared *s = static_cast<const SemShared *>(base);
            if (size != sizeof(SemShared) || s->magic != kSemMagic || s->kind != kind) {
                ovObjClose(base, size, fd, path);
                rc = OV_ERROR_CORRUPT;
            }
        }
    }
    if (rc != OV_OK) {
        free(kept);
        return rc;
    }
    *out = Slot{static_cast<SemShared *>(base), kind, fd, kept};
    return OV_OK;
}

void endSlot(const Slot &slot) {
    ovObjClose(slot.sem, sizeof(SemShared), slot.fd, slot.path);
    free(slot.path);
}

}  // namespace

OvRc ovSemOpenHandle(const char *prefix, uint32_t kind, const char *name, bool create, uint32_t posts,
                     OvHsem *out) {
    if (out == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    Slot made = {};
    OvRc rc = makeSem(prefix, kind, name, create, posts, &made);
    if (rc != OV_OK) {
        return rc;
    }
    rc = addHandle(made, out);
    if (rc != OV_OK) {
        endSlot(made);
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
    Slot ended = {};
    OvRc rc = OV_OK;
    pthread_mutex_lock(&gTableLock);
    Slot &slot = gSlots[h - 1];
    if (slot.sem == nullptr || slot.kind != kind) {
        rc = OV_ERROR_INVALID_HANDLE;
    } else if (kind == kSemKindMutex && slot.sem->ownerPid.load() == getpid() &&
               slot.sem->ownerTid.load() == gettid()) {
        rc = OV_ERROR_SEM_BUSY;  // the caller still owns it
    } else {
        ended = slot;
        slot = Slot{};
    }
    pthread_mutex_unlock(&gTableLock);
    if (ended.sem != nullptr) {
        endSlot(ended);
    }
    return rc;
}

OvRc ovSemRemoveName(const char *prefix, const char *name) {
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath(prefix, name, path, sizeof path);
    return rc == OV_OK ? ovObjectUnname(path, 0) : rc;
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
