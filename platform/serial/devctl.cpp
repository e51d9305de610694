// Device control: the serial control block kept over termios, and the table
// of category/function requests.
//
// What termios cannot hold (the write time-out, the error and break
// replacement characters, the DTR and RTS settings other than RTS handshake)
// is kept per handle in a small table, so that a block read back after a set
// is the block that was set. Setting a block puts the line in non-canonical
// input, since the read mode is only meaningful there; nothing else of
// termios is touched that the block does not describe.
#include "orvane/serial.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <termios.h>
#include <unistd.h>

#include "serialprivate.h"

static_assert(sizeof(OvSerialControl) == OV_SERIAL_CONTROL_SIZE, "control block is 11 octets");

namespace {

struct Kept {
    int fd;                 // -1 when the slot is free
    OvSerialControl block;  // the last block set through this handle
};

constexpr int kKeptSlots = 32;
Kept g_kept[kKeptSlots] = {};
bool g_keptInit = false;
std::mutex g_keptLock;

Kept *findKept(int fd, bool create) {
    if (!g_keptInit) {
        for (Kept &k : g_kept) {
            k.fd = -1;
        }
        g_keptInit = true;
    }
    for (Kept &k : g_kept) {
        if (k.fd == fd) {
            return &k;
        }
    }
    if (create) {
        for (Kept &k : g_kept) {
            if (k.fd < 0) {
                k.fd = fd;
                return &k;
            }
        }
    }
    return nullptr;
}

// Defaults of the fields termios does not hold, for a handle never set.
OvSerialControl defaultBlock() {
    OvSerialControl b{};
    b.writeTimeout = 6000;  // 60 s
    b.handshake = OV_HS_DTR_ON;
    b.flowReplace = OV_FR_RTS_ON;
    b.errorChar = 0;
    b.breakChar = 0;
    return b;
}

OvRc getControl(int fd, OvSerialControl *out) {
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        return errno == ENOTTY ? static_cast<OvRc>(OV_ERROR_INVALID_HANDLE) : ovErrorFromErrno(errno);
    }
    OvSerialControl b;
    {
        std::lock_guard<std::mutex> guard(g_keptLock);
        Kept *k = findKept(fd, false);
        b = k != nullptr ? k->block : defaultBlock();
    }
    bool rtscts = (t.c_cflag & CRTSCTS) != 0;
    b.handshake = static_cast<uint8_t>((b.handshake & ~OV_HS_CTS_OUT) | (rtscts ? OV_HS_CTS_OUT : 0));
    uint8_t fr = b.flowReplace & ~(OV_FR_XON_OUT | OV_FR_XON_IN);
    if ((t.c_iflag & IXON) != 0) {
        fr |= OV_FR_XON_OUT;
    }
    if ((t.c_iflag & IXOFF) != 0) {
        fr |= OV_FR_XON_IN;
    }
    if (rtscts) {
        fr = static_cast<uint8_t>((fr & ~OV_FR_RTS_MASK) | OV_FR_RTS_HANDSHAKE);
    } else if ((fr & OV_FR_RTS_MASK) == OV_FR_RTS_HANDSHAKE) {
        fr = static_cast<uint8_t>((fr & ~OV_FR_RTS_MASK) | OV_FR_RTS_ON);
    }
    b.flowReplace = fr;
    uint8_t mode;
    if (t.c_cc[VMIN] == 0) {
        mode = t.c_cc[VTIME] == 0 ? OV_TO_READ_NOWAIT : OV_TO_READ_NORMAL;
    } else {
        mode = OV_TO_READ_SOME;
    }
    b.timeouts = static_cast<uint8_t>((b.timeouts & ~OV_TO_READ_MASK) | mode);
    b.readTimeout = static_cast<uint16_t>(t.c_cc[VTIME] * 10);
    b.xonChar = t.c_cc[VSTART];
    b.xoffChar = t.c_cc[VSTOP];
    *out = b;
    return OV_OK;
}

OvRc setControl(int fd, const OvSerialControl *in) {
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        return errno == ENOTTY ? static_cast<OvRc>(OV_ERROR_INVALID_HANDLE) : ovErrorFromErrno(errno);
    }
    OvSerialControl b = *in;
    if ((b.handshake & OV_HS_CTS_OUT) != 0 || (b.flowReplace & OV_FR_RTS_MASK) == OV_FR_RTS_HANDSHAKE) {
        t.c_cflag |= CRTSCTS;
    } else {
        t.c_cflag &= ~CRTSCTS;
    }
    t.c_iflag = (b.flowReplace & OV_FR_XON_OUT) != 0 ? (t.c_iflag | IXON) : (t.c_iflag & ~IXON);
    t.c_iflag = (b.flowReplace & OV_FR_XON_IN) != 0 ? (t.c_iflag | IXOFF) : (t.c_iflag & ~IXOFF);
    t.c_cc[VSTART] = b.xonChar;
    t.c_cc[VSTOP] = b.xoffChar;
    unsigned tenths = (b.readTimeout + 9u) / 10u;
    if (tenths > 255) {
        tenths = 255;
    }
    switch (b.timeouts & OV_TO_READ_MASK) {
    case OV_TO_READ_SOME:
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = static_cast<cc_t>(tenths);
        break;
    case OV_TO_READ_NOWAIT:
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        break;
    default:  // normal (and 0, which the system also reads as normal)
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = static_cast<cc_t>(tenths == 0 ? 1 : tenths);
        break;
    }
    t.c_lflag &= ~ICANON;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        return ovErrorFromErrno(errno);
    }
    std::lock_guard<std::mutex> guard(g_keptLock);
    Kept *k = findKept(fd, true);
    if (k != nullptr) {
        k->block = b;
    }
    return OV_OK;
}

OvRc serialGet(int fd, void *, uint32_t, void *data, uint32_t) {
    OvSerialControl b;
    OvRc rc = getControl(fd, &b);
    if (rc == OV_OK) {
        memcpy(data, &b, sizeof b);
    }
    return rc;
}

OvRc serialSet(int fd, void *parm, uint32_t, void *, uint32_t) {
    OvSerialControl b;
    memcpy(&b, parm, sizeof b);
    return setControl(fd, &b);
}

OvRc keyboardType(int fd, void *, uint32_t, void *data, uint32_t dataLen) {
    return kbdGetType(fd, data, dataLen);
}

struct Request {
    uint32_t category;
    uint32_t function;
    uint32_t parmLen;  // octets of parameters the function needs
    uint32_t dataLen;  // octets of data it fills
    OvRc (*run)(int fd, void *parm, uint32_t parmLen, void *data, uint32_t dataLen);
};

const Request kRequests[] = {
    {OV_DEVCAT_SERIAL, OV_SERIAL_GET_CONTROL, 0, OV_SERIAL_CONTROL_SIZE, serialGet},
    {OV_DEVCAT_SERIAL, OV_SERIAL_SET_CONTROL, OV_SERIAL_CONTROL_SIZE, 0, serialSet},
    {OV_DEVCAT_KEYBOARD, OV_KBD_GET_TYPE, 0, 6, keyboardType},
};

}  // namespace

void serialForget(int fd) {
    std::lock_guard<std::mutex> guard(g_keptLock);
    Kept *k = findKept(fd, false);
    if (k != nullptr) {
        k->fd = -1;
    }
}

extern "C" OvRc ovDevControl(OvHfile h, uint32_t category, uint32_t function,
                             void *parm, uint32_t parmLen, void *data, uint32_t dataLen) {
    if (h < 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    for (const Request &r : kRequests) {
        if (r.category != category || r.function != function) {
            continue;
        }
        if ((r.parmLen > 0 && (parm == nullptr || parmLen < r.parmLen)) ||
            (r.dataLen > 0 && (data == nullptr || dataLen < r.dataLen))) {
            return OV_ERROR_INVALID_PARAMETER;
        }
        return r.run(h, parm, parmLen, data, dataLen);
    }
    return OV_ERROR_NOT_SUPPORTED;
}
