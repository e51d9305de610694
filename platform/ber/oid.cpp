// Object identifiers: dotted text to identifier and back, and copies.
#include "orvane/ber.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {
uint32_t gOidElems[OV_BER_MAX_OID];
OvOid gOid = {0, gOidElems};
char gOidText[OV_BER_OIDTEXT];
}  // namespace

extern "C" OvOid *str2oid(const char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    unsigned count = 0;
    const char *s = text;
    for (;;) {
        if (*s < '0' || *s > '9' || count == OV_BER_MAX_OID) {
            return nullptr;
        }
        uint64_t v = 0;
        while (*s >= '0' && *s <= '9') {
            v = v * 10 + static_cast<unsigned>(*s - '0');
            if (v > 0xFFFFFFFFu) {
                return nullptr;
            }
            s++;
        }
        gOidElems[count++] = static_cast<uint32_t>(v);
        if (*s == '\0') {
            break;
        }
        if (*s != '.') {
            return nullptr;
        }
        s++;
    }
    // The first two arcs share one encoded sub-identifier (40 * X + Y).
    if (count < 2 || gOidElems[0] > 2 || (gOidElems[0] < 2 && gOidElems[1] > 39) ||
        (gOidElems[0] == 2 && gOidElems[1] > 0xFFFFFFFFu - 80)) {
        return nullptr;
    }
    gOid.count = count;
    return &gOid;
}

extern "C" OvOid *oid_cpy(const OvOid *oid) {
    if (oid == nullptr || oid->count == 0 || oid->count > OV_BER_MAX_OID) {
        return nullptr;
    }
    OvOid *c = static_cast<OvOid *>(malloc(sizeof(OvOid)));
    if (c == nullptr) {
        return nullptr;
    }
    c->elems = static_cast<uint32_t *>(malloc(oid->count * sizeof(uint32_t)));
    if (c->elems == nullptr) {
        free(c);
        return nullptr;
    }
    memcpy(c->elems, oid->elems, oid->count * sizeof(uint32_t));
    c->count = oid->count;
    return c;
}

extern "C" void oid_free(OvOid *oid) {
    if (oid != nullptr) {
        free(oid->elems);
        free(oid);
    }
}

extern "C" const char *sprintoid(const OvOid *oid) {
    gOidText[0] = '\0';
    if (oid == nullptr) {
        return gOidText;
    }
    size_t at = 0;
    unsigned n = oid->count > static_cast<unsigned>(OV_BER_MAX_OID) ? static_cast<unsigned>(OV_BER_MAX_OID) : oid->count;
    for (unsigned i = 0; i < n; i++) {
        // Each part takes at most 10 digits and a dot, so this always fits.
        int k = snprintf(gOidText + at, sizeof gOidText - at, i == 0 ? "%u" : ".%u",
                         static_cast<unsigned>(oid->elems[i]));
        if (k < 0 || static_cast<size_t>(k) >= sizeof gOidText - at) {
            break;
        }
        at += static_cast<size_t>(k);
    }
    return gOidText;
}
