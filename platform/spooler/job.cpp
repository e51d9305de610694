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
}  // namespace

extern "C" OvRc ovSplPrintFile(const OvSplDriver *drv, const char *portName, const char *file,
                               uint32_t maxRestarts, OvSplJobReport *report) {
    OvSplJobReport local;
    OvSplJobReport *r = report != nullptr ? report : &local;
    memset(r, 0, sizeof *r);
    if (drv == nullptr || drv->initPort == nullptr || portName == nullptr || file == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return r->openRc = ovErrorFromErrno(errno);
    }
    SplPortLock turn;
    r->queueRc = splPortLockTake(portName, &turn);
    if (r->queueRc != OV_OK) {
        close(fd);
        return r->queueRc;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        splPortLockAnnounce(&turn, static_cast<uint64_t>(st.st_size));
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
    close(fd);
    return result;
}
