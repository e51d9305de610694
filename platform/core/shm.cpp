// Named shared memory and giveable shared memory.
//
// Both are files of the runtime directory mapped shared: "shm.<name>" for
// named segments, "give.<id as 8 hex digits>" for giveable ones. A
// process-local table remembers each mapping's length, descriptor (whose
// mark keeps the object alive) and path so that ovShmClose needs only the
// base address.
#include "orvane/shm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/random.h>

#include "objfile.h"
#include "orvane/names.h"

namespace {

constexpr int kMaxMappings = 1024;
constexpr int kGiveTries = 16;  // fresh ids tried before giving up

struct Mapping {
    void *base;  // nullptr when free
    size_t size;
    int fd;      // the mapping's descriptor (its mark)
    char *path;  // the object file's path (heap), for the last user's close
};

pthread_mutex_t gTableLock = PTHREAD_MUTEX_INITIALIZER;
Mapping gMappings[kMaxMappings];

// A fork while another thread holds the table lock must not leave the child
// with a lock nobody will release.
void lockTable() { pthread_mutex_lock(&gTableLock); }
void unlockTable() { pthread_mutex_unlock(&gTableLock); }
const int gForkGuard = pthread_atfork(lockTable, unlockTable, unlockTable);

// Records a new mapping of the file at path; ends it again (the object
// too, when it was its only user) when the table is full.
OvRc remember(void *base, size_t size, int fd, const char *path) {
    Mapping made = {base, size, fd, strdup(path)};
    OvRc rc = made.path != nullptr ? static_cast<OvRc>(OV_ERROR_TOO_MANY_HANDLES)
                                   : static_cast<OvRc>(OV_ERROR_NOT_ENOUGH_MEMORY);
    pthread_mutex_lock(&gTableLock);
    for (Mapping &m : gMappings) {
        if (made.path != nullptr && m.base == nullptr) {
            m = made;
            rc = OV_OK;
            break;
        }
    }
    pthread_mutex_unlock(&gTableLock);
    if (rc != OV_OK) {
        ovObjClose(base, size, fd, path);
        free(made.path);
    }
    return rc;
}

OvRc mapExisting(const char *path, void **base, size_t *size) {
    void *map = nullptr;
    size_t len = 0;
    int fd = -1;
    OvRc rc = ovObjOpen(path, 1, &map, &len, &fd);
    if (rc == OV_OK) {
        rc = remember(map, len, fd, path);
    }
    if (rc == OV_OK) {
        *base = map;
        if (size != nullptr) {
            *size = len;
        }
    }
    return rc;
}

// Creates the object file at path and maps it; the object ends again when
// the mapping cannot be recorded. *base is set only on success.
OvRc mapNew(const char *path, size_t size, void **base) {
    void *map = nullptr;
    int fd = -1;
    OvRc rc = ovObjCreate(path, size, nullptr, nullptr, &map, &fd);
    if (rc == OV_OK) {
        rc = remember(map, size, fd, path);
    }
    if (rc == OV_OK) {
        *base = map;
    }
    return rc;
}

OvRc givePath(uint32_t id, char *out, size_t outSize) {
    char name[16];
    snprintf(name, sizeof name, "%08x", static_cast<unsigned>(id));
    return ovObjectPath("give", name, out, outSize);
}

}  // namespace

extern "C" OvRc ovShmCreate(const char *name, size_t size, void **base) {
    if (base == nullptr || size == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath("shm", name, path, sizeof path);
    if (rc == OV_OK) {
        rc = mapNew(path, size, base);
    }
    return rc;
}

extern "C" OvRc ovShmOpen(const char *name, void **base, size_t *size) {
    if (base == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath("shm", name, path, sizeof path);
    if (rc == OV_OK) {
        rc = mapExisting(path, base, size);
    }
    return rc;
}

extern "C" OvRc ovShmClose(void *base) {
    if (base == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    Mapping ended = {};
    pthread_mutex_lock(&gTableLock);
    for (Mapping &m : gMappings) {
        if (m.base == base) {
            ended = m;
            m = Mapping{};
            break;
        }
    }
    pthread_mutex_unlock(&gTableLock);
    if (ended.base == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    ovObjClose(ended.base, ended.size, ended.fd, ended.path);
    free(ended.path);
    return OV_OK;
}

extern "C" OvRc ovShmRemove(const char *name) {
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath("shm", name, path, sizeof path);
    return rc == OV_OK ? ovObjectUnname(path, 0) : rc;
}

extern "C" OvRc ovGiveAlloc(size_t size, void **base, uint32_t *id) {
    if (base == nullptr || id == nullptr || size == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char path[OV_MAX_PATH];
    OvRc rc = OV_ERROR_DUPLICATE_NAME;
    for (int i = 0; i < kGiveTries && rc == OV_ERROR_DUPLICATE_NAME; ++i) {
        uint32_t candidate = 0;
        if (getrandom(&candidate, sizeof candidate, 0) != static_cast<ssize_t>(sizeof candidate)) {
            return ovErrorFromErrno(errno);
        }
        if (candidate == 0) {
            continue;  // 0 means "no memory" in the daemons' tables
        }
        rc = givePath(candidate, path, sizeof path);
        if (rc == OV_OK) {
            rc = mapNew(path, size, base);
        }
        if (rc == OV_OK) {
            *id = candidate;
        }
    }
    return rc;
}

extern "C" OvRc ovGiveAccess(uint32_t id, void **base, size_t *size) {
    if (base == nullptr || id == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char path[OV_MAX_PATH];
    OvRc rc = givePath(id, path, sizeof path);
    if (rc == OV_OK) {
        rc = mapExisting(path, base, size);
    }
    return rc == OV_ERROR_FILE_NOT_FOUND ? static_cast<OvRc>(OV_ERROR_INVALID_PARAMETER) : rc;
}

extern "C" OvRc ovGiveFree(uint32_t id) {
    if (id == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char path[OV_MAX_PATH];
    OvRc rc = givePath(id, path, sizeof path);
    if (rc == OV_OK) {
        rc = ovObjectUnname(path, 0);
    }
    return rc == OV_ERROR_FILE_NOT_FOUND ? static_cast<OvRc>(OV_ERROR_INVALID_PARAMETER) : rc;
}
