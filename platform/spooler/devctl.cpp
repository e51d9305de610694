// Device control of the spooler: restart requests per port.
//
// A driver asks for a restart while the spooler is inside one of its entry
// points; the spooler takes the request when the entry point returns. The
// table lives in this shared library, so the spooler and its drivers meet
// in it.
#include <pthread.h>
#include <string.h>
#include <strings.h>

#include "orvane/spooler.h"

namespace {
constexpr int kPorts = 64;  // ports with requests in one spooler process

struct RestartRow {
    char port[OV_SPL_NAME_MAX];
    bool pending;
    uint32_t count;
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
