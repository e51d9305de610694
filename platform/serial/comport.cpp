// COM device names and the shared, settings-preserving open; plain handle I/O.
//
// The open never adds O_CREAT (existing devices only), never takes an
// exclusive lock or TIOCEXCL (shared with everyone), and never calls
// tcsetattr: the line keeps whatever settings the driver or the user gave it.
// O_NONBLOCK is used only so that the open does not wait for carrier on a
// modem line, and is cleared straight after.
#include "orvane/serial.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "serialprivate.h"

// The number N of a "comN" name (any case), or 0 when it is not one.
static unsigned long comNumber(const char *name) {
    if (strncasecmp(name, "com", 3) != 0 || name[3] < '1' || name[3] > '9') {
        return 0;
    }
    unsigned long n = 0;
    for (const char *p = name + 3; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > 100000) {
            return 0;
        }
        n = n * 10 + static_cast<unsigned long>(*p - '0');
    }
    return n;
}

extern "C" OvRc ovComPath(const char *name, char *out, size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    out[0] = '\0';
    if (name == nullptr || name[0] == '\0') {
        return OV_ERROR_INVALID_NAME;
    }
    unsigned long n = comNumber(name);
    int len;
    if (n == 0) {
        len = snprintf(out, outSize, "%s", name);
    } else {
        char var[32];
        snprintf(var, sizeof var, "ORVANE_COM%lu", n);
        const char *mapped = getenv(var);
        if (mapped != nullptr && mapped[0] != '\0') {
            len = snprintf(out, outSize, "%s", mapped);
        } else {
            len = snprintf(out, outSize, "/dev/ttyS%lu", n - 1);
        }
    }
    if (len < 0 || static_cast<size_t>(len) >= outSize) {
        out[0] = '\0';
        return OV_ERROR_BUFFER_OVERFLOW;
    }
    return OV_OK;
}

extern "C" OvRc ovComOpen(const char *name, OvHfile *h) {
    if (h == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *h = -1;
    char path[4096];
    OvRc rc = ovComPath(name, path, sizeof path);
    if (rc != OV_OK) {
        return rc;
    }
    int fd;
    do {
        fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return ovErrorFromErrno(errno);
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        int err = errno;
        close(fd);
        return ovErrorFromErrno(err);
    }
    *h = fd;
    return OV_OK;
}

// True for a device or pipe whose other end has gone (a hung-up line).
static bool hungUp(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

extern "C" OvRc ovFileRead(OvHfile h, void *buf, uint32_t len, uint32_t *got) {
    if (got != nullptr) {
        *got = 0;
    }
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    ssize_t n;
    do {
        n = read(h, buf, len);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return ovErrorFromErrno(errno);
    }
    if (n == 0 && len > 0 && hungUp(h)) {
        // A line whose far end has gone returns empty reads at once, for
        // ever; callers that read again on an empty read would spin.
        return OV_ERROR_BROKEN_PIPE;
    }
    if (got != nullptr) {
        *got = static_cast<uint32_t>(n);
    }
    return OV_OK;
}

extern "C" OvRc ovFileWrite(OvHfile h, const void *buf, uint32_t len, uint32_t *written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    uint32_t done = 0;
    OvRc rc = ovWriteAll(h, buf, len, &done);
    if (written != nullptr) {
        *written = done;
    }
    return rc;
}

extern "C" OvRc ovFileClose(OvHfile h) {
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    serialForget(h);
    // close() is not retried on EINTR: on Linux the descriptor is gone anyway.
    if (close(h) != 0 && errno != EINTR) {
        return ovErrorFromErrno(errno);
    }
    return OV_OK;
}

// Writes everything, retrying interrupted and partial writes; shared by the
// handle writes and the direct writes to standard output.
OvRc ovWriteAll(int fd, const void *buf, uint32_t len, uint32_t *done) {
    const char *p = static_cast<const char *>(buf);
    uint32_t off = 0;
    while (off < len) {
        ssize_t n = write(fd, p + off, len - off);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *done = off;
            return ovErrorFromErrno(errno);
        }
        off += static_cast<uint32_t>(n);
    }
    *done = off;
    return OV_OK;
}
