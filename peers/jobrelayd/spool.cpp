// The data of one job as it comes out of the pipe. Small jobs stay in
// memory; a job that outgrows the memory part moves to an unnamed file, so
// the daemon's memory does not grow with the job.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvane/tmpfile.h"
#include "relayd.h"

namespace {
constexpr size_t kMemLimit = 4u << 20;  // octets kept in memory at most
}  // namespace

void spoolInit(Spool *s) {
    s->mem = nullptr;
    s->memUsed = 0;
    s->fd = -1;
    s->size = 0;
    s->failed = false;
}

bool spoolAppend(Spool *s, const void *data, size_t n) {
    if (s->failed) {
        return false;
    }
    if (s->fd < 0 && s->memUsed + n <= kMemLimit) {
        if (s->mem == nullptr) {
            s->mem = static_cast<uint8_t *>(malloc(kMemLimit));
            if (s->mem == nullptr) {
                s->failed = true;
                return false;
            }
        }
        memcpy(s->mem + s->memUsed, data, n);
        s->memUsed += n;
        s->size += n;
        return true;
    }
    if (s->fd < 0) {
        s->fd = ovUnnamedFile("jobrelayd");
        if (s->fd < 0 || !relayWriteAll(s->fd, s->mem, s->memUsed, nullptr)) {
            s->failed = true;
            return false;
        }
        free(s->mem);
        s->mem = nullptr;
        s->memUsed = 0;
    }
    if (!relayWriteAll(s->fd, data, n, nullptr)) {
        s->failed = true;
        return false;
    }
    s->size += n;
    return true;
}

void spoolFree(Spool *s) {
    free(s->mem);
    if (s->fd >= 0) {
        close(s->fd);
    }
    spoolInit(s);
}

OvRc spoolTake(Spool *s, OvHpipe pipe, uint8_t *buf, size_t bufSize, int64_t timeoutMs, size_t *got) {
    *got = 0;
    if (s->fd >= 0 && !s->failed) {
        // Once in the file, the data goes from the pipe straight into it.
        OvRc rc = ovPipeReadToFile(pipe, s->fd, bufSize, got, timeoutMs);
        if (rc == OV_OK) {
            s->size += *got;
        } else if (rc == OV_ERROR_WRITE_FAULT) {
            s->failed = true;
        }
        return rc;
    }
    // In memory, or failed: then the pipe is still emptied, for the sender.
    OvRc rc = ovPipeRead(pipe, buf, bufSize, got, timeoutMs);
    if (*got > 0) {
        spoolAppend(s, buf, *got);
    }
    return rc;
}
