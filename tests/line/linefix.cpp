// Pseudo-terminal lines, programs on terminals, and the driver's stand-in.
#include "linefix.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include "ovtest.h"

namespace {

// Deadlines are built on the steady clock, so a change of the system time can neither shorten nor
// stretch a wait.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Collects a child that has ended; -1 while it runs.
int reap(pid_t pid, bool block) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs and -1 on an error; neither equals pid,
    // so both come back as -1.
    pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (r != pid) {
        return -1;
    }
    // Results are never negative, which keeps -1 free for "not collected": exit(3) gives 3, death
    // by SIGKILL (9) gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool LinePty::open() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    // The programs under test open the line by its path; inherited copies
    // of the test's ends would keep the line from ever hanging up.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    // Raw mode is set before a program opens the line, so octets pass without echo, line editing
    // or CR/LF translation from the first one on.
    tcsetattr(slave, TCSANOW, &t);
    path = ttyname(slave);
    return true;
}

void LineToolTest::SetUp() {
    OvTempEnv::SetUp();
    // A failed assertion leaves SetUp at once, and the test body is then not run, so tests can
    // rely on an open line.
    ASSERT_TRUE(line.open());
    mkdir(path("etc").c_str(), 0755);
}

OvRunResult LineToolTest::runTool(const std::string &tool, const std::vector<std::string> &args,
                                  const std::string &input, const std::vector<std::string> &env) {
    std::vector<std::string> argv = {ovBin(tool)};
    argv.insert(argv.end(), args.begin(), args.end());
    return ovRun(argv, input, env, 30);
}

LinePty::~LinePty() {
    if (master >= 0) {
        close(master);
    }
    if (slave >= 0) {
        close(slave);
    }
}

// One deadline covers all the reads together. The result is shorter than `want` on a timeout, end
// of file or read error, so callers have to check its length.
std::string readOctets(int fd, size_t want, int waitMs) {
    std::string out;
    long long deadline = nowMs() + waitMs;
    char buf[65536];
    while (out.size() < want) {
        long long left = deadline - nowMs();
        if (left <= 0) {
            break;
        }
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        // Asking for no more than is still missing leaves later octets in fd for the next call.
        // With want = 70000, the reads ask for at most 65536, then, if that came in full, 4464.
        ssize_t n = read(fd, buf, want - out.size() < sizeof buf ? want - out.size() : sizeof buf);
        if (n <= 0) {
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// A write may take only part of the text, so the loop goes on from `off`. An error other than
// EINTR ends it silently; callers notice it only by what fails to arrive.
void writeAll(int fd, const std::string &text) {
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        off += static_cast<size_t>(n);
    }
}

// Compares field by field because the structure may hold padding, and members left out here, such
// as c_line, do not count as a difference.
bool sameTermios(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string withoutCr(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

bool TermRun::start(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
    int slave = -1;
    winsize ws = {40, 100, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        return false;
    }
    // Taken before the program is spawned, so `initial` cannot contain changes the program makes
    // and can serve for comparison with now() later.
    tcgetattr(master, &initial);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    pid = ovSpawn(argv, env, [&] {
        close(master);
        login_tty(slave);  // new session, the pty its controlling terminal
    });
    // The parent must give up its copy of the slave: while it stayed open, reads on the master
    // would not report the end of the program, which waitFor depends on.
    close(slave);
    return pid > 0;
}

bool TermRun::waitFor(const std::string &text, int waitMs) {
    long long deadline = nowMs() + waitMs;
    char buf[4096];
    // The search covers everything collected since the start. Text split between two reads is
    // therefore found, but text already shown earlier matches at once.
    while (screen.find(text) == std::string::npos) {
        long long left = deadline - nowMs();
        if (left <= 0) {
            return false;
        }
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left > 50 ? 50 : left)) <= 0) {
            continue;
        }
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            return screen.find(text) != std::string::npos;  // the program has ended
        }
        screen.append(buf, static_cast<size_t>(n));
    }
    return true;
}

bool TermRun::waitBinary(int waitMs) {
    long long deadline = nowMs() + waitMs;
    // No event announces a change of terminal settings, so they are polled every 2 ms.
    while ((now().c_lflag & ICANON) != 0) {
        if (nowMs() > deadline) {
            return false;
        }
        usleep(2000);
    }
    return true;
}

bool waitTerminalBinary(const std::string &path, int waitMs) {
    // O_NOCTTY keeps this terminal from becoming the test's controlling one, and O_NONBLOCK keeps
    // the open from waiting for a carrier.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    long long deadline = nowMs() + waitMs;
    termios t{};
    bool binary = false;
    // `binary` receives the whole && expression: the settings must have been read and ICANON be
    // off. It is evaluated before the deadline, so even waitMs = 0 gets one look.
    while (!(binary = tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) == 0) && nowMs() < deadline) {
        usleep(2000);
    }
    close(fd);
    return binary;
}

void TermRun::type(const std::string &keys) {
    writeAll(master, keys);
}

bool TermRun::running() {
    if (exitCode >= 0 || pid <= 0) {
        return false;
    }
    int code = reap(pid, false);
    if (code >= 0) {
        // A child can be collected only once, so its code is kept for later calls. Clearing pid
        // keeps the destructor from signalling a number the system may have given to another
        // process.
        exitCode = code;
        pid = -1;
        return false;
    }
    return true;
}

// Goes on reading the screen while it waits, since a program with much output would otherwise
// block on a full terminal buffer and never end.
int TermRun::waitExit(int waitMs) {
    long long deadline = nowMs() + waitMs;
    char buf[4096];
    while (running()) {
        if (nowMs() > deadline) {
            kill(pid, SIGKILL);
            reap(pid, true);
            pid = -1;
            return -1;
        }
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                screen.append(buf, static_cast<size_t>(n));
            }
        }
    }
    // What was written just before the end.
    for (;;) {
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) {
            break;
        }
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        screen.append(buf, static_cast<size_t>(n));
    }
    return exitCode;
}

termios TermRun::now() const {
    termios t{};
    tcgetattr(master, &t);
    return t;
}

TermRun::~TermRun() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        reap(pid, true);
    }
    if (master >= 0) {
        close(master);
    }
}

bool SlipdRun::start(const std::string &log, const std::vector<std::string> &env,
                     const std::vector<std::string> &args, int delayMs) {
    logPath = log;
    std::vector<std::string> argv = {ovBin("slipd"), "-l", logPath};
    if (delayMs > 0) {
        argv.push_back("-s");
        argv.push_back(std::to_string(delayMs));
    }
    argv.insert(argv.end(), args.begin(), args.end());
    pid = ovSpawn(argv, env, [] {
        int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        setpgid(0, 0);
    });
    if (pid < 0) {
        return false;
    }
    // With a delay the caller gets control while slipd is still starting and can use waitLog
    // itself. If "ready" does not come, pid stays set and the destructor ends the process.
    return delayMs > 0 || waitLog("ready", 10000);
}

std::string SlipdRun::log() const {
    return ovReadFile(logPath);
}

bool SlipdRun::waitLog(const std::string &line, int waitMs) const {
    long long deadline = nowMs() + waitMs;
    for (;;) {
        // The added newline lets the first log line match like any other. "ready" is found in
        // "ready" and "ready 5", but not in "already" or "readying".
        std::string text = "\n" + log();
        if (text.find("\n" + line + "\n") != std::string::npos ||
            text.find("\n" + line + " ") != std::string::npos) {
            return true;
        }
        if (nowMs() > deadline) {
            return false;
        }
        usleep(10000);
    }
}

bool SlipdRun::stop() {
    if (pid <= 0) {
        return false;
    }
    kill(pid, SIGTERM);
    long long deadline = nowMs() + 5000;
    int code = -1;
    while ((code = reap(pid, false)) < 0 && nowMs() < deadline) {
        usleep(5000);
    }
    if (code < 0) {
        kill(pid, SIGKILL);
        reap(pid, true);
    }
    pid = -1;
    // Only a normal exit with 0 counts: death by the SIGTERM itself gives 143, and a process that
    // had to be killed after 5 seconds leaves code at -1.
    return code == 0;
}

SlipdRun::~SlipdRun() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        reap(pid, true);
    }
}

void exchange(int kbd, const std::string &toKeyboard, int farEnd, const std::string &toLine,
              std::string *fromLine, std::string *fromScreen, int waitMs) {
    // Both directions are written by threads while this one reads; terminal buffers are finite, so
    // writing long texts first and reading afterwards could block for good.
    std::thread typist([&] { writeAll(kbd, toKeyboard); });
    std::thread remote([&] { writeAll(farEnd, toLine); });
    long long deadline = nowMs() + waitMs;
    char buf[65536];
    while ((fromLine->size() < toKeyboard.size() || fromScreen->size() < toLine.size()) && nowMs() < deadline) {
        // The order matters: index 0 feeds fromLine and index 1 fromScreen in the loop below.
        pollfd p[2] = {{farEnd, POLLIN, 0}, {kbd, POLLIN, 0}};
        if (poll(p, 2, 50) <= 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (p[i].revents & POLLIN) {
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? fromLine : fromScreen)->append(buf, static_cast<size_t>(n));
                }
            }
        }
    }
    // Writers still blocked after the time ran out would hang the test: the
    // caller's failure shows in the lengths; the threads end when the
    // program does (its end closes the terminal and the line drains).
    typist.detach();
    remote.detach();
}
