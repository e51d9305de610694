// Serial lines (COM devices), plain handle I/O and device control.
//
// A COM device is named "comN" (any case, N = 1, 2, ...): it opens the path in
// the environment variable ORVANE_COMN (ORVANE_COM1=/dev/pts/4), else
// /dev/ttyS<N-1>. Any other name is opened as the path it is. Opening changes
// none of the line's settings: termios stays as found, no hang-up on close is
// added or removed, nothing is locked, so every other program (the line driver
// among them) can open the same device at the same time.
//
// Device control takes a category and a function number, a parameter block
// and a data block, like the system's own device requests:
//   category 1 (serial), function 0x73: read the 11-octet serial control block
//                                        into the data block;
//   category 1 (serial), function 0x53: set it from the parameter block;
//   category 4 (keyboard), function 0x77: keyboard type, 6 octets of data
//                                        (see console.h).
// The control block is kept over termios; what each field means there is
// written beside OvSerialControl below.
//
// Every call returns a platform code (errors.h); OV_OK is 0.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A handle of an open file or device (a file descriptor); -1 is never valid. */
typedef int32_t OvHfile;

/* Device-control categories and functions. */
enum {
    OV_DEVCAT_SERIAL = 1,
    OV_SERIAL_GET_CONTROL = 0x73,
    OV_SERIAL_SET_CONTROL = 0x53,
    OV_DEVCAT_KEYBOARD = 4,
    OV_KBD_GET_TYPE = 0x77
};

/* The serial control block, 11 octets in this order. */
#pragma pack(push, 1)
typedef struct OvSerialControl {
    uint16_t writeTimeout; /* hundredths of a second; kept for the handle, no termios field */
    uint16_t readTimeout;  /* hundredths of a second; VTIME is its tenths (at most 25.5 s) */
    uint8_t handshake;     /* OV_HS_*: output handshake on CTS is CRTSCTS */
    uint8_t flowReplace;   /* OV_FR_*: XON/XOFF on output is IXON, on input IXOFF */
    uint8_t timeouts;      /* OV_TO_*: read mode bits 1-2 are VMIN/VTIME */
    uint8_t errorChar;     /* error replacement character (kept for the handle) */
    uint8_t breakChar;     /* break replacement character (kept for the handle) */
    uint8_t xonChar;       /* VSTART */
    uint8_t xoffChar;      /* VSTOP */
} OvSerialControl;
#pragma pack(pop)

enum {
    OV_SERIAL_CONTROL_SIZE = 11,
    /* handshake */
    OV_HS_DTR_ON = 0x01,
    OV_HS_CTS_OUT = 0x08,
    /* flowReplace */
    OV_FR_XON_OUT = 0x01,
    OV_FR_XON_IN = 0x02,
    OV_FR_RTS_ON = 0x40,
    OV_FR_RTS_HANDSHAKE = 0x80,
    OV_FR_RTS_MASK = 0xC0,
    /* timeouts: bits 1-2 are the read mode */
    OV_TO_READ_MASK = 0x06,
    OV_TO_READ_NORMAL = 0x02,   /* wait up to the read time-out: VMIN 0, VTIME > 0 */
    OV_TO_READ_SOME = 0x04,     /* return once one octet has come: VMIN 1 */
    OV_TO_READ_NOWAIT = 0x06    /* return what is there: VMIN 0, VTIME 0 */
};

/* Writes the device path that the COM name `name` opens into out.
 * OV_ERROR_INVALID_NAME for an empty name, OV_ERROR_BUFFER_OVERFLOW when the
 * path does not fit. */
OvRc ovComPath(const char *name, char *out, size_t outSize);

/* Opens an existing device (never creates one) for reading and writing,
 * shared with everyone. OV_ERROR_FILE_NOT_FOUND when it does not exist,
 * otherwise the code of the failure; *h is -1 then. */
OvRc ovComOpen(const char *name, OvHfile *h);

/* Reads up to len octets; *got = 0 when nothing came (end of file, or a
 * read mode that returned empty). Retries an interrupted read. A line that
 * has been hung up (or a pipe whose writer has gone) gives
 * OV_ERROR_BROKEN_PIPE rather than an endless run of empty reads. */
OvRc ovFileRead(OvHfile h, void *buf, uint32_t len, uint32_t *got);

/* Writes all len octets (or fails); *written may be NULL. */
OvRc ovFileWrite(OvHfile h, const void *buf, uint32_t len, uint32_t *written);

OvRc ovFileClose(OvHfile h);

/* Device control: see the table at the top. A parameter or data block
 * shorter than the function needs gives OV_ERROR_INVALID_PARAMETER, an
 * unknown category or function OV_ERROR_NOT_SUPPORTED, a handle that is not
 * that kind of device OV_ERROR_INVALID_HANDLE. */
OvRc ovDevControl(OvHfile h, uint32_t category, uint32_t function,
                  void *parm, uint32_t parmLen, void *data, uint32_t dataLen);

#ifdef __cplusplus
}
#endif
