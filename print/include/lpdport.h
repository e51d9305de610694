// The port settings store of the LPD port driver.
//
// Each port keeps its LPD settings in the system profile under the
// application "PM_" + port name: the 676-octet record "LPDDATA" (read by the
// relay daemon) and four texts under keys of their own. Installing a port
// also writes the spooler's registration entries.
//
// Ownership: LpdGetPort makes a record, LpdFreePort frees it together with
// its four texts. LpdSetPort copies the texts it is given; the caller keeps
// its own buffers. All texts inside the record are NUL-terminated within
// their fields.
//
// Port names: the application name "PM_" + port name must fit a 16-character
// buffer, so a port name has at most 12 characters (\PIPE\LPD999). Longer or
// empty names are refused with OV_ERROR_INVALID_NAME and nothing is written.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Field sizes of the record, in octets, NUL included. */
enum {
    LPD_PORTNAME_SIZE = 16,
    LPD_SERVER_SIZE = 128,
    LPD_PRINTER_SIZE = 128,
    LPD_SOURCE_SIZE = 32,
    LPD_USER_SIZE = 32,
    LPD_MAILTO_SIZE = 32,
    LPD_CLASS_SIZE = 32,
    LPD_DATAFILTER_SIZE = 256,
    /* Buffer of the application name "PM_" + port name. */
    LPD_APPNAME_SIZE = 16,
    /* Longest port name whose application name fits that buffer. */
    LPD_PORTNAME_MAX = LPD_APPNAME_SIZE - 1 - 3
};

/* Flags bits. Only FLAG_SHOW_SETTINGS is acted on by the driver; the others
 * are kept for the relay daemon. */
enum {
    FLAG_MAIL = 0x01,            /* mail MailTo when the job is received */
    FLAG_BANNER = 0x02,          /* print a banner page with Class */
    FLAG_SPOOLER_PARAMS = 0x04,  /* send spooler parameters */
    FLAG_QUEUE_PARAMS = 0x08,    /* send queue parameters */
    FLAG_NETWORK_PARAMS = 0x10,  /* send network parameters */
    FLAG_SHOW_SETTINGS = 0x20,   /* show the settings dialog before each job */
    FLAG_FILTER = 0x40           /* run DataFilter on the job */
};

/* One port's settings. The text fields up to Flags lie at the offsets of the
 * stored record (lpdstore.h); the last four are owned texts, null when
 * absent, and are stored under keys of their own. */
typedef struct _LPDPORT {
    char PortName[LPD_PORTNAME_SIZE];     /* port name, e.g. \PIPE\LPD0 */
    char Server[LPD_SERVER_SIZE];         /* LPD server host */
    char Printer[LPD_PRINTER_SIZE];       /* printer (queue) on the server */
    char Source[LPD_SOURCE_SIZE];         /* host name given as the job's source */
    char User[LPD_USER_SIZE];             /* user given as the job's owner */
    char MailTo[LPD_MAILTO_SIZE];         /* user to notify by mail */
    char Class[LPD_CLASS_SIZE];           /* class printed on the banner */
    char DataFilter[LPD_DATAFILTER_SIZE]; /* data filter */
    uint32_t Flags;                       /* FLAG_* bits */
    char *ControlFile;                    /* extra control lines, each ending in \n */
    char *SpoolerParamPrefix;             /* prefix of spooler parameters */
    char *QueueParamPrefix;               /* prefix of queue parameters */
    char *NetworkParamPrefix;             /* prefix of network parameters */
} LPDPORT, *PLPDPORT;

/* Writes the registration entries of the port: DESCRIPTION, INITIALIZATION,
 * TERMINATION (";"), TIMEOUT ("45;") and PORTDRIVER ("SPOOLBRIDGE;") under
 * PM_<port>, and <port> = ";" under PM_SPOOLER_PORT. Returns 0,
 * OV_ERROR_NOT_ENOUGH_MEMORY (nothing written) or OV_ERROR_INVALID_NAME. */
OvRc LpdAddPort(const char *portName);

/* Deletes PM_<port> with every key and the port's PM_SPOOLER_PORT key.
 * Returns 0 (a refused name deletes nothing). */
OvRc LpdRemovePort(const char *portName);

/* Whether the port is installed, that is listed under PM_SPOOLER_PORT by
 * LpdAddPort and not yet removed: 0, OV_ERROR_FILE_NOT_FOUND when it is not,
 * OV_ERROR_INVALID_NAME for a refused name, or why the profile cannot be
 * read. */
OvRc LpdPortInstalled(const char *portName);

/* Fills a caller's zero-filled record: PortName, the stored LPDDATA (at most
 * its 676 octets; a shorter value fills what it holds) and the four texts.
 * Missing keys leave fields empty or absent and are not failures. Returns 0,
 * or OV_ERROR_INVALID_NAME with the record untouched. */
OvRc LpdQueryPort(const char *portName, PLPDPORT rec);

/* Stores the record as LPDDATA under PM_<rec->PortName>, then each text:
 * a given text is copied into the record (replacing the old one) and
 * written; an absent one frees the record's text and deletes its key. When
 * LPDDATA cannot be written nothing else is done and the record's texts are
 * unchanged. Returns 0, the failed write's code, or OV_ERROR_INVALID_NAME. */
OvRc LpdSetPort(PLPDPORT rec, const char *controlFile, const char *spoolerPrefix,
                const char *queuePrefix, const char *networkPrefix);

/* A new record filled by LpdQueryPort, or null when memory runs out or the
 * name is refused. Free it with LpdFreePort. */
PLPDPORT LpdGetPort(const char *portName);

/* Frees the record's four texts that are present, then the record. Null is
 * ignored. */
void LpdFreePort(PLPDPORT rec);

#ifdef __cplusplus
}
#endif
