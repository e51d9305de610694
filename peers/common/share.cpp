// Objects shared by several daemons: the users of "users.<name>".
//
// Octet 0 of the file is the gate: held exclusively (briefly) by whoever
// joins or leaves, so joins and leaves happen one at a time. Octet 1 is the
// users' mark: every user holds it shared for as long as it uses the
// objects. Behind the gate, a joiner that can lock octet 1 exclusively knows
// no live user remains (first), and so does a leaver that dropped its own
// mark (last). A user that dies loses both locks with its descriptor.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "daemon.h"
#include "lockfile.h"

namespace {
constexpr off_t kGate = 0;
constexpr off_t kUsers = 1;
}  // namespace

OvRc daemonShareJoin(const char *name, DaemonShare *share, DaemonShareOpen openStep, void *ctx) {
    share->fd = -1;
    OvRc rc = OV_ERROR_GENERAL_FAILURE;
    for (int tries = 0; tries < kLockReopenTries; ++tries) {
        int fd = -1;
        rc = lockFileOpen("users", name, share->path, sizeof share->path, &fd);
        if (rc != OV_OK) {
            return rc;
        }
        int err = lockFileSet(fd, kGate, F_WRLCK, true);
        if (err != 0) {
            close(fd);
            return err == EAGAIN ? static_cast<OvRc>(OV_ERROR_TIMEOUT) : ovErrorFromErrno(err);
        }
        if (!lockFileCurrent(fd, share->path)) {
            close(fd);  // the last user removed it as we opened it
            continue;
        }
        bool first = lockFileSet(fd, kUsers, F_WRLCK, false) == 0;
        rc = openStep(first ? 1 : 0, ctx);
        // The mark turns shared (a first user's exclusive one is converted):
        // behind the gate nobody else holds it exclusively.
        if (rc == OV_OK && (err = lockFileSet(fd, kUsers, F_RDLCK, false)) != 0) {
            rc = ovErrorFromErrno(err);
        }
        if (rc != OV_OK) {
            close(fd);
            return rc;
        }
        lockFileSet(fd, kGate, F_UNLCK, false);
        share->fd = fd;
        return OV_OK;
    }
    return rc;
}

void daemonShareLeave(DaemonShare *share, DaemonShareRemove removeLast, void *ctx) {
    if (share->fd < 0) {
        return;
    }
    int fd = share->fd;
    share->fd = -1;
    // Without the gate (a stuck joiner) the objects are simply left to the
    // next first user, who takes them over.
    if (lockFileSet(fd, kGate, F_WRLCK, true) == 0) {
        lockFileSet(fd, kUsers, F_UNLCK, false);
        if (lockFileSet(fd, kUsers, F_WRLCK, false) == 0 && lockFileCurrent(fd, share->path)) {
            if (removeLast != nullptr) {
                removeLast(ctx);
            }
            unlink(share->path);
        }
    }
    close(fd);
}
