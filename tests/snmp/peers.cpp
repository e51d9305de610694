// Peers of mibscan for the tests: see peers.h.
#include "peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "orvane/ber.h"
#include "orvane/byteorder.h"
#include "orvane/shm.h"
#include "ovtest.h"

namespace {
// Uses the real-time clock because the kernel's arrival stamps are in it too, so either can stand
// for the other.
long long realMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Receives one datagram with the time the kernel stamped on its arrival
// (real-time clock; the clock read now when no stamp came with it).
ssize_t receiveStamped(int sock, unsigned char *buf, size_t size, sockaddr_in *from, socklen_t *fromLen,
                       long long *atMs) {
    iovec iov = {buf, size};
    // The buffer is read through cmsghdr pointers, so it needs their alignment, which a plain
    // array of unsigned char does not promise.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(timespec))];
    msghdr m;
    memset(&m, 0, sizeof m);
    m.msg_name = from;
    m.msg_namelen = *fromLen;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t got = recvmsg(sock, &m, 0);
    *fromLen = m.msg_namelen;
    *atMs = realMs();
    // The control data is looked at only when a datagram came, since a failed recvmsg fills in
    // none.
    for (cmsghdr *c = CMSG_FIRSTHDR(&m); got > 0 && c != nullptr; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec ts;
            // Copied because the data of a control message need not be aligned for a timespec.
            memcpy(&ts, CMSG_DATA(c), sizeof ts);
            *atMs = ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
        }
    }
    return got;
}

// Splits a dotted name into numbers, so that names sort as a MIB does: 1.10 comes after 1.9, while
// as text it would come before. There must be digits on both sides of each dot, as std::stoul
// throws on an empty piece.
std::vector<uint32_t> arcsOf(const std::string &text) {
    std::vector<uint32_t> arcs;
    size_t at = 0;
    // The last arc has no dot after it, so the end of the text stands in for one, and the step
    // past it ends the loop. For 1.3.6 the pieces start at 0, 2 and 4, and then 6 exceeds the
    // length 5.
    while (at <= text.size()) {
        size_t dot = text.find('.', at);
        if (dot == std::string::npos) {
            dot = text.size();
        }
        arcs.push_back(static_cast<uint32_t>(std::stoul(text.substr(at, dot - at))));
        at = dot + 1;
    }
    return arcs;
}

std::string textOf(const std::vector<uint32_t> &arcs) {
    std::string s;
    for (size_t i = 0; i < arcs.size(); i++) {
        s += (i ? "." : "") + std::to_string(arcs[i]);
    }
    return s;
}
}  // namespace

pid_t spawnLogged(const std::vector<std::string> &argv, const std::string &logPath,
                  const std::vector<std::string> &env) {
    return ovSpawn(argv, env, [&] {
        // Appending keeps what an earlier process wrote to the same log, and lets stdout and
        // stderr share the file without overwriting each other.
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // With /dev/null as its input the process sees end of file at once and cannot take input
        // meant for the test.
        int null = open("/dev/null", O_RDONLY);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        if (null >= 0) {
            dup2(null, 0);
        }
    });
}

int stopProcess(pid_t pid, int timeoutMs) {
    // The start functions return -1 on failure. Passed to kill, 0 would signal the test's own
    // process group and -1 every process it may signal.
    if (pid <= 0) {
        return -1;
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // A process that SIGTERM itself ended gives 128 + 15 = 143, so only a process that
            // exits by itself can return 0.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (r < 0) {
            return -1;
        }
        usleep(10000);
    }
    kill(pid, SIGKILL);
    // SIGKILL cannot be ignored, so this wait may block; it also clears the process entry.
    waitpid(pid, &status, 0);
    return 128 + SIGKILL;
}

pid_t startReqrelayd(const std::string &dir, int32_t firstId) {
    std::string pidFile = dir + "/reqrelayd.pid";
    pid_t pid = spawnLogged({ovBin("reqrelayd"), "-n", std::to_string(firstId), "-p", pidFile},
                            dir + "/reqrelayd.log");
    for (int i = 0; i < 500; i++) {  // at most 5 s
        // The pid file is taken as the sign that the objects exist.
        if (access(pidFile.c_str(), F_OK) == 0) {
            return pid;
        }
        // A child that has already exited is noticed here, and reaped, without sitting out the
        // whole wait.
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return -1;
        }
        usleep(10000);
    }
    // A process that never became ready is not left running behind the test.
    stopProcess(pid);
    return -1;
}

pid_t startSnmpd(const std::string &dir, const std::string &extraConf) {
    std::string conf = dir + "/snmpd.conf";
    {
        // The inner block closes the stream, and so writes the file out, before snmpd is started
        // to read it.
        std::ofstream f(conf);
        f << "agentaddress udp:127.0.0.1:161\n"
             "rocommunity public 127.0.0.1\n"
             "pass .1.3.6.1.4.1.2.2 "
          << ovSrc("tests/snmp/conf_pass.sh") << "\n"
          << extraConf;
    }
    std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir + "/snmp-persist", "MIBS=", "MIBDIRS=" + dir};
    // With -f snmpd stays in the foreground, so the pid returned is the daemon's own and
    // stopProcess can wait for it. -C with -c makes the file written above the only configuration
    // read.
    pid_t pid = spawnLogged({"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", conf, "-p", dir + "/snmpd.pid"},
                            dir + "/snmpd.log", env);
    // Ready once it answers a GET; at most 50 tries of 100 ms.
    for (int i = 0; i < 50; i++) {
        OvRunResult r = ovRun({"snmpget", "-v1", "-c", "public", "-t", "0.1", "-r", "0", "127.0.0.1",
                               "1.3.6.1.2.1.1.3.0"},
                              "", {"MIBS=", "MIBDIRS=" + dir}, 5);
        if (r.exitCode == 0) {
            return pid;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return -1;
        }
    }
    stopProcess(pid);
    return -1;
}

uint32_t readCounter() {
    void *base = nullptr;
    if (ovShmOpen("\\SHAREMEM\\SNMPREQ", &base, nullptr) != OV_OK) {
        // A segment that cannot be opened reads as 0, the same as a counter that stands at 0.
        return 0;
    }
    uint32_t v = ovGetLe32(static_cast<const uint8_t *>(base));
    ovShmClose(base);
    return v;
}

void mibPut(Mib &mib, const std::string &name, const Bytes &value) { mib[arcsOf(name)] = value; }

// The object named last stays, and it need not be in the MIB itself: what sorts after it goes.
void mibEndViewAfter(Mib &mib, const std::string &last) { mib.erase(mib.upper_bound(arcsOf(last)), mib.end()); }

int mibCompare(const std::string &a, const std::string &b) {
    const std::vector<uint32_t> x = arcsOf(a), y = arcsOf(b);
    return x < y ? -1 : x == y ? 0 : 1;
}

// Builds two lists side by side, the answers and an echo of the names asked, because a later
// binding may still turn the whole answer into an error.
Bytes answerFromMib(const Mib &mib, const SeenRequest &req, int exception) {
    Bytes binds, echo;
    int index = 0;
    for (size_t i = 0; i < req.names.size(); i++) {
        std::vector<uint32_t> arcs = arcsOf(req.names[i]);
        echo = cat({echo, VarBind(req.names[i], Null())});
        // For GETNEXT the first name strictly after the one asked is taken, so asking for a column
        // yields its first row and asking for a row yields the next.
        auto it = req.kind == 1 ? mib.find(arcs) : mib.upper_bound(arcs);
        if (it == mib.end() && exception >= 0) {
            binds = cat({binds, VarBind(req.names[i], Exception(exception))});
            continue;
        }
        if (it == mib.end()) {
            // Only the first miss sets the index, which counts from 1: a miss at i = 0 gives 1.
            // That leaves 0 to mean that no binding failed.
            if (index == 0) {
                index = static_cast<int>(i) + 1;
            }
            continue;
        }
        // The name found is sent, which for GETNEXT differs from the one asked. The MIB holds
        // values already encoded, so they are joined to it as they are.
        binds = cat({binds, T(0x30, cat({Oid(textOf(it->first)), it->second}))});
    }
    return index ? Response(req.reqid, echo, 2, index) : Response(req.reqid, binds);
}

std::vector<SeenRequest> withoutResends(const std::vector<SeenRequest> &seen, long long minGapMs) {
    std::vector<SeenRequest> made;
    for (const SeenRequest &r : seen) {
        // Only the request just before is compared, so resends must follow each other to be
        // folded. With arrivals at 0, 300 and 600 ms each gap is 300. A gap that is too short
        // fails the test, but the folding goes on.
        if (!made.empty() && r.reqid == made.back().reqid && r.names == made.back().names) {
            EXPECT_GE(r.atMs - made.back().atMs, minGapMs) << "resend of request-id " << r.reqid;
            made.back().atMs = r.atMs;  // the next resend counts from this one
            continue;
        }
        made.push_back(r);
    }
    return made;
}

bool ScriptedAgent::start(Script script) {
    script_ = std::move(script);
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(161);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    // Stamping is turned on before the bind, so no datagram can arrive without it. On failure no
    // thread runs, and the socket stays open until stop, which the destructor calls.
    if (sock_ < 0 || setsockopt(sock_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        bind(sock_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        return false;
    }
    // The thread starts last because it reads script_ and sock_ without a lock.
    thread_ = std::thread([this] { run(); });
    return true;
}

void ScriptedAgent::stop() {
    // The thread is told to end and joined before the socket closes, as it uses the socket until
    // then. A second call does no harm, but the flag stays set, so an agent can be started only
    // once.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (sock_ >= 0) {
        close(sock_);
        sock_ = -1;
    }
}

std::vector<SeenRequest> ScriptedAgent::seen() {
    // The copy is made under the lock, so this may be called while the agent is still answering.
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
}

void ScriptedAgent::run() {
    int n = 0;
    while (!stop_) {
        pollfd p = {sock_, POLLIN, 0};
        // The time-out lets the loop look at stop_ about every 20 ms when nothing arrives.
        if (poll(&p, 1, 20) <= 0) {
            continue;
        }
        // Larger than any UDP payload, so no request is cut short.
        unsigned char buf[65536];
        sockaddr_in from;
        socklen_t fromLen = sizeof from;
        long long atMs = 0;
        ssize_t got = receiveStamped(sock_, buf, sizeof buf, &from, &fromLen, &atMs);
        if (got <= 0) {
            continue;
        }
        // A datagram that does not decode, or is a trap, keeps kind 0, id 0 and no names. It is
        // still recorded and passed to the script.
        SeenRequest req{atMs, 0, 0, {}};
        OvPs *ps = ps_alloc(str_open);
        str_setup(ps, buf, static_cast<size_t>(got), 1);
        OvPe *pe = ps2pe(ps);
        ps_free(ps);
        SnmpMessage *msg = nullptr;
        if (pe != nullptr && decode_SNMP_Message(pe, &msg) == OV_BER_OK && msg->data->offset != SNMP_PDUS_TRAP) {
            // The PDUs other than traps share one layout, so this member of the union serves for
            // each of them.
            const SnmpPdu *pdu = msg->data->un.get_request;
            req.kind = msg->data->offset;
            req.reqid = pdu->request_id;
            for (const SnmpVarBindList *l = pdu->variable_bindings; l != nullptr; l = l->next) {
                req.names.push_back(sprintoid(l->VarBind->name));
            }
        }
        // Freed only now that req holds its own copies of the id and the names.
        free_SNMP_Message(msg);
        pe_free(pe);
        {
            std::lock_guard<std::mutex> lock(mu_);
            // Recorded before any answer goes out, so a program that has had its answer is sure to
            // find its request in seen. The script itself runs outside the lock.
            seen_.push_back(req);
        }
        for (const Bytes &d : script_(n++, req)) {
            sendto(sock_, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLen);
        }
    }
}
