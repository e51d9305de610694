// The port driver's spooler entry points other than the job hand-off: port
// enumeration, installation, removal, settings, query, icon, and the
// module's start and end.
//
// Nothing is kept between calls but the module handle: the ports follow
// from MAXPORTS on every enumeration and every port's state is in the
// profile, so calls from several threads and processes need no lock here.
#include "spoolbridge.h"

#include <stdio.h>
#include <string.h>

#include "lpdport.h"
#include "orvane/profile.h"
#include "orvane/window.h"
#include "spbui.h"

OvHmod HMod = 0;

namespace {
// The module handle, also for a process that loaded the driver without
// running its start routine.
OvHmod module() {
    return HMod != 0 ? HMod : SpbModule();
}

// Name and description of port i; false if either would not fit its buffer.
bool portTexts(uint32_t i, char name[SPB_NAME_SIZE], char desc[SPB_DESC_SIZE]) {
    int n = snprintf(name, SPB_NAME_SIZE, LpdPipeFmt, static_cast<int>(i));
    int d = snprintf(desc, SPB_DESC_SIZE, LpdDescFmt, static_cast<int>(i));
    return n > 0 && n < SPB_NAME_SIZE && d > 0 && d < SPB_DESC_SIZE;
}

uint32_t entrySize(const char *name, const char *desc) {
    return static_cast<uint32_t>(sizeof(OvSplPortName) + strlen(name) + 1 + strlen(desc) + 1);
}

void put(uint32_t *out, uint32_t value) {
    if (out != nullptr) {
        *out = value;
    }
}
}  // namespace

extern "C" uint32_t OvModuleInitTerm(OvHmod mod, uint32_t flag) {
    if (flag == 0) {
        HMod = mod != 0 ? mod : SpbModule();
    }
    // The C++ run-time library starts and ends with the process's loader;
    // there is nothing here that can fail.
    return 1;
}

extern "C" uint32_t SpbPortCount(void) {
    long n = SPB_DEFAULT_PORTS;
    ovProfileQueryInt(OV_PROFILE_SYSTEM, SPB_APP_NAME, SPB_MAXPORTS_KEY, &n);
    if (n < 0) {
        return 0;
    }
    return n > SPB_PORTS_CAP ? static_cast<uint32_t>(SPB_PORTS_CAP) : static_cast<uint32_t>(n);
}

extern "C" OvRc SPLPDENUMPORT(OvHab, void *buf, uint32_t size, uint32_t *returned, uint32_t *total,
                              uint32_t *needed) {
    uint32_t ports = SpbPortCount();
    char name[SPB_NAME_SIZE];
    char desc[SPB_DESC_SIZE];
    uint32_t sum = 0;
    for (uint32_t i = 0; i < ports; ++i) {
        portTexts(i, name, desc);
        sum += entrySize(name, desc);
    }
    // All three outputs are set before the buffer is touched.
    put(needed, sum);
    put(total, ports);
    put(returned, 0);
    uint8_t *base = static_cast<uint8_t *>(buf);
    uint32_t space = base != nullptr ? size : 0;
    for (uint32_t i = 0; i < ports; ++i) {
        portTexts(i, name, desc);
        uint32_t entry = entrySize(name, desc);
        if (entry > space) {
            return OV_ERROR_MORE_DATA;
        }
        space -= entry;
        // Record i from the start; its texts at the top of the space left.
        uint32_t recordAt = i * static_cast<uint32_t>(sizeof(OvSplPortName));
        uint32_t nameAt = recordAt + static_cast<uint32_t>(sizeof(OvSplPortName)) + space;
        uint32_t descAt = nameAt + static_cast<uint32_t>(strlen(name)) + 1;
        OvSplPortName rec = {nameAt, descAt};
        memcpy(base + recordAt, &rec, sizeof rec);
        memcpy(base + nameAt, name, strlen(name) + 1);
        memcpy(base + descAt, desc, strlen(desc) + 1);
        put(returned, i + 1);
    }
    return OV_OK;
}

extern "C" OvRc SPLPDINSTALLPORT(OvHab, const char *portName) {
    return LpdAddPort(portName) == OV_OK ? static_cast<OvRc>(OV_OK) : static_cast<OvRc>(OV_ERROR_INVALID_PARAMETER);
}

extern "C" OvRc SPLPDREMOVEPORT(OvHab, const char *portName) {
    LpdRemovePort(portName);
    return OV_OK;
}

extern "C" OvRc SPLPDSETPORT(OvHab, const char *portName, uint32_t *modified) {
    put(modified, 0);
    PLPDPORT rec = LpdGetPort(portName);
    if (rec == nullptr) {
        return OV_OK;  // nothing to show: the settings stay as they are
    }
    uint32_t rc = ovDlgBox(OV_HWND_DESKTOP, ovWinQueryFocus(), MyDlgProc, module(), IDD_SETTINGS, rec);
    put(modified, rc == 1 ? 1 : 0);
    LpdFreePort(rec);
    return OV_OK;
}

extern "C" OvRc SPLPDQUERYPORT(OvHab, const char *, void *, uint32_t, uint32_t) {
    return OV_OK;
}

extern "C" bool SPLPDGETPORTICON(OvHab, uint32_t *iconId) {
    put(iconId, SPB_ICON_ID);
    return true;
}
