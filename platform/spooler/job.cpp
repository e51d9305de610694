// One print job: it waits for the port's turn and holds it to the end; the
// file goes into the port between the driver's INITPORT and TERMPORT, and
// runs again from the start while the driver asks for a restart (bounded by
// the caller's limit).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/spooler.h"
#include "orvane/tmpfile.h"
#include "portlock.h"

namespace {

// Writes the whole file into the port; the code of the first failure.
OvRc copyFile(int fd, OvHpipe port, uint64_t *octets) {
    *octets = 0;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return OV_ERROR_READ_FAULT;
    }
    return ovPipeWriteFile(port, fd, octets);
}

// Opens the port for one run. A sender that died in the middle of its job
// may have left data in the pipe; the run starts only once the reader has
// taken it, so that none of it is counted as this job's.
OvRc openPort(const char *portName, OvHpipe *port) {
    OvRc rc = ovPipeOpen(portName, port);
    if (rc != OV_OK) {
        return rc;
    }
    rc = ovPipeFlush(*port);
    if (rc != OV_OK) {
        ovPipeClose(*port);
        *port = OV_PIPE_NONE;
    }
    return rc;
}

// One run: INITPORT, the data, TERMPORT, with the driver's outcome.
OvRc runOnce(const OvSplDriver *drv, const char *portName, int fd, OvSplJobReport *r) {
    r->initRc = r->writeRc = r->termRc = OV_OK;
    r->outcomeKnown = false;
    r->jobRc = OV_OK;
    r->jobText[0] = '\0';
    r->octets = 0;
    OvHpipe port = OV_PIPE_NONE;
    r->openRc = openPort(portName, &port);
    if (r->openRc != OV_OK) {
        return r->openRc;
    }
    r->initRc = drv->initPort(port, portName);
    if (r->initRc != OV_OK) {
        ovPipeClose(port);
        return r->initRc;
    }
    r->writeRc = copyFile(fd, port, &r->octets);
    // The job is ended with the driver whatever the writing gave, so that
    // it can tell the relay and the user.
    ovSplTakeOutcome(portName, nullptr, nullptr, 0);  // none is this run's yet
    r->termRc = drv->termPort(port, portName);
    ovPipeClose(port);
    r->outcomeKnown = ovSplTakeOutcome(portName, &r->jobRc, r->jobText, sizeof r->jobText);
    if (r->writeRc != OV_OK) {
        return r->writeRc;
    }
    if (r->termRc != OV_OK) {
        return r->termRc;
    }
    return r->outcomeKnown && r->jobRc != OV_OK ? static_cast<OvRc>(OV_ERROR_GENERAL_FAILURE)
                                                : static_cast<OvRc>(OV_OK);
}

// A descriptor whose data can be read again from its start: fd itself when
// it can seek and stands at its start, else an unnamed file holding all
// that is left to read (a file handed over part-read is printed from where
// it stands, as a pipe would be); -1 with *rc set.
int rereadable(int fd, OvRc *rc) {
    if (lseek(fd, 0, SEEK_CUR) == 0) {
        return fd;
    }
    int keep = ovUnnamedFile("orvane-spooler");
    if (keep < 0) {
        *rc = ovErrorFromErrno(errno);
        return -1;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                return keep;
            }
            *rc = OV_ERROR_READ_FAULT;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(keep, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                *rc = OV_ERROR_WRITE_FAULT;
                close(keep);
                return -1;
            }
            done += w;
        }
    }
    close(keep);
    return -1;
}

// The job on a descriptor that can be read from its start.
OvRc printJob(const OvSplDriver *drv, const char *portName, int fd, const char *docName, uint32_t maxRestarts,
              OvSplJobReport *r) {
    SplPortLock turn;
    r->queueRc = splPortLockTake(portName, &turn);
    if (r->queueRc != OV_OK) {
        return r->queueRc;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        splPortLockAnnounce(&turn, static_cast<uint64_t>(st.st_size), docName);
    }
    ovSplTakeRestart(portName);  // a request left from an earlier job is not ours
    OvRc result = OV_OK;
    for (;;) {
        ++r->runs;
        result = runOnce(drv, portName, fd, r);
        if (r->openRc != OV_OK || r->initRc != OV_OK || !ovSplTakeRestart(portName)) {
            break;
        }
        if (r->restarts >= maxRestarts) {
            result = OV_ERROR_GENERAL_FAILURE;
            break;
        }
        ++r->restarts;
    }
    splPortLockRelease(&turn);
    return result;
}

bool usable(const OvSplDriver *drv, const char *portName) {
    return drv != nullptr && drv->initPort != nullptr && portName != nullptr;
}
}  // namespace

extern "C" OvRc ovSplPrintFd(const OvSplDriver *drv, const char *portName, int fd, const char *docName,
                             uint32_t maxRestarts, OvSplJobReport *report) {
    OvSplJobReport local;
    OvSplJobReport *r = report != nullptr ? report : &local;
    memset(r, 0, sizeof *r);
    if (!usable(drv, portName) || fd < 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    OvRc rc = OV_OK;
    int data = rereadable(fd, &rc);
    if (data < 0) {
        return r->openRc = rc;
    }
    OvRc result = printJob(drv, portName, data, docName, maxRestarts, r);
    if (data != fd) {
        close(data);
    }
    return result;
}

extern "C" OvRc ovSplPrintFile(const OvSplDriver *drv, const char *portName, const char *file,
                               uint32_t maxRestarts, OvSplJobReport *report) {
    OvSplJobReport local;
    OvSplJobReport *r = report != nullptr ? report : &local;
    memset(r, 0, sizeof *r);
    if (!usable(drv, portName) || file == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return r->openRc = ovErrorFromErrno(errno);
    }
    const char *slash = strrchr(file, '/');
    OvRc result = printJob(drv, portName, fd, slash != nullptr ? slash + 1 : file, maxRestarts, r);
    close(fd);
    return result;
}
