// Delivering a job to an LPD server with the "receive a printer job"
// exchange of RFC 1179: queue name, control file, data file, each answered
// by one octet that is 0 when the server accepts.
//
// The control file is made from the port's settings: H (host), P (user),
// C and L (banner class and user) with the banner flag, M (mail) with the
// mail flag, the additional control lines as they are stored, then the print
// line for the data file ('l', or the one-letter filter with the filter
// flag), U (unlink) and N (name).
#include <ctype.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "orvane/timescale.h"
#include "relayd.h"

namespace {
constexpr int64_t kConnectMs = 30000;   // for the server to accept
constexpr int64_t kAnswerMs = 60000;    // for each acknowledgement
constexpr size_t kHostMax = 31;         // H and P lines: RFC 1179 limits
const char kPrintLetters[] = "cdfglnoprtv";  // RFC 1179 print commands
const char kDefaultQueue[] = "lp";

void say(char text[RELAY_TEXT_SIZE], uint32_t code, const char *fmt, ...) {
    int n = snprintf(text, RELAY_TEXT_SIZE, "%u: ", code);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text + n, RELAY_TEXT_SIZE - static_cast<size_t>(n), fmt, ap);
    va_end(ap);
}

// Set while delivering: a stopping daemon ends its waits early.
std::atomic<const std::atomic<bool> *> gStop{nullptr};

// poll() for one descriptor in short slices, so that a stop is seen; 0 on
// time-out or stop.
int waitFor(int fd, short events, int64_t ms) {
    constexpr int64_t kSliceMs = 100;
    int64_t left = ovScaledMs(ms);
    for (;;) {
        const std::atomic<bool> *stop = gStop.load();
        if (stop != nullptr && stop->load()) {
            return 0;
        }
        struct pollfd p = {fd, events, 0};
        int64_t slice = left < kSliceMs ? left : kSliceMs;
        int r = poll(&p, 1, static_cast<int>(slice));
        if (r != 0 && !(r < 0 && errno == EINTR)) {
            return r;
        }
        left -= slice;
        if (left <= 0) {
            return 0;
        }
    }
}

bool sendAll(int fd, const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        if (waitFor(fd, POLLOUT, kAnswerMs) <= 0) {
            return false;
        }
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The data goes in small pieces: on loopback the server keeps up best when
// each send is about what it reads at a time (measured: whole-file sendfile
// or megabyte writes were a third slower than 16 KiB writes).
constexpr size_t kSendChunk = 16 * 1024;

bool sendChunked(int sock, const uint8_t *data, size_t n) {
    for (size_t off = 0; off < n; off += kSendChunk) {
        if (!sendAll(sock, data + off, n - off < kSendChunk ? n - off : kSendChunk)) {
            return false;
        }
    }
    return true;
}

bool sendFile(int sock, int fd, uint64_t size) {
    uint8_t buf[kSendChunk];
    uint64_t off = 0;
    while (off < size) {
        size_t want = size - off < kSendChunk ? static_cast<size_t>(size - off) : kSendChunk;
        ssize_t r = pread(fd, buf, want, static_cast<off_t>(off));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0 || !sendAll(sock, buf, static_cast<size_t>(r))) {
            return false;
        }
        off += static_cast<uint64_t>(r);
    }
    return true;
}

// The server's answer octet: 0 accepted, 1..255 refused, -1 nothing came.
int answer(int fd) {
    if (waitFor(fd, POLLIN, kAnswerMs) <= 0) {
        return -1;
    }
    unsigned char c;
    ssize_t n;
    do {
        n = recv(fd, &c, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

// Server text "host" or "host:port" (a name with one colon and digits after it).
void splitServer(const char *server, uint16_t defaultPort, char *host, size_t hostSize, char *port) {
    snprintf(host, hostSize, "%s", server);
    snprintf(port, 8, "%u", defaultPort);
    char *colon = strrchr(host, ':');
    if (colon != nullptr && strchr(host, ':') == colon && colon[1] != '\0' &&
        strspn(colon + 1, "0123456789") == strlen(colon + 1) && strlen(colon + 1) <= 5) {
        size_t digits = strlen(colon + 1);  // at most 5, checked above
        memcpy(port, colon + 1, digits + 1);
        *colon = '\0';
    }
}

int connectTo(const char *host, const char *port, bool *unknown, int *err) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *list = nullptr;
    *unknown = getaddrinfo(host, port, &hints, &list) != 0 || list == nullptr;
    if (*unknown) {
        return -1;
    }
    int fd = -1;
    *err = ECONNREFUSED;
    for (struct addrinfo *a = list; a != nullptr && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            *err = errno;
            continue;
        }
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            bool ok = false;
            int connectErr = errno;
            if (connectErr != EINPROGRESS) {
                *err = connectErr;
            } else if (waitFor(fd, POLLOUT, kConnectMs) > 0) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                ok = soErr == 0;
                *err = soErr;
            } else {
                *err = ETIMEDOUT;
            }
            if (!ok) {
                close(fd);
                fd = -1;
            }
        }
    }
    freeaddrinfo(list);
    if (fd >= 0) {
        // Each step ends in a short write that waits for an answer; left to
        // Nagle, it would sit behind the peer's delayed acknowledgement.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// A text field of the record, cut to what an RFC 1179 line may carry.
std::string field(const char *text, size_t max) {
    std::string s(text, strnlen(text, max));
    for (char &c : s) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return s;
}

std::string localHost() {
    char host[256] = "localhost";
    gethostname(host, sizeof host - 1);
    host[sizeof host - 1] = '\0';
    return field(host, kHostMax);
}

std::string localUser() {
    struct passwd *pw = getpwuid(getuid());
    return field(pw != nullptr ? pw->pw_name : "jobrelayd", kHostMax);
}

std::string controlFile(const JobInfo *job, const std::string &host, const std::string &dfName) {
    const LPDPORT *s = job->settings;
    std::string user = s->User[0] != '\0' ? field(s->User, kHostMax) : localUser();
    std::string cf = "H" + host + "\nP" + user + "\n";
    if ((s->Flags & FLAG_BANNER) != 0) {
        if (s->Class[0] != '\0') {
            cf += "C" + field(s->Class, sizeof s->Class) + "\n";
        }
        cf += "L" + user + "\n";
    }
    if ((s->Flags & FLAG_MAIL) != 0 && s->MailTo[0] != '\0') {
        cf += "M" + field(s->MailTo, sizeof s->MailTo) + "\n";
    }
    // Additional lines go as stored, one per line; empty lines and carriage
    // returns carry nothing in a control file and are dropped.
    if (s->ControlFile != nullptr) {
        const char *p = s->ControlFile;
        while (*p != '\0') {
            size_t len = strcspn(p, "\n");
            std::string line(p, len);
            while (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                cf += line + "\n";
            }
            p += len;
            if (*p == '\n') {
                ++p;
            }
        }
    }
    char letter = 'l';
    if ((s->Flags & FLAG_FILTER) != 0 && strlen(s->DataFilter) == 1 && strchr(kPrintLetters, s->DataFilter[0]) != nullptr) {
        letter = s->DataFilter[0];
    }
    cf += std::string(1, letter) + dfName + "\nU" + dfName + "\nN" + job->portName + "\n";
    return cf;
}
}  // namespace

uint32_t lpdDeliver(const JobInfo *job, const Spool *data, char text[RELAY_TEXT_SIZE]) {
    text[0] = '\0';
    gStop = job->stop;
    const LPDPORT *s = job->settings;
    if (s->Server[0] == '\0') {
        say(text, RELAY_NO_SERVER, "No LPD server is set for port %s.", job->portName);
        return RELAY_NO_SERVER;
    }
    char host[LPD_SERVER_SIZE];
    char port[8];
    splitServer(s->Server, job->defaultPort, host, sizeof host, port);
    const char *queue = s->Printer[0] != '\0' ? s->Printer : kDefaultQueue;
    bool unknown = false;
    int err = 0;
    int fd = connectTo(host, port, &unknown, &err);
    if (fd < 0) {
        if (job->stop != nullptr && job->stop->load()) {
            say(text, RELAY_STOPPING, "JOBRELAYD stopped before the job was delivered.");
            return RELAY_STOPPING;
        }
        if (unknown) {
            say(text, RELAY_UNKNOWN_HOST, "LPD server %s is unknown.", host);
            return RELAY_UNKNOWN_HOST;
        }
        say(text, RELAY_CONNECT, "Cannot connect to LPD server %s port %s: %s.", host, port, strerror(err));
        return RELAY_CONNECT;
    }
    std::string me = s->Source[0] != '\0' ? field(s->Source, kHostMax) : localHost();
    char number[4];
    snprintf(number, sizeof number, "%03u", job->jobNumber % 1000);
    // The host part of the file names is what a server may use in its own
    // file names: letters, digits, '.', '-'; anything else becomes '_'.
    std::string nameHost = me;
    for (char &c : nameHost) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            c = '_';
        }
    }
    std::string dfName = std::string("dfA") + number + nameHost;
    std::string cfName = std::string("cfA") + number + nameHost;
    std::string cf = controlFile(job, me, dfName);
    uint32_t rc = RELAY_OK;
    int a = -1;
    std::string cmd = "\2" + field(queue, LPD_PRINTER_SIZE) + "\n";
    if (!sendAll(fd, cmd.data(), cmd.size()) || (a = answer(fd)) != 0) {
        rc = a > 0 ? RELAY_QUEUE_REFUSED : RELAY_LOST;
        if (a > 0) {
            say(text, rc, "LPD server %s refused print queue %s.", host, queue);
        }
    }
    if (rc == RELAY_OK) {
        cmd = "\2" + std::to_string(cf.size()) + " " + cfName + "\n";
        if (!sendAll(fd, cmd.data(), cmd.size()) || (a = answer(fd)) != 0 ||
            !sendAll(fd, cf.c_str(), cf.size() + 1) || (a = answer(fd)) != 0) {
            rc = a > 0 ? RELAY_CONTROL_REFUSED : RELAY_LOST;
            if (a > 0) {
                say(text, rc, "LPD server %s refused the control file.", host);
            }
        }
    }
    if (rc == RELAY_OK) {
        cmd = "\3" + std::to_string(data->size) + " " + dfName + "\n";
        bool sent = sendAll(fd, cmd.data(), cmd.size()) && (a = answer(fd)) == 0;
        if (sent) {
            sent = data->fd >= 0 ? sendFile(fd, data->fd, data->size) : sendChunked(fd, data->mem, data->memUsed);
            a = -1;
        }
        if (!sent || !sendAll(fd, "", 1) || (a = answer(fd)) != 0) {
            rc = a > 0 ? RELAY_DATA_REFUSED : RELAY_LOST;
            if (a > 0) {
                say(text, rc, "LPD server %s refused the data file.", host);
            }
        }
    }
    if (rc == RELAY_LOST && job->stop != nullptr && job->stop->load()) {
        rc = RELAY_STOPPING;
        say(text, rc, "JOBRELAYD stopped before the job was delivered.");
    } else if (rc == RELAY_LOST) {
        say(text, rc, "The connection to LPD server %s broke or timed out.", host);
    }
    close(fd);
    return rc;
}
