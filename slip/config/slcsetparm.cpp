// Storing one parameter of a block into an interface record.
//
// Which field a parameter fills is read from the tables below, indexed by
// the parameter's id; an id with no field is an internal error.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "slcprivate.h"

namespace {

constexpr int kParmCount = SLC_PARM_ATTACHPARMS + 1;

// 16-bit field of each number parameter.
uint16_t SlcInterface::*const kNumberField[kParmCount] = {
    nullptr, &SlcInterface::mtu, &SlcInterface::rtt, &SlcInterface::rttvar, &SlcInterface::rttmin,
    &SlcInterface::sendpipe, &SlcInterface::recvpipe, &SlcInterface::ssthresh, &SlcInterface::queuesize,
    &SlcInterface::fastqueuesize,
};

// Owned string of each string parameter.
char *SlcInterface::*const kStringField[kParmCount] = {
    &SlcInterface::device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, &SlcInterface::attachcmd, &SlcInterface::attachparms,
};

// Compression words in the order they are tried, with the values they store.
struct CompressionWord {
    const char *word;
    int32_t value;
};
const CompressionWord kCompression[] = {
    {"on", SLC_COMPRESSION_ON},
    {"off", SLC_COMPRESSION_OFF},
    {"auto", SLC_COMPRESSION_AUTO},
};

// Largest number kept while converting; anything beyond does not fit in a
// 32-bit int and is out of every range.
constexpr long long kNumberCap = 0x7fffffffLL;

void trace(const char *what) {
    if (slcDebug) {
        printf("[_slcSetParm] %s\n", what);
    }
}

int setFlag(SlcInterface *intf, const SlcKeyword *parm) {
    if (parm->id == SLC_PARM_FASTQUEUE) {
        intf->fastqueue = 1;
    } else if (parm->id == SLC_PARM_NOFASTQUEUE) {
        intf->fastqueue = 0;
    } else {
        trace("Unknown boolean setting");
        return SLC_SET_UNKNOWN;
    }
    return SLC_SET_OK;
}

int setString(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
    if (parm->id == SLC_PARM_COMPRESSION) {
        for (const CompressionWord &w : kCompression) {
            if (slcWordIs(value, w.word)) {
                intf->compression = w.value;
                return SLC_SET_OK;
            }
        }
        trace("Invalid compression value");
        return SLC_SET_INVALID;
    }
    if (parm->id < 0 || parm->id >= kParmCount || kStringField[parm->id] == nullptr) {
        return SLC_SET_UNKNOWN;
    }
    size_t len = static_cast<size_t>(value->length);
    if (memchr(value->text, '\0', len) != nullptr) {
        return SLC_SET_INVALID;   // a NUL byte cannot be kept in a string
    }
    char *copy = static_cast<char *>(slcAlloc(len + 1));
    if (copy == nullptr) {
        if (slcDebug) {
            printf("[_slcSetParm] Allocation error - %s\n", parm->keyword);
        }
        return SLC_SET_NOMEM;
    }
    memcpy(copy, value->text, len + 1);
    free(intf->*kStringField[parm->id]);
    intf->*kStringField[parm->id] = copy;
    return SLC_SET_OK;
}

int setNumber(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
    long long n = 0;
    for (int i = 0; i < value->length; i++) {
        const char c = value->text[i];
        if (c < '0' || c > '9') {
            trace("Non numeric char in numeric value");
            return SLC_SET_INVALID;
        }
        n = std::min(n * 10 + (c - '0'), kNumberCap + 1);   // past the cap: out of every range
    }
    if (n < parm->min || n > parm->max) {
        if (slcDebug) {
            printf("[_slcSetParm] Value %d is out of range\n", static_cast<int>(n > kNumberCap ? kNumberCap : n));
        }
        return SLC_SET_RANGE;
    }
    if (parm->id < 0 || parm->id >= kParmCount || kNumberField[parm->id] == nullptr) {
        trace("Unknown numeric setting");
        return SLC_SET_UNKNOWN;
    }
    intf->*kNumberField[parm->id] = static_cast<uint16_t>(n);
    return SLC_SET_OK;
}

}  // namespace

extern "C" int _slcSetParm(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
    if (slcDebug) {
        printf("[_slcSetParm] Checking parm '%s' (type=%d,min=%d,max=%d)\n", parm->keyword, parm->kind,
               parm->min, parm->max);
    }
    switch (parm->kind) {
    case SLC_KIND_FLAG:
        return setFlag(intf, parm);
    case SLC_KIND_STRING:
        return value ? setString(intf, parm, value) : SLC_SET_INVALID;
    case SLC_KIND_NUMBER:
        return value ? setNumber(intf, parm, value) : SLC_SET_INVALID;
    default:
        return SLC_SET_UNKNOWN;
    }
}
