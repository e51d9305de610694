// slipd: a stand-in for the SLIP line driver, for the line tools' tests.
//
// It holds the COM port of the configuration's first interface open, owns the
// driver's four named event semaphores, and hands the port over:
//   "pause" posted    -> releases the port, posts "paused";
//   "continue" posted -> takes the port back.
// "\sem32\slip\monitor" is created last, once start-up is complete. Every
// event is one line in the log (-l), flushed at once. SIGTERM, SIGINT or
// SIGHUP stop it; it then removes its semaphores.
//
//   slipd [-f config] [-s startup-delay-ms] [-l logfile]
// Without -f, "slip.cfg" is searched along "ETC". The delay is scaled by the
// platform's time scale like every platform wait.
// One instance per runtime directory: while one lives, another refuses to
// start and never touches its semaphores; those of one that was killed are
// replaced. Exit codes: 0 after a stop, 1 on a failure (also written to
// standard error), 2 on a bad command line.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "daemon.h"
#include "orvane/cli.h"
#include "orvane/env.h"
#include "orvane/names.h"
#include "orvane/sem.h"
#include "orvane/serial.h"
#include "orvane/signals.h"
#include "orvane/timescale.h"
#include "slipconfig.h"

namespace {

const char kProg[] = "slipd";
const char kUsage[] =
    "usage: slipd [-f config] [-s startup-delay-ms] [-l logfile]\n"
    "  -f config  the line configuration (default: slip.cfg along ETC)\n"
    "  -s ms      wait this long before making the semaphores\n"
    "  -l logfile append one line per event there (default: standard error)\n";
const char kMonitor[] = "\\sem32\\slip\\monitor";
const char kPause[] = "\\sem32\\slip\\com\\pause";
const char kPaused[] = "\\sem32\\slip\\com\\paused";
const char kContinue[] = "\\sem32\\slip\\com\\continue";
const char *const kAll[] = {kPause, kPaused, kContinue, kMonitor};

constexpr int64_t kSliceMs = 200;  // how often a wait looks at the stop flag

std::atomic<bool> g_stop{false};
FILE *g_log = nullptr;

void logLine(const char *fmt, ...) {
    FILE *out = g_log != nullptr ? g_log : stderr;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(out, fmt, ap);
    va_end(ap);
    fputc('\n', out);
    fflush(out);
}

// A failure that ends the daemon: in the log and on standard error.
int fail(const char *fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    logLine("error: %s", text);
    if (g_log != nullptr) {
        fprintf(stderr, "%s: %s\n", kProg, text);
    }
    return 1;
}

void onSignal(int) {
    g_stop.store(true);
}

// Waits for h in slices until it is posted (true) or a stop is asked (false).
bool waitPosted(OvHsem h) {
    while (!g_stop.load()) {
        OvRc rc = ovEventWait(h, kSliceMs);
        if (rc == OV_OK) {
            return true;
        }
        if (rc != OV_ERROR_TIMEOUT) {
            logLine("error %u waiting", static_cast<unsigned>(rc));
            ovSleep(kSliceMs);
        }
    }
    return false;
}

bool parseDelay(const char *s, long *out) {
    char *end = nullptr;
    errno = 0;
    long v = strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno != 0 || v < 0) {
        return false;
    }
    *out = v;
    return true;
}

struct Options {
    const char *config = nullptr;    // -f, else slip.cfg along ETC
    const char *logPath = nullptr;   // -l, else standard error
    long delayMs = 0;                // -s
};

// Reads the command line into *o. Returns -1 to go on, else the exit code.
int parseCommandLine(int argc, char **argv, Options *o) {
    ovCliHelpVersion(argc, argv, kProg, kUsage, 1);
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, ":f:s:l:")) != -1) {
        if (opt == 'f') {
            o->config = optarg;
        } else if (opt == 's') {
            if (!parseDelay(optarg, &o->delayMs)) {
                return ovCliUsageError(kProg, kUsage, "bad startup delay '%s'", optarg);
            }
        } else if (opt == 'l') {
            o->logPath = optarg;
        } else {
            return ovCliOptionError(kProg, kUsage, argv, opt);
        }
    }
    if (optind != argc) {
        return ovCliUsageError(kProg, kUsage, "unexpected argument '%s'", argv[optind]);
    }
    return -1;
}

// The device of the configuration's first interface into port. False after
// a failure has been written.
bool findPort(const char *config, char *port, size_t portSize) {
    char found[OV_MAX_PATH];
    if (config == nullptr) {
        OvRc rc = ovSearchEnvPath("ETC", "slip.cfg", found, sizeof found);
        if (rc != OV_OK) {
            fail("no slip.cfg along ETC: %s (%u)", ovErrorText(rc), static_cast<unsigned>(rc));
            return false;
        }
        config = found;
    }
    SlcInterface *list = nullptr;
    bool ok = slcParse(config, &list) == 0 && list != nullptr;
    if (ok) {
        snprintf(port, portSize, "%s", list->device);
    } else {
        fail("no interface in %s", config);
    }
    slcFree(&list);
    return ok;
}

// Makes the four semaphores afresh, "monitor" last. False after a failure
// has been written; none is left then.
bool makeSemaphores(OvHsem sems[4]) {
    for (int i = 0; i < 4; ++i) {
        ovEventRemove(kAll[i]);
    }
    for (int i = 0; i < 4; ++i) {
        OvRc rc = ovEventCreate(kAll[i], 0, &sems[i]);
        if (rc != OV_OK) {
            for (int j = 0; j < i; ++j) {
                ovEventClose(sems[j]);
                ovEventRemove(kAll[j]);
            }
            fail("cannot create %s: %s (%u)", kAll[i], ovErrorText(rc), static_cast<unsigned>(rc));
            return false;
        }
    }
    return true;
}

void removeSemaphores(OvHsem sems[4]) {
    for (int i = 0; i < 4; ++i) {
        ovEventClose(sems[i]);
        ovEventRemove(kAll[i]);
    }
}

// Hands the port over until a stop: releases it on "pause" (then posts
// "paused"), takes it back on "continue". *com is the port's handle, -1
// while released.
void serve(const OvHsem sems[4], const char *port, OvHfile *com) {
    OvHsem pause = sems[0], paused = sems[1], cont = sems[2];
    while (waitPosted(pause)) {
        ovEventReset(pause, nullptr);
        ovEventReset(cont, nullptr);  // a "continue" without a "pause" means nothing
        if (*com >= 0) {
            ovFileClose(*com);
            *com = -1;
        }
        logLine("pause");
        ovEventPost(paused);
        if (!waitPosted(cont)) {
            break;
        }
        ovEventReset(cont, nullptr);
        ovEventReset(paused, nullptr);
        OvRc rc = ovComOpen(port, com);
        if (rc != OV_OK) {
            logLine("error %u reopening %s", static_cast<unsigned>(rc), port);
        }
        logLine("continue");
    }
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    int rc = parseCommandLine(argc, argv, &o);
    if (rc >= 0) {
        return rc;
    }
    if (o.logPath != nullptr) {
        g_log = fopen(o.logPath, "a");
        if (g_log == nullptr) {
            fprintf(stderr, "%s: cannot open log %s: %s\n", kProg, o.logPath, strerror(errno));
            return 1;
        }
    }
    ovSignalHandlers(onSignal);
    logLine("start");
    // The claim comes before the port and the semaphores: a live driver's
    // are never touched, removed or made again; a dead one's are replaced.
    DaemonClaim claim;
    if (!daemonClaimOrSay(kProg, kMonitor, &claim)) {
        logLine("error: already running");
        return 1;
    }
    char port[128];
    OvHfile com = -1;
    OvHsem sems[4] = {0, 0, 0, 0};
    if (!findPort(o.config, port, sizeof port)) {
        daemonUnclaim(&claim);
        return 1;
    }
    if (o.delayMs > 0) {
        ovSleep(o.delayMs);
    }
    OvRc openRc = ovComOpen(port, &com);
    if (openRc != OV_OK) {
        logLine("error %u opening %s", static_cast<unsigned>(openRc), port);
    }
    rc = makeSemaphores(sems) ? 0 : 1;
    if (rc == 0) {
        logLine("ready %s", port);
        serve(sems, port, &com);
        removeSemaphores(sems);
    }
    if (com >= 0) {
        ovFileClose(com);
    }
    daemonUnclaim(&claim);
    if (rc == 0) {
        logLine("stop");
    }
    if (g_log != nullptr) {
        fclose(g_log);
    }
    return rc;
}
