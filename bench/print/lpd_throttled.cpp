// lpd_throttled: an LPD server for the print benchmark that takes every
// job's data file at a steady rate, so the relay's time can be set against
// the ideal size / rate. It acknowledges every step of RFC 1179's
// "receive a printer job", keeps nothing, and serves one connection at a
// time until killed.
//
//   lpd_throttled RATE     RATE in octets per second; prints its loopback port
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {
constexpr int kTicksPerSecond = 100;  // the rate is kept per tick

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool readLine(int fd, std::string *line) {
    line->clear();
    char c = 0;
    while (recv(fd, &c, 1, 0) == 1) {
        if (c == '\n') {
            return true;
        }
        if (line->size() > 4096) {
            return false;
        }
        *line += c;
    }
    return false;
}

bool ack(int fd) {
    char zero = 0;
    return send(fd, &zero, 1, MSG_NOSIGNAL) == 1;
}

// Reads n octets; data files at rate octets per second.
bool take(int fd, size_t n, size_t rate) {
    char buf[1 << 16];
    size_t piece = rate > 0 ? rate / kTicksPerSecond + 1 : sizeof buf;
    if (piece > sizeof buf) {
        piece = sizeof buf;
    }
    double start = now();
    for (size_t got = 0; got < n;) {
        if (rate > 0) {
            double due = start + static_cast<double>(got) / static_cast<double>(rate);
            double wait = due - now();
            if (wait > 0) {
                usleep(static_cast<useconds_t>(wait * 1e6));
            }
        }
        size_t want = n - got < piece ? n - got : piece;
        ssize_t r = recv(fd, buf, want, 0);
        if (r <= 0) {
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

void serve(int fd, size_t rate) {
    std::string line;
    if (!readLine(fd, &line) || line.empty() || line[0] != '\2' || !ack(fd)) {
        return;
    }
    while (readLine(fd, &line) && line.size() >= 2 && (line[0] == '\2' || line[0] == '\3')) {
        size_t count = strtoull(line.c_str() + 1, nullptr, 10);
        if (!ack(fd) || !take(fd, count + 1, line[0] == '\3' ? rate : 0) || !ack(fd)) {
            return;
        }
    }
}
}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 || atol(argv[1]) <= 0) {
        fprintf(stderr, "usage: lpd_throttled RATE   (octets per second)\n");
        return 2;
    }
    size_t rate = static_cast<size_t>(atol(argv[1]));
    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 256 * 1024;  // so the sender feels the rate, not a large buffer
    setsockopt(ls, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(ls, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(ls, 16) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        perror("lpd_throttled: listen");
        return 1;
    }
    printf("%u\n", ntohs(a.sin_port));
    fflush(stdout);
    for (;;) {
        int fd = accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            serve(fd, rate);
            close(fd);
        }
    }
}
