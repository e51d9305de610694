// dpiagent: plays the SNMP agent's side of one DPI session on loopback, to
// check the example subagent from end to end.
//
// It listens for DPI connections on a free TCP port of 127.0.0.1 and prints
// "ready <port>\n" on standard output. It answers one SNMPv1 GetRequest for
// dpiPort.0 on UDP <address>:161 (default 127.0.0.1) with that port, accepts
// the subagent's connection, checks its REGISTER and TRAP octet for octet,
// sends GET, GET_NEXT and SET requests and checks each RESPONSE, then hangs
// up. Every packet here is written out by hand (dpi_octets.h), independently
// of the library. Exit code 0 and "dpiagent: ok\n" when every check passed;
// 1 with a line on standard error naming the first mismatch or failure; 2 for
// a bad command line. Every wait ends after 10 s.
#include <arpa/inet.h>
#include <errno.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "dpi_octets.h"
#include "orvane/cli.h"

namespace {

const char kName[] = "dpiagent";
const char kUsage[] =
    "usage: dpiagent [--udp ADDRESS] [--community NAME]\n"
    "Plays the SNMP agent's side of one DPI session for dpi_example_subagent:\n"
    "answers its dpiPort query on UDP ADDRESS:161 (default 127.0.0.1; binding\n"
    "port 161 needs root or a network namespace of one's own) with a free TCP\n"
    "port of 127.0.0.1, printed as \"ready PORT\", then checks the session.\n"
    "  --udp ADDRESS     IPv4 address for the dpiPort query (default 127.0.0.1)\n"
    "  --community NAME  community the query must carry (default public)\n"
    "  -h, --help        this text\n"
    "  --version         the kit's version\n";

// Bounds one poll, not a packet or the session: readExactly waits anew for each piece that
// arrives. The "10 s" in waitReadable's message is written out separately, so both change
// together.
constexpr int kWaitMs = 10000;
// The final dot belongs to the text: the expected REGISTER and every GET_NEXT carry it, and
// oidText appends the object number straight after it.
const char kSubtree[] = "1.3.6.1.4.1.4242.1.";

// Packet types of the session.
enum : unsigned { kGet = 1, kGetNext = 2, kSet = 3, kTrap = 4, kResponse = 5, kRegister = 6 };

void printHex(const Bytes &b) {
    for (unsigned char c : b) {
        fprintf(stderr, "%02x", c);
    }
}

// What was expected and what came, run-together hex, then exit 1.
[[noreturn]] void mismatch(const char *what, const Bytes &expect, const Bytes &got) {
    fprintf(stderr, "%s: %s: expected ", kName, what);
    printHex(expect);
    fprintf(stderr, " got ");
    printHex(got);
    fputc('\n', stderr);
    exit(1);
}

// Called before each recvfrom, recv and accept, which would otherwise block without limit on a
// silent peer. A peer that hangs up also wakes poll, so the end of the connection is noticed by
// the read that follows.
void waitReadable(int sock, const char *what) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) {
        ovCliFail(kName, "no %s within 10 s", what);
    }
}

void answerPortQuery(int udp, const std::string &community, unsigned port) {
    waitReadable(udp, "dpiPort query on UDP port 161");
    unsigned char buf[1024];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    const ssize_t n = recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fl);
    if (n <= 0) {
        // An empty datagram sets no errno, so it gets its own text.
        ovCliFail(kName, "dpiPort query could not be read: %s", n < 0 ? strerror(errno) : "empty datagram");
    }
    const Bytes got(buf, buf + n);
    if (got != dpiPortRequest(community)) {
        mismatch("dpiPort query", dpiPortRequest(community), got);
    }
    // The port as a BER INTEGER; a leading 00 keeps it positive.
    Bytes value = {(unsigned char)(port >> 8), (unsigned char)port};
    // BER integers are signed, so a set top bit would read as negative. Port 40000 is 9C 40 and
    // goes out as 00 9C 40; port 8080 is 1F 90 and stays two octets.
    if (value[0] & 0x80) {
        value.insert(value.begin(), 0x00);
    }
    const Bytes answer = dpiPortAnswer(community, value);
    // Goes back to the address recvfrom stored, because the query's source port is not known
    // beforehand.
    if (sendto(udp, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), fl) < 0) {
        ovCliFail(kName, "dpiPort answer could not be sent: %s", strerror(errno));
    }
}

// TCP keeps no packet borders, so one recv may return only part of what was asked; the loop goes
// on until n octets are in. With n of 0 it returns without touching the socket.
void readExactly(int sock, unsigned char *p, size_t n, const char *what) {
    size_t got = 0;
    while (got < n) {
        waitReadable(sock, what);
        const ssize_t r = recv(sock, p + got, n - got, 0);
        if (r <= 0) {
            ovCliFail(kName, "connection ended before the %s", what);
        }
        got += (size_t)r;
    }
}

Bytes readPacket(int sock, const char *what) {
    unsigned char len[2];
    readExactly(sock, len, 2, what);
    // The length field is big-endian and does not count itself: 01 02 announces 258 more octets
    // and makes a vector of 260. The field stays in the result so that comparing whole packets
    // checks it too.
    Bytes p(2 + ((size_t)len[0] << 8 | len[1]));
    p[0] = len[0];
    p[1] = len[1];
    readExactly(sock, p.data() + 2, p.size() - 2, what);
    return p;
}

void expectPacket(int sock, const char *what, const Bytes &expect) {
    const Bytes got = readPacket(sock, what);
    if (got != expect) {
        mismatch(what, expect, got);
    }
}

// MSG_NOSIGNAL turns a write to a closed connection into an error that can be reported, where
// SIGPIPE would end the program without a message. A short count is a failure as well, not
// resumed.
void sendPacket(int sock, const Bytes &p) {
    if (send(sock, p.data(), p.size(), MSG_NOSIGNAL) != (ssize_t)p.size()) {
        ovCliFail(kName, "request could not be sent to the subagent: %s", strerror(errno));
    }
}

// The octets of the parts, one after the other.
Bytes join(const Bytes &a, const Bytes &b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Object 5 gives "1.3.6.1.4.1.4242.1.5.0".
std::string oidText(int object) { return std::string(kSubtree) + std::to_string(object) + ".0"; }

// The code comes ahead of the binds. Code 2 without binds makes the whole packet 00 05 02 01 01 05
// 02.
Bytes response(unsigned code, const Bytes &binds) { return packet(kResponse, join({(unsigned char)code}, binds)); }
// The start point and the subtree each keep their own NUL, which is what separates them in the
// body.
Bytes getNext(const std::string &oid) { return packet(kGetNext, join(text(oid), text(kSubtree))); }

// The session after the connection: the subagent's packets, then requests.
void session(int conn) {
    // REGISTER has to come first and TRAP right after it; neither is answered.
    expectPacket(conn, "REGISTER", packet(kRegister, text(kSubtree)));
    expectPacket(conn, "TRAP",
                 packet(kTrap, join(join({0, 0, 0, 6, 0, 0, 0, 1}, text("1.3.6.1.4.1.4242")),
                                    varBind(oidText(5), 0x87, {0, 0, 0, 1}))));

    const Bytes example = {'e', 'x', 'a', 'm', 'p', 'l', 'e'};
    // The GET_NEXT steps walk objects 1 to 4 and then expect code 2, so object 5, which the trap
    // carries, must not turn up in the walk. A new readable object changes the answer of the step
    // before it.
    struct Exchange {
        const char *what;
        Bytes request;
        Bytes answer;
    } const script[] = {
        {"RESPONSE to GET", packet(kGet, text(oidText(1))), response(0, varBind(oidText(1), 0x00, example))},
        {"RESPONSE to GET_NEXT of object 1", getNext(oidText(1)),
         response(0, varBind(oidText(2), 0x81, {0xff, 0xff, 0xff, 0xd6}))},
        {"RESPONSE to GET_NEXT of object 2", getNext(oidText(2)),
         response(0, varBind(oidText(3), 0x86, {0, 0, 0, 2}))},
        {"RESPONSE to GET_NEXT of object 3", getNext(oidText(3)),
         response(0, varBind(oidText(4), 0x85, {127, 0, 0, 1}))},
        {"RESPONSE to GET_NEXT past the end", getNext(oidText(4)), response(2, {})},
        {"RESPONSE to GET_NEXT of the subtree", getNext("1.3.6.1.4.1.4242.1"),
         response(0, varBind(oidText(1), 0x00, example))},
        {"RESPONSE to GET of a missing object", packet(kGet, text(oidText(9))), response(2, {})},
        {"RESPONSE to SET", packet(kSet, varBind(oidText(1), 0x02, {'x'})), response(2, {})},
    };
    // One request is outstanding at a time. A surplus packet from the subagent would be taken for
    // the answer to the next request and reported under that step's name.
    for (const Exchange &e : script) {
        sendPacket(conn, e.request);
        expectPacket(conn, e.what, e.answer);
    }
}

}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kName, kUsage, 1);
    std::string udpAddress = "127.0.0.1";
    std::string community = "public";
    const option longOptions[] = {
        {"udp", required_argument, nullptr, 'u'},
        {"community", required_argument, nullptr, 'c'},
        {nullptr, 0, nullptr, 0},
    };
    // Keeps getopt_long from printing its own messages; the ovCli calls below report instead.
    opterr = 0;
    // The leading colon makes a missing argument come back as ':' rather than '?', so the two
    // errors can be told apart.
    for (int opt; (opt = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1;) {
        if (opt == 'u') {
            udpAddress = optarg;
        } else if (opt == 'c') {
            community = optarg;
        } else if (opt == ':') {
            // The option lacking its argument is the last word, and optind has already moved past
            // it.
            return ovCliUsageError(kName, kUsage, "option %s needs an argument", argv[optind - 1]);
        } else {
            return ovCliOptionError(kName, kUsage, argv, opt);
        }
    }
    if (optind < argc) {
        return ovCliUsageError(kName, kUsage, "unexpected argument %s", argv[optind]);
    }
    sockaddr_in snmp{};
    snmp.sin_family = AF_INET;
    snmp.sin_port = htons(161);
    if (inet_pton(AF_INET, udpAddress.c_str(), &snmp.sin_addr) != 1) {
        return ovCliUsageError(kName, kUsage, "--udp takes an IPv4 address, not %s", udpAddress.c_str());
    }
    if (community.size() > 93) {
        return ovCliUsageError(kName, kUsage, "--community takes a name of at most 93 octets");
    }

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tl = sizeof tcp;
    // Port 0 from the zeroed address lets the kernel choose a free port, which getsockname then
    // writes back into tcp. Listening starts before the port is given out, so the subagent may
    // connect before accept is reached.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&tcp), sizeof tcp) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&tcp), &tl) != 0) {
        ovCliFail(kName, "cannot listen on a TCP port of 127.0.0.1: %s", strerror(errno));
    }
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    if (udp < 0 || bind(udp, reinterpret_cast<sockaddr *>(&snmp), sizeof snmp) != 0) {
        // Saved first because strerror may change errno, and the hint below tests it again.
        const int err = errno;
        ovCliFail(kName, "cannot bind UDP %s:161: %s%s", udpAddress.c_str(), strerror(err),
             err == EACCES ? " (port 161 needs root or a network namespace of one's own)"
             : err == EADDRINUSE ? " (an SNMP agent already listens there)"
                                 : "");
    }
    const unsigned port = ntohs(tcp.sin_port);
    // Printed once both sockets are bound, so a query sent on seeing this line waits in the
    // socket's queue.
    printf("ready %u\n", port);
    // Output to a pipe is buffered; unflushed, the line would not reach a waiting parent while
    // this program waits for the query.
    fflush(stdout);

    answerPortQuery(udp, community, port);
    waitReadable(listener, "DPI connection");
    const int conn = accept(listener, nullptr, nullptr);
    if (conn < 0) {
        ovCliFail(kName, "cannot accept the DPI connection: %s", strerror(errno));
    }
    // Returns only when every packet matched, since a mismatch exits with 1.
    session(conn);
    close(conn);
    close(listener);
    close(udp);
    printf("dpiagent: ok\n");
    return 0;
}
