// BLOCKTERM.EXE and BLOCKTERMW.EXE: the 3270 terminal clients a TN3270
// object starts. Each reads the object's parameter string (its arguments,
// split at blanks by the shell) with the class library's own reader and
// starts the system's 3270 client: c3270 in the console (BLOCKTERM.EXE),
// x3270 in a window (BLOCKTERMW.EXE). The environment variable
// BLOCKTERM_CLIENT (BLOCKTERMW_CLIENT for the windowed one) names another
// program to start in its place, with the same arguments.
//
// Mapping onto the client:
//   -t TITLE            -title TITLE (windowed only)
//   size / -ext         -model 3279-N[-E]: 24x80 model 2, 32x80 3, 43x80 4,
//                       27x132 5; any other size model 2 with
//                       -oversize COLSxROWS when it is larger
//   -tx NAME / -b       -codepage NAME; -b alone picks the "bracket" code page
//   -nb                 visual instead of audible bell (windowed only)
//   -ew                 the window keeps its size (windowed only)
//   -p PORT             -port PORT
//   HOST                the host to connect to, last
// The client is executed directly, never through a command interpreter,
// and each value is one argument of its own. A word that is none of these
// options is a usage error (exit 2); --help says what is started and how.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "blocklink_internal.h"
#include "launchargs.h"

namespace {

#ifdef BLOCKTERM_WINDOWED
constexpr bool kWindowed = true;
constexpr const char *kSelf = "BLOCKTERMW.EXE";
constexpr const char *kClient = "x3270";
constexpr const char *kOverride = "BLOCKTERMW_CLIENT";
#else
constexpr bool kWindowed = false;
constexpr const char *kSelf = "BLOCKTERM.EXE";
constexpr const char *kClient = "c3270";
constexpr const char *kOverride = "BLOCKTERM_CLIENT";
#endif

#define BT_OPTIONS "[-t TITLE] [-ext] [-b] [-nb] [-tx NAME] [-ew] [-cols N -rows N] [-p PORT] [HOST]\n"
#define BT_DETAILS \
    "  -ext       extended data stream (model 3279-N-E); -cols/-rows pick the model\n" \
    "             (24x80 2, 32x80 3, 43x80 4, 27x132 5; others -oversize)\n" \
    "  -tx NAME   code page NAME (-codepage); -b alone: the bracket code page\n" \
    "  -p PORT    remote port (-port)\n" \
    "Exit status: the client's; 127 when it cannot be started; 2 for a bad command line.\n"
#ifdef BLOCKTERM_WINDOWED
const char kUsage[] =
    "usage: BLOCKTERMW.EXE " BT_OPTIONS
    "Starts the 3270 client x3270 (or $BLOCKTERMW_CLIENT) on HOST in a window of its own\n"
    "(it needs DISPLAY).\n"
    "  -t TITLE   the window's title (-title); -nb a visual bell; -ew a window of fixed size\n" BT_DETAILS;
#else
const char kUsage[] =
    "usage: BLOCKTERM.EXE " BT_OPTIONS
    "Starts the 3270 client c3270 (or $BLOCKTERM_CLIENT) on HOST in this console.\n"
    "  -t, -nb, -ew are read and belong to the windowed client\n" BT_DETAILS;
#endif

const DkLaunchOption kOptions[] = {
    {"-t", 1}, {"-ext", 0}, {"-b", 0}, {"-nb", 0}, {"-tx", 1}, {"-ew", 0}, {"-cols", 1}, {"-rows", 1}, {"-p", 1},
};

struct Model {
    int32_t rows, cols;
    int number;
};
const Model kModels[] = {{24, 80, 2}, {32, 80, 3}, {43, 80, 4}, {27, 132, 5}};

enum { MAX_ARGS = 32 };

struct Args {
    char *argv[MAX_ARGS];
    int count;
};

void add(Args *a, const char *arg) {
    if (a->count < MAX_ARGS - 1) {
        a->argv[a->count++] = const_cast<char *>(arg);
        a->argv[a->count] = nullptr;
    }
}

}  // namespace

int main(int argc, char **argv) {
    int bad = dkLaunchCheckArgs(kSelf, kUsage, argc, argv, kOptions, sizeof kOptions / sizeof kOptions[0]);
    if (bad != 0) {
        return bad;
    }
    TN3270Data t;
    memset(&t, 0, sizeof t);
    const char *title = nullptr;
    bkParseWords(&t, argv + 1, argc - 1, &title);
    if (t.rows == 0) {
        t.rows = BK_ROWS_DEFAULT;
    }
    if (t.cols == 0) {
        t.cols = BK_COLS_DEFAULT;
    }

    const char *client = getenv(kOverride);
    if (client == nullptr || client[0] == '\0') {
        client = kClient;
        const char *display = getenv("DISPLAY");
        if (kWindowed && (display == nullptr || display[0] == '\0')) {
            fprintf(stderr, "%s: cannot start %s: no display (DISPLAY is not set)\n", kSelf, client);
            return 127;
        }
    }
    Args a = {{nullptr}, 0};
    add(&a, client);
    if (kWindowed && title != nullptr) {
        add(&a, "-title");
        add(&a, title);
    }
    int model = 2;
    bool oversize = true;
    for (const Model &m : kModels) {
        if (m.rows == t.rows && m.cols == t.cols) {
            model = m.number;
            oversize = false;
        }
    }
    char modelName[16];
    snprintf(modelName, sizeof modelName, "3279-%d%s", model, t.extendedDataStream ? "-E" : "");
    add(&a, "-model");
    add(&a, modelName);
    char size[32];
    if (oversize && (t.rows > 24 || t.cols > 80)) {
        snprintf(size, sizeof size, "%dx%d", t.cols, t.rows);
        add(&a, "-oversize");
        add(&a, size);
    }
    if (t.translation[0] != '\0') {
        add(&a, "-codepage");
        add(&a, t.translation);
    } else if (t.squareBrackets) {
        add(&a, "-codepage");
        add(&a, "bracket");
    }
    if (kWindowed && t.noBell) {
        add(&a, "-xrm");
        add(&a, "x3270.visualBell: true");
    }
    if (kWindowed && t.keepScreenSize) {
        add(&a, "-xrm");
        add(&a, "x3270.allowResize: false");
    }
    if (t.port[0] != '\0') {
        add(&a, "-port");
        add(&a, t.port);
    }
    if (t.host[0] != '\0') {
        add(&a, t.host);
    }
    fflush(nullptr);
    execvp(a.argv[0], a.argv);
    fprintf(stderr, "%s: cannot start %s: %s\n", kSelf, a.argv[0], strerror(errno));
    return 127;
}
