// The print spooler: port drivers, ports, jobs and restart requests.
//
// A port driver is a shared library with eight entry points, exported by
// name (ELF has no ordinals; the number in the table is the ordinal the
// driver documents):
//
//   1 TERMPORT    (port handle, port name)                        -> 0
//   2 ENUMPORT    (context, buffer, size, out returned, out total,
//                  out needed)                                     -> 0 / 234
//   3 REMOVEPORT  (context, port name)                             -> 0
//   4 INITPORT    (port handle, port name)                         -> 0 / 87
//   5 SETPORT     (context, port name, out modified)               -> 0
//   6 GETPORTICON (context, out icon id)                           -> true
//   7 QUERYPORT   (context, port name, buffer, size, count)        -> 0
//   8 INSTALLPORT (context, port name)                             -> 0 / 87
//
// Each driver names its entry points with a prefix of its own ("SPLPD" for
// the LPD port driver: SPLPDINITPORT ...). The spooler finds a port's driver
// in the system profile: application "PM_" + port name, key "PORTDRIVER",
// whose value ("SPOOLBRIDGE;") names the module, or gives a library path
// when it holds a '/'. A module name NAME is the library libname.so looked
// for in $ORVANE_DRIVER_PATH (a list separated by ':' or ';'), then in the
// lib directory beside the running program's bin directory, then by the
// dynamic loader's own search.
//
// A driver may export OvModuleInitTerm(module, flag): called with flag 0
// after loading (a 0 result refuses the load) and with flag 1 before
// unloading.
//
// Jobs. ovSplPrintFile runs one job the way the spooler does: wait for the
// port's turn, open the port (its pipe), wait until its reader has taken
// anything an earlier, dead sender left in it, INITPORT, write the file,
// TERMPORT, close; and again from the start when the driver asked for a
// restart during TERMPORT. One job at a time runs on a port, across every
// process: later jobs wait in the order they arrived, and a job whose
// process dies leaves the queue at once (the kernel drops its lock).
//
// Job outcomes. TERMPORT answers 0 whatever became of the job, so a driver
// that knows tells the spooler (ovSplJobOutcome) before TERMPORT returns:
// delivered, or failed with a code and a text.
//
// Restart requests ("device control" of the spooler, code 3) are kept per
// port in this process, where the spooler runs the driver; the library is
// shared so that the spooler and every driver it loads see one table.
#pragma once
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/pipe.h"
#include "orvane/windowres.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The window-system context the spooler passes to drivers (unused by them). */
typedef uint32_t OvHab;

/* One enumerated port, as a driver writes it into the spooler's buffer:
 * two 32-bit byte offsets from the start of that buffer. */
typedef struct OvSplPortName {
    uint32_t name;          /* offset of the port name text */
    uint32_t description;   /* offset of the description text */
} OvSplPortName;

/* Entry points of a port driver. */
typedef OvRc (*OvSplTermPortFn)(OvHpipe port, const char *portName);
typedef OvRc (*OvSplEnumPortFn)(OvHab hab, void *buf, uint32_t size, uint32_t *returned,
                                uint32_t *total, uint32_t *needed);
typedef OvRc (*OvSplRemovePortFn)(OvHab hab, const char *portName);
typedef OvRc (*OvSplInitPortFn)(OvHpipe port, const char *portName);
typedef OvRc (*OvSplSetPortFn)(OvHab hab, const char *portName, uint32_t *modified);
typedef bool (*OvSplGetPortIconFn)(OvHab hab, uint32_t *iconId);
typedef OvRc (*OvSplQueryPortFn)(OvHab hab, const char *portName, void *buf, uint32_t size,
                                 uint32_t count);
typedef OvRc (*OvSplInstallPortFn)(OvHab hab, const char *portName);
typedef uint32_t (*OvModuleInitTermFn)(OvHmod module, uint32_t flag);
#define OV_MODULE_INITTERM_NAME "OvModuleInitTerm"

enum { OV_SPL_NAME_MAX = 64, OV_SPL_PATH_MAX = 4096 };

/* A loaded driver. Every entry point is set when loading succeeds. */
typedef struct OvSplDriver {
    char module[OV_SPL_NAME_MAX];   /* module name, e.g. SPOOLBRIDGE */
    char path[OV_SPL_PATH_MAX];     /* library that was loaded */
    void *lib;                      /* the loader's handle */
    OvHmod hmod;                    /* the module's handle (0 when unknown) */
    OvModuleInitTermFn initTerm;    /* NULL when the driver has none */
    OvSplTermPortFn termPort;
    OvSplEnumPortFn enumPort;
    OvSplRemovePortFn removePort;
    OvSplInitPortFn initPort;
    OvSplSetPortFn setPort;
    OvSplGetPortIconFn getPortIcon;
    OvSplQueryPortFn queryPort;
    OvSplInstallPortFn installPort;
} OvSplDriver;

/* The module named under PM_<port>/PORTDRIVER, without the trailing ';'.
 * OV_ERROR_FILE_NOT_FOUND when the port has no driver entry. */
OvRc ovSplPortDriver(const char *portName, char *out, size_t outSize);

/* Loads a driver by module name or library path; entry-point names are
 * "SP" + prefix + "INITPORT" ... with the prefix taken from the module
 * table below (SPOOLBRIDGE: "LPD"), or given (NULL: from the table).
 * OV_ERROR_FILE_NOT_FOUND when no library is found, OV_ERROR_INVALID_NAME
 * when an entry point is missing, OV_ERROR_OPEN_FAILED when the library
 * cannot be loaded or its start routine refuses. drv is zeroed on failure. */
OvRc ovSplDriverLoad(const char *moduleOrPath, const char *prefix, OvSplDriver *drv);

/* Loads the driver of an installed port (ovSplPortDriver + ovSplDriverLoad). */
OvRc ovSplDriverLoadForPort(const char *portName, OvSplDriver *drv);

/* Calls the end routine and unloads; a zeroed driver is ignored. */
void ovSplDriverUnload(OvSplDriver *drv);

/* Enumerates the driver's ports into a buffer grown until it fits (at most
 * a few rounds). *buf is malloc'ed (free() it; NULL with 0 ports).
 * Returns the driver's code or OV_ERROR_NOT_ENOUGH_MEMORY. */
OvRc ovSplEnumPorts(const OvSplDriver *drv, uint8_t **buf, uint32_t *size, uint32_t *count);

/* Port name and description of record i of an enumeration buffer; NULL when
 * an offset lies outside the buffer or the text is not terminated in it. */
const char *ovSplEnumName(const uint8_t *buf, uint32_t size, uint32_t i);
const char *ovSplEnumDescription(const uint8_t *buf, uint32_t size, uint32_t i);

enum { OV_SPL_TEXT_MAX = 256 };  /* a job outcome's text, NUL included */

/* What happened to a job. */
typedef struct OvSplJobReport {
    OvRc queueRc;           /* waiting for the port's turn */
    OvRc openRc;            /* opening the port */
    OvRc initRc;            /* INITPORT of the last run */
    OvRc writeRc;           /* writing the data of the last run */
    OvRc termRc;            /* TERMPORT of the last run */
    bool outcomeKnown;      /* the driver told the last run's outcome */
    OvRc jobRc;             /* that outcome: 0 delivered, else the driver's code */
    char jobText[OV_SPL_TEXT_MAX];  /* the driver's text for a failed job */
    uint32_t runs;          /* times the job was started */
    uint32_t restarts;      /* restart requests honoured */
    uint64_t octets;        /* octets written in the last run */
} OvSplJobReport;

/* Prints the file on the port with the driver: waits for the port's turn,
 * runs the job and restarts it when asked, at most maxRestarts times. The
 * job is announced to whoever serves the port (ovSplQueryJob) with the
 * file's size and its base name as the document's name.
 * Returns OV_OK when a run got through TERMPORT without a restart request
 * and its driver did not report a failure; OV_ERROR_GENERAL_FAILURE for a
 * failed job (report->jobRc) or too many restarts; else the first failing
 * step's code (also in the report). */
OvRc ovSplPrintFile(const OvSplDriver *drv, const char *portName, const char *file,
                    uint32_t maxRestarts, OvSplJobReport *report);

/* The same for data read from an open descriptor (standard input, say),
 * named docName (may be NULL: no name). Data that cannot be read again from
 * its start (a pipe) is first kept whole in an unnamed file in $TMPDIR (or
 * /tmp), so a restart sends it again; failing that, report->openRc tells
 * why. The descriptor stays open. */
OvRc ovSplPrintFd(const OvSplDriver *drv, const char *portName, int fd, const char *docName,
                  uint32_t maxRestarts, OvSplJobReport *report);

/* Device control of the spooler. Code OV_SPL_CTL_RESTART asks the spooler
 * to run the job on the port again from its start. computer NULL or "" is
 * the local machine (the only one served). */
enum { OV_SPL_CTL_RESTART = 3 };
OvRc ovSplDevControl(const char *computer, const char *portName, uint32_t code);

/* Takes the port's pending restart request: true when one was made since the
 * last call. */
bool ovSplTakeRestart(const char *portName);

/* The job that holds the port's turn now, as its spooler announced it
 * before the job started. */
enum { OV_SPL_DOCNAME_MAX = 256 };  /* a document's name, NUL included */
typedef struct OvSplJobInfo {
    uint64_t size;                  /* octets of its data */
    char name[OV_SPL_DOCNAME_MAX];  /* the document's name ("" for none) */
} OvSplJobInfo;

/* The job holding the port's turn, for whoever serves the port.
 * OV_ERROR_FILE_NOT_FOUND when no live spooler holds the port (a sender
 * outside the spooler, or none); *job is then zero. */
OvRc ovSplQueryJob(const char *portName, OvSplJobInfo *job);

/* A driver's report of how the job on the port ended: rc 0 delivered, else
 * its failure code, with a text (may be NULL; cut to OV_SPL_TEXT_MAX - 1). */
OvRc ovSplJobOutcome(const char *portName, OvRc rc, const char *text);

/* Takes the outcome reported for the port since the last call: true with
 * *rc and the text (may be NULL); false when none was reported. */
bool ovSplTakeOutcome(const char *portName, OvRc *rc, char *text, size_t size);

/* Restart requests made for the port since the process started. */
uint32_t ovSplRestartCount(const char *portName);

#ifdef __cplusplus
}
#endif
