// jobrelayd's parts: the port server (relay.cpp), the job's data store
// (spool.cpp) and the RFC 1179 client that delivers a job (lpdclient.cpp).
#pragma once
#include <atomic>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "lpdport.h"
#include "orvane/pipe.h"
#include "orvane/sem.h"

// Error codes of a failed job; each text reads "NNN: sentence".
enum RelayError : uint32_t {
    RELAY_OK = 0,
    RELAY_NO_SERVER = 701,      // no LPD server set for the port
    RELAY_UNKNOWN_HOST = 702,   // the server's name cannot be resolved
    RELAY_CONNECT = 703,        // the server cannot be reached
    RELAY_QUEUE_REFUSED = 704,  // the server refused the print queue
    RELAY_CONTROL_REFUSED = 705,// the server refused the control file
    RELAY_DATA_REFUSED = 706,   // the server refused the data file
    RELAY_LOST = 707,           // the connection broke
    RELAY_DATA = 708,           // the job's data could not be kept
    RELAY_STOPPING = 709,       // the daemon stopped during the job
    RELAY_STALLED = 710,        // the server took nothing and said nothing for TIMEOUT
    RELAY_TOO_SLOW = 711        // the server took the data below the rate floor
};

enum { RELAY_TEXT_SIZE = 512 };

// Every failure text (texts.cpp holds them with their codes), and the
// arguments each takes.
enum RelayText {
    TEXT_NO_SERVER,         // port name
    TEXT_UNKNOWN_HOST,      // host
    TEXT_CONNECT,           // host, TCP port, cause
    TEXT_QUEUE_REFUSED,     // host, queue
    TEXT_CONTROL_REFUSED,   // host
    TEXT_DATA_REFUSED,      // host
    TEXT_LOST,              // host
    TEXT_NOT_KEPT,          // -
    TEXT_NO_SETTINGS,       // port name
    TEXT_WRONG_SIZE,        // octets got, octets announced (unsigned long long)
    TEXT_STOPPED_READING,   // -
    TEXT_STOPPED_SENDING,   // -
    TEXT_STALLED,           // host, seconds (long)
    TEXT_TOO_SLOW,          // host, KiB/s (unsigned), seconds (long)
    TEXT_COUNT
};
// Writes "NNN: sentence" into text; the text's code.
uint32_t relaySay(char text[RELAY_TEXT_SIZE], RelayText which, ...);

// A job's data: in memory while it is small, in an unnamed file beyond.
struct Spool {
    uint8_t *mem;
    size_t memUsed;
    int fd;             // -1 while everything fits in memory
    uint64_t size;      // octets kept
    bool failed;        // a write to the file failed
};
void spoolInit(Spool *s);
bool spoolAppend(Spool *s, const void *data, size_t n);
void spoolFree(Spool *s);
// Takes what the pipe holds (waiting up to timeoutMs for it) into the spool;
// *got octets were taken. After a failure the data is read and dropped.
OvRc spoolTake(Spool *s, OvHpipe pipe, uint8_t *buf, size_t bufSize, int64_t timeoutMs, size_t *got);

// The rate floor of a job's data file (pace.cpp): over any window of the
// port's TIMEOUT (measured in eighths of it) in which the daemon had data
// for the server, the server must take at least RELAY_FLOOR_KIB_S KiB per
// second of TIMEOUT, or what was left. Taken means acknowledged by the
// server's end: what sits in this end's send queue does not count. Time
// the daemon waits for its own data (a job streamed from its spooler) is
// not the server's and is left out. The window is scaled like every wait;
// the octets it needs are not.
enum { RELAY_FLOOR_KIB_S = 16, RELAY_PACE_MARKS = 8 };
struct RelayPace {
    uint64_t total;         // octets of the data file; 0 when no floor holds
    int64_t windowMs;       // the port's TIMEOUT, scaled
    uint64_t windowOctets;  // the floor times TIMEOUT: what a window must carry
    int64_t startMs;        // ovNowMs() when the data began
    int64_t idleMs;         // time since then spent waiting for the spooler
    uint64_t written;       // octets of the data written into the connection
    uint64_t moved;         // octets of the data the server has taken
    int64_t marksSeen;      // eighths of a window passed, each marked below
    uint64_t marks[RELAY_PACE_MARKS + 1];  // moved at the last eighths, a ring
};
void paceStart(RelayPace *p, int64_t windowMs, long timeoutS, uint64_t total);
// Whether the floor holds: the data file has begun and the server has not
// taken all of it.
static inline bool paceOn(const RelayPace *p) {
    return p->moved < p->total;
}
// octets more were written into the connection.
void paceWritten(RelayPace *p, uint64_t octets);
// The connection's send queue holds queued octets not yet taken: what was
// written before them is. true when the server took more since last time.
bool paceQueued(RelayPace *p, uint64_t queued);
void paceIdle(RelayPace *p, int64_t ms);
// true when the last whole window carried less than the floor.
bool paceTooSlow(RelayPace *p);

// Waiting on the connection to the LPD server (lpdclient.cpp): each wait is
// bounded by the port's TIMEOUT without progress (an octet taken or an
// answer), by the rate floor while data is sent, and a stopping daemon ends
// it early.
struct RelayWait {
    int fd;                         // the descriptor waited on
    int64_t stallMs;                // the port's TIMEOUT, scaled
    const std::atomic<bool> *stop;  // set when the daemon stops (may be null)
    RelayPace pace;                 // the data file's rate
    bool stalled;                   // a wait ran stallMs with nothing from the server
    bool slow;                      // the data went below the rate floor
};
// poll() for events on w->fd; > 0 ready, 0 on stop, stall or slow data,
// < 0 on error.
int relayWait(RelayWait *w, short events);
// Writes all n octets to fd: a blocking file when w is null, else w's
// non-blocking socket, waiting as relayWait does and counting what went to
// w's pace. false on any failure.
bool relayWriteAll(int fd, const void *data, size_t n, RelayWait *w);

// Delivers the spooled job to the port's LPD server. RELAY_OK, or an error
// code with its text in text.
struct JobInfo {
    const LPDPORT *settings;
    const char *portName;
    const char *docName;    // the document's name (N, J lines); "" for none: the port name
    uint16_t defaultPort;   // TCP port when Server names none
    const std::atomic<bool> *stop;  // set when the daemon stops
    int64_t stallMs;        // the port's TIMEOUT, scaled
    long timeoutS;          // the port's TIMEOUT in seconds, for the rate floor and texts
};
// *number is the LPD job number it went under (the last one tried).
uint32_t lpdDeliver(const JobInfo *job, const Spool *data, char text[RELAY_TEXT_SIZE], uint32_t *number);

// The same exchange in steps, for a job whose size is known before its data
// (its spooler announced it), so the data goes from the pipe to the server
// as it comes. Every step returns RELAY_OK, or an error code with its text.
struct LpdSession {
    RelayWait w;            // the connection (w.fd, -1 when none)
    const JobInfo *job;
    char host[LPD_SERVER_SIZE];
    char port[8];
    uint32_t number;        // the job's LPD number (jobNumberNext)
};
// Connects and goes up to the data file's contents, announced as size octets.
// A server that refuses the control file is tried again with the next job
// number, 3 times in all.
uint32_t lpdBegin(const JobInfo *job, uint64_t size, LpdSession *ls, char text[RELAY_TEXT_SIZE]);
// Moves what the pipe holds, at most max octets, into the data file (no
// copy through the daemon); *moved octets went.
uint32_t lpdSendPipe(LpdSession *ls, int pipe, size_t max, size_t *moved);
// Ends the data file and waits for the server's acknowledgement.
uint32_t lpdFinish(LpdSession *ls, char text[RELAY_TEXT_SIZE]);
// Closes the connection; a job not finished is dropped by the server.
void lpdEnd(LpdSession *ls);
// Names the cause of a failed step that the server did not refuse (stop,
// stall, slow data, connect error err, lost connection) unless text has one.
uint32_t lpdExplain(LpdSession *ls, uint32_t rc, int err, char text[RELAY_TEXT_SIZE]);

// LPD job numbers (jobnumber.cpp): a counter kept in the runtime directory
// ("jobrelayd.jobnumber", a 4-octet little-endian number under a file lock),
// shared by every daemon of the directory, so numbers go on across restarts
// and do not repeat before 1000 more jobs. The next number, 0 .. 999.
uint32_t jobNumberNext(void);

struct EndWatch;

// One served port and its objects.
struct RelayPort {
    char name[32];
    OvHpipe pipe;
    OvHsem start;   // "%s\LPR"
    OvHsem term;    // "%s\TERM"
    OvHsem lock;    // "%s\LPRRC"
    uint32_t index;
    uint32_t giveId;    // the last failure's text, kept until the next job
    void *giveBase;
    EndWatch *watch;    // the end-of-data watcher while the port is served
};

struct RelayConfig {
    uint8_t *table;         // the mapped result table
    size_t tableSize;
    uint16_t lpdPort;
    std::atomic<bool> *stop;
};

// Checks the port's name (the naming rule, its table entry) and fills in
// p; false after a message.
bool relayCheckPort(RelayPort *p, const char *name, size_t tableEntries);
// Makes the port's semaphores and then its pipe, removing leftovers of a
// dead daemon first: only for a port this daemon has claimed. false after a
// message.
bool relayMakeObjects(RelayPort *p);
// Serves jobs until *cfg->stop.
void relayServe(RelayPort *p, const RelayConfig *cfg);
// Removes the port's objects that this daemon made.
void relayClosePort(RelayPort *p);
