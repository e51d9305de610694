// Delivering a job to an LPD server with the "receive a printer job"
// exchange of RFC 1179: queue name, control file, data file, each answered
// by one octet that is 0 when the server accepts. The control file goes
// first, as clients of the servers in use send it: a server files the job
// once the connection ends after its data, and does its filing after its
// last answer, where nobody waits for it (sent last, the control file's
// answer waited for that filing, and with it for the server's look-up of
// the job's host name). A job whose data does not come whole is dropped
// with the connection.
//
// The control file is made from the port's settings: H (host), P (user),
// C and L (banner class and user) with the banner flag, M (mail) with the
// mail flag, the additional control lines as they are stored, then the print
// line for the data file ('l', or the one-letter filter with the filter
// flag), U (unlink) and N (the document's name, else the port's). J (job
// name, on the banner) carries the document's name too, unless the
// additional lines set one.
//
// Time: the server must take an octet or answer within the port's TIMEOUT
// at every step, and take the data file at the rate floor (pace.cpp), so a
// job ends within 9 x TIMEOUT + 1.2 x size / floor however the
// server plays. The end is a client's: after the data file's answer the
// connection is closed.
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "orvane/timescale.h"
#include "relayd.h"

namespace {
constexpr size_t kHostMax = 31;         // H and P lines: RFC 1179 limits
constexpr size_t kJobNameMax = 99;      // J and N lines: RFC 1179 limits J to 99
const char kPrintLetters[] = "cdfglnoprtv";  // RFC 1179 print commands
const char kDefaultQueue[] = "lp";
// Tries for a job whose control file the server refuses, each with the
// next job number: it may still hold a job of the number.
constexpr int kNumberTries = 3;
constexpr size_t kSendFileChunk = 1 << 20;  // per sendfile call, so a stop or a slow server is seen

}  // namespace

int relayWait(RelayWait *w, short events) {
    constexpr int64_t kSliceMs = 100;  // how often a stop and the rate are looked at
    int64_t until = ovNowMs() + w->stallMs;
    for (;;) {
        if (w->stop != nullptr && w->stop->load()) {
            return 0;
        }
        // Octets the server took from the send queue are progress too: a
        // data file written ahead into the queue is still being read.
        int queued = 0;
        if (paceOn(&w->pace) && ioctl(w->fd, SIOCOUTQ, &queued) == 0 &&
            paceQueued(&w->pace, static_cast<uint64_t>(queued))) {
            until = ovNowMs() + w->stallMs;
        }
        if (paceTooSlow(&w->pace)) {
            w->slow = true;
            return 0;
        }
        int64_t left = until - ovNowMs();
        if (left <= 0) {
            w->stalled = true;
            return 0;
        }
        struct pollfd p = {w->fd, events, 0};
        int r = poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        if (r != 0 && !(r < 0 && errno == EINTR)) {
            return r;
        }
    }
}

bool relayWriteAll(int fd, const void *data, size_t n, RelayWait *w) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        if (w != nullptr && relayWait(w, POLLOUT) <= 0) {
            return false;
        }
        // Sockets too: SIGPIPE is ignored by the daemon, so a closed
        // connection is an error here.
        ssize_t r = write(fd, p, n);
        if (r < 0 && (errno == EINTR || (w != nullptr && errno == EAGAIN))) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        if (w != nullptr) {
            paceWritten(&w->pace, static_cast<uint64_t>(r));
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

namespace {
// Sends the whole buffer on the connection; false when it breaks, the
// server stalls or takes the data too slowly.
bool sendAll(RelayWait *w, const void *data, size_t n) {
    return relayWriteAll(w->fd, data, n, w);
}

// The data goes in small pieces: on loopback the server keeps up best when
// each send is about what it reads at a time (measured: megabyte writes
// were a third slower than 16 KiB writes).
constexpr size_t kSendChunk = 16 * 1024;

bool sendChunked(RelayWait *w, const uint8_t *data, size_t n) {
    for (size_t off = 0; off < n; off += kSendChunk) {
        if (!sendAll(w, data + off, n - off < kSendChunk ? n - off : kSendChunk)) {
            return false;
        }
    }
    return true;
}

// The spill file goes to the socket straight from the page cache, without
// a copy through the daemon.
bool sendFile(RelayWait *w, int fd, uint64_t size) {
    off_t off = 0;
    while (static_cast<uint64_t>(off) < size) {
        if (relayWait(w, POLLOUT) <= 0) {
            return false;
        }
        uint64_t left = size - static_cast<uint64_t>(off);
        ssize_t n = sendfile(w->fd, fd, &off, left < kSendFileChunk ? static_cast<size_t>(left) : kSendFileChunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        paceWritten(&w->pace, static_cast<uint64_t>(n));
    }
    return true;
}

// The server's answer octet: 0 accepted, 1..255 refused, -1 nothing came.
int answer(RelayWait *w) {
    unsigned char c;
    for (;;) {
        if (relayWait(w, POLLIN) <= 0) {
            return -1;
        }
        ssize_t n = recv(w->fd, &c, 1, 0);
        if (n == 1) {
            return c;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return -1;
        }
    }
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

int connectTo(RelayWait *w, const char *host, const char *port, bool *unknown, int *err) {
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
        w->fd = fd;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            bool ok = false;
            int connectErr = errno;
            if (connectErr != EINPROGRESS) {
                *err = connectErr;
            } else if (relayWait(w, POLLOUT) > 0) {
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

// A text field of the record, cut to what an RFC 1179 line may carry: a
// control character (line feed, carriage return, form feed, ...) would end
// or garble the line, so each becomes a space.
std::string field(const char *text, size_t max) {
    std::string s(text, strnlen(text, max));
    for (char &c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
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

// Whether one of the stored additional lines is a command of this letter.
bool linesSet(const char *lines, char letter) {
    for (const char *p = lines; p != nullptr && *p != '\0'; p += strcspn(p, "\n")) {
        if (*p == '\n') {
            ++p;
        }
        if (*p == letter) {
            return true;
        }
    }
    return false;
}

std::string controlFile(const JobInfo *job, const std::string &host, const std::string &dfName) {
    const LPDPORT *s = job->settings;
    std::string user = s->User[0] != '\0' ? field(s->User, kHostMax) : localUser();
    std::string name = field(job->docName != nullptr && job->docName[0] != '\0' ? job->docName : job->portName,
                             kJobNameMax);
    std::string cf = "H" + host + "\nP" + user + "\n";
    if (!linesSet(s->ControlFile, 'J')) {
        cf += "J" + name + "\n";
    }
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
    cf += std::string(1, letter) + dfName + "\nU" + dfName + "\nN" + name + "\n";
    return cf;
}

// The steps up to the data file's contents on a connected socket: queue,
// control file, data file command with its size. RELAY_OK, a refusal with
// its text, or RELAY_LOST with no text (the caller says why).
uint32_t beginJob(const JobInfo *job, LpdSession *ls, uint64_t size, const char *queue, char text[RELAY_TEXT_SIZE]) {
    RelayWait *w = &ls->w;
    const char *host = ls->host;
    const LPDPORT *s = job->settings;
    std::string me = s->Source[0] != '\0' ? field(s->Source, kHostMax) : localHost();
    char number[4];
    snprintf(number, sizeof number, "%03u", ls->number % 1000);
    // The host part of the file names is what a server may use in its own
    // file names: letters, digits, '.', '-'; anything else becomes '_'.
    std::string nameHost = me;
    for (char &c : nameHost) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            c = '_';
        }
    }
    std::string dfName = std::string("dfA") + number + nameHost;
    std::string cf = controlFile(job, me, dfName);
    int a = -1;
    std::string cmd = "\2" + field(queue, LPD_PRINTER_SIZE) + "\n";
    if (!sendAll(w, cmd.data(), cmd.size()) || (a = answer(w)) != 0) {
        return a > 0 ? relaySay(text, TEXT_QUEUE_REFUSED, host, queue) : static_cast<uint32_t>(RELAY_LOST);
    }
    cmd = "\2" + std::to_string(cf.size()) + " cfA" + number + nameHost + "\n";
    if (!sendAll(w, cmd.data(), cmd.size()) || (a = answer(w)) != 0 || !sendAll(w, cf.c_str(), cf.size() + 1) ||
        (a = answer(w)) != 0) {
        return a > 0 ? relaySay(text, TEXT_CONTROL_REFUSED, host) : static_cast<uint32_t>(RELAY_LOST);
    }
    cmd = "\3" + std::to_string(size) + " " + dfName + "\n";
    if (!sendAll(w, cmd.data(), cmd.size()) || (a = answer(w)) != 0) {
        return a > 0 ? relaySay(text, TEXT_DATA_REFUSED, host) : static_cast<uint32_t>(RELAY_LOST);
    }
    // The data file's contents come now: from here the rate floor holds.
    paceStart(&w->pace, w->stallMs, job->timeoutS, size);
    return RELAY_OK;
}

// Connects and begins the job under the number ls->number.
uint32_t connectAndBegin(const JobInfo *job, uint64_t size, LpdSession *ls, char text[RELAY_TEXT_SIZE]) {
    const char *queue = job->settings->Printer[0] != '\0' ? job->settings->Printer : kDefaultQueue;
    bool unknown = false;
    int err = 0;
    ls->w.fd = connectTo(&ls->w, ls->host, ls->port, &unknown, &err);
    if (ls->w.fd < 0) {
        if (unknown) {
            return relaySay(text, TEXT_UNKNOWN_HOST, ls->host);
        }
        return lpdExplain(ls, RELAY_CONNECT, err, text);
    }
    return lpdExplain(ls, beginJob(job, ls, size, queue, text), 0, text);
}

// A fresh wait for the job: no socket yet, no progress counted.
void freshWait(const JobInfo *job, RelayWait *w) {
    *w = RelayWait{};
    w->fd = -1;
    w->stallMs = job->stallMs;
    w->stop = job->stop;
}
}  // namespace

uint32_t lpdBegin(const JobInfo *job, uint64_t size, LpdSession *ls, char text[RELAY_TEXT_SIZE]) {
    text[0] = '\0';
    freshWait(job, &ls->w);
    ls->job = job;
    ls->number = 0;
    ls->host[0] = '\0';
    ls->port[0] = '\0';
    if (job->settings->Server[0] == '\0') {
        return relaySay(text, TEXT_NO_SERVER, job->portName);
    }
    splitServer(job->settings->Server, job->defaultPort, ls->host, sizeof ls->host, ls->port);
    uint32_t rc = RELAY_OK;
    for (int tries = 1; tries <= kNumberTries; ++tries) {
        ls->number = jobNumberNext();
        rc = connectAndBegin(job, size, ls, text);
        if (rc != RELAY_CONTROL_REFUSED || tries == kNumberTries || (job->stop != nullptr && job->stop->load())) {
            break;
        }
        // The server may still hold a job of this number: the next one.
        fprintf(stderr, "jobrelayd: %s: job %03u: %s; again as the next number\n", job->portName, ls->number, text);
        lpdEnd(ls);
        freshWait(job, &ls->w);
        text[0] = '\0';
    }
    return rc;
}

uint32_t lpdSendPipe(LpdSession *ls, int pipe, size_t max, size_t *moved) {
    *moved = 0;
    for (;;) {
        ssize_t n = splice(pipe, nullptr, ls->w.fd, nullptr, max, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0) {
            *moved = static_cast<size_t>(n);
            paceWritten(&ls->w.pace, static_cast<uint64_t>(n));
            return RELAY_OK;
        }
        if (n == 0) {
            return RELAY_OK;  // nothing in the pipe
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return RELAY_LOST;
        }
        // The pipe holds data (the caller looked), so the socket is full.
        size_t pending = 0;
        if (ioctl(pipe, FIONREAD, &pending) == 0 && pending == 0) {
            return RELAY_OK;
        }
        if (relayWait(&ls->w, POLLOUT) <= 0) {
            return RELAY_LOST;
        }
    }
}

uint32_t lpdFinish(LpdSession *ls, char text[RELAY_TEXT_SIZE]) {
    int a = -1;
    if (!sendAll(&ls->w, "", 1) || (a = answer(&ls->w)) != 0) {
        return a > 0 ? relaySay(text, TEXT_DATA_REFUSED, ls->host) : lpdExplain(ls, RELAY_LOST, 0, text);
    }
    return RELAY_OK;
}

void lpdEnd(LpdSession *ls) {
    if (ls->w.fd >= 0) {
        close(ls->w.fd);
    }
    ls->w.fd = -1;
}

uint32_t lpdExplain(LpdSession *ls, uint32_t rc, int err, char text[RELAY_TEXT_SIZE]) {
    if (rc == RELAY_OK || text[0] != '\0') {
        return rc;
    }
    const JobInfo *job = ls->job;
    if (job->stop != nullptr && job->stop->load()) {
        return relaySay(text, TEXT_STOPPED_SENDING);
    }
    if (ls->w.slow) {
        return relaySay(text, TEXT_TOO_SLOW, ls->host, static_cast<unsigned>(RELAY_FLOOR_KIB_S), job->timeoutS);
    }
    if (ls->w.stalled) {
        return relaySay(text, TEXT_STALLED, ls->host, job->timeoutS);
    }
    if (rc == RELAY_CONNECT) {
        return relaySay(text, TEXT_CONNECT, ls->host, ls->port, strerror(err));
    }
    return relaySay(text, TEXT_LOST, ls->host);
}

uint32_t lpdDeliver(const JobInfo *job, const Spool *data, char text[RELAY_TEXT_SIZE], uint32_t *number) {
    LpdSession ls;
    uint32_t rc = lpdBegin(job, data->size, &ls, text);
    *number = ls.number;
    if (rc == RELAY_OK) {
        bool sent = data->fd >= 0 ? sendFile(&ls.w, data->fd, data->size) : sendChunked(&ls.w, data->mem, data->memUsed);
        rc = sent ? lpdFinish(&ls, text) : lpdExplain(&ls, RELAY_LOST, 0, text);
    }
    lpdEnd(&ls);
    return rc;
}
