// The port settings store: registration, record and texts of each port in
// the system profile.
//
// Every operation opens the system profile once, does its reads and writes
// there and closes it again; no state is kept between calls. Each value is
// replaced whole by its own write, and no lock spans several keys: the
// spooler and a settings dialog may work on the same port at once.
#include <stdlib.h>
#include <string.h>

#include "lpdport.h"
#include "lpdstore.h"
#include "lprini.h"

namespace {
const char PrfPortPrefix[] = "PM_";
const char SpoolerPortApp[] = "PM_SPOOLER_PORT";
const char PortDriverName[] = "SPOOLBRIDGE";
const unsigned long DefaultTimeout = 45;
const char LpdDataKey[] = "LPDDATA";

// The four texts of a record and the keys they are stored under, in the
// order they are written.
struct TextKey {
    char *LPDPORT::*field;
    const char *key;
};
const TextKey kTextKeys[] = {
    {&LPDPORT::ControlFile, "CONTROLFILE"},
    {&LPDPORT::SpoolerParamPrefix, "SPARAMPREFIX"},
    {&LPDPORT::QueueParamPrefix, "QPARAMPREFIX"},
    {&LPDPORT::NetworkParamPrefix, "NPARAMPREFIX"},
};

// Builds "PM_" + port name in app; refuses names that would not fit.
OvRc makeAppName(const char *portName, char app[LPD_APPNAME_SIZE]) {
    if (portName == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    size_t len = strnlen(portName, LPD_PORTNAME_MAX + 1);
    if (len == 0 || len > LPD_PORTNAME_MAX) {
        return OV_ERROR_INVALID_NAME;
    }
    memcpy(app, PrfPortPrefix, sizeof PrfPortPrefix - 1);
    memcpy(app + sizeof PrfPortPrefix - 1, portName, len + 1);
    return OV_OK;
}

// Puts name into the record's PortName field, the rest of it zero.
void setPortName(PLPDPORT rec, const char *name) {
    size_t len = strnlen(name, LPD_PORTNAME_SIZE - 1);
    memset(rec->PortName, 0, sizeof rec->PortName);
    memcpy(rec->PortName, name, len);
}

// Makes the port's application name and opens the profile it lives in.
OvRc openPortApp(const char *portName, char app[LPD_APPNAME_SIZE], OvProfile **prf) {
    OvRc rc = makeAppName(portName, app);
    if (rc != OV_OK) {
        return rc;
    }
    return ovProfileOpen(nullptr, prf);
}
}  // namespace

extern "C" OvRc LpdAddPort(const char *portName) {
    char app[LPD_APPNAME_SIZE];
    OvProfile *prf = nullptr;
    OvRc rc = openPortApp(portName, app, &prf);
    if (rc != OV_OK) {
        return rc;
    }
    IniWriteString(prf, app, "DESCRIPTION", 2, ";");
    IniWriteString(prf, app, "INITIALIZATION", 2, ";");
    IniWriteString(prf, app, "TERMINATION", 2, ";");
    IniWriteString(prf, app, "TIMEOUT", 16, "%lu;", DefaultTimeout);
    IniWriteString(prf, app, "PORTDRIVER", strlen(PortDriverName) + 2, "%s;", PortDriverName);
    IniWriteString(prf, SpoolerPortApp, portName, 2, ";");
    ovProfileClose(prf);
    return OV_OK;
}

extern "C" OvRc LpdRemovePort(const char *portName) {
    char app[LPD_APPNAME_SIZE];
    OvProfile *prf = nullptr;
    if (openPortApp(portName, app, &prf) != OV_OK) {
        return OV_OK;
    }
    IniWriteString(prf, app, nullptr, 0, nullptr);
    IniWriteString(prf, SpoolerPortApp, portName, 0, nullptr);
    ovProfileClose(prf);
    return OV_OK;
}

extern "C" OvRc LpdPortInstalled(const char *portName) {
    char app[LPD_APPNAME_SIZE];
    OvRc rc = makeAppName(portName, app);
    if (rc != OV_OK) {
        return rc;
    }
    size_t size = 0;
    return ovProfileQuerySize(OV_PROFILE_SYSTEM, SpoolerPortApp, portName, &size);
}

extern "C" OvRc LpdQueryPort(const char *portName, PLPDPORT rec) {
    char app[LPD_APPNAME_SIZE];
    OvRc rc = makeAppName(portName, app);
    if (rc != OV_OK) {
        return rc;
    }
    if (rec == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    setPortName(rec, portName);
    OvProfile *prf = nullptr;
    rc = ovProfileOpen(nullptr, &prf);
    if (rc != OV_OK) {
        return rc;
    }
    uint8_t image[LPD_RECORD_SIZE];
    size_t got = sizeof image;
    rc = ovProfileQuery(prf, app, LpdDataKey, image, &got);
    if (rc == OV_OK || rc == OV_ERROR_MORE_DATA) {
        LpdRecordFromImage(image, got, rec);
        // The record belongs to the port asked for, whatever name the
        // stored value carries: a later LpdSetPort writes where it names.
        setPortName(rec, portName);
    }
    for (const TextKey &t : kTextKeys) {
        rec->*t.field = IniQueryString(prf, app, t.key);
    }
    ovProfileClose(prf);
    return OV_OK;
}

extern "C" OvRc LpdSetPort(PLPDPORT rec, const char *controlFile, const char *spoolerPrefix,
                           const char *queuePrefix, const char *networkPrefix) {
    if (rec == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char name[LPD_PORTNAME_SIZE + 1];
    size_t len = strnlen(rec->PortName, LPD_PORTNAME_SIZE);
    memcpy(name, rec->PortName, len);
    name[len] = '\0';
    char app[LPD_APPNAME_SIZE];
    OvProfile *prf = nullptr;
    OvRc rc = openPortApp(name, app, &prf);
    if (rc != OV_OK) {
        return rc;
    }
    uint8_t image[LPD_RECORD_SIZE];
    LpdRecordToImage(rec, image);
    rc = ovProfileWrite(prf, app, LpdDataKey, image, sizeof image);
    if (rc != OV_OK) {
        ovProfileClose(prf);
        return rc;
    }
    const char *texts[] = {controlFile, spoolerPrefix, queuePrefix, networkPrefix};
    for (size_t i = 0; i < sizeof texts / sizeof texts[0]; i++) {
        char *&slot = rec->*kTextKeys[i].field;
        const char *key = kTextKeys[i].key;
        if (texts[i] != nullptr) {
            // Copy before freeing: the new text may be the record's own.
            char *copy = strdup(texts[i]);
            if (copy == nullptr) {
                continue;
            }
            free(slot);
            slot = copy;
            IniWriteString(prf, app, key, strlen(copy) + 1, "%s", copy);
        } else {
            free(slot);
            slot = nullptr;
            IniWriteString(prf, app, key, 0, nullptr);
        }
    }
    ovProfileClose(prf);
    return OV_OK;
}

extern "C" PLPDPORT LpdGetPort(const char *portName) {
    char app[LPD_APPNAME_SIZE];
    if (makeAppName(portName, app) != OV_OK) {
        return nullptr;
    }
    PLPDPORT rec = (PLPDPORT)calloc(1, sizeof *rec);
    if (rec == nullptr) {
        return nullptr;
    }
    LpdQueryPort(portName, rec);
    return rec;
}

extern "C" void LpdFreePort(PLPDPORT rec) {
    if (rec == nullptr) {
        return;
    }
    for (const TextKey &t : kTextKeys) {
        free(rec->*t.field);
    }
    free(rec);
}
