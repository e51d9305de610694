// Pid files written without following links.
#include "daemon.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

namespace {
constexpr int kTempTries = 8;  // leftovers of killed writers may hold names
}

bool daemonWritePidFile(const char *path) {
    // The temporary lives in path's directory so the rename stays in one
    // file system; O_EXCL|O_NOFOLLOW makes it a new file of our own even in
    // a directory others write (/tmp).
    const char *slash = strrchr(path, '/');
    int dirLen = slash != nullptr ? static_cast<int>(slash - path + 1) : 0;
    char tmp[OV_MAX_PATH];
    int fd = -1;
    for (int i = 0; i < kTempTries && fd < 0; ++i) {
        unsigned salt = 0;
        if (getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt)) {
            salt = static_cast<unsigned>(i);
        }
        int n = snprintf(tmp, sizeof tmp, "%.*s.%ld.%08x.pid", dirLen, path, static_cast<long>(getpid()), salt);
        if (n < 0 || static_cast<size_t>(n) >= sizeof tmp) {
            errno = ENAMETOOLONG;
            return false;
        }
        fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    char text[32];
    int len = snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    bool ok = write(fd, text, static_cast<size_t>(len)) == len;
    int err = errno;
    ok = close(fd) == 0 && ok;
    // rename replaces whatever is at path (a link included) without
    // following it.
    if (ok && rename(tmp, path) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        unlink(tmp);
        errno = err;
    }
    return ok;
}

void daemonRemovePidFile(const char *path) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char text[32] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n > 0 && strtol(text, nullptr, 10) == static_cast<long>(getpid())) {
        unlink(path);
    }
}
