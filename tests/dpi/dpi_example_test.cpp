// The example subagent from end to end against the scripted agent peer
// (dpiagent): port query over UDP 161, TCP connection, REGISTER, TRAP, and
// answered GET/GET_NEXT/SET requests, with the library's trace compared octet
// for octet. Runs in a network namespace of its own (UDP 161).
#include "ovtest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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

TEST(DpiExample, NoAgentMeansNoPort) {
    const OvRunResult r = ovRun({ovBin("dpi_example_subagent"), "127.0.0.1", "public"}, "",
                                {"ORVANE_TIME_SCALE=100"}, 30);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "dpi_example_subagent: no DPI port from 127.0.0.1\n");
    EXPECT_EQ(ovRun({ovBin("dpi_example_subagent"), "127.0.0.1"}).exitCode, 1);
}

}  // namespace
