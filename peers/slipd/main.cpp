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
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvane/env.h"
#include "orvane/names.h"
#include "orvane/sem.h"
#include "orvane/serial.h"
#include "orvane/signals.h"
#include "orvane/timescale.h"
#include "slipconfig.h"

namespace {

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

OvRc create(const char *name, OvHsem *h) {
    OvRc rc = ovEventCreate(name, 0, h);
    if (rc == OV_ERROR_DUPLICATE_NAME) {  // left behind by a run that crashed
        ovEventRemove(name);
        rc = ovEventCreate(name, 0, h);
    }
    return rc;
}

int usage() {
    fprintf(stderr, "usage: slipd [-f config] [-s startup-delay-ms] [-l logfile]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    const char *config = nullptr;
    const char *logPath = nullptr;
    long delayMs = 0;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && strcmp(argv[i], "-f") == 0) {
            config = argv[++i];
        } else if (i + 1 < argc && strcmp(argv[i], "-s") == 0) {
            delayMs = strtol(argv[++i], nullptr, 10);
        } else if (i + 1 < argc && strcmp(argv[i], "-l") == 0) {
            logPath = argv[++i];
        } else {
            return usage();
        }
    }
    if (logPath != nullptr) {
        g_log = fopen(logPath, "a");
        if (g_log == nullptr) {
            perror(logPath);
            return 1;
        }
    }
    ovSignalHandlers(onSignal);
    logLine("start");

    char found[OV_MAX_PATH];
    if (config == nullptr) {
        OvRc rc = ovSearchEnvPath("ETC", "slip.cfg", found, sizeof found);
        if (rc != OV_OK) {
            logLine("error %u: no slip.cfg along ETC", static_cast<unsigned>(rc));
            return 1;
        }
        config = found;
    }
    SlcInterface *list = nullptr;
    if (slcParse(config, &list) != 0 || list == nullptr) {
        logLine("error: no interface in %s", config);
        slcFree(&list);
        return 1;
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
        rc = create(kAll[i], &sems[i]);
        if (rc != OV_OK) {
            logLine("error %u creating %s", static_cast<unsigned>(rc), kAll[i]);
            for (int j = 0; j < i; ++j) {
                ovEventRemove(kAll[j]);
            }
            return 1;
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
    logLine("stop");
    if (g_log != nullptr) {
        fclose(g_log);
    }
    return 0;
}
