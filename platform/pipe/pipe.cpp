// Named pipes as FIFOs in the runtime directory.
//
// The server opens its FIFO for reading and writing at once: the open never
// waits for a client, and the server never reads an end of file when a
// client closes, so one handle serves job after job. Clients open for writing
// only; while the server lives there is a reader, and when it dies the
// kernel reports the broken pipe to them.
//
// A pipe lives while its server has it open: the server's handle holds the
// users' mark of the FIFO (orvane/names.h), clients hold none. The FIFO is
// made and opened under a temporary name and then linked to its name, so a
// client never finds a pipe without its server.
#include "orvane/pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "orvane/names.h"
#include "orvane/waituntil.h"

namespace {
// Larger than the default, so that a writer seldom waits for the reader.
constexpr int kPipeBufferSize = 4 << 20;
constexpr int kTempTries = 8;
constexpr int kMaxServers = 256;

// The server handles of this process and their FIFOs' paths (heap), so
// that closing one ends its pipe.
struct ServerHandle {
    int fd;      // -1 when free
    char *path;
};
pthread_mutex_t gServersLock = PTHREAD_MUTEX_INITIALIZER;
ServerHandle gServers[kMaxServers] = {};

// A fork while another thread holds the table lock must not leave the child
// with a lock nobody will release.
void lockServers() { pthread_mutex_lock(&gServersLock); }
void unlockServers() { pthread_mutex_unlock(&gServersLock); }
const int gForkGuard = pthread_atfork(lockServers, unlockServers, unlockServers);

bool rememberServer(int fd, const char *path) {
    char *kept = strdup(path);
    bool done = false;
    pthread_mutex_lock(&gServersLock);
    for (ServerHandle &s : gServers) {
        if (kept != nullptr && s.path == nullptr) {
            s.fd = fd;
            s.path = kept;
            done = true;
            break;
        }
    }
    pthread_mutex_unlock(&gServersLock);
    if (!done) {
        free(kept);
    }
    return done;
}

// The path of server handle fd, taken out of the table; nullptr for a
// client's handle.
char *forgetServer(int fd) {
    char *path = nullptr;
    pthread_mutex_lock(&gServersLock);
    for (ServerHandle &s : gServers) {
        if (s.path != nullptr && s.fd == fd) {
            path = s.path;
            s = ServerHandle{-1, nullptr};
            break;
        }
    }
    pthread_mutex_unlock(&gServersLock);
    return path;
}

// Makes a FIFO at a fresh temporary name beside path and opens it for
// reading and writing. A leftover of a killed process may hold a name.
OvRc makeTempFifo(const char *path, char *tmp, size_t tmpSize, int *fd) {
    for (int tries = 0; tries < kTempTries; ++tries) {
        OvRc rc = ovObjectTempPath(path, tmp, tmpSize);
        if (rc != OV_OK) {
            return rc;
        }
        if (mkfifo(tmp, 0600) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return ovErrorFromErrno(errno);
        }
        rc = ovObjectFileOpen(tmp, O_RDWR | O_NONBLOCK, 0, 1, fd);
        if (rc != OV_OK) {
            unlink(tmp);
        }
        return rc;
    }
    return OV_ERROR_GENERAL_FAILURE;
}

OvRc pipePath(const char *name, char *out, size_t size) {
    if (name == nullptr) {
        return OV_ERROR_INVALID_NAME;
    }
    return ovObjectPath("pipe", name, out, size);
}

// The first steps of create and open: no handle in *out yet, and the path.
OvRc beginOpen(const char *name, OvHpipe *out, char *path, size_t size) {
    if (out == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *out = OV_PIPE_NONE;
    return pipePath(name, path, size);
}

bool isFifo(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// A write to a pipe without reader raises SIGPIPE; the caller wants the
// error code instead. The signal is blocked for the call and a signal it
// raised is taken off the thread again, leaving the process's handlers alone.
struct PipeSignalHold {
    sigset_t pipeSet;
    sigset_t old;
    bool wasPending;
};

void holdPipeSignal(PipeSignalHold *hold) {
    sigemptyset(&hold->pipeSet);
    sigaddset(&hold->pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &hold->pipeSet, &hold->old);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    hold->wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
}

// Ends the hold after a call that returned n with errno err; errno is err again.
void releasePipeSignal(PipeSignalHold *hold, ssize_t n, int err) {
    if (n < 0 && err == EPIPE && !hold->wasPending) {
        struct timespec zero = {0, 0};
        sigtimedwait(&hold->pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &hold->old, nullptr);
    errno = err;
}

ssize_t writeNoSignal(int fd, const void *buf, size_t size) {
    PipeSignalHold hold;
    holdPipeSignal(&hold);
    ssize_t n = write(fd, buf, size);
    releasePipeSignal(&hold, n, errno);
    return n;
}

// splice() into a pipe, with SIGPIPE kept off like writeNoSignal.
ssize_t spliceNoSignal(int in, int out, size_t size) {
    PipeSignalHold hold;
    holdPipeSignal(&hold);
    ssize_t n = splice(in, nullptr, out, nullptr, size, SPLICE_F_MOVE | SPLICE_F_MORE);
    releasePipeSignal(&hold, n, errno);
    return n;
}

constexpr size_t kSpliceChunk = 4 << 20;

// Whether the pipe behind a write handle still has a reader.
bool readerGone(int fd) {
    struct pollfd p = {fd, 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0;
}

// A platform wait as poll() takes it: scaled, and -1 for ever.
int pollTimeout(int64_t timeoutMs) {
    int64_t wait = ovScaledMs(timeoutMs);
    return wait < 0 ? -1 : static_cast<int>(wait > 0x7fffffff ? 0x7fffffff : wait);
}

// A read found nothing: the one wait for data a read may make (an
// interrupted wait counts as over), or the time-out when *waited says it was
// made already.
OvRc waitReadable(int h, int64_t timeoutMs, bool *waited) {
    if (*waited) {
        return OV_ERROR_TIMEOUT;
    }
    *waited = true;
    struct pollfd p = {h, POLLIN, 0};
    if (poll(&p, 1, pollTimeout(timeoutMs)) < 0 && errno != EINTR) {
        return ovErrorFromErrno(errno);
    }
    return OV_OK;
}

// A flush's look at the pipe: done when empty, moved when the reader took
// some since the last look.
struct FlushWatch {
    int h;
    size_t lastPending;
};

OvCheckResult flushCheck(void *ctx, OvRc *failure) {
    FlushWatch *w = static_cast<FlushWatch *>(ctx);
    size_t pending = 0;
    OvRc rc = ovPipePending(w->h, &pending);
    if (rc != OV_OK) {
        *failure = rc;
        return OV_CHECK_FAILED;
    }
    if (pending == 0) {
        return OV_CHECK_DONE;
    }
    if (readerGone(w->h)) {
        *failure = OV_ERROR_BROKEN_PIPE;
        return OV_CHECK_FAILED;
    }
    if (pending < w->lastPending) {
        w->lastPending = pending;
        return OV_CHECK_MOVED;
    }
    return OV_CHECK_NOT_YET;
}
}  // namespace

extern "C" OvRc ovPipeCreate(const char *name, OvHpipe *out) {
    char path[OV_MAX_PATH];
    OvRc rc = beginOpen(name, out, path, sizeof path);
    if (rc != OV_OK) {
        return rc;
    }
    char tmp[OV_MAX_PATH];
    int fd = -1;
    rc = makeTempFifo(path, tmp, sizeof tmp, &fd);
    if (rc != OV_OK) {
        return rc;
    }
    // As large as allowed (the limit binds all but privileged servers); a
    // smaller buffer still works.
    if (fcntl(fd, F_SETPIPE_SZ, kPipeBufferSize) < 0) {
        fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
    // A pipe of this name whose server died is replaced; a served one, a
    // link or a file that is not a FIFO of ours (or root's) is not.
    rc = ovObjectPublish(fd, tmp, path, 1);
    if (rc == OV_OK && !rememberServer(fd, path)) {
        ovObjectDetach(fd, path);
        return OV_ERROR_TOO_MANY_HANDLES;
    }
    if (rc != OV_OK) {
        close(fd);
        return rc;
    }
    *out = fd;
    return OV_OK;
}

extern "C" OvRc ovPipeRemove(const char *name) {
    char path[OV_MAX_PATH];
    OvRc rc = pipePath(name, path, sizeof path);
    return rc == OV_OK ? ovObjectUnname(path, 1) : rc;
}

extern "C" OvRc ovPipeRead(OvHpipe h, void *buf, size_t size, size_t *got, int64_t timeoutMs) {
    if (got != nullptr) {
        *got = 0;
    }
    if (h < 0 || (buf == nullptr && size > 0) || got == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    bool waited = timeoutMs == 0;
    for (;;) {
        ssize_t n = read(h, buf, size);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return OV_OK;
        }
        if (n == 0) {
            // Only a handle opened elsewhere for reading alone sees this.
            return OV_ERROR_BROKEN_PIPE;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return ovErrorFromErrno(errno);
        }
        // One wait for the first octet, then whatever the next read gives.
        OvRc rc = waitReadable(h, timeoutMs, &waited);
        if (rc != OV_OK) {
            return rc;
        }
    }
}

extern "C" OvRc ovPipeWait(OvHpipe h, int64_t timeoutMs) {
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    int ms = pollTimeout(timeoutMs);
    struct pollfd p = {h, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        return ovErrorFromErrno(errno);
    }
    return r > 0 ? static_cast<OvRc>(OV_OK) : static_cast<OvRc>(OV_ERROR_TIMEOUT);
}

extern "C" OvRc ovPipeReadToFile(OvHpipe h, int fd, size_t size, size_t *got, int64_t timeoutMs) {
    if (got != nullptr) {
        *got = 0;
    }
    if (h < 0 || fd < 0 || got == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    bool waited = timeoutMs == 0;
    for (;;) {
        ssize_t n = splice(h, nullptr, fd, nullptr, size, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0) {
            *got = static_cast<size_t>(n);
            return OV_OK;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EINVAL) {
            // A file that cannot be spliced into: through a buffer instead.
            char buf[65536];
            size_t want = size < sizeof buf ? size : sizeof buf;
            OvRc rc = ovPipeRead(h, buf, want, got, timeoutMs);
            if (rc == OV_OK && write(fd, buf, *got) != static_cast<ssize_t>(*got)) {
                return OV_ERROR_WRITE_FAULT;
            }
            return rc;
        }
        if (n == 0 || errno != EAGAIN) {
            return n == 0 ? OV_ERROR_BROKEN_PIPE : OV_ERROR_WRITE_FAULT;
        }
        OvRc rc = waitReadable(h, timeoutMs, &waited);
        if (rc != OV_OK) {
            return rc;
        }
    }
}

extern "C" OvRc ovPipePending(OvHpipe h, size_t *count) {
    if (h < 0 || count == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    int n = 0;
    if (ioctl(h, FIONREAD, &n) != 0) {
        return ovErrorFromErrno(errno);
    }
    *count = n > 0 ? static_cast<size_t>(n) : 0;
    return OV_OK;
}

extern "C" OvRc ovPipeOpen(const char *name, OvHpipe *out) {
    char path[OV_MAX_PATH];
    OvRc rc = beginOpen(name, out, path, sizeof path);
    if (rc != OV_OK) {
        return rc;
    }
    // Without O_NONBLOCK the open would wait for a reader that may never come.
    // A link, or anything but a FIFO of ours or root's, is refused. No
    // reader, or none with the mark, means the server has gone, and its
    // pipe with it.
    int fd = -1;
    errno = 0;
    rc = ovObjectAttach(path, O_WRONLY | O_NONBLOCK, 1, 1, &fd);
    if (rc != OV_OK) {
        return errno == ENXIO && rc != OV_ERROR_ACCESS_DENIED ? static_cast<OvRc>(OV_ERROR_FILE_NOT_FOUND) : rc;
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *out = fd;
    return OV_OK;
}

extern "C" OvRc ovPipeWrite(OvHpipe h, const void *buf, size_t size, size_t *written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (h < 0 || (buf == nullptr && size > 0)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    const char *p = static_cast<const char *>(buf);
    size_t done = 0;
    OvRc rc = OV_OK;
    while (done < size) {
        ssize_t n = writeNoSignal(h, p + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // A handle someone made non-blocking: wait for room.
            struct pollfd pw = {h, POLLOUT, 0};
            poll(&pw, 1, 100);
            continue;
        }
        rc = (n < 0 && errno == EPIPE) ? OV_ERROR_BROKEN_PIPE : OV_ERROR_WRITE_FAULT;
        break;
    }
    if (written != nullptr) {
        *written = done;
    }
    return rc;
}

extern "C" OvRc ovPipeWriteFile(OvHpipe h, int fd, uint64_t *written) {
    if (written != nullptr) {
        *written = 0;
    }
    if (h < 0 || fd < 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    uint64_t done = 0;
    for (;;) {
        ssize_t n = spliceNoSignal(fd, h, kSpliceChunk);
        if (n > 0) {
            done += static_cast<uint64_t>(n);
            continue;
        }
        if (n == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EPIPE) {
            if (written != nullptr) {
                *written = done;
            }
            return OV_ERROR_BROKEN_PIPE;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            if (written != nullptr) {
                *written = done;
            }
            return OV_ERROR_READ_FAULT;
        }
        // Not splicable (the handle is no pipe, the file no regular one):
        // through a buffer from here on.
        char *buf = static_cast<char *>(malloc(kSpliceChunk));
        if (buf == nullptr) {
            return OV_ERROR_NOT_ENOUGH_MEMORY;
        }
        OvRc rc = OV_OK;
        for (;;) {
            ssize_t r = read(fd, buf, kSpliceChunk);
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                rc = r < 0 ? OV_ERROR_READ_FAULT : OV_OK;
                break;
            }
            size_t w = 0;
            rc = ovPipeWrite(h, buf, static_cast<size_t>(r), &w);
            done += w;
            if (rc != OV_OK) {
                break;
            }
        }
        free(buf);
        if (written != nullptr) {
            *written = done;
        }
        return rc;
    }
    if (written != nullptr) {
        *written = done;
    }
    return OV_OK;
}

extern "C" OvRc ovPipeFlush(OvHpipe h) {
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (!isFifo(h)) {
        if (fdatasync(h) != 0 && errno != EINVAL && errno != EROFS) {
            return ovErrorFromErrno(errno);
        }
        return OV_OK;
    }
    // The kernel tells how much still lies in the pipe, but nothing
    // signals a writer when it empties: the flush looks until it is empty,
    // giving up once the reader has taken nothing for the stall limit.
    FlushWatch watch = {h, SIZE_MAX};
    return ovWaitUntil(flushCheck, &watch, OV_PIPE_FLUSH_STALL_MS);
}

extern "C" OvRc ovPipeClose(OvHpipe h) {
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    char *served = forgetServer(h);
    if (served != nullptr) {
        ovObjectDetach(h, served);  // the server's close ends the pipe
        free(served);
        return OV_OK;
    }
    if (close(h) != 0) {
        return ovErrorFromErrno(errno);
    }
    return OV_OK;
}
