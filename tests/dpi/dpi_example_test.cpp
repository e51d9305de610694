// The example subagent from end to end against the scripted agent peer
// (dpiagent): port query over UDP 161, TCP connection, REGISTER, TRAP, and
// answered GET/GET_NEXT/SET requests, with the library's trace compared octet
// for octet. Runs in a network namespace of its own (UDP 161).
#include "dpi_responder.h"
#include "ovtest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The peer, started with its standard output on a pipe; the test waits for its
// "ready" line and later collects its exit status and output.
class Peer {
public:
    Peer() {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            close(out[1]);
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
            const std::string bin = ovBin("dpiagent");
            execl(bin.c_str(), "dpiagent", (char *)nullptr);
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
    }
    ~Peer() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Reads output until the ready line (bounded: 10 s).
    bool ready() {
        for (int i = 0; i < 100 && output_.find('\n') == std::string::npos; i++) {
            readSome(100);
        }
        return output_.rfind("ready ", 0) == 0;
    }
    // Waits for the peer to end (bounded: 10 s); its exit code, or -1.
    int finish() {
        for (int i = 0; i < 1000; i++) {
            if (!readSome(10)) {
                usleep(10000);  // the pipe may be at its end while the peer still exits
            }
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                while (readSome(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }
    const std::string &output() const { return output_; }

private:
    bool readSome(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return false;
        }
        char buf[512];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        output_.append(buf, (size_t)n);
        return true;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    bool reaped_ = false;
    std::string output_;
};

const char kTrace[] =
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET\n"
    "pDPIget: oid=1.3.6.1.4.1.4242.1.1.0\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET_NEXT\n"
    "pDPInext: group_id=1.3.6.1.4.1.4242.1., oid=1.3.6.1.4.1.4242.1.1.0\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET_NEXT\n"
    "pDPInext: group_id=1.3.6.1.4.1.4242.1., oid=1.3.6.1.4.1.4242.1.2.0\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET_NEXT\n"
    "pDPInext: group_id=1.3.6.1.4.1.4242.1., oid=1.3.6.1.4.1.4242.1.3.0\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET_NEXT\n"
    "pDPInext: group_id=1.3.6.1.4.1.4242.1., oid=1.3.6.1.4.1.4242.1.4.0\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET_NEXT\n"
    "pDPInext: group_id=1.3.6.1.4.1.4242.1., oid=1.3.6.1.4.1.4242.1\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET\n"
    "pDPIget: oid=1.3.6.1.4.1.4242.1.9.0\n"
    "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_SET\n"
    "pDPIset: oid=1.3.6.1.4.1.4242.1.1.0, type='02'H, value_len=1\n"
    "         value='78'H\n";

TEST(DpiExample, SessionWithTheAgentPeer) {
    Peer peer;
    ASSERT_TRUE(peer.ready()) << peer.output();
    const OvRunResult r = ovRun({ovBin("dpi_example_subagent"), "-d", "127.0.0.1", "public"}, "",
                                {"ORVANE_TIME_SCALE=10"}, 30);
    const int peerRc = peer.finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kTrace);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(peerRc, 0) << peer.output();
    EXPECT_NE(peer.output().find("dpiagent: ok\n"), std::string::npos) << peer.output();
}

// An agent that answers the port query but takes no DPI connection on that
// port: the refusal names the host and the port and points at dpiagent.
TEST(DpiExample, RefusedConnectionNamesHostAndPort) {
    // A TCP port of loopback that nothing listens on.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tl = sizeof tcp;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&tcp), sizeof tcp), 0);
    ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr *>(&tcp), &tl), 0);
    close(probe);
    const unsigned port = ntohs(tcp.sin_port);

    Responder agent(1, dpiPortAnswer("public", {0x00, (unsigned char)(port >> 8), (unsigned char)port}));
    ASSERT_TRUE(agent.bound());
    const OvRunResult r = ovRun({ovBin("dpi_example_subagent"), "127.0.0.1", "public"}, "", {}, 30);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "dpi_example_subagent: cannot connect to the DPI port of 127.0.0.1 port " +
                         std::to_string(port) +
                         ": Connection refused (the agent takes no DPI connections; use the DPI agent "
                         "stand-in dpiagent)\n");
}

TEST(DpiExample, NoAgentMeansNoPort) {
    const OvRunResult r = ovRun({ovBin("dpi_example_subagent"), "127.0.0.1", "public"}, "",
                                {"ORVANE_TIME_SCALE=100"}, 30);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "dpi_example_subagent: no DPI port from 127.0.0.1: no answer to the dpiPort query on UDP port 161 "
              "with community public (the agent must publish dpiPort; the DPI agent stand-in dpiagent does)\n");
}

// The command-line conventions of both programs: help and version on standard
// output with 0, a bad command line named on standard error with 2.
TEST(DpiExample, CommandLines) {
    struct {
        const char *program;
        std::vector<std::string> args;
        int exitCode;
        const char *outStart;  // "" for none
        const char *errStart;
    } const cases[] = {
        {"dpi_example_subagent", {"--help"}, 0, "usage: dpi_example_subagent [-d] HOST COMMUNITY\n", ""},
        {"dpi_example_subagent", {"-h"}, 0, "usage: dpi_example_subagent", ""},
        {"dpi_example_subagent", {"--version"}, 0, "dpi_example_subagent (Orvane network kit) ", ""},
        {"dpi_example_subagent", {}, 2, "", "dpi_example_subagent: missing HOST and COMMUNITY\nusage: "},
        {"dpi_example_subagent", {"127.0.0.1"}, 2, "", "dpi_example_subagent: missing COMMUNITY\nusage: "},
        {"dpi_example_subagent", {"a", "b", "c"}, 2, "", "dpi_example_subagent: unexpected argument c\nusage: "},
        {"dpi_example_subagent", {"-x", "a", "b"}, 2, "", "dpi_example_subagent: unknown option -x\nusage: "},
        {"dpiagent", {"--help"}, 0, "usage: dpiagent [--udp ADDRESS] [--community NAME]\n", ""},
        {"dpiagent", {"--version"}, 0, "dpiagent (Orvane network kit) ", ""},
        {"dpiagent", {"--udp"}, 2, "", "dpiagent: option --udp needs an argument\nusage: "},
        {"dpiagent", {"--port", "1"}, 2, "", "dpiagent: unknown option --port\nusage: "},
        {"dpiagent", {"extra"}, 2, "", "dpiagent: unexpected argument extra\nusage: "},
        {"dpiagent", {"--udp", "localhost"}, 2, "", "dpiagent: --udp takes an IPv4 address, not localhost\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> argv = {ovBin(c.program)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.program + (c.args.empty() ? std::string() : " " + c.args[0]));
        const OvRunResult r = ovRun(argv, "", {}, 10);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
        if (*c.outStart == '\0') {
            EXPECT_EQ(r.out, "");
        }
        if (*c.errStart == '\0') {
            EXPECT_EQ(r.err, "");
        }
    }
}

}  // namespace
