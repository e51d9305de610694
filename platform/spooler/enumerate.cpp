// Port enumeration: asks the driver with a buffer that grows to the size it
// reports, and reads the records back with their offsets checked.
#include <stdlib.h>
#include <string.h>

#include "orvane/spooler.h"

namespace {
// The driver reports the size it needs; MAXPORTS may change between two
// calls, so a few rounds are allowed before giving up.
constexpr int kEnumRounds = 4;

const char *textAt(const uint8_t *buf, uint32_t size, uint32_t i, bool description) {
    if (buf == nullptr || (static_cast<uint64_t>(i) + 1) * sizeof(OvSplPortName) > size) {
        return nullptr;
    }
    OvSplPortName rec;
    memcpy(&rec, buf + static_cast<size_t>(i) * sizeof rec, sizeof rec);
    uint32_t off = description ? rec.description : rec.name;
    if (off >= size || memchr(buf + off, '\0', size - off) == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const char *>(buf + off);
}
}  // namespace

extern "C" OvRc ovSplEnumPorts(const OvSplDriver *drv, uint8_t **buf, uint32_t *size, uint32_t *count) {
    if (drv == nullptr || drv->enumPort == nullptr || buf == nullptr || size == nullptr || count == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *buf = nullptr;
    *size = 0;
    *count = 0;
    uint32_t want = 0;
    OvRc rc = OV_ERROR_MORE_DATA;
    for (int round = 0; round < kEnumRounds && rc == OV_ERROR_MORE_DATA; ++round) {
        uint8_t *b = want > 0 ? static_cast<uint8_t *>(malloc(want)) : nullptr;
        if (want > 0 && b == nullptr) {
            return OV_ERROR_NOT_ENOUGH_MEMORY;
        }
        uint32_t returned = 0, total = 0, needed = 0;
        rc = drv->enumPort(0, b, want, &returned, &total, &needed);
        if (rc == OV_OK) {
            *buf = b;
            *size = want;
            *count = returned;
            return OV_OK;
        }
        free(b);
        if (rc != OV_ERROR_MORE_DATA || needed <= want) {
            // A driver that asks for no more than it was given cannot be served.
            return rc == OV_ERROR_MORE_DATA ? static_cast<OvRc>(OV_ERROR_GENERAL_FAILURE) : rc;
        }
        want = needed;
    }
    return rc;
}

extern "C" const char *ovSplEnumName(const uint8_t *buf, uint32_t size, uint32_t i) {
    return textAt(buf, size, i, false);
}

extern "C" const char *ovSplEnumDescription(const uint8_t *buf, uint32_t size, uint32_t i) {
    return textAt(buf, size, i, true);
}
