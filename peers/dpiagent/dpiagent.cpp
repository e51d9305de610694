// dpiagent: plays the SNMP agent's side of one DPI session on loopback, to
// check the example subagent from end to end.
//
//   dpiagent [--udp <address>] [--community <name>]
//
// It listens for DPI connections on a free TCP port of 127.0.0.1 and prints
// "ready <port>\n" on standard output. It answers one SNMPv1 GetRequest for
// dpiPort.0 on UDP <address>:161 (default 127.0.0.1) with that port, accepts
// the subagent's connection, checks its REGISTER and TRAP octet for octet,
// sends GET, GET_NEXT and SET requests and checks each RESPONSE, then hangs
// up. Every packet here is written out by hand, independently of the library.
// Exit code 0 and "dpiagent: ok\n" when every check passed; 1 with a line on
// standard error naming the first mismatch; every wait ends after 10 s.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dpi_octets.h"

namespace {

constexpr int kWaitMs = 10000;
const char kSubtree[] = "1.3.6.1.4.1.4242.1.";

[[noreturn]] void fail(const std::string &what) {
    fprintf(stderr, "dpiagent: %s\n", what.c_str());
    exit(1);
}

void waitReadable(int sock, const char *what) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) {
        fail(std::string("no ") + what + " within 10 s");
    }
}

// The GetResponse carrying port as a BER INTEGER (a leading 00 keeps it positive).
Bytes portAnswer(const std::string &community, unsigned port) {
    Bytes value = {(unsigned char)(port >> 8), (unsigned char)port};
    if (value[0] & 0x80) {
        value.insert(value.begin(), 0x00);
    }
    const Bytes oid = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x02, 0x02, 0x01, 0x01, 0x00};
    const Bytes integer = cat({{0x02, (unsigned char)value.size()}, value});
    const Bytes vb = cat({{0x30, (unsigned char)(oid.size() + integer.size())}, oid, integer});
    const Bytes vbl = cat({{0x30, (unsigned char)vb.size()}, vb});
    const Bytes pdu = cat({{0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00}, vbl});
    const Bytes body = cat({{0x02, 0x01, 0x00, 0x04, (unsigned char)community.size()},
                            Bytes(community.begin(), community.end()),
                            {0xA2, (unsigned char)pdu.size()}, pdu});
    return cat({{0x30, (unsigned char)body.size()}, body});
}

void answerPortQuery(int udp, const std::string &community, unsigned port) {
    waitReadable(udp, "port query");
    unsigned char buf[1024];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    const ssize_t n = recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fl);
    if (n <= 0) {
        fail("port query could not be read");
    }
    const Bytes got(buf, buf + n);
    if (got != dpiPortRequest(community)) {
        fail("port query: expected " + hex(dpiPortRequest(community), "") + " got " + hex(got, ""));
    }
    const Bytes answer = portAnswer(community, port);
    sendto(udp, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&from), fl);
}

void readExactly(int sock, unsigned char *p, size_t n, const char *what) {
    size_t got = 0;
    while (got < n) {
        waitReadable(sock, what);
        const ssize_t r = recv(sock, p + got, n - got, 0);
        if (r <= 0) {
            fail(std::string("connection ended before the ") + what);
        }
        got += (size_t)r;
    }
}

Bytes readPacket(int sock, const char *what) {
    unsigned char len[2];
    readExactly(sock, len, 2, what);
    Bytes p(2 + ((size_t)len[0] << 8 | len[1]));
    p[0] = len[0];
    p[1] = len[1];
    readExactly(sock, p.data() + 2, p.size() - 2, what);
    return p;
}

void expectPacket(int sock, const char *what, const Bytes &expect) {
    const Bytes got = readPacket(sock, what);
    if (got != expect) {
        fail(std::string(what) + ": expected " + hex(expect, "") + " got " + hex(got, ""));
    }
}

void sendPacket(int sock, const Bytes &p) {
    if (send(sock, p.data(), p.size(), MSG_NOSIGNAL) != (ssize_t)p.size()) {
        fail("request could not be sent");
    }
}

Bytes response(unsigned code, const Bytes &binds) { return packet(5, cat({{(unsigned char)code}, binds})); }

Bytes oidIn(int object) { return text(std::string(kSubtree) + std::to_string(object) + ".0"); }
std::string oidText(int object) { return std::string(kSubtree) + std::to_string(object) + ".0"; }

// The session after the connection: the subagent's packets, then requests.
void session(int conn) {
    expectPacket(conn, "REGISTER", packet(6, text(kSubtree)));
    expectPacket(conn, "TRAP",
                 packet(4, cat({{0, 0, 0, 6, 0, 0, 0, 1}, text("1.3.6.1.4.1.4242"),
                                varBind(oidText(5), 0x87, {0, 0, 0, 1})})));

    struct Exchange {
        const char *what;
        Bytes request;
        Bytes answer;
    } const script[] = {
        {"RESPONSE to GET", packet(1, oidIn(1)),
         response(0, varBind(oidText(1), 0x00, {'e', 'x', 'a', 'm', 'p', 'l', 'e'}))},
        {"RESPONSE to GET_NEXT of object 1", packet(2, cat({oidIn(1), text(kSubtree)})),
         response(0, varBind(oidText(2), 0x81, {0xff, 0xff, 0xff, 0xd6}))},
        {"RESPONSE to GET_NEXT of object 2", packet(2, cat({oidIn(2), text(kSubtree)})),
         response(0, varBind(oidText(3), 0x86, {0, 0, 0, 2}))},
        {"RESPONSE to GET_NEXT of object 3", packet(2, cat({oidIn(3), text(kSubtree)})),
         response(0, varBind(oidText(4), 0x85, {127, 0, 0, 1}))},
        {"RESPONSE to GET_NEXT past the end", packet(2, cat({oidIn(4), text(kSubtree)})),
         response(2, {})},
        {"RESPONSE to GET_NEXT of the subtree", packet(2, cat({text("1.3.6.1.4.1.4242.1"), text(kSubtree)})),
         response(0, varBind(oidText(1), 0x00, {'e', 'x', 'a', 'm', 'p', 'l', 'e'}))},
        {"RESPONSE to GET of a missing object", packet(1, oidIn(9)), response(2, {})},
        {"RESPONSE to SET", packet(3, varBind(oidText(1), 0x02, {'x'})), response(2, {})},
    };
    for (const Exchange &e : script) {
        sendPacket(conn, e.request);
        expectPacket(conn, e.what, e.answer);
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string udpAddress = "127.0.0.1";
    std::string community = "public";
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--udp") == 0 && i + 1 < argc) {
            udpAddress = argv[++i];
        } else if (strcmp(argv[i], "--community") == 0 && i + 1 < argc) {
            community = argv[++i];
        } else {
            fprintf(stderr, "usage: dpiagent [--udp <address>] [--community <name>]\n");
            return 1;
        }
    }

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tl = sizeof tcp;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&tcp), sizeof tcp) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&tcp), &tl) != 0) {
        fail(std::string("cannot listen: ") + strerror(errno));
    }
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in snmp{};
    snmp.sin_family = AF_INET;
    snmp.sin_port = htons(161);
    if (udp < 0 || inet_pton(AF_INET, udpAddress.c_str(), &snmp.sin_addr) != 1 ||
        bind(udp, reinterpret_cast<sockaddr *>(&snmp), sizeof snmp) != 0) {
        fail("cannot bind UDP " + udpAddress + ":161: " + strerror(errno));
    }
    const unsigned port = ntohs(tcp.sin_port);
    printf("ready %u\n", port);
    fflush(stdout);

    answerPortQuery(udp, community, port);
    waitReadable(listener, "DPI connection");
    const int conn = accept(listener, nullptr, nullptr);
    if (conn < 0) {
        fail(std::string("accept: ") + strerror(errno));
    }
    session(conn);
    close(conn);
    close(listener);
    close(udp);
    printf("dpiagent: ok\n");
    return 0;
}
