// Storing one parameter of a block into an interface record.
//
// Which field a parameter fills is read from the tables below, indexed by
// the parameter's id; an id with no field is an internal error.
#include <stdlib.h>
#include <string.h>

#include "slcprivate.h"

namespace {

constexpr int kParmCount = SLC_PARM_ATTACHPARMS + 1;

// 16-bit field of each number parameter.
uint16_t SlcInterface::*const kNumberField[kParmCount] = {
    nullptr,
    &SlcInterface::mtu,
    &SlcInterface::rtt,
    &SlcInterface::rttvar,
    &SlcInterface::rttmin,
    &SlcInterface::sendpipe,
    &SlcInterface::recvpipe,
    &SlcInterface::ssthresh,
    &SlcInterface::queuesize,
    &SlcInterface::fastqueuesize,
};

// Owned string of each string parameter, with the name its trace uses.
struct StringField {
    char *SlcInterface::*field;
    const char *traceName;
};
const StringField kStringField[kParmCount] = {
    {&SlcInterface::device, "device"},
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
    {&SlcInterface::attachcmd, "attachcmd"},
    {&SlcInterface::attachparms, "attachparms"},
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

[[gnu::noinline]] void traceLine(const char *what) {
    printf("[_slcSetParm] %s\n", what);
}

inline void trace(const char *what) {
    if (slcDebug) {
        traceLine(what);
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

[[gnu::noinline]] int setString(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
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
    if (parm->id < 0 || parm->id >= kParmCount || kStringField[parm->id].field == nullptr) {
        return SLC_SET_UNKNOWN;
    }
    size_t len = static_cast<size_t>(value->length);
    if (memchr(value->text, '\0', len) != nullptr) {
        return SLC_SET_INVALID;   // a NUL byte cannot be kept in a string
    }
    const StringField &f = kStringField[parm->id];
    char *copy = static_cast<char *>(slcAlloc(len + 1));
    if (copy == nullptr) {
        if (slcDebug) {
            printf("[_slcSetParm] Allocation error - %s\n", f.traceName);
        }
        return SLC_SET_NOMEM;
    }
    memcpy(copy, value->text, len + 1);
    free(intf->*f.field);
    intf->*f.field = copy;
    return SLC_SET_OK;
}

// Trace lines with a number, kept out of line so that the common path does
// not pay for a call it does not make.
[[gnu::noinline]] void traceCheck(const SlcKeyword *parm) {
    printf("[_slcSetParm] Checking parm '%s' (type=%d,min=%d,max=%d)\n", parm->keyword, parm->kind,
           parm->min, parm->max);
}

[[gnu::noinline]] void traceRange(long long n) {
    printf("[_slcSetParm] Value %d is out of range\n", static_cast<int>(n > kNumberCap ? kNumberCap : n));
}

// Out of line and called last, so that the common case, a number, runs with
// no stack frame of its own.
[[gnu::noinline]] int setNumber(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
    const unsigned char *text = reinterpret_cast<const unsigned char *>(value->text);
    const int length = value->length;
    long long n = 0;
    for (int i = 0; i < length; i++) {
        unsigned digit = text[i] - static_cast<unsigned>('0');
        if (digit > 9) {
            trace("Non numeric char in numeric value");
            return SLC_SET_INVALID;
        }
        n = n * 10 + digit;
        n = n > kNumberCap ? kNumberCap + 1 : n;
    }
    if (n < parm->min || n > parm->max) {
        if (slcDebug) {
            traceRange(n);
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

// Stores by the parameter's kind; every store step is called last.
inline int storeParm(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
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

[[gnu::noinline]] int traceAndStore(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
    traceCheck(parm);
    return storeParm(intf, parm, value);
}

}  // namespace

// With the trace off, the step needs no stack frame of its own.
extern "C" int _slcSetParm(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value) {
    if (slcDebug) {
        return traceAndStore(intf, parm, value);
    }
    return storeParm(intf, parm, value);
}
