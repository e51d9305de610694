// The hand-over of the COM port with the line driver, through the four named
// event semaphores the driver owns. linetalk only opens, posts and waits on
// them: it never creates, resets or closes one.
#include <cstdio>

#include "linetalk.h"
#include "orvane/timescale.h"

namespace {

const char kMonitor[] = "\\sem32\\slip\\monitor";

struct DriverSem {
    const char *name;
    const char *label;  // as the error message names it
    OvHsem LineTalk::*handle;
};

// In the order in which they are opened.
const DriverSem kDriverSems[] = {
    {"\\sem32\\slip\\com\\pause", "pause", &LineTalk::pause},
    {"\\sem32\\slip\\com\\paused", "paused", &LineTalk::paused},
    {"\\sem32\\slip\\com\\continue", "continue", &LineTalk::cont},
};

}  // namespace

void waitForDriver(int seconds) {
    // A negative count never reaches 0 by counting down: such a wait lasts
    // until the driver is up.
    int left = seconds;
    bool told = false;
    while (left != 0) {
        if (ovEventOpen(kMonitor, &g_lt.monitor) == OV_OK) {
            return;
        }
        g_lt.monitor = 0;
        if (!told) {
            printf("[ Waiting for SLIP - maximum wait = %d seconds ]\n", seconds);
            fflush(stdout);
            told = true;
        }
        ovSleep(1000);
        if (left > 0) {
            --left;
        }
    }
    printf("The SLIP driver does not seem to be running\n");
    pressAnyKeyAndFail();
}

void openDriverSemaphores() {
    for (const DriverSem &s : kDriverSems) {
        OvHsem h = 0;
        OvRc rc = ovEventOpen(s.name, &h);
        if (rc != OV_OK) {
            printf("Error %lu accessing %s - is SLIP running?\n", static_cast<unsigned long>(rc), s.label);
            pressAnyKeyAndFail();
        }
        g_lt.*(s.handle) = h;
    }
}

void requestPort() {
    printf("[ Requesting COM port access from SLIP driver ]\n");
    fflush(stdout);
    ovEventPost(g_lt.pause);
    ovEventWait(g_lt.paused, OV_WAIT_FOREVER);
    printf("[ SLIP driver granted access ]\n");
}

void releasePort() {
    if (g_lt.cont != 0) {
        ovEventPost(g_lt.cont);
    }
}
