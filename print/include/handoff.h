// The objects a print job travels through between the port driver and the
// relay daemon `jobrelayd`, and the driver's job hand-off.
//
// Per port (\PIPE\LPD0 here) the daemon owns:
//   the job pipe          \PIPE\LPD0               data, spooler -> daemon
//   start/result signal   \SEM32\PIPE\LPD0\LPR     event: the driver posts it
//                                                   at job start, the daemon
//                                                   when the result is ready
//   end-of-data signal    \SEM32\PIPE\LPD0\TERM    event: all data handed over
//   result lock           \SEM32\PIPE\LPD0\LPRRC   mutex: guards the port's
//                                                   table entry; held by the
//                                                   daemon while it works
// and, for all ports, the result table \SHAREMEM\LPRRC: one 8-octet entry
// per port at octet 8 x port number, little-endian:
//   0  4  rc    0 when delivered, else the daemon's error code
//   4  4  msg   id of the giveable shared memory holding the error text
//               (NUL-terminated, "NNN: sentence"), 0 for none
// The driver only opens these objects; it never makes any.
#pragma once
#include <stdbool.h>
#include <stdint.h>
#include "orvane/byteorder.h"
#include "orvane/errors.h"
#include "orvane/sem.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LprRcName "\\SHAREMEM\\LPRRC"
#define LPR_SEM_PREFIX "\\SEM32"
#define LPR_START_FMT "%s\\LPR"
#define LPR_TERM_FMT "%s\\TERM"
#define LPR_LOCK_FMT "%s\\LPRRC"
/* Shown when the daemon gives no text of its own. */
#define LPR_NO_DAEMON_TEXT "JOBRELAYD not running."

/* A table entry: rc, then msg, each a little-endian 32-bit number
 * (ovGetLe32/ovPutLe32). */
enum {
    LPR_FIELD_SIZE = 4,                             /* octets of rc and of msg */
    LPR_ENTRY_RC = 0,                               /* offset of rc */
    LPR_ENTRY_MSG = LPR_ENTRY_RC + LPR_FIELD_SIZE,  /* offset of msg */
    LPR_ENTRY_SIZE = LPR_ENTRY_MSG + LPR_FIELD_SIZE /* octets of one entry: 8 */
};

enum {
    LPR_WAIT_SLICE_MS = 1000,   /* the driver's wait slice for the result */
    LPR_RETRY_PAUSE_MS = 1000,  /* pause after asking for a restart */
    LPR_SEMNAME_SIZE = 256,     /* buffer of a semaphore name */
    LPR_START_TAKEN_MS = 1000,  /* for the daemon to take a job's start */
    LPR_FREE_SLICES = 2         /* wait slices with the result lock free: no daemon has the job */
};

/* Kinds for OpenSem. */
enum { SEM_KIND_MUTEX = 0, SEM_KIND_EVENT = 1 };

/* Opens the existing semaphore "\SEM32" + the formatted text: kind 0 a mutex,
 * kind 1 an event. Its handle, or 0 when it cannot be opened, the name does
 * not fit the 256-character buffer, or the kind is neither. */
OvHsem OpenSem(uint32_t kind, const char *format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* The number written by the decimal digits at the end of the port name
 * (\PIPE\LPD12 gives 12); 0 when it does not end in a digit. Numbers past
 * 32 bits give UINT32_MAX, which no table holds. */
uint32_t PortNameToIndex(const char *portName);

/* Waits until the daemon has taken the port's start signal (its post
 * count is 0), blocked on the signal's count. The data of a job goes into
 * the pipe only after that, so the daemon never counts it to an earlier
 * job, and the result signal seen next is the daemon's and not the driver's
 * own start. The wait lasts LPR_START_TAKEN_MS, and longer while a live
 * daemon holds the result lock (it takes the start when its job in hand
 * ends). true when taken; false when the signal cannot be opened, is left
 * for that long with the lock free, or the daemon died holding its lock. */
bool WaitStartTaken(const char *portName);

/* Posts the port's end-of-data signal; does nothing when it cannot be opened. */
void TerminateSpoolFile(const char *portName);

/* Waits for the daemon's result on the port's current job. Returns its rc,
 * 87 when the daemon's objects cannot be reached, or the platform's code of
 * a failed request of the result lock (OV_ERROR_OWNER_DIED when the daemon
 * died holding it), or OV_ERROR_TIMEOUT when nobody held the lock for
 * LPR_FREE_SLICES slices in a row (no daemon works on the job). For a
 * failed job with a text, *errorText points at the text in the giveable
 * memory, which the caller releases with ovShmClose; otherwise it is NULL. */
OvRc WaitLprJob(const char *portName, char **errorText);

#ifdef __cplusplus
}
#endif
