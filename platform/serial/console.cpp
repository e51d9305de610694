// The console keyboard over the controlling terminal.
//
// The keyboard is /dev/tty, opened once; without a controlling terminal it is
// standard input. The first mode change saves the terminal's settings and
// arranges for them to come back on every way out: an exit-time handler
// (normal end, ovProcessExit), and restore-then-re-raise handlers for the
// signals that would otherwise end the process with the terminal raw.
#include "orvane/console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "serialprivate.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#include <sanitizer/common_interface_defs.h>
#define OV_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#include <sanitizer/common_interface_defs.h>
#define OV_SANITIZER 1
#endif
#endif

namespace {

std::mutex g_lock;                // mode changes
std::mutex g_fdLock;              // finding the keyboard
std::atomic<int> g_kbd{-2};       // -2 not yet looked for
bool g_saved = false;           // g_original holds the terminal as found
termios g_original;
volatile sig_atomic_t g_restoreFd = -1;  // fd to restore, for signal handlers
termios g_stdinOriginal;                   // standard input during ovConsoleGetChar
volatile sig_atomic_t g_stdinRestoreFd = -1;
bool g_restorers = false;                  // the ways back are set up

// The terminal's interrupt and break characters while the keyboard is in
// binary mode (-1 when none). The kernel's signal keys (ISIG) are off then,
// which keeps raw input on the kernel's fast path; these octets are turned
// into the same signals here, to the whole process, in the order typed.
int g_intrChar = -1;
int g_quitChar = -1;

// 1 for an octet that is a whole keystroke by itself (not ESC, not a signal key).
uint8_t g_plain[256];

void setSignalKeys(int intrChar, int quitChar) {
    g_intrChar = intrChar;
    g_quitChar = quitChar;
    for (int c = 0; c < 256; ++c) {
        g_plain[c] = (c != 0x1B && c != intrChar && c != quitChar) ? 1 : 0;
    }
}

[[maybe_unused]] const bool g_plainReady = (setSignalKeys(-1, -1), true);

// Sends the signal of a signal key and returns true; false for other octets.
bool signalKey(uint8_t c) {
    if (c == g_intrChar || c == g_quitChar) {
        kill(getpid(), c == g_intrChar ? SIGINT : SIGQUIT);
        return true;
    }
    return false;
}

constexpr uint32_t kInputSize = 4096;
uint8_t g_input[kInputSize];    // octets read; g_inputPos..g_inputLen not yet keys
uint32_t g_inputPos = 0;
uint32_t g_inputLen = 0;

// Signals whose default action ends the process; each gets a handler that
// restores the terminal first and then hands the signal on.
const int kFatalSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT,
                             SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGALRM, SIGUSR1, SIGUSR2};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

int keyboardFd() {
    int fd = g_kbd.load();
    if (fd != -2) {
        return fd;
    }
    std::lock_guard<std::mutex> guard(g_fdLock);
    if (g_kbd.load() == -2) {
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        g_kbd.store(fd >= 0 ? fd : STDIN_FILENO);
    }
    return g_kbd.load();
}

void restoreNow() {
    int in = g_stdinRestoreFd;
    if (in >= 0) {
        tcsetattr(in, TCSANOW, &g_stdinOriginal);
    }
    int fd = g_restoreFd;
    if (fd >= 0) {
        tcsetattr(fd, TCSANOW, &g_original);
    }
}

void onFatalSignal(int sig) {
    restoreNow();
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        if (kFatalSignals[i] == sig) {
            sigaction(sig, &g_previous[i], nullptr);
            break;
        }
    }
    // A fault re-runs the faulting instruction under the previous handler; any
    // other signal is raised again (it is blocked until this handler returns).
    if (sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL) {
        raise(sig);
    }
}

void exitRestore() {
    ovConsoleRestore();
}

// Sets up every way of putting the terminal back, once.
void installRestorers() {
    if (g_restorers) {
        return;
    }
    g_restorers = true;
    atexit(exitRestore);
#ifdef OV_SANITIZER
    __sanitizer_set_death_callback(exitRestore);  // a sanitizer's report ends without exit handlers
#endif
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        // The previous action (the default, or a sanitizer's handler) is kept
        // and handed the signal once the terminal is back.
        if (sigaction(kFatalSignals[i], nullptr, &g_previous[i]) != 0 ||
            (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN)) {
            continue;
        }
        struct sigaction mine;
        memset(&mine, 0, sizeof mine);
        mine.sa_handler = onFatalSignal;
        sigemptyset(&mine.sa_mask);
        sigaction(kFatalSignals[i], &mine, nullptr);
    }
}

// Saves the terminal as found and sets up every way of putting it back.
void saveOnce(int fd) {
    if (g_saved || tcgetattr(fd, &g_original) != 0) {
        return;
    }
    g_saved = true;
    g_restoreFd = fd;
    installRestorers();
}

// Reads more octets into the input buffer, waiting at most waitMs (-1 for
// ever). Returns 1 when octets came, 0 on time-out, -1 when the input ended.
int fill(int fd, int waitMs) {
    if (waitMs >= 0) {
        pollfd p = {fd, POLLIN, 0};
        int n;
        do {
            n = poll(&p, 1, waitMs);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            return 0;
        }
    }
    if (g_inputPos > 0) {  // move the unfinished rest to the front
        memmove(g_input, g_input + g_inputPos, g_inputLen - g_inputPos);
        g_inputLen -= g_inputPos;
        g_inputPos = 0;
    }
    ssize_t n;
    do {
        n = read(fd, g_input + g_inputLen, kInputSize - g_inputLen);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return -1;
    }
    g_inputLen += static_cast<uint32_t>(n);
    return 1;
}

}  // namespace

extern "C" OvRc ovKbdGetMode(uint16_t *mode) {
    if (mode == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    termios t;
    if (tcgetattr(keyboardFd(), &t) != 0) {
        *mode = OV_KBD_ECHO_OFF | OV_KBD_BINARY;  // a pipe or file: raw octets
        return OV_OK;
    }
    *mode = static_cast<uint16_t>(((t.c_lflag & ECHO) ? OV_KBD_ECHO_ON : OV_KBD_ECHO_OFF) |
                                  ((t.c_lflag & ICANON) ? OV_KBD_ASCII : OV_KBD_BINARY));
    return OV_OK;
}

extern "C" OvRc ovKbdSetMode(uint16_t mode) {
    if ((mode & OV_KBD_ECHO_ON) && (mode & OV_KBD_ECHO_OFF)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    if ((mode & OV_KBD_BINARY) && (mode & OV_KBD_ASCII)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    int fd = keyboardFd();
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        return OV_OK;  // not a terminal: every mode is already what it reads as
    }
    saveOnce(fd);
    if (mode & OV_KBD_BINARY) {
        t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
        t.c_oflag &= ~OPOST;
        if (t.c_lflag & ISIG) {  // Ctrl-C and Ctrl-\ remain interrupt and break
            setSignalKeys(t.c_cc[VINTR] == _POSIX_VDISABLE ? -1 : t.c_cc[VINTR],
                          t.c_cc[VQUIT] == _POSIX_VDISABLE ? -1 : t.c_cc[VQUIT]);
        }
        t.c_lflag &= ~(ICANON | IEXTEN | ECHONL | ISIG);
        t.c_cflag &= ~(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else if (mode & OV_KBD_ASCII) {
        const termios &o = g_original;
        const tcflag_t iflags = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF;
        t.c_iflag = (t.c_iflag & ~iflags) | (o.c_iflag & iflags);
        t.c_oflag = (t.c_oflag & ~OPOST) | (o.c_oflag & OPOST);
        const tcflag_t lflags = ICANON | IEXTEN | ECHONL | ISIG;
        t.c_lflag = (t.c_lflag & ~lflags) | (o.c_lflag & lflags) | ICANON;
        t.c_cc[VSUSP] = o.c_cc[VSUSP];
        setSignalKeys(-1, -1);
    }
    if (mode & OV_KBD_ECHO_ON) {
        t.c_lflag |= ECHO;
    } else if (mode & OV_KBD_ECHO_OFF) {
        t.c_lflag &= ~(ECHO | ECHONL);
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        return ovErrorFromErrno(errno);
    }
    return OV_OK;
}

extern "C" OvRc ovKbdCharIn(OvKeyInfo *key) {
    if (key == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    if (g_inputLen > g_inputPos && g_plain[g_input[g_inputPos]]) {
        // The common case, one ordinary character already read.
        key->chr = g_input[g_inputPos];
        key->scan = ovCharScan(key->chr);
        key->status = OV_KEY_FINAL;
        key->shift = 0;
        if (++g_inputPos == g_inputLen) {
            g_inputPos = g_inputLen = 0;
        }
        return OV_OK;
    }
    int fd = keyboardFd();
    bool ended = false;
    for (;;) {
        if (g_inputLen > g_inputPos && signalKey(g_input[g_inputPos])) {
            ++g_inputPos;  // not a keystroke: its signal has been sent
            continue;
        }
        if (g_inputLen > g_inputPos) {
            uint32_t left = g_inputLen - g_inputPos;
            uint32_t used = ovKeyDecode(g_input + g_inputPos, left, ended ? 1 : 0, key);
            if (used > 0) {
                g_inputPos += used;
                if (g_inputPos == g_inputLen) {
                    g_inputPos = g_inputLen = 0;
                }
                return OV_OK;
            }
            if (left == kInputSize) {
                ended = true;  // a run too long to be a sequence: decode what there is
                continue;
            }
            if (fill(fd, OV_KBD_ESC_MS) <= 0) {
                ended = true;  // nothing more within the escape time: decode as is
            }
            continue;
        }
        g_inputPos = g_inputLen = 0;
        if (fill(fd, -1) < 0) {
            return OV_ERROR_BROKEN_PIPE;
        }
    }
}

extern "C" uint32_t ovKbdTakeChars(uint8_t *out, uint32_t max) {
    uint32_t n = 0;
    while (n < max && g_inputPos < g_inputLen && g_plain[g_input[g_inputPos]]) {
        out[n++] = g_input[g_inputPos++];
    }
    if (g_inputPos == g_inputLen) {
        g_inputPos = g_inputLen = 0;
    }
    return n;
}

extern "C" int ovKbdKeyReady(void) {
    if (g_inputLen == g_inputPos) {
        return 0;  // whatever the terminal holds beyond this comes with the next read
    }
    uint8_t c = g_input[g_inputPos];
    if (g_plain[c]) {
        return 1;  // an ordinary character is a whole keystroke
    }
    if (c != 0x1B) {
        return 0;  // a signal key: what comes after it has to be waited for
    }
    // A report that is no keystroke (a shift report) counts as nothing typed:
    // a caller that skips it would otherwise wait for the key after it.
    OvKeyInfo key;
    return ovKeyDecode(g_input + g_inputPos, g_inputLen - g_inputPos, 0, &key) > 0 &&
                   (key.status & OV_KEY_NO_CHAR) == 0
               ? 1
               : 0;
}

extern "C" OvRc ovKbdOpen(OvHfile *h) {
    if (h == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *h = -1;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return ovErrorFromErrno(errno);
    }
    *h = fd;
    return OV_OK;
}

extern "C" OvRc ovKbdClose(OvHfile h) {
    if (h < 0 || close(h) != 0) {
        return OV_ERROR_INVALID_HANDLE;
    }
    return OV_OK;
}

OvRc kbdGetType(int fd, void *data, uint32_t dataLen) {
    if (!isatty(fd)) {
        return OV_ERROR_INVALID_HANDLE;
    }
    // Every terminal keyboard is reported as enhanced: the cursor block comes
    // as its own keys, distinct from the keypad.
    uint8_t type[OV_KBD_TYPE_SIZE] = {OV_KBD_TYPE_ENHANCED, 0, 0, 0, 0, 0};
    memcpy(data, type, dataLen < sizeof type ? dataLen : sizeof type);
    return OV_OK;
}

extern "C" int ovConsoleGetChar(void) {
    termios t;
    bool changed = false;
    if (tcgetattr(STDIN_FILENO, &t) == 0 && (t.c_lflag & ICANON) != 0) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_stdinOriginal = t;
        g_stdinRestoreFd = STDIN_FILENO;
        installRestorers();
        termios single = t;
        single.c_lflag &= ~ICANON;  // echo and the signal keys stay as they are
        single.c_cc[VMIN] = 1;
        single.c_cc[VTIME] = 0;
        changed = tcsetattr(STDIN_FILENO, TCSANOW, &single) == 0;
    }
    int c = getchar();
    if (changed) {
        std::lock_guard<std::mutex> guard(g_lock);
        tcsetattr(STDIN_FILENO, TCSANOW, &g_stdinOriginal);
        g_stdinRestoreFd = -1;
    }
    return c;
}

extern "C" void ovConsoleRestore(void) {
    restoreNow();
}
