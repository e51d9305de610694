// Lifetime of named objects: the users' mark and the gate (orvane/names.h).
//
// Rules every step here keeps, so that no two lookers act on one file at
// once and nobody acts on a file the name no longer points to:
//  - the mark (octet 1) is only ever held shared, by users;
//  - the name is changed (linked over, unlinked) only by a holder of the
//    gate (octet 0) of the file it points to, who checked after taking the
//    gate that the name still points there; a free name is taken only by
//    an atomic link that fails when the name exists.
// Both locks belong to open file descriptions, so the kernel drops them
// with a user's last descriptor, however the user ends.
#include "orvane/names.h"
#include "orvane/waituntil.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Octets as in the daemons' users files (peers/common/share.cpp).
constexpr off_t kGate = 0;
constexpr off_t kMark = 1;
// A name replaced or removed between its open and its gate is looked at
// anew; only a storm of creates and closes of one name uses them all.
constexpr int kLookTries = 16;

std::atomic<unsigned> gTempSeq{0};

// A waited-for lock guards a step of a few system calls, and the kernel
// drops a dead holder's locks; a holder that keeps it this long is stopped
// or stuck, and the waiter fails instead of hanging with it.
constexpr int64_t kLockWaitMs = 10000;

struct LockTry {
    int fd;
    struct flock fl;
    int err;  // of the last try: 0, EAGAIN while held elsewhere, else why not
};

OvCheckResult tryLock(void *ctx, OvRc *) {
    LockTry *t = static_cast<LockTry *>(ctx);
    if (fcntl(t->fd, F_OFD_SETLK, &t->fl) == 0) {
        t->err = 0;
        return OV_CHECK_DONE;
    }
    t->err = errno == EACCES ? EAGAIN : errno;
    return t->err == EAGAIN || t->err == EINTR ? OV_CHECK_NOT_YET : OV_CHECK_FAILED;
}

// True when an open other than fd's holds the mark. A file whose locks
// cannot be read counts as used, so it is never replaced.
bool markedByOthers(int fd) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMark;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        return true;
    }
    return fl.l_type != F_UNLCK;
}

// Opens the file path names and takes its gate, making sure path still
// names it then. OV_ERROR_FILE_NOT_FOUND when there is none; errno is left
// as open() set it when the open fails.
OvRc openGated(const char *path, int flags, int wantFifo, int *fd) {
    for (int tries = 0; tries < kLookTries; ++tries) {
        int f = -1;
        OvRc rc = ovObjectFileOpen(path, flags, 0, wantFifo, &f);
        if (rc != OV_OK) {
            return rc;
        }
        int err = ovObjectLockOctet(f, kGate, F_WRLCK, 1);
        if (err != 0) {
            close(f);
            return ovErrorFromErrno(err);
        }
        if (ovObjectStillNamed(f, path)) {
            *fd = f;
            return OV_OK;
        }
        close(f);  // replaced or removed as we opened it
    }
    return OV_ERROR_SHARING_VIOLATION;
}

// Links tmp to path unless path exists: one atomic step. 0 or an errno.
int linkNew(const char *tmp, const char *path) {
    // Renamed without replacing, so the object never has a second name
    // (openers refuse files with more than one link); link() is the
    // fallback where the file system cannot.
    if (renameat2(AT_FDCWD, tmp, AT_FDCWD, path, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    return link(tmp, path) == 0 ? 0 : errno;
}

}  // namespace

extern "C" int ovObjectLockOctet(int fd, long at, short type, int wait) {
    LockTry t = {fd, {}, 0};
    t.fl.l_type = type;
    t.fl.l_whence = SEEK_SET;
    t.fl.l_start = at;
    t.fl.l_len = 1;
    ovWaitUntil(tryLock, &t, wait ? kLockWaitMs : 0);
    return t.err;
}

extern "C" int ovObjectStillNamed(int fd, const char *path) {
    struct stat mine, at;
    return fstat(fd, &mine) == 0 && mine.st_nlink > 0 && lstat(path, &at) == 0 && mine.st_dev == at.st_dev &&
           mine.st_ino == at.st_ino;
}

extern "C" OvRc ovObjectTempPath(const char *path, char *tmp, size_t tmpSize) {
    // Beside the target, so that the link stays in one file system; the
    // leading dot keeps it out of every object name.
    const char *slash = strrchr(path, '/');
    int dirLen = slash != nullptr ? static_cast<int>(slash - path) : 0;
    int n = snprintf(tmp, tmpSize, "%.*s/.new.%d.%u", dirLen, path, static_cast<int>(getpid()),
                     gTempSeq.fetch_add(1));
    return n < 0 || static_cast<size_t>(n) >= tmpSize ? static_cast<OvRc>(OV_ERROR_BUFFER_OVERFLOW)
                                                      : static_cast<OvRc>(OV_OK);
}

extern "C" OvRc ovObjectPublish(int fd, const char *tmpPath, const char *path, int wantFifo) {
    // Marked before it has its name: nobody ever finds it unused.
    int err = ovObjectLockOctet(fd, kMark, F_RDLCK, 0);
    OvRc rc = err != 0 ? ovErrorFromErrno(err) : static_cast<OvRc>(OV_ERROR_SHARING_VIOLATION);
    for (int tries = 0; err == 0 && tries < kLookTries; ++tries) {
        err = linkNew(tmpPath, path);
        if (err == 0) {
            rc = OV_OK;
            break;
        }
        if (err != EEXIST) {
            rc = ovErrorFromErrno(err);
            break;
        }
        // The name is taken: by a live object, or by one whose users died.
        err = 0;
        int old = -1;
        rc = openGated(path, O_RDWR, wantFifo, &old);
        if (rc == OV_ERROR_FILE_NOT_FOUND) {
            continue;  // it went meanwhile: link again
        }
        if (rc != OV_OK) {
            break;
        }
        if (markedByOthers(old)) {
            rc = OV_ERROR_DUPLICATE_NAME;
        } else {
            rc = rename(tmpPath, path) == 0 ? static_cast<OvRc>(OV_OK) : ovErrorFromErrno(errno);
        }
        close(old);
        break;
    }
    unlink(tmpPath);  // gone already after a rename
    return rc;
}

extern "C" OvRc ovObjectAttach(const char *path, int flags, int wantFifo, int noMark, int *fd) {
    int f = -1;
    OvRc rc = openGated(path, flags, wantFifo, &f);
    if (rc != OV_OK) {
        return rc;
    }
    if (!markedByOthers(f)) {
        // Every user died: the object ended with the last of them.
        unlink(path);
        close(f);
        return OV_ERROR_FILE_NOT_FOUND;
    }
    int err = noMark ? 0 : ovObjectLockOctet(f, kMark, F_RDLCK, 0);
    if (err != 0) {
        close(f);
        return ovErrorFromErrno(err);
    }
    ovObjectLockOctet(f, kGate, F_UNLCK, 0);
    *fd = f;
    return OV_OK;
}

extern "C" void ovObjectDetach(int fd, const char *path) {
    if (fd < 0) {
        return;
    }
    // The mark is left to the close: a forked child may share this open
    // (and its mark), and an unlock would take the mark from both.
    if (path != nullptr && ovObjectLockOctet(fd, kGate, F_WRLCK, 1) == 0 && !markedByOthers(fd) &&
        ovObjectStillNamed(fd, path)) {
        unlink(path);
    }
    close(fd);  // drops the gate, and the mark with the open's last descriptor
}

extern "C" OvRc ovObjectUnname(const char *path, int wantFifo) {
    int f = -1;
    OvRc rc = openGated(path, O_RDWR, wantFifo, &f);
    if (rc != OV_OK) {
        return rc;
    }
    rc = unlink(path) == 0 ? static_cast<OvRc>(OV_OK) : ovErrorFromErrno(errno);
    close(f);
    return rc;
}
