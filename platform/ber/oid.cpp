// Object identifiers: dotted text to identifier and back, and copies.
#include "orvane/ber.h"

#include <stdlib.h>
#include <string.h>

namespace {
uint32_t gOidElems[OV_BER_MAX_OID];
OvOid gOid = {0, gOidElems};
char gOidText[OV_BER_OIDTEXT];

// Writes v in decimal at out, without a NUL; returns the digits written (1..10).
size_t putDecimal(char *out, uint32_t v) {
    char tmp[10];
    size_t n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (size_t i = 0; i < n; i++) {
        out[i] = tmp[n - 1 - i];
    }
    return n;
}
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

// A copy is one block: the record with its sub-identifiers right after it.
extern "C" OvOid *oid_cpy(const OvOid *oid) {
    if (oid == nullptr || oid->count == 0 || oid->count > OV_BER_MAX_OID) {
        return nullptr;
    }
    OvOid *c = static_cast<OvOid *>(malloc(sizeof(OvOid) + oid->count * sizeof(uint32_t)));
    if (c == nullptr) {
        return nullptr;
    }
    c->elems = reinterpret_cast<uint32_t *>(c + 1);
    memcpy(c->elems, oid->elems, oid->count * sizeof(uint32_t));
    c->count = oid->count;
    return c;
}

extern "C" void oid_free(OvOid *oid) {
    if (oid != nullptr) {
        // Sub-identifiers kept elsewhere than in the copy's own block are
        // freed on their own.
        if (oid->elems != reinterpret_cast<uint32_t *>(oid + 1)) {
            free(oid->elems);
        }
        free(oid);
    }
}

extern "C" const char *sprintoid(const OvOid *oid) {
    size_t at = 0;
    unsigned n = 0;
    if (oid != nullptr) {
        n = oid->count < static_cast<unsigned>(OV_BER_MAX_OID) ? oid->count : static_cast<unsigned>(OV_BER_MAX_OID);
    }
    for (unsigned i = 0; i < n; i++) {
        // Each part takes at most 10 digits and a dot; OV_BER_OIDTEXT has
        // room for OV_BER_MAX_OID of them and the NUL.
        if (i > 0) {
            gOidText[at++] = '.';
        }
        at += putDecimal(gOidText + at, oid->elems[i]);
    }
    gOidText[at] = '\0';
    return gOidText;
}
