// The scripted LPD server: one thread accepts, one thread per connection
// answers. Every wait is bounded (10 s without a byte ends a connection),
// and the destructor stops and joins them all.
#include "lpdscript.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {
constexpr int kIdleMs = 10000;  // a connection that sends nothing for this long ends
constexpr int kSliceMs = 50;    // how often a waiting thread looks at the stop flag

// Waits for fd to be readable; false on time-out or stop.
bool readable(int fd, const std::atomic<bool> &stop) {
    for (int waited = 0; waited < kIdleMs && !stop.load(); waited += kSliceMs) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) > 0) {
            return true;
        }
    }
    return false;
}

// Reads exactly n octets, at most rate octets a second when rate is not 0;
// false when the connection ends first.
bool readExactly(int fd, std::string *out, size_t n, const std::atomic<bool> &stop, size_t rate = 0) {
    out->clear();
    char buf[65536];
    // At a rate, one read takes what a tick allows.
    size_t piece = rate > 0 ? std::max<size_t>(rate * kSliceMs / 1000, 1) : sizeof buf;
    auto start = std::chrono::steady_clock::now();
    while (out->size() < n) {
        if (rate > 0) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(out->size() * 1000000 / rate));
        }
        if (!readable(fd, stop)) {
            return false;
        }
        size_t want = std::min({n - out->size(), sizeof buf, piece});
        ssize_t got = recv(fd, buf, want, 0);
        if (got <= 0) {
            return false;
        }
        out->append(buf, static_cast<size_t>(got));
    }
    return true;
}

// One command line, without its '\n'; false when the connection ends first.
bool readLine(int fd, std::string *line, const std::atomic<bool> &stop) {
    line->clear();
    for (;;) {
        std::string c;
        if (!readExactly(fd, &c, 1, stop)) {
            return false;
        }
        if (c[0] == '\n') {
            return true;
        }
        if (line->size() > 4096) {
            return false;
        }
        *line += c;
    }
}

void answer(int fd, char c, int paceMs) {
    if (paceMs > 0) {
        usleep(static_cast<useconds_t>(paceMs) * 1000);
    }
    send(fd, &c, 1, MSG_NOSIGNAL);
}
}  // namespace

ScriptedLpd::ScriptedLpd(LpdMode mode, int paceMs, unsigned seed, size_t readRate)
    : paceMs_(paceMs), seed_(seed), readRate_(readRate), mode_(mode) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (readRate > 0) {
        int small = 64 * 1024;  // before listen(), so the window is small from the start
        setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listen_, 64);
    getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ScriptedLpd::~ScriptedLpd() {
    stop_ = true;
    acceptor_.join();
    for (std::thread &t : threads_) {
        t.join();
    }
    close(listen_);
}

std::vector<LpdJob> ScriptedLpd::jobs() {
    std::lock_guard<std::mutex> g(lock_);
    return jobs_;
}

LpdMode ScriptedLpd::pick() {
    LpdMode m = mode_.load();
    if (m != LpdMode::Random) {
        return m;
    }
    std::lock_guard<std::mutex> g(lock_);
    static const LpdMode kChoices[] = {LpdMode::Accept,      LpdMode::Accept,     LpdMode::Accept,
                                       LpdMode::Accept,      LpdMode::Accept,     LpdMode::RefuseQueue,
                                       LpdMode::Junk,        LpdMode::CloseEarly, LpdMode::CloseAfterData};
    return kChoices[rand_r(&seed_) % (sizeof kChoices / sizeof kChoices[0])];
}

void ScriptedLpd::acceptLoop() {
    while (!stop_.load()) {
        pollfd p = {listen_, POLLIN, 0};
        if (poll(&p, 1, kSliceMs) <= 0) {
            continue;
        }
        int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        ++connections_;
        threads_.emplace_back([this, fd] {
            serve(fd);
            close(fd);
        });
    }
}

bool ScriptedLpd::freshNumber(const std::string &line) {
    size_t at = line.find(" cfA");
    std::string number = at == std::string::npos ? "" : line.substr(at + 4, 3);
    std::lock_guard<std::mutex> g(lock_);
    for (const std::string &n : numbers_) {
        if (n == number) {
            return false;
        }
    }
    numbers_.push_back(number);
    return true;
}

void ScriptedLpd::serve(int fd) {
    LpdMode mode = pick();
    int pace = mode == LpdMode::Slow ? paceMs_ : 0;
    std::string line;
    if (!readLine(fd, &line, stop_) || line.empty() || line[0] != '\2') {
        return;
    }
    if (mode == LpdMode::CloseEarly) {
        return;
    }
    if (mode == LpdMode::RefuseQueue) {
        answer(fd, '\1', pace);
        return;
    }
    answer(fd, '\0', pace);
    LpdJob job;
    bool haveControl = false, haveData = false;
    while (readLine(fd, &line, stop_)) {
        if (line.size() < 2 || (line[0] != '\2' && line[0] != '\3')) {
            return;
        }
        bool data = line[0] == '\3';
        if (data && mode == LpdMode::Junk) {
            answer(fd, 'j', pace);
            return;
        }
        size_t count = strtoul(line.c_str() + 1, nullptr, 10);
        if (!data && mode == LpdMode::HeldNumber && !freshNumber(line)) {
            answer(fd, '\1', pace);
            return;
        }
        answer(fd, '\0', pace);
        std::string body;
        if (!readExactly(fd, &body, count + 1, stop_, data ? readRate_ : 0) || body.back() != '\0') {
            return;
        }
        body.pop_back();
        (data ? job.data : job.control) = body;
        (data ? haveData : haveControl) = true;
        if (data && mode == LpdMode::CloseAfterData) {
            return;
        }
        if (haveControl && haveData) {
            // Kept before it is acknowledged: once the sender has the
            // answer (and tells its spooler the job was delivered), the job
            // is there for the test to see.
            {
                std::lock_guard<std::mutex> g(lock_);
                jobs_.push_back(job);
            }
            answer(fd, '\0', pace);
            return;
        }
        answer(fd, '\0', pace);
    }
}
