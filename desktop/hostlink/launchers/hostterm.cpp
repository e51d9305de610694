// HOSTTERM.EXE and HOSTTERMW.EXE: the terminal clients a Telnet object
// starts. Both read the object's parameter string (already split into
// arguments by the shell) and run a real Telnet client program on the host:
// HOSTTERM.EXE in the console it was started from, HOSTTERMW.EXE in a
// terminal window of its own when a display exists (else, and when no
// terminal window program is installed, in the console, saying why).
//
//   -s            text session (taken, nothing more to do)
//   -k N          country keyboard (the client uses the console's own)
//   -l FILE       log file: one line when the session starts and one when it ends
//   -d FILE       trace file: handed to the client as its trace file
//   -c NAME       code-page translation table (the client's own is used)
//   -f NAME       client configuration file (the client's own is used)
//   -t NAME       terminal type (the console's own is used)
//   -p PORT       remote port
//   -w COLS -h ROWS  screen size: window geometry, and COLUMNS/LINES
//   -e A=1;B=2    environment settings exported to the client
//   HOST          remote host
//
// The client program is $HOSTTERM_CLIENT, default "telnet"; the terminal
// window program is $HOSTTERM_XTERM, default "xterm". Both are executed
// directly, never through a command interpreter. Exit code: the client's, or
// 127 when it cannot be started, 2 for a bad command line.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "launchargs.h"

#ifndef HT_WINDOWED
#define HT_WINDOWED 0
#endif

namespace {

struct Options {
    const char *host = nullptr;
    const char *port = nullptr;
    const char *logFile = nullptr;
    const char *traceFile = nullptr;
    const char *environment = nullptr;
    const char *cols = nullptr;
    const char *rows = nullptr;
};

const char *const kName = HT_WINDOWED ? "HOSTTERMW.EXE" : "HOSTTERM.EXE";

#define HT_OPTIONS \
    "[-s] [-k N] [-l LOG] [-d TRACE] [-c TABLE] [-f FILE] [-t TYPE] [-p PORT] [-w COLS -h ROWS]\n" \
    "       [-e NAME=VALUE;...] [HOST]\n"
#define HT_DETAILS \
    "  -l LOG     log the start and end of the session to LOG\n" \
    "  -d TRACE   the client's trace file (its -n option)\n" \
    "  -p PORT    remote port; -w/-h set COLUMNS and LINES (and the window size)\n" \
    "  -e ...     settings exported to the client's environment\n" \
    "  -s, -k, -c, -f, -t are read and left to the client's own defaults.\n" \
    "The client is $HOSTTERM_CLIENT (default telnet), run as: CLIENT [-n TRACE] [HOST [PORT]].\n" \
    "Exit status: the client's; 127 when it cannot be started; 2 for a bad command line.\n"
#if HT_WINDOWED
const char kUsage[] =
    "usage: HOSTTERMW.EXE " HT_OPTIONS
    "Starts a Telnet client on HOST in a terminal window of its own: $HOSTTERM_XTERM\n"
    "(default xterm) when DISPLAY is set; without a display, or when the terminal\n"
    "window program is not installed, in this console.\n" HT_DETAILS;
#else
const char kUsage[] =
    "usage: HOSTTERM.EXE " HT_OPTIONS
    "Starts a Telnet client on HOST in this console.\n" HT_DETAILS;
#endif

const DkLaunchOption kOptions[] = {
    {"-s", 0}, {"-k", 1}, {"-l", 1}, {"-d", 1}, {"-c", 1}, {"-f", 1},
    {"-t", 1}, {"-p", 1}, {"-w", 1}, {"-h", 1}, {"-e", 1},
};

int parse(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (a[0] != '-') {
            if (o->host == nullptr) {
                o->host = a;
            }
            continue;
        }
        const char **slot = nullptr;
        switch (a[1]) {
        case 'p': slot = &o->port; break;
        case 'l': slot = &o->logFile; break;
        case 'd': slot = &o->traceFile; break;
        case 'e': slot = &o->environment; break;
        case 'w': slot = &o->cols; break;
        case 'h': slot = &o->rows; break;
        case 'k': case 'c': case 'f': case 't': break;   // value taken, not used
        default: continue;                                 // -s and others: no value
        }
        if (i + 1 >= argc || argv[i + 1][0] == '-') {
            continue;   // option without a value is dropped
        }
        ++i;
        if (slot != nullptr) {
            *slot = argv[i];
        }
    }
    return 1;
}

void exportSettings(const char *settings) {
    char *copy = strdup(settings);
    if (copy == nullptr) {
        return;
    }
    char *save = nullptr;
    for (char *p = strtok_r(copy, ";", &save); p != nullptr; p = strtok_r(nullptr, ";", &save)) {
        char *eq = strchr(p, '=');
        if (eq != nullptr && eq != p) {
            *eq = '\0';
            setenv(p, eq + 1, 1);
        }
    }
    free(copy);
}

void logLine(const char *file, const char *format, const char *a, const char *b) {
    if (file == nullptr) {
        return;
    }
    FILE *f = fopen(file, "a");
    if (f == nullptr) {
        return;
    }
    char stamp[32];
    time_t now = time(nullptr);
    struct tm tmv;
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime_r(&now, &tmv));
    fprintf(f, "%s %s: ", stamp, kName);
    fprintf(f, format, a, b);
    fputc('\n', f);
    fclose(f);
}

bool digitsOnly(const char *s) {
    if (s == nullptr || *s == '\0') {
        return false;
    }
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') {
            return false;
        }
    }
    return true;
}

// Whether the session gets a window of its own: a display, and a terminal
// window program to draw it. Without either the session runs in the
// console the launcher was started from, and says why.
bool useWindow(const char *xterm) {
    if (!HT_WINDOWED) {
        return false;
    }
    const char *display = getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        fprintf(stderr, "%s: no display (DISPLAY is not set); the session runs in this console\n", kName);
        return false;
    }
    if (!dkLaunchFindProgram(xterm)) {
        fprintf(stderr,
                "%s: no terminal window program %s on PATH (install xterm, or name one in HOSTTERM_XTERM); "
                "the session runs in this console\n",
                kName, xterm);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    int bad = dkLaunchCheckArgs(kName, kUsage, argc, argv, kOptions, sizeof kOptions / sizeof kOptions[0]);
    if (bad != 0) {
        return bad;
    }
    Options o;
    parse(argc, argv, &o);
    if (o.environment != nullptr) {
        exportSettings(o.environment);
    }
    bool sized = digitsOnly(o.cols) && digitsOnly(o.rows);
    if (sized) {
        setenv("COLUMNS", o.cols, 1);
        setenv("LINES", o.rows, 1);
    }
    const char *client = getenv("HOSTTERM_CLIENT");
    if (client == nullptr || client[0] == '\0') {
        client = "telnet";
    }
    const char *xterm = getenv("HOSTTERM_XTERM");
    if (xterm == nullptr || xterm[0] == '\0') {
        xterm = "xterm";
    }
    bool window = useWindow(xterm);

    const char *args[16];
    int n = 0;
    char geometry[48];
    if (window) {
        args[n++] = xterm;
        if (sized) {
            snprintf(geometry, sizeof geometry, "%sx%s", o.cols, o.rows);
            args[n++] = "-geometry";
            args[n++] = geometry;
        }
        args[n++] = "-T";
        args[n++] = o.host != nullptr ? o.host : "Telnet";
        args[n++] = "-e";
    }
    args[n++] = client;
    if (o.traceFile != nullptr) {
        args[n++] = "-n";
        args[n++] = o.traceFile;
    }
    if (o.host != nullptr) {
        args[n++] = o.host;
        if (o.port != nullptr) {
            args[n++] = o.port;
        }
    }
    args[n] = nullptr;

    logLine(o.logFile, "session with %s %s started", o.host != nullptr ? o.host : "", o.port != nullptr ? o.port : "");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], const_cast<char *const *>(args));
        fprintf(stderr, "%s: %s: %s\n", kName, args[0], strerror(errno));
        _exit(127);
    }
    int status = 0;
    if (pid < 0) {
        fprintf(stderr, "%s: %s\n", kName, strerror(errno));
        return 127;
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char rcText[16];
    snprintf(rcText, sizeof rcText, "%d", rc);
    logLine(o.logFile, "session ended with %s%s", rcText, "");
    return rc;
}
