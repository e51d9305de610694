// The per-port job queue: tickets and kernel locks in one file per port
// (layout in portlock.h).
#include "portlock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "orvane/byteorder.h"
#include "orvane/names.h"
#include "orvane/spooler.h"

namespace {
// The file's layout (portlock.h), each offset from the field before.
constexpr off_t kCounterAt = 0;                         // the next ticket
constexpr off_t kCounterSize = 8;
constexpr off_t kJobAt = kCounterAt + kCounterSize;     // the holder's job record:
constexpr size_t kJobTicket = 0;                        //   its ticket + 1 (0: none)
constexpr size_t kJobOctets = kJobTicket + 8;           //   its size
constexpr size_t kJobName = kJobOctets + 8;             //   its document's name
constexpr off_t kJobSize = kJobName + OV_SPL_DOCNAME_MAX;
constexpr off_t kTicketBase = 512;                      // octet of ticket 0
static_assert(kJobAt + kJobSize <= kTicketBase, "the job record ends before the tickets");
// Earlier jobs counted for the waiting line; more are shown as this many.
constexpr int kCountLimit = 1000;

// Sets (type F_RDLCK/F_WRLCK) or clears (F_UNLCK) a lock on len octets at
// start; wait blocks until it is granted. 0, or the errno.
int lockRange(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// Opens (making it when missing) the port's lock file, by the rule of every
// object file: no link followed, only a regular file of this user or root.
OvRc openLockFile(const char *portName, int *out) {
    *out = -1;
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath("lock", portName, path, sizeof path);
    if (rc != OV_OK) {
        return rc;
    }
    rc = ovObjectFileOpen(path, O_RDWR | O_CREAT, 0600, 0, out);
    if (rc == OV_OK) {
        return OV_OK;
    }
    *out = -1;
    return rc;
}

// 64-bit numbers of the file: little-endian, the low half first.
void put64(uint8_t *p, uint64_t v) {
    ovPutLe32(p, static_cast<uint32_t>(v));
    ovPutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t get64(const uint8_t *p) {
    return static_cast<uint64_t>(ovGetLe32(p)) | static_cast<uint64_t>(ovGetLe32(p + 4)) << 32;
}

// Takes the next ticket and write-locks its octet, both under the counter's
// lock, so a ticket's octet is locked before any later ticket exists.
OvRc takeTicket(int fd, uint64_t *ticket) {
    if (lockRange(fd, F_WRLCK, kCounterAt, kCounterSize, true) != 0) {
        return OV_ERROR_GENERAL_FAILURE;
    }
    uint8_t raw[kCounterSize] = {0};
    OvRc rc = OV_OK;
    ssize_t n = pread(fd, raw, sizeof raw, kCounterAt);
    uint64_t t = 0;
    if (n == static_cast<ssize_t>(sizeof raw)) {
        t = get64(raw);
    } else if (n != 0) {
        rc = OV_ERROR_CORRUPT;  // a new file is empty; nothing else is this short
    }
    if (rc == OV_OK) {
        put64(raw, t + 1);
        if (pwrite(fd, raw, sizeof raw, kCounterAt) != static_cast<ssize_t>(sizeof raw)) {
            rc = OV_ERROR_WRITE_FAULT;
        } else if (lockRange(fd, F_WRLCK, kTicketBase + static_cast<off_t>(t), 1, false) != 0) {
            rc = OV_ERROR_GENERAL_FAILURE;
        }
    }
    lockRange(fd, F_UNLCK, kCounterAt, kCounterSize, false);
    *ticket = t;
    return rc;
}

// Earlier tickets whose jobs are still there (at most kCountLimit).
int earlierJobs(int fd, uint64_t ticket) {
    int count = 0;
    off_t from = kTicketBase;
    off_t end = kTicketBase + static_cast<off_t>(ticket);
    while (from < end && count < kCountLimit) {
        struct flock fl;
        memset(&fl, 0, sizeof fl);
        fl.l_type = F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = from;
        fl.l_len = end - from;
        if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) {
            break;
        }
        ++count;
        from = fl.l_start + (fl.l_len > 0 ? fl.l_len : 1);
    }
    return count;
}
}  // namespace

OvRc splPortLockTake(const char *portName, SplPortLock *lock) {
    lock->fd = -1;
    lock->ticket = 0;
    int fd = -1;
    OvRc rc = openLockFile(portName, &fd);
    if (rc != OV_OK) {
        return rc;
    }
    uint64_t ticket = 0;
    rc = takeTicket(fd, &ticket);
    if (rc == OV_OK && ticket > 0) {
        off_t span = static_cast<off_t>(ticket);
        if (lockRange(fd, F_RDLCK, kTicketBase, span, false) != 0) {
            int ahead = earlierJobs(fd, ticket);
            if (ahead > 0) {
                fprintf(stderr, "orvane-spooler: %s: waiting for %d earlier job%s on the port\n", portName, ahead,
                        ahead == 1 ? "" : "s");
            }
            if (lockRange(fd, F_RDLCK, kTicketBase, span, true) != 0) {
                rc = OV_ERROR_GENERAL_FAILURE;
            }
        }
        // Earlier tickets never come back, so the read lock has done its work.
        lockRange(fd, F_UNLCK, kTicketBase, span, false);
    }
    if (rc != OV_OK) {
        close(fd);
        return rc;
    }
    lock->fd = fd;
    lock->ticket = ticket;
    return OV_OK;
}

OvRc splPortLockAnnounce(const SplPortLock *lock, uint64_t size, const char *name) {
    uint8_t rec[kJobSize] = {0};
    put64(rec + kJobTicket, lock->ticket + 1);
    put64(rec + kJobOctets, size);
    if (name != nullptr) {
        size_t len = strnlen(name, OV_SPL_DOCNAME_MAX - 1);
        memcpy(rec + kJobName, name, len);  // the rest stays 0: terminated
    }
    return pwrite(lock->fd, rec, sizeof rec, kJobAt) == static_cast<ssize_t>(sizeof rec)
               ? static_cast<OvRc>(OV_OK)
               : static_cast<OvRc>(OV_ERROR_WRITE_FAULT);
}

void splPortLockRelease(SplPortLock *lock) {
    if (lock->fd >= 0) {
        uint8_t none[kJobSize] = {0};
        pwrite(lock->fd, none, sizeof none, kJobAt);
        close(lock->fd);  // drops the ticket's lock
    }
    lock->fd = -1;
}

extern "C" OvRc ovSplQueryJob(const char *portName, OvSplJobInfo *job) {
    if (job == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    memset(job, 0, sizeof *job);
    char path[OV_MAX_PATH];
    OvRc rc = ovObjectPath("lock", portName, path, sizeof path);
    int fd = -1;
    if (rc == OV_OK) {
        rc = ovObjectFileOpen(path, O_RDONLY, 0, 0, &fd);
    }
    if (rc != OV_OK) {
        return rc == OV_ERROR_ACCESS_DENIED ? rc : static_cast<OvRc>(OV_ERROR_FILE_NOT_FOUND);
    }
    uint8_t rec[kJobSize];
    rc = OV_ERROR_FILE_NOT_FOUND;
    if (pread(fd, rec, sizeof rec, kJobAt) == static_cast<ssize_t>(sizeof rec) && get64(rec + kJobTicket) != 0) {
        // Only a record whose ticket is still held is the job on the port:
        // a holder that died left its record behind with its lock gone.
        struct flock fl;
        memset(&fl, 0, sizeof fl);
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kTicketBase + static_cast<off_t>(get64(rec + kJobTicket) - 1);
        fl.l_len = 1;
        if (fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) {
            job->size = get64(rec + kJobOctets);
            memcpy(job->name, rec + kJobName, OV_SPL_DOCNAME_MAX - 1);
            rc = OV_OK;
        }
    }
    close(fd);
    return rc;
}
