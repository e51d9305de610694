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

}  // namespace

int main(int argc, char **argv) {
    const char *config = nullptr;
    const char *logPath = nullptr;
    long delayMs = 0;
    ovCliHelpVersion(argc, argv, kProg, kUsage, 1);
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, ":f:s:l:")) != -1) {
        if (opt == 'f') {
            config = optarg;
        } else if (opt == 's') {
            if (!parseDelay(optarg, &delayMs)) {
                return ovCliUsageError(kProg, kUsage, "bad startup delay '%s'", optarg);
            }
        } else if (opt == 'l') {
            logPath = optarg;
        } else {
            return ovCliOptionError(kProg, kUsage, argv, opt);
        }
    }
    if (optind != argc) {
        return ovCliUsageError(kProg, kUsage, "unexpected argument '%s'", argv[optind]);
    }
    if (logPath != nullptr) {
        g_log = fopen(logPath, "a");
        if (g_log == nullptr) {
            fprintf(stderr, "%s: cannot open log %s: %s\n", kProg, logPath, strerror(errno));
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

    char found[OV_MAX_PATH];
    if (config == nullptr) {
        OvRc rc = ovSearchEnvPath("ETC", "slip.cfg", found, sizeof found);
        if (rc != OV_OK) {
            daemonUnclaim(&claim);
            return fail("no slip.cfg along ETC: %s (%u)", ovErrorText(rc), static_cast<unsigned>(rc));
        }
        config = found;
    }
    SlcInterface *list = nullptr;
    if (slcParse(config, &list) != 0 || list == nullptr) {
        slcFree(&list);
        daemonUnclaim(&claim);
        return fail("no interface in %s", config);
    }
    char port[128];
    snprintf(port, sizeof port, "%s", list->device);
    slcFree(&list);

    if (delayMs > 0) {
        ovSleep(delayMs);
    }
    OvHfile com = -1;
    OvRc rc = ovComOpen(port, &com);
    if (rc != OV_OK) {
        logLine("error %u opening %s", static_cast<unsigned>(rc), port);
    }
    OvHsem sems[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        ovEventRemove(kAll[i]);
    }
    for (int i = 0; i < 4; ++i) {
        rc = ovEventCreate(kAll[i], 0, &sems[i]);
        if (rc != OV_OK) {
            for (int j = 0; j < i; ++j) {
                ovEventClose(sems[j]);
                ovEventRemove(kAll[j]);
            }
            if (com >= 0) {
                ovFileClose(com);
            }
            daemonUnclaim(&claim);
            return fail("cannot create %s: %s (%u)", kAll[i], ovErrorText(rc), static_cast<unsigned>(rc));
        }
    }
    OvHsem pause = sems[0], paused = sems[1], cont = sems[2];
    logLine("ready %s", port);

    while (waitPosted(pause)) {
        ovEventReset(pause, nullptr);
        ovEventReset(cont, nullptr);  // a "continue" without a "pause" means nothing
        if (com >= 0) {
            ovFileClose(com);
            com = -1;
        }
        logLine("pause");
        ovEventPost(paused);
        if (!waitPosted(cont)) {
            break;
        }
        ovEventReset(cont, nullptr);
        ovEventReset(paused, nullptr);
        rc = ovComOpen(port, &com);
        if (rc != OV_OK) {
            logLine("error %u reopening %s", static_cast<unsigned>(rc), port);
        }
        logLine("continue");
    }

    for (int i = 0; i < 4; ++i) {
        ovEventClose(sems[i]);
        ovEventRemove(kAll[i]);
    }
    if (com >= 0) {
        ovFileClose(com);
    }
    daemonUnclaim(&claim);
    logLine("stop");
    if (g_log != nullptr) {
        fclose(g_log);
    }
    return 0;
}
