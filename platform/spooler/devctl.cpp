// Device control of the spooler: restart requests and job outcomes per port.
//
// A driver asks for a restart, or tells how a job ended, while the spooler
// is inside one of its entry points; the spooler takes the request or the
// outcome when the entry point returns. The table lives in this shared
// library, so the spooler and its drivers meet in it.
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "orvane/spooler.h"

namespace {
constexpr int kPorts = 64;  // ports with requests in one spooler process

struct RestartRow {
    char port[OV_SPL_NAME_MAX];
    bool pending;
    uint32_t count;
    bool outcomeSet;                // an outcome was reported since the last take
    OvRc outcome;
    char text[OV_SPL_TEXT_MAX];     // the driver's text for a failed job
};
RestartRow gRows[kPorts];
pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;

// Row of the port, made when asked to; NULL when the table is full.
RestartRow *rowOf(const char *port, bool make) {
    RestartRow *free = nullptr;
    for (RestartRow &row : gRows) {
        if (row.port[0] != '\0' && strcasecmp(row.port, port) == 0) {
            return &row;
        }
        if (row.port[0] == '\0' && free == nullptr) {
            free = &row;
        }
    }
    if (!make || free == nullptr) {
        return nullptr;
    }
    strncpy(free->port, port, sizeof free->port - 1);
    return free;
}

bool validPort(const char *port) {
    return port != nullptr && port[0] != '\0' && strlen(port) < OV_SPL_NAME_MAX;
}
}  // namespace

extern "C" OvRc ovSplDevControl(const char *computer, const char *portName, uint32_t code) {
    if (computer != nullptr && computer[0] != '\0') {
        return OV_ERROR_NOT_SUPPORTED;  // no remote spoolers
    }
    if (!validPort(portName) || code != OV_SPL_CTL_RESTART) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    pthread_mutex_lock(&gLock);
    RestartRow *row = rowOf(portName, true);
    if (row != nullptr) {
        row->pending = true;
        ++row->count;
    }
    pthread_mutex_unlock(&gLock);
    return row != nullptr ? OV_OK : OV_ERROR_NOT_ENOUGH_MEMORY;
}

extern "C" bool ovSplTakeRestart(const char *portName) {
    if (!validPort(portName)) {
        return false;
    }
    pthread_mutex_lock(&gLock);
    RestartRow *row = rowOf(portName, false);
    bool pending = row != nullptr && row->pending;
    if (row != nullptr) {
        row->pending = false;
    }
    pthread_mutex_unlock(&gLock);
    return pending;
}

extern "C" OvRc ovSplJobOutcome(const char *portName, OvRc rc, const char *text) {
    if (!validPort(portName)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    pthread_mutex_lock(&gLock);
    RestartRow *row = rowOf(portName, true);
    if (row != nullptr) {
        row->outcomeSet = true;
        row->outcome = rc;
        snprintf(row->text, sizeof row->text, "%s", text != nullptr ? text : "");
    }
    pthread_mutex_unlock(&gLock);
    return row != nullptr ? OV_OK : OV_ERROR_NOT_ENOUGH_MEMORY;
}

extern "C" bool ovSplTakeOutcome(const char *portName, OvRc *rc, char *text, size_t size) {
    if (!validPort(portName)) {
        return false;
    }
    pthread_mutex_lock(&gLock);
    RestartRow *row = rowOf(portName, false);
    bool set = row != nullptr && row->outcomeSet;
    if (set) {
        row->outcomeSet = false;
        if (rc != nullptr) {
            *rc = row->outcome;
        }
        if (text != nullptr && size > 0) {
            snprintf(text, size, "%s", row->text);
        }
    }
    pthread_mutex_unlock(&gLock);
    return set;
}

extern "C" uint32_t ovSplRestartCount(const char *portName) {
    if (!validPort(portName)) {
        return 0;
    }
    pthread_mutex_lock(&gLock);
    RestartRow *row = rowOf(portName, false);
    uint32_t n = row != nullptr ? row->count : 0;
    pthread_mutex_unlock(&gLock);
    return n;
}
