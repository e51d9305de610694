// Scratch environments and program runs for the tests.
#include "ovtest.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
// Gives each test a private directory and environment, and runs real programs against them. SetUp
// saves the variables listed here before redirecting them into the new directory, and TearDown
// puts them back, so a variable that SetUp redirects must also be in this list. Programs are
// started by ovSpawn, which forks and executes; ovRun builds on it, wiring three pipes to the
// child and pumping them until both outputs close or the deadline passes.
const char *const kScopedVars[] = {"ORVANE_RUNTIME_DIR", "ORVANE_PROFILE", "ORVANE_DESKTOP", "ORVANE_DISPLAY"};

// Monotonic time, so a change of the wall clock cannot shorten or stretch a deadline. 2 s and
// 5,000,000 ns give 2005.
long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}
}  // namespace

void OvTempEnv::SetUp() {
    char tmpl[] = "/tmp/ovtest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr) << strerror(errno);
    dir_ = tmpl;
    for (const char *name : kScopedVars) {
        const char *old = getenv(name);
        // The leading "=" tells a variable set to nothing, saved as "=", from one that was not
        // set, saved as "". TearDown skips that character when restoring.
        saved_.emplace_back(name, old ? std::string("=") + old : std::string());
    }
    setenv("ORVANE_RUNTIME_DIR", path("run").c_str(), 1);
    setenv("ORVANE_PROFILE", path("system.prf").c_str(), 1);
    setenv("ORVANE_DESKTOP", path("desktop.db").c_str(), 1);
    // Tests act through the scripted user; a desktop's $DISPLAY must not open windows.
    setenv("ORVANE_DISPLAY", "none", 1);
}

void OvTempEnv::TearDown() {
    for (auto &[name, value] : saved_) {
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str() + 1, 1);
        }
    }
    saved_.clear();
    // OVTEST_KEEP, with any value, leaves the directory for inspection. dir_ is empty when mkdtemp
    // failed, and then nothing is removed.
    if (!dir_.empty() && getenv("OVTEST_KEEP") == nullptr) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

std::string OvTempEnv::writeFile(const std::string &name, const std::string &content) const {
    std::string p = path(name);
    // The name may contain subdirectories: "help/T.HLP" creates help first. An existing file is
    // replaced.
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream f(p, std::ios::binary);
    f << content;
    return p;
}

pid_t ovSpawn(const std::vector<std::string> &argv, const std::vector<std::string> &env,
              const std::function<void()> &inChild) {
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // Runs before the env entries are applied and before the exec, so redirections and process
    // group are in place when the program starts.
    if (inChild) {
        inChild();
    }
    // "NAME=value" sets NAME; a bare "NAME" removes it.
    for (const std::string &kv : env) {
        // Only the first "=" splits, so "A=b=c" sets A to "b=c".
        size_t eq = kv.find('=');
        if (eq == std::string::npos) {
            unsetenv(kv.c_str());
        } else {
            setenv(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1, 1);
        }
    }
    std::vector<char *> args;
    for (const std::string &a : argv) {
        args.push_back(const_cast<char *>(a.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers inherited from the test process. A program
    // that cannot be executed shows up in ovRun as exit code 127.
    _exit(127);
}

OvRunResult ovRun(const std::vector<std::string> &argv, const std::string &input,
                  const std::vector<std::string> &env, int timeoutSec) {
    OvRunResult r;
    int inP[2], outP[2], errP[2];
    if (pipe(inP) != 0 || pipe(outP) != 0 || pipe(errP) != 0) {
        return r;
    }
    pid_t pid = ovSpawn(argv, env, [&] {
        dup2(inP[0], 0);
        dup2(outP[1], 1);
        dup2(errP[1], 2);
        // The child must not keep inP[1]: holding the write end of its own standard input, it
        // would never see end of file.
        for (int fd : {inP[0], inP[1], outP[0], outP[1], errP[0], errP[1]}) {
            close(fd);
        }
        // Makes the child a group leader, so that kill(-pid) below also reaches processes it
        // started.
        setpgid(0, 0);
    });
    // Without closing the write ends here, the reads below would never report end of file.
    close(inP[0]);
    close(outP[1]);
    close(errP[1]);
    // A child that stops reading early then makes write fail, which closes inFd, instead of
    // killing the test process. The setting stays in force after the return.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int inFd = inP[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A large input must not block this side while the child itself waits for its output to be
        // read.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    long long deadline = nowMs() + timeoutSec * 1000LL;
    bool outOpen = true, errOpen = true;
    char buf[65536];
    // The loop ends on end of file of both outputs, not on the child's exit; a descendant holding
    // one of them open keeps it going until the deadline.
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) { fds[n] = {outP[0], POLLIN, 0}; outIdx = n++; }
        if (errOpen) { fds[n] = {errP[0], POLLIN, 0}; errIdx = n++; }
        if (inFd >= 0) { fds[n] = {inFd, POLLOUT, 0}; inIdx = n++; }
        long long left = deadline - nowMs();
        if (left <= 0) {
            r.timedOut = true;
            kill(-pid, SIGKILL);
            break;
        }
        // After a timeout or EINTR the revents are still 0, so the round does nothing but check
        // the deadline again.
        int pr = poll(fds, n, (int)(left > 200 ? 200 : left));
        if (pr < 0 && errno != EINTR) {
            break;
        }
        // Tests for any event, since a hang-up may come without POLLIN; the read then returns 0
        // and marks the stream closed.
        if (outIdx >= 0 && fds[outIdx].revents) {
            ssize_t k = read(outP[0], buf, sizeof buf);
            if (k > 0) { r.out.append(buf, (size_t)k); } else { outOpen = false; }
        }
        if (errIdx >= 0 && fds[errIdx].revents) {
            ssize_t k = read(errP[0], buf, sizeof buf);
            if (k > 0) { r.err.append(buf, (size_t)k); } else { errOpen = false; }
        }
        if (inIdx >= 0 && fds[inIdx].revents) {
            ssize_t k = write(inFd, input.data() + written, input.size() - written);
            if (k > 0) { written += (size_t)k; }
            if (k < 0 || written == input.size()) { close(inFd); inFd = -1; }
        }
    }
    if (inFd >= 0) { close(inFd); }
    close(outP[0]);
    close(errP[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A program killed at the deadline by SIGKILL (9) gives 137.
        r.exitCode = 128 + WTERMSIG(status);
    }
    return r;
}

std::string ovBin(const std::string &name) { return std::string(OV_BIN_DIR) + "/" + name; }
std::string ovLib(const std::string &name) { return std::string(OV_LIB_DIR) + "/" + name; }
std::string ovSrc(const std::string &relative) { return std::string(OV_SOURCE_DIR) + "/" + relative; }

std::string ovReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool ovInCi() {
    const char *ci = getenv("CI");
    // Only the exact values "true" and "1" count; "True" or "yes" do not.
    return ci != nullptr && (strcmp(ci, "true") == 0 || strcmp(ci, "1") == 0);
}
