// The job hand-off to the relay daemon: the two job entry points and the
// steps they are made of.
//
// A job: SPLPDINITPORT posts the port's start signal and gives the daemon
// a moment to take it; the spooler writes the data into the daemon's pipe;
// SPLPDTERMPORT flushes the pipe, fails the job when the daemon never took
// the start, else posts the end-of-data signal and waits for the daemon's
// result; it shows the error dialog when the job failed and tells the
// spooler the job's outcome.
// Every object is opened per call and closed before returning; the driver
// never makes any.
#include "handoff.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "lpdport.h"
#include "orvane/pipe.h"
#include "orvane/shm.h"
#include "orvane/spooler.h"
#include "orvane/timescale.h"
#include "spbui.h"
#include "spoolbridge.h"

extern "C" OvHsem OpenSem(uint32_t kind, const char *format, ...) {
    if (kind != SEM_KIND_MUTEX && kind != SEM_KIND_EVENT) {
        return 0;
    }
    char name[LPR_SEMNAME_SIZE];
    size_t used = static_cast<size_t>(snprintf(name, sizeof name, "%s", LPR_SEM_PREFIX));
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(name + used, sizeof name - used, format, ap);
    va_end(ap);
    if (n < 0 || static_cast<size_t>(n) >= sizeof name - used) {
        return 0;  // a cut name would open some other semaphore
    }
    OvHsem h = 0;
    OvRc rc = kind == SEM_KIND_MUTEX ? ovMutexOpen(name, &h) : ovEventOpen(name, &h);
    return rc == OV_OK ? h : 0;
}

extern "C" bool WaitStartTaken(const char *portName) {
    OvHsem start = OpenSem(SEM_KIND_EVENT, LPR_START_FMT, portName);
    if (start == 0) {
        return false;
    }
    // An idle daemon takes the start at once. One that works on an earlier
    // job holds its result lock and takes it after that job; one that died
    // holding the lock never will. So the wait goes on, slice by slice,
    // while a live daemon holds the lock, and ends after a slice without.
    OvHsem lock = OpenSem(SEM_KIND_MUTEX, LPR_LOCK_FMT, portName);
    bool taken = false;
    for (;;) {
        uint32_t count = 0;
        if (ovEventQuery(start, &count) != OV_OK) {
            break;
        }
        if (count == 0) {
            taken = true;
            break;
        }
        int32_t owner = 0;
        if (lock == 0 || ovMutexQuery(lock, &owner) != OV_OK) {
            break;
        }
        if (ovEventWaitChange(start, count, LPR_START_TAKEN_MS) == OV_ERROR_TIMEOUT && owner == 0 &&
            ovMutexQuery(lock, &owner) == OV_OK && owner == 0) {
            break;  // a whole slice, and no daemon has held the lock
        }
    }
    if (lock != 0) {
        ovMutexClose(lock);
    }
    ovEventClose(start);
    return taken;
}

extern "C" void TerminateSpoolFile(const char *portName) {
    OvHsem term = OpenSem(SEM_KIND_EVENT, LPR_TERM_FMT, portName);
    if (term == 0) {
        return;
    }
    ovEventPost(term);
    ovEventClose(term);
}

extern "C" OvRc WaitLprJob(const char *portName, char **errorText) {
    uint32_t index = PortNameToIndex(portName);
    if (errorText != nullptr) {
        *errorText = nullptr;
    }
    OvRc result = OV_ERROR_INVALID_PARAMETER;
    uint32_t msg = 0;
    void *table = nullptr;
    size_t tableSize = 0;
    OvHsem lock = OpenSem(SEM_KIND_MUTEX, LPR_LOCK_FMT, portName);
    OvHsem signal = lock != 0 ? OpenSem(SEM_KIND_EVENT, LPR_START_FMT, portName) : 0;
    if (lock != 0 && signal != 0 && ovShmOpen(LprRcName, &table, &tableSize) == OV_OK) {
        // Wait as long as the daemon lives: its lock can be queried until
        // it dies holding it. It holds the lock from taking the start until
        // the result is taken, so a lock nobody holds for a whole slice
        // after the next means no daemon works on this job (one started in
        // place of a dead one never heard of it): no result will come.
        int freeSlices = 0;
        for (;;) {
            OvRc w = ovEventWait(signal, LPR_WAIT_SLICE_MS);
            if (w != OV_ERROR_TIMEOUT) {
                break;
            }
            int32_t owner = 0;
            if (ovMutexQuery(lock, &owner) != OV_OK) {
                break;
            }
            freeSlices = owner == 0 ? freeSlices + 1 : 0;
            if (freeSlices >= LPR_FREE_SLICES) {
                break;
            }
        }
        ovEventReset(signal, nullptr);
        OvRc req = freeSlices >= LPR_FREE_SLICES ? static_cast<OvRc>(OV_ERROR_TIMEOUT)
                                                 : ovMutexRequest(lock, OV_WAIT_FOREVER);
        if (req != OV_OK) {
            result = req;
            if (req == OV_ERROR_OWNER_DIED) {
                ovMutexRelease(lock);  // the failed request still made us its owner
            }
        } else {
            uint64_t at = static_cast<uint64_t>(index) * LPR_ENTRY_SIZE;
            if (at + LPR_ENTRY_SIZE <= tableSize) {
                const uint8_t *entry = static_cast<const uint8_t *>(table) + at;
                result = ovGetLe32(entry + LPR_ENTRY_RC);
                msg = ovGetLe32(entry + LPR_ENTRY_MSG);
            }
            ovMutexRelease(lock);
        }
        if (result != OV_OK && msg != 0 && errorText != nullptr) {
            void *text = nullptr;
            size_t textSize = 0;
            if (ovGiveAccess(msg, &text, &textSize) == OV_OK) {
                if (textSize == 0) {
                    ovShmClose(text);
                } else {
                    // The text must end inside its object; the access is
                    // read and write, so a missing NUL is put at its end.
                    char *t = static_cast<char *>(text);
                    if (memchr(t, '\0', textSize) == nullptr) {
                        t[textSize - 1] = '\0';
                    }
                    *errorText = t;
                }
            }
        }
    }
    if (lock != 0) {
        ovMutexClose(lock);
    }
    if (signal != 0) {
        ovEventClose(signal);
    }
    if (table != nullptr) {
        ovShmClose(table);
    }
    return result;
}

extern "C" OvRc SPLPDINITPORT(OvHpipe, const char *portName) {
    OvHsem start = OpenSem(SEM_KIND_EVENT, LPR_START_FMT, portName);
    if (start == 0) {
        return OV_ERROR_INVALID_PARAMETER;  // no daemon serves the port
    }
    PLPDPORT rec = LpdGetPort(portName);
    if (rec != nullptr) {
        if ((rec->Flags & FLAG_SHOW_SETTINGS) != 0) {
            uint32_t modified = 0;
            SPLPDSETPORT(0, portName, &modified);
        }
        LpdFreePort(rec);
    }
    ovEventPost(start);
    ovEventClose(start);
    // The job's data goes into the pipe only once the daemon has started
    // the job, so that none of it is taken for an earlier job's. Whether it
    // did is looked at again when the job ends.
    WaitStartTaken(portName);
    return OV_OK;
}

namespace {
// Takes back a start post that no daemon took, so that a daemon started
// later does not begin a job nobody sends; false when there was none.
bool withdrawStart(const char *portName) {
    OvHsem start = OpenSem(SEM_KIND_EVENT, LPR_START_FMT, portName);
    uint32_t count = 0;
    bool pending = start != 0 && ovEventQuery(start, &count) == OV_OK && count > 0;
    if (pending) {
        ovEventReset(start, nullptr);
    }
    if (start != 0) {
        ovEventClose(start);
    }
    return pending;
}
}  // namespace

extern "C" OvRc SPLPDTERMPORT(OvHpipe port, const char *portName) {
    // All data must be with the daemon before the end is signalled; a pipe
    // whose reader is gone shows up as the daemon's failure below.
    ovPipeFlush(port);
    // A start the daemon never took (it died or was never there) would
    // otherwise be read below as the daemon's result: the job failed.
    OvRc rc;
    char *text = nullptr;
    if (!WaitStartTaken(portName) && withdrawStart(portName)) {
        rc = OV_ERROR_GENERAL_FAILURE;
    } else {
        TerminateSpoolFile(portName);
        rc = WaitLprJob(portName, &text);
    }
    if (rc == OV_OK) {
        ovSplJobOutcome(portName, OV_OK, nullptr);
    } else {
        const char *shown = text != nullptr && text[0] != '\0' ? text : LPR_NO_DAEMON_TEXT;
        ovSplJobOutcome(portName, rc, shown);
        if (SpbErrorDialog(0, portName, shown) == ERRDLG_RETRY) {
            ovSplDevControl(nullptr, portName, OV_SPL_CTL_RESTART);
            ovSleep(LPR_RETRY_PAUSE_MS);
        }
        if (text != nullptr) {
            ovShmClose(text);
        }
    }
    return OV_OK;
}
