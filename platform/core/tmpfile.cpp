// Unnamed scratch files (tmpfile.h).
#include "orvane/tmpfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "orvane/names.h"

extern "C" int ovUnnamedFile(const char *prefix) {
    const char *dir = getenv("TMPDIR");
    if (dir == nullptr || dir[0] == '\0') {
        dir = "/tmp";
    }
    int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    // File systems without unnamed files: a named one removed at once.
    char path[OV_MAX_PATH];
    if (snprintf(path, sizeof path, "%s/%s.XXXXXX", dir, prefix) >= static_cast<int>(sizeof path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    fd = mkostemp(path, O_CLOEXEC);
    if (fd >= 0) {
        unlink(path);
    }
    return fd;
}
