// Lock files of the runtime directory: open, lock an octet, still current.
#include "lockfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "orvane/names.h"

namespace {
// A waited-for lock guards a step of microseconds; a holder that takes
// longer than this is stuck, and the caller fails instead of hanging.
constexpr int kLockWaitMs = 10000;
constexpr int kLockPollMs = 2;
}  // namespace

OvRc lockFileOpen(const char *kind, const char *name, char *path, size_t pathSize, int *fd) {
    OvRc rc = ovObjectPath(kind, name, path, pathSize);
    if (rc == OV_OK) {
        rc = ovObjectFileOpen(path, O_RDWR | O_CREAT, 0600, 0, fd);
    }
    return rc;
}

int lockFileSet(int fd, off_t at, short type, bool wait) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    for (int waited = 0;; waited += kLockPollMs) {
        if (fcntl(fd, F_OFD_SETLK, &fl) == 0) {
            return 0;
        }
        int err = errno;
        if ((err != EAGAIN && err != EACCES) || !wait || waited >= kLockWaitMs) {
            return err == EACCES ? EAGAIN : err;
        }
        struct timespec pause = {0, kLockPollMs * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

bool lockFileCurrent(int fd, const char *path) {
    struct stat mine, named;
    return fstat(fd, &mine) == 0 && mine.st_nlink > 0 && lstat(path, &named) == 0 && mine.st_dev == named.st_dev &&
           mine.st_ino == named.st_ino;
}
