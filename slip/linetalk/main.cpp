// linetalk's main thread: command line, configuration, the driver hand-over,
// the session's key loop and the way back.
//
// Exit codes: 0 F10, usage shown, COM port not opened, interrupt, break or
// termination; 1 no configuration, parse error, no interface, driver not up,
// a driver semaphore missing; 2 ESC.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "linetalk.h"
#include "orvane/cli.h"
#include "orvane/console.h"
#include "orvane/env.h"
#include "orvane/signals.h"
#include "orvane/thread.h"
#include "slipport.h"

LineTalk g_lt;

namespace {

const char *const kUsage[] = {
    "LINETALK: Tessel Version 2.0)\n",
    "Provides a simple terminal session with the COM port that is associated\n",
    "with the SLIP interface defined in the slip.cfg configuration file.\n",
    "Usage: linetalk [-d] [-w##]\n",
    "where: -d   = debug mode.  The SLIP driver does not need to be running.\n",
    "       -w## - wait mode.  LINETALK will wait ## seconds for the SLIP driver\n",
    "              to have completed startup.\n",
};

// The answer to -h and --help.
const char kHelp[] =
    "usage: linetalk [-d | -w[SECONDS]]\n"
    "A terminal session on the COM port of the SLIP interface in slip.cfg (found\n"
    "along ETC), taken from the SLIP driver and handed back at the end.\n"
    "  -d          debug mode: no SLIP driver needed; without slip.cfg the port\n"
    "              is read from SLIP.COM\n"
    "  -wSECONDS   wait up to SECONDS (none or 0: 30) for the driver's start-up\n"
    "  ?           the program's own usage text\n"
    "  -h, --help  this text; --version  the version\n"
    "F10 ends the session with exit code 0, ESC with 2. See linetalk(1).\n";

// The key table; the second line takes the port name.
const char *const kKeyTableHead = "+---------------------------------------------------------+\n";
const char *const kKeyTableName = "| LINETALK - Tessel Version 2.0              (using %-4.4s) |\n";
const char *const kKeyTableRest[] = {
    "+------------+--------------------------------------------+\n",
    "|    Key     |       Action                               |\n",
    "+------------+--------------------------------------------+\n",
    "| F10        | Successful exit (continues Tessel setup)   |\n",
    "| ESC        | Unsuccessful exit (aborts Tessel setup)    |\n",
    "| other      | Sent to COM port unchanged.                |\n",
    "+------------+--------------------------------------------+\n",
};

// The parsed configuration stays for the whole run: the port name lives in it.
SlcInterface *g_interfaces = nullptr;

void onSignal(int) {
    exitHandler();
}

// "-w" followed by a decimal number as far as it goes; none or 0 gives 30.
int waitSeconds(const char *arg) {
    long n = strtol(arg + 2, nullptr, 10);
    if (n > 1000000000L) {
        n = 1000000000L;
    } else if (n < -1000000000L) {
        n = -1000000000L;
    }
    return n == 0 ? 30 : static_cast<int>(n);
}

// Steps 4 and 5: the port name from the configuration file, or in debug mode
// from "SLIP.COM" when there is no file.
void findPortName() {
    char path[SLIP_CFG_PATH_SIZE];
    if (slipFindConfig(path, sizeof path) != 0) {
        if (!g_lt.debug) {
            ovProcessExit(1);
        }
        printf("Checking environment variable slip.com\n");
        g_lt.port = ovGetEnv("SLIP.COM");
        if (g_lt.port == nullptr) {
            printf("Unable to determine COM port to use.\n");
            pressAnyKeyAndFail();
        }
        return;
    }
    switch (slipReadInterfaces(path, &g_interfaces)) {
    case SLIP_LIST_OK:
        g_lt.port = g_interfaces->device;
        return;
    case SLIP_LIST_EMPTY:
        pressAnyKeyAndFail();
    case SLIP_LIST_PARSE_FAILED:
        break;
    }
    ovProcessExit(1);
}

void printKeyTable() {
    fputs(kKeyTableHead, stdout);
    printf(kKeyTableName, g_lt.port);
    for (const char *line : kKeyTableRest) {
        fputs(line, stdout);
    }
}

// Debug mode only: make a read return as soon as one octet has come.
void setReadMode() {
    OvSerialControl block;
    OvRc rc = ovDevControl(g_lt.com, OV_DEVCAT_SERIAL, OV_SERIAL_GET_CONTROL, nullptr, 0, &block, sizeof block);
    if (rc != OV_OK) {
        printf("Error %lu during GETDCBINFO IOCtl\n", static_cast<unsigned long>(rc));
        return;
    }
    block.timeouts = static_cast<uint8_t>((block.timeouts & ~OV_TO_READ_MASK) | OV_TO_READ_SOME);
    rc = ovDevControl(g_lt.com, OV_DEVCAT_SERIAL, OV_SERIAL_SET_CONTROL, &block, sizeof block, nullptr, 0);
    if (rc != OV_OK) {
        printf("Error %lu during SETDCBINFO IOCtl\n", static_cast<unsigned long>(rc));
    }
}

}  // namespace

void pressAnyKeyAndFail() {
    printf("\n\n Press any key to continue\n");
    fflush(stdout);
    ovConsoleGetChar();  // any key, not a whole line
    ovProcessExit(1);
}

void exitHandler() {
    ovConsoleRestore();  // messages after this read as on a normal terminal
    printf("\n\nExiting...");
    releasePort();
    fflush(stdout);
    ovProcessExit(0);
}

int main(int argc, char **argv) {
    // Only the first argument counts, as for every other form.
    ovCliHelpVersion(argc > 2 ? 2 : argc, argv, "linetalk", kHelp, 1);
    const char *first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first[0] == '?') {
        for (const char *line : kUsage) {
            fputs(line, stdout);
        }
        return 0;
    }
    ovSignalHandlers(onSignal);
    g_lt.debug = strcmp(first, "-d") == 0;
    if (strncmp(first, "-w", 2) == 0) {
        g_lt.waitSeconds = waitSeconds(first);
    }

    findPortName();
    if (g_lt.waitSeconds != 0) {
        waitForDriver(g_lt.waitSeconds);
    }
    if (!g_lt.debug) {
        openDriverSemaphores();
    }
    printKeyTable();
    if (!g_lt.debug) {
        requestPort();
    }

    if (slipOpenPort(g_lt.port, &g_lt.com) != OV_OK) {
        exitHandler();
    }
    if (g_lt.debug) {
        setReadMode();
    }

    OvTid reader = 0;
    OvRc rc = ovThreadStart(readerThread, nullptr, READER_STACK, &reader);
    if (rc != OV_OK) {
        // Without a reader the session cannot start: leave as on a port failure.
        printf("Error %lu starting the COM reader\n", static_cast<unsigned long>(rc));
        exitHandler();
    }
    g_lt.readerStarted.wait(0);   // until the reader's first pass
    printf("[ Startup Complete ]\n\n");
    fflush(stdout);

    // Each key sends the low eight bits of its code. Keys that have been
    // typed already (a paste, a fast typist) go out in one write, before the
    // loop waits for the next key.
    uint8_t out[KEY_BATCH];
    uint32_t pending = 0;
    int key = readKey();
    while (key != KEY_F10 && key != KEY_ESC) {
        if (key != KEY_F1 && key != KEY_F2) {
            out[pending++] = static_cast<uint8_t>(key & 0xFF);
        }
        // Ordinary characters typed after it are keys whose code's low eight
        // bits are the character itself (0x00 and 0xE0 included, see
        // console.h), none of them F1, F2, F10 or ESC: they are taken as a run.
        pending += ovKbdTakeChars(out + pending, static_cast<uint32_t>(sizeof out) - pending);
        if (pending > 0 && (pending == sizeof out || !ovKbdKeyReady())) {
            ovFileWrite(g_lt.com, out, pending, nullptr);
            pending = 0;
        }
        key = readKey();
    }
    if (pending > 0) {
        ovFileWrite(g_lt.com, out, pending, nullptr);
    }

    ovThreadKill(reader);
    ovFileClose(g_lt.com);
    g_lt.com = -1;
    if (!g_lt.debug) {
        releasePort();
    }
    if (key == KEY_ESC) {
        ovStdoutWrite("\r\n", 2);
    }
    ovProcessExit(key == KEY_ESC ? 2 : 0);
}
