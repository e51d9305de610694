// The LPD port driver's spooler entry points.
//
// Exported by name (the ordinal each has in the driver's table in brackets):
//   [1] SPLPDTERMPORT     end of a job: flush, signal, wait, error dialog
//   [2] SPLPDENUMPORT     list the ports \PIPE\LPD0 .. \PIPE\LPD<N-1>
//   [3] SPLPDREMOVEPORT   delete a port's profile entries
//   [4] SPLPDINITPORT     start of a job: signal the relay daemon
//   [5] SPLPDSETPORT      the settings dialog
//   [6] SPLPDGETPORTICON  icon id 1
//   [7] SPLPDQUERYPORT    nothing to tell
//   [8] SPLPDINSTALLPORT  write a port's registration entries
// Result codes: 0, 87 (invalid parameter), 234 (more data).
//
// Enumeration layout: an 8-octet record per port (OvSplPortName: two 32-bit
// byte offsets from the buffer start, name then description) from the start
// of the buffer upwards, the texts from its end downwards: port 0's texts
// end at the last octet, each later port's lie right below the one before.
//
// N is "MAXPORTS" of application "SPOOLBRIDGE" in the system profile, 8 when
// absent. Names are formatted in a 12-character buffer and descriptions in an
// 8-character one, which numbers up to 99 fit; so N is capped at 100, and a
// negative N gives no ports.
#pragma once
#include <stdbool.h>
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/pipe.h"
#include "orvane/spooler.h"
#include "orvane/windowres.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LpdPipeFmt "\\PIPE\\LPD%d"
#define LpdDescFmt "LPD%d"
#define SPB_APP_NAME "SPOOLBRIDGE"
#define SPB_MAXPORTS_KEY "MAXPORTS"

enum {
    SPB_DEFAULT_PORTS = 8,      /* MAXPORTS when the key is absent */
    SPB_PORTS_CAP = 100,        /* most ports whose names fit the buffers */
    SPB_NAME_SIZE = 12,         /* buffer of a port name */
    SPB_DESC_SIZE = 8,          /* buffer of a description */
    SPB_ICON_ID = 1             /* pointer resource 1 of the module */
};

/* The module's handle, kept when the module starts. */
extern OvHmod HMod;

/* Module start (flag 0) and end (flag 1); 1 for success. */
uint32_t OvModuleInitTerm(OvHmod module, uint32_t flag);

/* The number of ports offered: MAXPORTS, capped to 0 .. SPB_PORTS_CAP. */
uint32_t SpbPortCount(void);

OvRc SPLPDTERMPORT(OvHpipe port, const char *portName);
OvRc SPLPDENUMPORT(OvHab hab, void *buf, uint32_t size, uint32_t *returned, uint32_t *total,
                   uint32_t *needed);
OvRc SPLPDREMOVEPORT(OvHab hab, const char *portName);
OvRc SPLPDINITPORT(OvHpipe port, const char *portName);
/* modified: 1 when the user stored new settings, 0 when cancelled or no
 * record could be made. */
OvRc SPLPDSETPORT(OvHab hab, const char *portName, uint32_t *modified);
bool SPLPDGETPORTICON(OvHab hab, uint32_t *iconId);
/* Writes nothing into buf. */
OvRc SPLPDQUERYPORT(OvHab hab, const char *portName, void *buf, uint32_t size, uint32_t count);
OvRc SPLPDINSTALLPORT(OvHab hab, const char *portName);

#ifdef __cplusplus
}
#endif
