// The COM reader thread: copies whatever arrives on the port to the screen,
// unchanged and unbuffered. It never ends by itself; the main thread kills it.
#include <cstdio>

#include "linetalk.h"
#include "orvane/signals.h"
#include "orvane/timescale.h"

void readerThread(void *) {
    static char buffer[READER_BUFFER];
    for (;;) {
        g_lt.readerStarted.store(1);
        g_lt.readerStarted.notify_all();
        uint32_t got = 0;
        OvRc rc = ovFileRead(g_lt.com, buffer, sizeof buffer, &got);
        if (rc != OV_OK) {
            printf("\n[Error %lu while reading COM port]\n", static_cast<unsigned long>(rc));
            fflush(stdout);
            ovSleep(2000);
            continue;
        }
        if (got > 0) {
            ovStdoutWrite(buffer, got);
        }
    }
}
