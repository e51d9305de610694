// One print job: the file goes into the port between the driver's INITPORT
// and TERMPORT, and runs again from the start while the driver asks for a
// restart (bounded by the caller's limit).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvane/spooler.h"

namespace {

// Writes the whole file into the port; the code of the first failure.
OvRc copyFile(int fd, OvHpipe port, uint64_t *octets) {
    *octets = 0;
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return OV_ERROR_READ_FAULT;
    }
    return ovPipeWriteFile(port, fd, octets);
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
    ovSplTakeRestart(portName);  // a request left from an earlier job is not ours
    OvRc result = OV_OK;
    for (;;) {
        ++r->runs;
        r->initRc = r->writeRc = r->termRc = OV_OK;
        r->octets = 0;
        OvHpipe port = OV_PIPE_NONE;
        r->openRc = ovPipeOpen(portName, &port);
        if (r->openRc != OV_OK) {
            result = r->openRc;
            break;
        }
        r->initRc = drv->initPort(port, portName);
        if (r->initRc != OV_OK) {
            ovPipeClose(port);
            result = r->initRc;
            break;
        }
        r->writeRc = copyFile(fd, port, &r->octets);
        // The job is ended with the driver whatever the writing gave, so that
        // it can tell the relay and the user.
        r->termRc = drv->termPort(port, portName);
        ovPipeClose(port);
        if (!ovSplTakeRestart(portName)) {
            result = r->writeRc != OV_OK ? r->writeRc : r->termRc;
            break;
        }
        if (r->restarts >= maxRestarts) {
            result = OV_ERROR_GENERAL_FAILURE;
            break;
        }
        ++r->restarts;
    }
    close(fd);
    return result;
}
