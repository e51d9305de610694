// query_DPI_port against a scripted UDP responder (request octets, retries,
// short answers, refusals) and against a real net-snmp agent. Both listen on
// 127.0.0.1:161, so this program runs in a network namespace of its own; the
// time scale shortens the 3-second waits.
#include "agentlib.h"
#include "dpi_responder.h"
#include "dpi_test_util.h"
#include "orvane/timescale.h"
#include "ovtest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// 3000 ms waits become 300 ms: short, yet far longer than a loaded machine
// keeps the responder thread from answering. Where a resend is not what a
// test is about, its checks hold with one, too.
constexpr const char *kTimeScale = "10";

// A GetResponse for dpiPort.0 whose value is the BER INTEGER `value`.
Bytes getResponse(const Bytes &value) { return dpiPortAnswer("public", value); }

class DpiPortQuery : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        setenv("ORVANE_TIME_SCALE", kTimeScale, 1);
    }
    void TearDown() override {
        unsetenv("ORVANE_TIME_SCALE");
        OvTempEnv::TearDown();
    }
};

TEST_F(DpiPortQuery, RequestOctetsAndPortFromTheLastTwoOctets) {
    Responder agent(1, getResponse({0x04, 0x01}));
    ASSERT_TRUE(agent.bound());
    EXPECT_EQ(query_DPI_port("127.0.0.1", "public"), 1025);
    const std::vector<Bytes> got = agent.received(1);
    ASSERT_GE(got.size(), 1u);
    for (const Bytes &d : got) {
        EXPECT_EQ(d, dpiPortRequest("public")) << hex(d);  // a resend repeats the request
    }
    EXPECT_EQ(got[0].size(), 42u);
    EXPECT_EQ(got[0][1], 0x28);
    EXPECT_EQ(got[0][6], 6);
}

TEST_F(DpiPortQuery, AnswerToTheThirdSendStillCounts) {
    Responder agent(3, getResponse({0x00, 0xff, 0xfe}));
    ASSERT_TRUE(agent.bound());
    EXPECT_EQ(query_DPI_port("127.0.0.1", "public"), 0xfffe);
    EXPECT_EQ(agent.received(3).size(), 3u);
}

TEST_F(DpiPortQuery, SilentAgentGivesMinusOneAfterThreeWaits) {
    Responder agent(0, {});
    ASSERT_TRUE(agent.bound());
    const int64_t start = ovNowMs();
    EXPECT_EQ(query_DPI_port("127.0.0.1", "public"), -1);
    const int64_t took = ovNowMs() - start;
    EXPECT_GE(took, 3 * ovScaledMs(3000) - 5);
    const std::vector<Bytes> got = agent.received(3);
    EXPECT_EQ(got.size(), 3u);
    for (const Bytes &d : got) {
        EXPECT_EQ(d, dpiPortRequest("public"));
    }
}

TEST_F(DpiPortQuery, AnswersTooShortForAPort) {
    const Bytes answers[] = {{}, {0x04}};
    for (const Bytes &a : answers) {
        Responder agent(1, a);
        ASSERT_TRUE(agent.bound());
        EXPECT_EQ(query_DPI_port("127.0.0.1", "public"), -1) << a.size();
    }
    Responder two(1, {0x04, 0x01});
    ASSERT_TRUE(two.bound());
    EXPECT_EQ(query_DPI_port("127.0.0.1", "public"), 1025);
}

// The port must come from the answer's own last octets: one that does not fit
// the 1024-octet buffer is refused, whatever its cut part ends with.
TEST_F(DpiPortQuery, AnswerLongerThanTheBufferGivesMinusOne) {
    const struct {
        size_t size;
        int port;
    } cases[] = {{1024, 0x0401}, {1025, -1}, {2000, -1}};
    for (const auto &c : cases) {
        Bytes answer(c.size, 0x07);
        answer[1021] = 0x12;  // where a cut 1024-octet read would end
        answer[1022] = 0x34;
        answer[1023] = 0x56;
        answer[c.size - 2] = 0x04;
        answer[c.size - 1] = 0x01;
        Responder agent(1, answer);
        ASSERT_TRUE(agent.bound());
        EXPECT_EQ(query_DPI_port("127.0.0.1", "public"), c.port) << c.size;
    }
}

TEST_F(DpiPortQuery, CommunityLengthLimit) {
    Responder agent(1, getResponse({0x10, 0x00}));
    ASSERT_TRUE(agent.bound());
    const std::string longest(93, 'c');
    EXPECT_EQ(query_DPI_port("127.0.0.1", longest.c_str()), 0x1000);
    std::vector<Bytes> got = agent.received(1);
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 129u);
    EXPECT_EQ(got[0][1], 127);
    EXPECT_EQ(got[0], dpiPortRequest(longest));
    EXPECT_EQ(query_DPI_port("127.0.0.1", std::string(94, 'c').c_str()), -1);
    EXPECT_EQ(query_DPI_port("127.0.0.1", std::string(2000, 'c').c_str()), -1);
    EXPECT_EQ(agent.received(got.size() + 1).size(), got.size());  // nothing sent for those
}

TEST_F(DpiPortQuery, HostForms) {
    Responder agent(0, {});
    ASSERT_TRUE(agent.bound());
    // A leading digit means a dotted address; letters after it make it invalid,
    // and an invalid or unknown host is refused without sending anything.
    EXPECT_EQ(query_DPI_port("127.0.0.1x", "public"), -1);
    EXPECT_EQ(query_DPI_port("1localhost", "public"), -1);
    EXPECT_EQ(query_DPI_port("no-such-agent.invalid", "public"), -1);
    EXPECT_EQ(query_DPI_port("", "public"), -1);
    EXPECT_EQ(query_DPI_port(nullptr, "public"), -1);
    EXPECT_EQ(query_DPI_port("127.0.0.1", nullptr), -1);
    EXPECT_EQ(agent.received(0).size(), 0u);
    // A name is resolved.
    EXPECT_EQ(query_DPI_port("localhost", "public"), -1);
    EXPECT_EQ(agent.received(3).size(), 3u);
}

// The real net-snmp agent, configured to publish the DPI port 1025.
class DpiPortRealAgent : public DpiPortQuery {
protected:
    void SetUp() override {
        DpiPortQuery::SetUp();
        const std::string conf = writeFile(
            "snmpd.conf", "[snmp] persistentDir " + path("persist") +
                              "\n"
                              "rocommunity public 127.0.0.1\n"
                              "override .1.3.6.1.4.1.2.2.1.1.0 integer 1025\n");
        const std::string log = path("snmpd.log");
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
            execlp("snmpd", "snmpd", "-f", "-Lo", "-C", "-c", conf.c_str(), "-M", "/nonexistent",
                   "-m", "", "udp:127.0.0.1:161", (char *)nullptr);
            _exit(127);
        }
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            bool gone = false;
            for (int i = 0; i < 200 && !gone; i++) {
                gone = waitpid(pid_, &status, WNOHANG) == pid_;
                if (!gone) {
                    usleep(10000);
                }
            }
            if (!gone) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        DpiPortQuery::TearDown();
    }
    // The first answer while the agent starts up (bounded: about 10 s).
    int firstAnswer(const char *community) {
        int port = -1;
        for (int i = 0; i < 50 && port < 0; i++) {
            port = query_DPI_port("127.0.0.1", community);
            if (port < 0) {
                usleep(100000);
            }
        }
        return port;
    }
    pid_t pid_ = -1;
};

TEST_F(DpiPortRealAgent, AnswersThePublishedPort) {
    EXPECT_EQ(firstAnswer("public"), 1025) << ovReadFile(path("snmpd.log"));
    EXPECT_EQ(query_DPI_port("localhost", "public"), 1025);
    // The agent ignores a request with a community it does not know.
    EXPECT_EQ(query_DPI_port("127.0.0.1", "private"), -1);
}

}  // namespace
