// Creation and mapping of the runtime directory's shared-memory files.
#include "objfile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/names.h"

namespace {
constexpr int kTempTries = 8;
std::atomic<unsigned> gTempSeq{0};
}  // namespace

OvRc ovObjCreate(const char *path, size_t size, OvObjInit init, void *ctx, void **base) {
    if (size == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    // The temporary lives beside the target so that link() stays in one
    // file system; its leading dot keeps it out of every object name. A
    // leftover of a killed process may hold a name: then the next is tried.
    char tmp[OV_MAX_PATH];
    const char *slash = strrchr(path, '/');
    int dirLen = slash != nullptr ? static_cast<int>(slash - path) : 0;
    int fd = -1;
    for (int tries = 0; tries < kTempTries && fd < 0; ++tries) {
        int n = snprintf(tmp, sizeof tmp, "%.*s/.new.%d.%u", dirLen, path, static_cast<int>(getpid()),
                         gTempSeq.fetch_add(1));
        if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) {
            return OV_ERROR_BUFFER_OVERFLOW;
        }
        fd = open(tmp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            return ovErrorFromErrno(errno);
        }
    }
    if (fd < 0) {
        return OV_ERROR_GENERAL_FAILURE;
    }
    OvRc rc = OV_OK;
    void *map = MAP_FAILED;
    // Reserving the octets now turns a full file system into an error here
    // instead of a SIGBUS at the first touch of the mapping.
    int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) {
        rc = ovErrorFromErrno(err);
    } else if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        rc = ovErrorFromErrno(errno);
    } else {
        map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            rc = ovErrorFromErrno(errno);
        }
    }
    close(fd);
    if (rc == OV_OK) {
        if (init != nullptr) {
            init(map, size, ctx);
        }
        // Renamed without replacing, so the object never has a second name
        // (openers refuse files with more than one link); link() is the
        // fallback where the file system cannot.
        if (renameat2(AT_FDCWD, tmp, AT_FDCWD, path, RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) {
                rc = ovErrorFromErrno(errno);  // EEXIST: the name is taken
            } else if (link(tmp, path) != 0) {
                rc = ovErrorFromErrno(errno);
            }
        }
    }
    unlink(tmp);  // gone already after a rename
    if (rc != OV_OK) {
        if (map != MAP_FAILED) {
            munmap(map, size);
        }
        return rc;
    }
    *base = map;
    return OV_OK;
}

OvRc ovObjOpen(const char *path, size_t minSize, void **base, size_t *size) {
    int fd = -1;
    OvRc opened = ovObjectFileOpen(path, O_RDWR, 0, 0, &fd);
    if (opened != OV_OK) {
        return opened;
    }
    struct stat st;
    OvRc rc = OV_OK;
    void *map = MAP_FAILED;
    if (fstat(fd, &st) != 0) {
        rc = ovErrorFromErrno(errno);
    } else if (st.st_size <= 0 || static_cast<size_t>(st.st_size) < minSize) {
        rc = OV_ERROR_CORRUPT;
    } else {
        map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            rc = ovErrorFromErrno(errno);
        }
    }
    close(fd);
    if (rc == OV_OK) {
        *base = map;
        *size = static_cast<size_t>(st.st_size);
    }
    return rc;
}
