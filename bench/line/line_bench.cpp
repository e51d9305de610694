// line_bench: linetalk's throughput in both directions against `cat` copying
// between the same kind of pseudo-terminals, and linetalk's CPU time.
//
//   line_bench [megabytes] [rounds]      (defaults 16 and 3)
//
// Each figure is the best of the rounds (the machine may be busy with other
// work); the CPU time is linetalk's whole run of the best keyboard round.
//
// Screen direction: the far end of a raw pseudo-terminal line writes, and
// the octets are read back from the program's own terminal. Keyboard
// direction: octets are typed on the program's terminal and read at the far
// end. `cat` gets the same two ptys, raw, as standard input and output.
// Typed octets avoid ESC and the terminal's interrupt and break keys.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

namespace {

// The child of the round in progress (linetalk or cat), ended with the bench
// when it is interrupted so that none is left behind on its pseudo-terminals:
// asked to end, given up to 5 seconds (linetalk hands its line back first),
// then killed.
volatile sig_atomic_t gChild = 0;

void onSignal(int sig) {
    pid_t pid = static_cast<pid_t>(gChild);
    if (pid > 0) {
        kill(pid, SIGTERM);
        const timespec slice = {0, 10 * 1000 * 1000};
        int i = 0;
        while (waitpid(pid, nullptr, WNOHANG) == 0 && i++ < 500) {
            nanosleep(&slice, nullptr);
        }
        if (i > 500) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    _exit(128 + sig);
}

pid_t startChild(pid_t pid) {
    gChild = pid;
    return pid;
}

void endChild(pid_t pid, int *status, rusage *ru) {
    wait4(pid, status, 0, ru);
    gChild = 0;
}

double nowSec() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void writeAll(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, p, n);
        if (k <= 0) {
            return;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
}

// Reads until `text` has been seen on fd (start-up messages).
bool waitText(int fd, const char *text) {
    std::string seen;
    char buf[4096];
    double end = nowSec() + 10;
    while (seen.find(text) == std::string::npos && nowSec() < end) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            ssize_t k = read(fd, buf, sizeof buf);
            if (k <= 0) {
                return false;
            }
            seen.append(buf, static_cast<size_t>(k));
        }
    }
    return seen.find(text) != std::string::npos;
}

// Writes n octets of data into `in` while reading n octets from `out`;
// returns octets per second.
double transfer(int in, int out, const std::string &data) {
    double start = nowSec();
    std::thread writer([&] { writeAll(in, data.data(), data.size()); });
    size_t got = 0;
    static char buf[1 << 16];
    while (got < data.size()) {
        pollfd p = {out, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) {
            fprintf(stderr, "stalled after %zu of %zu octets\n", got, data.size());
            break;
        }
        ssize_t k = read(out, buf, sizeof buf);
        if (k <= 0) {
            break;
        }
        got += static_cast<size_t>(k);
    }
    double secs = nowSec() - start;
    writer.join();
    return static_cast<double>(got) / secs;
}

struct Ptys {
    int lineMaster = -1, lineSlave = -1;
    int termMaster = -1, termSlave = -1;
    std::string linePath;
    void open() {
        openpty(&lineMaster, &lineSlave, nullptr, nullptr, nullptr);
        termios t;
        tcgetattr(lineSlave, &t);
        cfmakeraw(&t);
        tcsetattr(lineSlave, TCSANOW, &t);
        linePath = ttyname(lineSlave);
        winsize ws = {40, 100, 0, 0};
        openpty(&termMaster, &termSlave, nullptr, nullptr, &ws);
    }
    void close() {
        for (int fd : {lineMaster, lineSlave, termMaster, termSlave}) {
            ::close(fd);
        }
    }
};

struct Result {
    double screen, keyboard, cpu;
};

double cpuOf(const rusage &ru) {
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

Result runLinetalk(const std::string &bin, const std::string &screenData, const std::string &keyData) {
    Ptys p;
    p.open();
    pid_t pid = startChild(fork());
    if (pid == 0) {
        ::close(p.termMaster);
        login_tty(p.termSlave);
        setenv("SLIP.COM", "com1", 1);
        setenv("ORVANE_COM1", p.linePath.c_str(), 1);
        setenv("ETC", "/nonexistent", 1);
        execl((bin + "/linetalk").c_str(), "linetalk", "-d", static_cast<char *>(nullptr));
        _exit(127);
    }
    Result r{};
    if (!waitText(p.termMaster, "[ Startup Complete ]")) {
        fprintf(stderr, "linetalk did not start\n");
        kill(pid, SIGKILL);
    } else {
        usleep(100000);  // let the key loop switch the terminal to binary input
        r.screen = transfer(p.lineMaster, p.termMaster, screenData);
        r.keyboard = transfer(p.termMaster, p.lineMaster, keyData);
        writeAll(p.termMaster, "\x1b[21~", 5);  // F10
    }
    int status;
    rusage ru{};
    endChild(pid, &status, &ru);
    r.cpu = cpuOf(ru);
    p.close();
    return r;
}

// cat between the two ptys' slaves, both raw.
double runCat(bool screenDirection, const std::string &data) {
    Ptys p;
    p.open();
    termios t;
    tcgetattr(p.termSlave, &t);
    cfmakeraw(&t);
    tcsetattr(p.termSlave, TCSANOW, &t);
    pid_t pid = startChild(fork());
    if (pid == 0) {
        int line = ::open(p.linePath.c_str(), O_RDWR | O_NOCTTY);
        dup2(screenDirection ? line : p.termSlave, 0);
        dup2(screenDirection ? p.termSlave : line, 1);
        execlp("cat", "cat", static_cast<char *>(nullptr));
        _exit(127);
    }
    usleep(100000);
    double rate = screenDirection ? transfer(p.lineMaster, p.termMaster, data)
                                  : transfer(p.termMaster, p.lineMaster, data);
    kill(pid, SIGTERM);
    endChild(pid, nullptr, nullptr);
    p.close();
    return rate;
}

}  // namespace

int main(int argc, char **argv) {
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &sa, nullptr);
    }
    size_t mb = argc > 1 ? static_cast<size_t>(atoi(argv[1])) : 16;
    int rounds = argc > 2 ? atoi(argv[2]) : 3;
    std::string bin = LINE_BENCH_BIN;
    std::string screenData(mb << 20, '\0'), keyData(mb << 20, '\0');
    for (size_t i = 0; i < screenData.size(); ++i) {
        screenData[i] = static_cast<char>(i * 7 % 256);
        keyData[i] = static_cast<char>(' ' + i % 95);  // printable: no ESC, ^C or ^\ among them
    }
    Result lt{};
    double catScreen = 0, catKeys = 0;
    for (int i = 0; i < rounds; ++i) {
        Result r = runLinetalk(bin, screenData, keyData);
        if (r.screen > lt.screen) {
            lt.screen = r.screen;
        }
        if (r.keyboard > lt.keyboard) {
            lt.keyboard = r.keyboard;
            lt.cpu = r.cpu;
        }
        double c = runCat(true, screenData);
        catScreen = c > catScreen ? c : catScreen;
        c = runCat(false, keyData);
        catKeys = c > catKeys ? c : catKeys;
    }
    printf("line_bench: %zu MiB each way, best of %d rounds\n", mb, rounds);
    printf("screen   (far end -> screen):   linetalk %8.2f MB/s   cat %8.2f MB/s   ratio %5.1f%%\n",
           lt.screen / 1e6, catScreen / 1e6, 100.0 * lt.screen / catScreen);
    printf("keyboard (keys -> far end):     linetalk %8.2f MB/s   cat %8.2f MB/s   ratio %5.1f%%\n",
           lt.keyboard / 1e6, catKeys / 1e6, 100.0 * lt.keyboard / catKeys);
    printf("linetalk CPU time: %.2f s for %zu MiB moved\n", lt.cpu, 2 * mb);
    return 0;
}
