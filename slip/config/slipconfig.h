/* SLIP configuration parser: the one module that reads "slip.cfg".
 *
 * A configuration file is a list of statements
 *
 *     interface <name> { <item> ... }
 *
 * where <name> is sl0 (the one named interface the line driver has) or
 * "default" (values that the interfaces after it start from), and an item is
 * a flag keyword ("fastqueue", "nofastqueue") or a value keyword followed by
 * "=" and a value ("mtu = 1006", "attachcmd = \"dial.cmd\""). Words are
 * separated by white space, line ends and commas; "#" starts a comment that
 * runs to the end of the line; keywords and names ignore case.
 *
 * slcParse turns a file into a linked list of SlcInterface records, one per
 * named interface in file order. The caller owns the list through its head
 * and releases it with slcFree, on success and on failure alike.
 *
 * Errors: the first error found is reported once, as two lines on standard
 * error that name the file, the line and the column, and the parse stops.
 * A file that cannot be opened (or read at all) gives no report.
 *
 * Tracing: while slcDebug is not 0, every step writes a trace line to
 * standard output.
 *
 * Each parse keeps its reader state of its own; the trace switch is shared.
 */
#ifndef ORVANE_SLIPCONFIG_H
#define ORVANE_SLIPCONFIG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of an interface name, terminator included ("sl0"). */
#define SLC_NAME_SIZE 4

/* Compression settings held in SlcInterface.compression. */
#define SLC_COMPRESSION_OFF 0
#define SLC_COMPRESSION_ON 1
#define SLC_COMPRESSION_AUTO 2

/* One interface of the file. Every record owns its strings. */
typedef struct SlcInterface {
    char name[SLC_NAME_SIZE];   /* interface name, always lower case */
    uint16_t mtu;               /* "mtu", 64..2048 */
    uint16_t rtt;               /* "rtt" */
    uint16_t rttvar;            /* "rttvar" */
    uint16_t rttmin;            /* "rttmin" */
    uint16_t sendpipe;          /* "sendpipe" */
    uint16_t recvpipe;          /* "recvpipe" */
    uint16_t ssthresh;          /* "ssthresh" */
    uint16_t queuesize;         /* "queuesize", 4..52 */
    uint16_t fastqueuesize;     /* "fastqueuesize", 4..52 */
    int32_t fastqueue;          /* 1 "fastqueue", 0 "nofastqueue" */
    int32_t compression;        /* SLC_COMPRESSION_OFF, _ON or _AUTO */
    char *device;               /* COM device name ("com1" unless set) */
    char *attachcmd;            /* "attachcmd", or NULL when not set */
    char *attachparms;          /* "attachparms", or NULL when not set */
    struct SlcInterface *next;  /* next record of the list, or NULL */
} SlcInterface;

/* Trace switch: 0 (off) when the program starts. */
extern int slcDebug;

/* Parses the file at `path` and appends one record per named interface to
 * *list, which must be NULL on entry. Returns 0 when the whole file was read
 * without error (the list may be empty), 1 when the file cannot be opened or
 * an error was found and reported. After 1 the list may hold the records made
 * before the error: release it with slcFree and use nothing else of it. */
int slcParse(const char *path, SlcInterface **list);

/* Releases every record of *list and every string they own, and sets *list
 * to NULL. */
void slcFree(SlcInterface **list);

#ifdef __cplusplus
}
#endif

#endif
