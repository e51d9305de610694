// portkeep: holds the SLIP line's COM port open, shared with everyone, while
// the line driver is stopped and started, until the user presses ENTER.
//
// It neither reads nor writes the port and changes none of its settings.
// Exit codes: 0 released, usage shown, port not opened, interrupt, break or
// termination; 1 no configuration, parse error, no interface.
#include <cstdio>

#include "orvane/cli.h"
#include "orvane/serial.h"
#include "orvane/signals.h"
#include "slipport.h"

namespace {

const char *const kUsage[] = {
    "PORTKEEP: Tessel Version 2.0\n",
    "  Keeps a COM port connection active, allowing the SLIP driver to be\n",
    "  stopped and started without interrupting a COM device.\n",
};

// The answer to -h and --help.
const char kHelp[] =
    "usage: portkeep\n"
    "Holds the COM port of the SLIP interface in slip.cfg (found along ETC) open,\n"
    "shared with everyone, until ENTER, while the SLIP driver is stopped and\n"
    "started.\n"
    "  ?           the program's own usage text\n"
    "  -h, --help  this text; --version  the version\n"
    "See portkeep(1).\n";

SlcInterface *g_interfaces = nullptr;  // holds the port name for the whole run

// Ending the process closes the port.
[[noreturn]] void exitHandler() {
    printf("\nExiting...");
    fflush(stdout);
    ovProcessExit(0);
}

void onSignal(int) {
    exitHandler();
}

}  // namespace

int main(int argc, char **argv) {
    // Only the first argument counts, as for "?".
    ovCliHelpVersion(argc > 2 ? 2 : argc, argv, "portkeep", kHelp, 1);
    if (argc == 2 && argv[1][0] == '?') {
        for (const char *line : kUsage) {
            fputs(line, stdout);
        }
        return 0;
    }
    ovSignalHandlers(onSignal);

    char path[SLIP_CFG_PATH_SIZE];
    if (slipFindConfig(path, sizeof path) != 0) {
        ovProcessExit(1);
    }
    if (slipReadInterfaces(path, &g_interfaces) != SLIP_LIST_OK) {
        ovProcessExit(1);
    }
    const char *port = g_interfaces->device;
    OvHfile com = -1;
    if (slipOpenPort(port, &com) != OV_OK) {
        exitHandler();
    }
    printf("PORTKEEP: Holding COM port \"%s\" active - press ENTER to release\n", port);
    fflush(stdout);
    getchar();
    exitHandler();
}
