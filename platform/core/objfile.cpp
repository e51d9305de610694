// Creation and mapping of the runtime directory's shared-memory files.
#include "objfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/names.h"

namespace {
constexpr int kTempTries = 8;

// Makes a new file of size octets at a fresh temporary name, mapped shared.
// A leftover of a killed process may hold a name: then the next is tried.
OvRc makeTemp(const char *path, size_t size, char *tmp, size_t tmpSize, int *fd, void **map) {
    int f = -1;
    for (int tries = 0; tries < kTempTries && f < 0; ++tries) {
        OvRc rc = ovObjectTempPath(path, tmp, tmpSize);
        if (rc != OV_OK) {
            return rc;
        }
        f = open(tmp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f < 0 && errno != EEXIST) {
            return ovErrorFromErrno(errno);
        }
    }
    if (f < 0) {
        return OV_ERROR_GENERAL_FAILURE;
    }
    OvRc rc = OV_OK;
    // Reserving the octets now turns a full file system into an error here
    // instead of a SIGBUS at the first touch of the mapping.
    int err = posix_fallocate(f, 0, static_cast<off_t>(size));
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
        rc = ovErrorFromErrno(err);
    } else if (ftruncate(f, static_cast<off_t>(size)) != 0) {
        rc = ovErrorFromErrno(errno);
    } else {
        *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, f, 0);
        if (*map == MAP_FAILED) {
            rc = ovErrorFromErrno(errno);
        }
    }
    if (rc != OV_OK) {
        close(f);
        unlink(tmp);
        return rc;
    }
    *fd = f;
    return OV_OK;
}
}  // namespace

OvRc ovObjCreate(const char *path, size_t size, OvObjInit init, void *ctx, void **base, int *fd) {
    if (size == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char tmp[OV_MAX_PATH];
    int f = -1;
    void *map = MAP_FAILED;
    OvRc rc = makeTemp(path, size, tmp, sizeof tmp, &f, &map);
    if (rc != OV_OK) {
        return rc;
    }
    if (init != nullptr) {
        init(map, size, ctx);
    }
    rc = ovObjectPublish(f, tmp, path, 0);
    if (rc != OV_OK) {
        munmap(map, size);
        close(f);
        return rc;
    }
    *base = map;
    *fd = f;
    return OV_OK;
}

OvRc ovObjOpen(const char *path, size_t minSize, void **base, size_t *size, int *fd) {
    int f = -1;
    OvRc rc = ovObjectAttach(path, O_RDWR, 0, 0, &f);
    if (rc != OV_OK) {
        return rc;
    }
    struct stat st;
    void *map = MAP_FAILED;
    if (fstat(f, &st) != 0) {
        rc = ovErrorFromErrno(errno);
    } else if (st.st_size <= 0 || static_cast<size_t>(st.st_size) < minSize) {
        rc = OV_ERROR_CORRUPT;
    } else {
        map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, f, 0);
        if (map == MAP_FAILED) {
            rc = ovErrorFromErrno(errno);
        }
    }
    if (rc != OV_OK) {
        ovObjectDetach(f, path);
        return rc;
    }
    *base = map;
    *size = static_cast<size_t>(st.st_size);
    *fd = f;
    return OV_OK;
}

void ovObjClose(void *base, size_t size, int fd, const char *path) {
    if (base != nullptr) {
        munmap(base, size);
    }
    ovObjectDetach(fd, path);
}
