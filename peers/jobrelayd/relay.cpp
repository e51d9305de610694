// Serving one port: take the start signal, hold the result lock for the
// whole job, read the pipe until the end-of-data signal has come and the
// pipe is empty, deliver the job, write the port's result entry, post the
// result signal, and release the lock once the driver has taken the result.
// A job whose size its spooler announced (ovSplQueryJob) and that is large
// goes to the server while it is read instead of after. The port's objects
// are made here too: semaphores first, the pipe last.
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "handoff.h"
#include "orvane/names.h"
#include "orvane/profile.h"
#include "orvane/shm.h"
#include "orvane/spooler.h"
#include "orvane/timescale.h"
#include "relayd.h"

namespace {
constexpr int64_t kIdleSliceMs = 250;   // how often an idle port looks at the stop flag
constexpr int kWakeSliceMs = 100;       // how often a reader looks for a new start or a stop
constexpr int64_t kTakenMs = 30000;     // for the driver to take a posted result
constexpr size_t kReadChunk = 4 * 1024 * 1024;
// Jobs at least this large whose size their spooler announced go to the
// server as they come; smaller ones are kept whole first, which costs less
// than a connection held open while the data trickles in.
constexpr uint64_t kStreamMin = 4u << 20;
constexpr long kDefaultTimeoutS = 45;   // a port registered without TIMEOUT
constexpr long kMaxTimeoutS = 24 * 3600;

void semName(char *out, size_t size, const char *fmt, const char *port) {
    // The port name is bounded by RelayPort::name, so the name always fits.
    int n = snprintf(out, size, "%s", LPR_SEM_PREFIX);
    snprintf(out + n, size - static_cast<size_t>(n), fmt, port);
}

// Makes an event or mutex; one of the name is a dead daemon's leftover
// (the port is claimed) and goes first.
bool makeSem(bool mutex, const char *fmt, const char *port, OvHsem *out) {
    char name[LPR_SEMNAME_SIZE];
    semName(name, sizeof name, fmt, port);
    if (mutex) {
        ovMutexRemove(name);
    } else {
        ovEventRemove(name);
    }
    OvRc rc = mutex ? ovMutexCreate(name, 0, out) : ovEventCreate(name, 0, out);
    if (rc != OV_OK) {
        fprintf(stderr, "jobrelayd: cannot make %s: %s (%u)\n", name, ovErrorText(rc), rc);
        return false;
    }
    return true;
}

void removeSem(bool mutex, const char *fmt, const char *port) {
    char name[LPR_SEMNAME_SIZE];
    semName(name, sizeof name, fmt, port);
    if (mutex) {
        ovMutexRemove(name);
    } else {
        ovEventRemove(name);
    }
}

void dropText(RelayPort *p) {
    if (p->giveBase != nullptr) {
        ovShmClose(p->giveBase);
        ovGiveFree(p->giveId);
    }
    p->giveBase = nullptr;
    p->giveId = 0;
}

// The text in giveable memory; its id for the table, 0 when it cannot be made.
uint32_t keepText(RelayPort *p, const char *text) {
    size_t len = strlen(text);
    void *base = nullptr;
    uint32_t id = 0;
    if (len == 0 || ovGiveAlloc(len + 1, &base, &id) != OV_OK) {
        return 0;
    }
    memcpy(base, text, len + 1);
    p->giveBase = base;
    p->giveId = id;
    return id;
}

// Clears a post of the end-of-data signal, then takes the start: in this
// order, since the driver posts the end only once the start is taken, so no
// end of the job now starting can be cleared.
void takeStart(RelayPort *p) {
    ovEventReset(p->term, nullptr);
    ovEventReset(p->start, nullptr);
}

}  // namespace

// The end-of-data watcher of a port: a thread that waits on the end signal
// and makes an eventfd readable when it is posted, so that a reader waits
// for the pipe and the end in one poll. It waits again once the reader has
// taken the end (or a slice later, when nobody reads).
struct EndWatch {
    int fd = -1;
    std::mutex m;
    std::condition_variable cv;
    bool taken = false;
    std::thread t;
};

namespace {
void watchEnd(RelayPort *p, const RelayConfig *cfg) {
    EndWatch *w = p->watch;
    while (!cfg->stop->load()) {
        if (ovEventWait(p->term, kIdleSliceMs) != OV_OK) {
            continue;
        }
        uint64_t one = 1;
        if (write(w->fd, &one, sizeof one) < 0) {
            break;
        }
        std::unique_lock<std::mutex> l(w->m);
        w->cv.wait_for(l, std::chrono::milliseconds(kIdleSliceMs), [&] { return w->taken || cfg->stop->load(); });
        w->taken = false;
    }
}

// Resets the end signal and lets the watcher wait for the next one.
void takeEnd(RelayPort *p) {
    ovEventReset(p->term, nullptr);
    std::lock_guard<std::mutex> g(p->watch->m);
    p->watch->taken = true;
    p->watch->cv.notify_one();
}

// What a reader of a job's data is to do next.
enum class Wake { Data, Ended, Started, Stopped };

// Blocks until the pipe holds data, the end is signalled, a new job starts
// (its spooler died before the end: the job is abandoned) or the daemon
// stops. Data comes before the end: the end is posted after the driver's
// flush, and whatever is left still belongs to this job.
Wake waitWork(RelayPort *p, const RelayConfig *cfg) {
    for (;;) {
        struct pollfd fds[2] = {{p->pipe, POLLIN, 0}, {p->watch->fd, POLLIN, 0}};
        int r = poll(fds, 2, kWakeSliceMs);
        if (r > 0 && (fds[1].revents & POLLIN) != 0) {
            uint64_t n = 0;
            if (read(p->watch->fd, &n, sizeof n) < 0) {
                n = 0;  // a hint only: the signal itself is looked at below
            }
        }
        uint32_t starts = 0;
        if (ovEventQuery(p->start, &starts) == OV_OK && starts > 0) {
            return Wake::Started;
        }
        if (r > 0 && (fds[0].revents & POLLIN) != 0) {
            return Wake::Data;
        }
        if (ovEventWait(p->term, 0) == OV_OK) {
            return Wake::Ended;
        }
        if (cfg->stop->load()) {
            return Wake::Stopped;
        }
    }
}

// Reads the job's data: everything until the end-of-data signal is posted
// and the pipe holds nothing more. false when the daemon is told to stop.
bool readJob(RelayPort *p, const RelayConfig *cfg, Spool *spool, uint8_t *buf) {
    for (;;) {
        size_t got = 0;
        switch (waitWork(p, cfg)) {
        case Wake::Started:
            // A new start while a job is open means its spooler went away
            // before ending it: what came so far is dropped, and the new job
            // begins. The spooler waits until the pipe is empty before it
            // starts a job, and writes only once the start is taken, so
            // nothing read from here on belongs to the job dropped.
            spoolFree(spool);
            takeStart(p);
            fprintf(stderr, "jobrelayd: %s: job abandoned by its spooler, dropped\n", p->name);
            break;
        case Wake::Data:
            spoolTake(spool, p->pipe, buf, kReadChunk, 0, &got);
            break;
        case Wake::Ended:
            // A flush that gave up early still leaves this job's data.
            while (spoolTake(spool, p->pipe, buf, kReadChunk, 0, &got) == OV_OK && got > 0) {
            }
            takeEnd(p);
            return true;
        case Wake::Stopped:
            return false;
        }
    }
}

// The port's registered time-out in milliseconds: the deadline of a job's
// delivery.
int64_t jobTimeoutMs(const char *port) {
    char app[64];
    long seconds = kDefaultTimeoutS;
    if (snprintf(app, sizeof app, "PM_%s", port) < static_cast<int>(sizeof app)) {
        ovProfileQueryInt(OV_PROFILE_SYSTEM, app, "TIMEOUT", &seconds);
    }
    if (seconds <= 0 || seconds > kMaxTimeoutS) {
        seconds = kDefaultTimeoutS;
    }
    return static_cast<int64_t>(seconds) * 1000;
}

// After the result is posted: waits until the driver has taken it (the
// signal is reset) before the lock goes, so no post seen after the release
// is this one. A driver that never takes it is given up on after a while;
// when the daemon stops, the post is left for a driver still on its way.
// true when a new job's start came on top of a result nobody took (its
// spooler died), which then starts at once.
bool awaitResultTaken(RelayPort *p, const RelayConfig *cfg) {
    int64_t until = ovNowMs() + ovScaledMs(kTakenMs);
    uint32_t count = 1;
    // Blocked on the signal's count: the driver's reset takes it to 0, a new
    // start to 2. Slices only to see a stop.
    while (ovEventQuery(p->start, &count) == OV_OK && count == 1 && ovNowMs() < until && !cfg->stop->load()) {
        ovEventWaitChange(p->start, 1, kIdleSliceMs);
    }
    if (count == 0 || cfg->stop->load()) {
        return false;
    }
    if (count == 1) {
        ovEventReset(p->start, &count);  // given up on
    }
    if (count >= 2) {
        // Left as it is: the new job's driver sees its start taken only
        // when the job is started.
        fprintf(stderr, "jobrelayd: %s: result not taken by its spooler; next job\n", p->name);
        return true;
    }
    return false;
}

// What became of a streamed job at the server.
struct StreamOutcome {
    uint32_t rc;
    char text[RELAY_TEXT_SIZE];
    uint64_t octets;    // read from the pipe
    uint32_t number;    // its LPD job number
};

// How a streamed job ended.
enum class Streamed { Done, Abandoned, Stopped };

// A job whose size its spooler announced: its data goes from the pipe to
// the server while it comes. The server gets the data file's end only when
// the end-of-data signal came after exactly the announced octets; else the
// connection is dropped, and with it the job at the server. After a failure
// the rest of the data is still read (and dropped) up to the end.
Streamed streamJob(RelayPort *p, const RelayConfig *cfg, const JobInfo *job, uint64_t announced, uint8_t *buf,
                   StreamOutcome *out) {
    LpdSession ls;
    uint32_t *rc = &out->rc;
    char *text = out->text;
    *rc = lpdBegin(job, announced, &ls, text);
    out->number = ls.number;
    uint64_t got = 0;
    Streamed how = Streamed::Done;
    for (;;) {
        int64_t asleep = ovNowMs();
        Wake wake = waitWork(p, cfg);
        paceIdle(&ls.w.pace, ovNowMs() - asleep);  // the spooler's time, not the server's
        if (wake == Wake::Started) {
            how = Streamed::Abandoned;  // its spooler went away; see readJob
            break;
        }
        if (wake == Wake::Stopped) {
            how = Streamed::Stopped;
            break;
        }
        // After the end, what a flush that gave up early left is still read.
        size_t moved = 0;
        do {
            moved = 0;
            if (*rc == RELAY_OK && got < announced) {
                uint64_t left = announced - got;
                uint32_t r =
                    lpdSendPipe(&ls, p->pipe, left < kReadChunk ? static_cast<size_t>(left) : kReadChunk, &moved);
                if (r != RELAY_OK) {
                    *rc = lpdExplain(&ls, r, 0, text);
                }
            } else {
                ovPipeRead(p->pipe, buf, kReadChunk, &moved, 0);  // past a failure or the size: dropped
            }
            got += moved;
        } while (wake == Wake::Ended && moved > 0);
        if (wake == Wake::Ended) {
            takeEnd(p);
            break;
        }
    }
    if (how == Streamed::Done && *rc == RELAY_OK) {
        if (got != announced) {
            *rc = relaySay(text, TEXT_WRONG_SIZE, static_cast<unsigned long long>(got),
                           static_cast<unsigned long long>(announced));
        } else {
            *rc = lpdFinish(&ls, text);
        }
    }
    lpdEnd(&ls);
    out->octets = got;
    return how;
}

void writeEntry(const RelayConfig *cfg, uint32_t index, uint32_t rc, uint32_t msg) {
    uint8_t *e = cfg->table + static_cast<size_t>(index) * LPR_ENTRY_SIZE;
    ovPutLe32(e + LPR_ENTRY_RC, rc);
    ovPutLe32(e + LPR_ENTRY_MSG, msg);
}
}  // namespace

namespace {
// The job's result: the entry written, the result signal posted, and the
// lock released once the driver took it.
void finishJob(RelayPort *p, const RelayConfig *cfg, uint32_t rc, const char *text, bool *pending) {
    uint32_t msg = rc != RELAY_OK ? keepText(p, text) : 0;
    if (rc != RELAY_OK) {
        fprintf(stderr, "jobrelayd: %s: %s\n", p->name, text);
    }
    writeEntry(cfg, p->index, rc, msg);
    // The same signal starts the next job.
    ovEventPost(p->start);
    *pending = awaitResultTaken(p, cfg);
    ovMutexRelease(p->lock);
}
}  // namespace

bool relayCheckPort(RelayPort *p, const char *name, size_t tableEntries) {
    memset(p, 0, sizeof *p);
    p->pipe = OV_PIPE_NONE;
    char path[OV_MAX_PATH];
    if (strlen(name) >= sizeof p->name || ovObjectPath("pipe", name, path, sizeof path) == OV_ERROR_INVALID_NAME) {
        fprintf(stderr, "jobrelayd: port name refused: %s\n", name);
        return false;
    }
    p->index = PortNameToIndex(name);
    if (p->index >= tableEntries) {
        fprintf(stderr, "jobrelayd: port %s is beyond the result table (%zu entries)\n", name, tableEntries);
        return false;
    }
    snprintf(p->name, sizeof p->name, "%s", name);
    return true;
}

bool relayMakeObjects(RelayPort *p) {
    if (!makeSem(false, LPR_START_FMT, p->name, &p->start) || !makeSem(false, LPR_TERM_FMT, p->name, &p->term) ||
        !makeSem(true, LPR_LOCK_FMT, p->name, &p->lock)) {
        return false;
    }
    // The pipe comes last: a spooler that can open it finds every
    // semaphore of this daemon, none of a dead one's.
    ovPipeRemove(p->name);
    OvRc rc = ovPipeCreate(p->name, &p->pipe);
    if (rc != OV_OK) {
        fprintf(stderr, "jobrelayd: cannot make pipe %s: %s (%u)\n", p->name, ovErrorText(rc), rc);
        p->pipe = OV_PIPE_NONE;
        return false;
    }
    return true;
}

void relayClosePort(RelayPort *p) {
    if (p->name[0] == '\0') {
        return;  // never opened
    }
    dropText(p);
    if (p->pipe != OV_PIPE_NONE) {
        ovPipeRemove(p->name);
        ovPipeClose(p->pipe);
    }
    if (p->start != 0) {
        ovEventClose(p->start);
        removeSem(false, LPR_START_FMT, p->name);
    }
    if (p->term != 0) {
        ovEventClose(p->term);
        removeSem(false, LPR_TERM_FMT, p->name);
    }
    if (p->lock != 0) {
        ovMutexClose(p->lock);
        removeSem(true, LPR_LOCK_FMT, p->name);
    }
    p->pipe = OV_PIPE_NONE;
    p->start = p->term = p->lock = 0;
}

namespace {
// What the job's spooler announced: its size and the document's name.
struct Announced {
    int64_t startedMs;  // ovNowMs() when the job started
    bool known;         // a spooler holds the port and said what comes
    OvSplJobInfo info;
};

JobInfo jobInfo(const RelayPort *p, const RelayConfig *cfg, const LPDPORT *settings, const Announced *a) {
    int64_t timeout = jobTimeoutMs(p->name);
    return JobInfo{settings,  p->name,   a->known ? a->info.name : "", cfg->lpdPort,
                   cfg->stop, ovScaledMs(timeout), static_cast<long>(timeout / 1000)};
}

// A job streamed from the pipe to the server; true when a new job's start
// is already there.
bool serveStreamed(RelayPort *p, const RelayConfig *cfg, PLPDPORT settings, const Announced *a, uint8_t *buf) {
    int64_t started = ovNowMs();
    StreamOutcome out;
    out.text[0] = '\0';
    JobInfo job = jobInfo(p, cfg, settings, a);
    Streamed how = streamJob(p, cfg, &job, a->info.size, buf, &out);
    fprintf(stderr, "jobrelayd: %s: job %03u, %llu octets streamed to %s queue %s: %u (%lld ms)\n", p->name,
            out.number, static_cast<unsigned long long>(out.octets), settings->Server, settings->Printer, out.rc,
            static_cast<long long>(ovNowMs() - started));
    LpdFreePort(settings);
    if (how == Streamed::Abandoned) {
        // Nobody waits for this job's result; the new one starts now.
        fprintf(stderr, "jobrelayd: %s: job abandoned by its spooler, dropped\n", p->name);
        ovMutexRelease(p->lock);
        return true;
    }
    if (how == Streamed::Stopped) {
        out.rc = relaySay(out.text, TEXT_STOPPED_READING);
    }
    bool pending = false;
    finishJob(p, cfg, out.rc, out.text, &pending);
    return pending;
}

// Sends a complete job.
uint32_t deliverSpooled(RelayPort *p, const RelayConfig *cfg, const Spool *spool, const Announced *a,
                        int64_t received, char text[RELAY_TEXT_SIZE]) {
    PLPDPORT settings = LpdGetPort(p->name);
    if (settings == nullptr) {
        return relaySay(text, TEXT_NO_SETTINGS, p->name);
    }
    uint32_t rc = RELAY_OK;
    if (spool->size == 0) {
        // RFC 1179 has no empty data file (some servers read a count of 0
        // as "until the connection closes"): nothing to send.
        fprintf(stderr, "jobrelayd: %s: job %03u is empty, nothing sent\n", p->name, jobNumberNext());
    } else {
        JobInfo job = jobInfo(p, cfg, settings, a);
        uint32_t number = 0;
        rc = lpdDeliver(&job, spool, text, &number);
        fprintf(stderr, "jobrelayd: %s: job %03u, %llu octets to %s queue %s: %u (%lld ms in, %lld ms out)\n",
                p->name, number, static_cast<unsigned long long>(spool->size), settings->Server, settings->Printer,
                rc, static_cast<long long>(received - a->startedMs), static_cast<long long>(ovNowMs() - received));
    }
    LpdFreePort(settings);
    return rc;
}

// A job kept whole before it goes; true when a new job's start is already
// there.
bool serveSpooled(RelayPort *p, const RelayConfig *cfg, const Announced *a, uint8_t *buf) {
    Spool spool;
    spoolInit(&spool);
    char text[RELAY_TEXT_SIZE] = "";
    uint32_t rc = RELAY_OK;
    bool complete = readJob(p, cfg, &spool, buf);
    int64_t received = ovNowMs();
    if (!complete) {
        rc = relaySay(text, TEXT_STOPPED_READING);
    } else if (spool.failed) {
        rc = relaySay(text, TEXT_NOT_KEPT);
    } else {
        rc = deliverSpooled(p, cfg, &spool, a, received, text);
    }
    spoolFree(&spool);
    bool pending = false;
    finishJob(p, cfg, rc, text, &pending);
    return pending;
}

// One job from its start to its result; true when the next job's start
// is already there.
bool serveJob(RelayPort *p, const RelayConfig *cfg, uint8_t *buf) {
    ovMutexRequest(p->lock, OV_WAIT_FOREVER);  // a driver that died holding it leaves it to us
    takeStart(p);
    dropText(p);
    Announced a;
    a.startedMs = ovNowMs();
    a.known = ovSplQueryJob(p->name, &a.info) == OV_OK;
    PLPDPORT streamed = a.known && a.info.size >= kStreamMin ? LpdGetPort(p->name) : nullptr;
    if (streamed != nullptr) {
        return serveStreamed(p, cfg, streamed, &a, buf);
    }
    return serveSpooled(p, cfg, &a, buf);
}

// Starts the port's end-of-data watcher; false after a message.
bool startWatch(RelayPort *p, const RelayConfig *cfg, EndWatch *watch) {
    watch->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watch->fd < 0) {
        fprintf(stderr, "jobrelayd: %s: cannot watch the end-of-data signal\n", p->name);
        return false;
    }
    p->watch = watch;
    watch->t = std::thread(watchEnd, p, cfg);
    return true;
}

void stopWatch(RelayPort *p, EndWatch *watch) {
    {
        std::lock_guard<std::mutex> g(watch->m);
        watch->cv.notify_one();
    }
    watch->t.join();
    close(watch->fd);
    p->watch = nullptr;
}
}  // namespace

void relayServe(RelayPort *p, const RelayConfig *cfg) {
    uint8_t *buf = static_cast<uint8_t *>(malloc(kReadChunk));
    if (buf == nullptr) {
        fprintf(stderr, "jobrelayd: out of memory\n");
        return;
    }
    EndWatch watch;
    if (startWatch(p, cfg, &watch)) {
        bool pending = false;  // a start is there already
        while (!cfg->stop->load()) {
            if (pending || ovEventWait(p->start, kIdleSliceMs) == OV_OK) {
                pending = serveJob(p, cfg, buf);
            }
        }
        stopWatch(p, &watch);
    }
    free(buf);
}
