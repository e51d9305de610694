// Lock files of the runtime directory: open, lock an octet, still current.
#include "lockfile.h"

#include <fcntl.h>
#include <unistd.h>

#include "orvane/names.h"

OvRc lockFileOpen(const char *kind, const char *name, char *path, size_t pathSize, int *fd) {
    OvRc rc = ovObjectPath(kind, name, path, pathSize);
    if (rc == OV_OK) {
        rc = ovObjectFileOpen(path, O_RDWR | O_CREAT, 0600, 0, fd);
    }
    return rc;
}

int lockFileSet(int fd, off_t at, short type, bool wait) {
    return ovObjectLockOctet(fd, static_cast<long>(at), type, wait ? 1 : 0);
}

bool lockFileCurrent(int fd, const char *path) {
    return ovObjectStillNamed(fd, path) != 0;
}
