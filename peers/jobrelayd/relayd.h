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
    RELAY_LOST = 707,           // the connection broke or timed out
    RELAY_DATA = 708,           // the job's data could not be kept
    RELAY_STOPPING = 709,       // the daemon stopped during the job
    RELAY_TIMEOUT = 710         // the job's deadline passed at the server
};

enum { RELAY_TEXT_SIZE = 512 };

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

// Waiting on a descriptor for the LPD exchange (lpdclient.cpp): each wait
// is bounded by its step's time and by the job's deadline, and a stopping
// daemon ends it early.
struct RelayWait {
    int fd;                         // the descriptor waited on
    int64_t deadlineMs;             // ovNowMs() at which the job's time is up
    const std::atomic<bool> *stop;  // set when the daemon stops (may be null)
    bool late;                      // set when a wait ended at the deadline
};
// poll() for events on w->fd, at most stepMs (scaled); > 0 ready, 0 on
// time-out, stop or deadline, < 0 on error.
int relayWait(RelayWait *w, short events, int64_t stepMs);
// Writes all n octets to fd: a blocking file when w is null, else w's
// non-blocking socket, waiting as relayWait does. false on any failure.
bool relayWriteAll(int fd, const void *data, size_t n, RelayWait *w);

// Delivers the spooled job to the port's LPD server. RELAY_OK, or an error
// code with its text in text.
struct JobInfo {
    const LPDPORT *settings;
    const char *portName;
    uint32_t jobNumber;     // 0 .. 999
    uint16_t defaultPort;   // TCP port when Server names none
    const std::atomic<bool> *stop;  // set when the daemon stops
    int64_t deadlineMs;     // ovNowMs() by which the server must have the job
    long timeoutS;          // the deadline's length, for the failure's text
};
uint32_t lpdDeliver(const JobInfo *job, const Spool *data, char text[RELAY_TEXT_SIZE]);

// The same exchange in steps, for a job whose size is known before its data
// (its spooler announced it), so the data goes from the pipe to the server
// as it comes. Every step returns RELAY_OK, or an error code with its text.
struct LpdSession {
    RelayWait w;            // the connection (w.fd, -1 when none)
    const JobInfo *job;
    char host[LPD_SERVER_SIZE];
    char port[8];
    std::string control;    // the control file, sent after the data file
    std::string controlName;
};
// Connects and goes up to the data file's contents, announced as size octets.
uint32_t lpdBegin(const JobInfo *job, uint64_t size, LpdSession *ls, char text[RELAY_TEXT_SIZE]);
// Moves what the pipe holds, at most max octets, into the data file (no
// copy through the daemon); *moved octets went.
uint32_t lpdSendPipe(LpdSession *ls, int pipe, size_t max, size_t *moved);
// Ends the data file, sends the control file and waits for the server's
// acknowledgements.
uint32_t lpdFinish(LpdSession *ls, char text[RELAY_TEXT_SIZE]);
// Closes the connection; a job not finished is dropped by the server.
void lpdEnd(LpdSession *ls);
// Names the cause of a failed step that the server did not refuse (stop,
// deadline, connect error err, lost connection) unless text has one.
uint32_t lpdExplain(LpdSession *ls, uint32_t rc, int err, char text[RELAY_TEXT_SIZE]);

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
