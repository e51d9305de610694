// Single instance: an exclusive lock on "claim.<name>", held for the
// daemon's life. The holder's pid is written into the file for the refusal
// message; the lock, not the text, decides.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "daemon.h"
#include "lockfile.h"

namespace {

pid_t readHolder(int fd) {
    char text[32] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? static_cast<pid_t>(strtol(text, nullptr, 10)) : 0;
}

void writeHolder(int fd) {
    char text[32];
    int len = snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) == 0) {
        ssize_t ignored = pwrite(fd, text, static_cast<size_t>(len), 0);
        (void)ignored;  // only the message of a refused second instance uses it
    }
}

}  // namespace

DaemonClaimResult daemonClaim(const char *name, DaemonClaim *claim, pid_t *holder, OvRc *rc) {
    OvRc cause = OV_ERROR_GENERAL_FAILURE;
    DaemonClaimResult result = DAEMON_CLAIM_FAILED;
    for (int tries = 0; tries < kLockReopenTries; ++tries) {
        int fd = -1;
        cause = lockFileOpen("claim", name, claim->path, sizeof claim->path, &fd);
        if (cause != OV_OK) {
            break;
        }
        int err = lockFileSet(fd, 0, F_WRLCK, false);
        if (err == EAGAIN) {
            if (holder != nullptr) {
                *holder = readHolder(fd);
            }
            close(fd);
            result = DAEMON_RUNNING;
            break;
        }
        if (err != 0) {
            cause = ovErrorFromErrno(err);
            close(fd);
            break;
        }
        if (!lockFileCurrent(fd, claim->path)) {
            close(fd);  // its last owner unlinked it as we opened it
            continue;
        }
        writeHolder(fd);
        claim->fd = fd;
        result = DAEMON_CLAIMED;
        break;
    }
    if (result == DAEMON_CLAIM_FAILED && rc != nullptr) {
        *rc = cause;
    }
    return result;
}

void daemonUnclaim(DaemonClaim *claim) {
    if (claim->fd >= 0) {
        unlink(claim->path);  // under the lock: a later claimant opens a new file
        close(claim->fd);
        claim->fd = -1;
    }
}

bool daemonClaimOrSay(const char *prog, const char *name, DaemonClaim *claim) {
    pid_t holder = 0;
    OvRc rc = OV_OK;
    switch (daemonClaim(name, claim, &holder, &rc)) {
    case DAEMON_CLAIMED:
        return true;
    case DAEMON_RUNNING:
        if (holder > 0) {
            fprintf(stderr, "%s: already running (pid %ld) for %s; not started\n", prog, static_cast<long>(holder),
                    name);
        } else {
            fprintf(stderr, "%s: already running for %s; not started\n", prog, name);
        }
        return false;
    case DAEMON_CLAIM_FAILED:
        break;
    }
    fprintf(stderr, "%s: cannot claim %s: %s (%u)\n", prog, name, ovErrorText(rc), static_cast<unsigned>(rc));
    return false;
}
