// Tests of the socket helpers: readiness marks and the scaled time-out of the
// wait, the host lookup's dotted forms and names, the error line's format.
#include "orvane/net.h"
#include "orvane/timescale.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// Two connected local sockets: a byte written to a becomes readable at b. Both stay -1 if
// socketpair fails. The destructor closes both ends, so a copy of a Pair would close the same
// descriptors twice.
struct Pair {
    int a = -1, b = -1;
    Pair() {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_DGRAM, 0, sv) == 0) {
            a = sv[0];
            b = sv[1];
        }
    }
    ~Pair() {
        close(a);
        close(b);
    }
};

TEST(NetWait, MarksOnlyReadableSockets) {
    Pair p1, p2, p3;
    ASSERT_GE(p3.b, 0);
    ASSERT_EQ(write(p1.a, "x", 1), 1);
    ASSERT_EQ(write(p3.a, "y", 1), 1);
    // The -1 entry sits between real sockets, so the marks must keep to their socket's index: 1,
    // 0, 0, 1, with a return value of 2.
    const int socks[4] = {p1.b, p2.b, -1, p3.b};
    // 7 is neither mark, so an entry the call leaves unwritten fails the checks below.
    int ready[4] = {7, 7, 7, 7};
    EXPECT_EQ(ovNetWaitReadable(socks, 4, 1000, ready), 2);
    EXPECT_EQ(ready[0], 1);
    EXPECT_EQ(ready[1], 0);
    EXPECT_EQ(ready[2], 0);
    EXPECT_EQ(ready[3], 1);
    // The wait consumed no data, so the same two sockets count again, this time without a marks
    // array.
    EXPECT_EQ(ovNetWaitReadable(socks, 4, 1000, nullptr), 2);
}

TEST(NetWait, TimeOutIsScaledAndClearsMarks) {
    Pair p;
    const int socks[1] = {p.b};
    // Starts as marked, so the time-out has to clear it.
    int ready[1] = {1};
    setenv("ORVANE_TIME_SCALE", "20", 1);
    const int64_t start = ovNowMs();
    EXPECT_EQ(ovNetWaitReadable(socks, 1, 2000, ready), 0);
    const int64_t took = ovNowMs() - start;
    // Unset before the checks, so the scale does not reach later tests in this process.
    unsetenv("ORVANE_TIME_SCALE");
    EXPECT_EQ(ready[0], 0);
    EXPECT_GE(took, 90);   // 2000 ms / 20, with a little slack below
    EXPECT_LT(took, 1500);  // and clearly not the unscaled wait
    EXPECT_EQ(ovNetWaitReadable(socks, 1, 0, ready), 0);
}

TEST(NetWait, ForeverReturnsWhenDataArrives) {
    Pair p;
    // The byte is queued before the wait; with nothing to read, a wait without limit would hang
    // the test.
    ASSERT_EQ(write(p.a, "z", 1), 1);
    const int socks[1] = {p.b};
    EXPECT_EQ(ovNetWaitReadable(socks, 1, OV_WAIT_FOREVER, nullptr), 1);
}

TEST(NetWait, ClosedPeerCountsAsReadable) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // Closing one end of a stream gives end of file at the other, where a read returns 0 at once
    // instead of blocking.
    close(sv[0]);
    int ready[1] = {0};
    EXPECT_EQ(ovNetWaitReadable(&sv[1], 1, 1000, ready), 1);
    EXPECT_EQ(ready[0], 1);
    close(sv[1]);
}

TEST(NetWait, BadArgumentsFail) {
    // Gives the last two calls a valid pointer, so each call has just one bad argument: the null
    // array, the zero count or the time-out of -2.
    int s = 0;
    EXPECT_EQ(ovNetWaitReadable(nullptr, 1, 0, nullptr), -1);
    EXPECT_EQ(ovNetWaitReadable(&s, 0, 0, nullptr), -1);
    EXPECT_EQ(ovNetWaitReadable(&s, 1, -2, nullptr), -1);
}

TEST(NetHost, LookupTable) {
    struct Case {
        const char *host;
        int rc;
        const char *addr;  // dotted result when rc is 0
    } const cases[] = {
        {"127.0.0.1", 0, "127.0.0.1"},
        {"10.1.2.3", 0, "10.1.2.3"},
        {"255.255.255.255", 0, "255.255.255.255"},
        {"10.1", 0, "10.0.0.1"},          // classic short form
        {"0x7f.1", 0, "127.0.0.1"},       // hex part
        {"1.2.3.4 ", -1, nullptr},         // trailing blank
        {"1.2.3abc", -1, nullptr},         // digits then letters
        {"1.2.3.4x", -1, nullptr},
        {"256.1.1.1", -1, nullptr},
        {"1.2.3.4.5", -1, nullptr},
        {"9localhost", -1, nullptr},       // a digit first is never a name
        {"", -1, nullptr},
        {"localhost", 0, "127.0.0.1"},
        {"no-such-host.invalid", -1, nullptr},
    };
    for (const Case &c : cases) {
        // A marker value: a failed lookup must leave the caller's variable untouched.
        uint32_t addr = 0xdeadbeef;
        EXPECT_EQ(ovNetHostAddress(c.host, &addr), c.rc) << c.host;
        if (c.rc == 0) {
            in_addr in;
            // The result is already in network byte order, so it goes into s_addr unconverted.
            in.s_addr = addr;
            EXPECT_STREQ(inet_ntoa(in), c.addr) << c.host;
        } else {
            EXPECT_EQ(addr, 0xdeadbeefu) << c.host;
        }
    }
    EXPECT_EQ(ovNetHostAddress(nullptr, nullptr), -1);
}

TEST(NetError, PrintsPrefixTextBlankNewline) {
    char tmpl[] = "/tmp/ovnet-err-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    // Text buffered earlier must reach the real stderr before descriptor 2 is pointed at the
    // scratch file.
    fflush(stderr);
    int saved = dup(2);
    dup2(fd, 2);
    errno = ECONNREFUSED;
    ovNetPrintError("socket");
    // Saved at once, since later calls may change errno; the second print also needs it still set
    // to ECONNREFUSED.
    const int after = errno;
    ovNetPrintError(nullptr);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char buf[256] = {0};
    // Reads from offset 0 explicitly, because the writes through descriptor 2 moved the file
    // offset they share with fd.
    ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    close(fd);
    unlink(tmpl);
    ASSERT_GT(n, 0);
    // A null prefix prints as an empty one, so the second line starts with the colon.
    std::string expect = std::string("socket: ") + strerror(ECONNREFUSED) + " \n" + ": " +
                         strerror(ECONNREFUSED) + " \n";
    EXPECT_EQ(std::string(buf, (size_t)n), expect);
    EXPECT_EQ(after, ECONNREFUSED);
}

}  // namespace
