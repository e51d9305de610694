// query_DPI_port: asks an SNMP agent, with one SNMPv1 GetRequest for
// 1.3.6.1.4.1.2.2.1.1.0 over UDP, which TCP port takes DPI connections.
//
// The request is a fixed template with the community name placed into it;
// the answer is not decoded: its last two octets are the port, which holds for
// every port of 128 and up (a BER INTEGER of two or more value octets). An
// answer longer than the 1024-octet buffer gives -1, never a port read from
// the part that fitted.
#include "dpi_internal.h"
#include "orvane/net.h"

#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr uint16_t kSnmpPort = 161;
constexpr int kSends = 3;
constexpr int64_t kWaitMs = 3000;
constexpr size_t kBufferSize = 1024;

// Octet 0 and octets 4..36 are the request's constant parts; octets 1..3
// are placeholders, never copied.
const unsigned char kTemplate[37] = {
    0x30, 0x00, 0x00, 0x00,
    0x02, 0x01, 0x00, 0x04,                                      // version 0, community tag
    0xA0, 0x1B,                                                  // GetRequest-PDU, 27
    0x02, 0x01, 0x01,                                            // request-id 1
    0x02, 0x01, 0x00,                                            // error-status 0
    0x02, 0x01, 0x00,                                            // error-index 0
    0x30, 0x10,                                                  // variable-bindings
    0x30, 0x0E,                                                  // one VarBind
    0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x02, 0x02, 0x01, 0x01, 0x00,  // dpiPort.0
    0x05, 0x00,                                                  // NULL
};
constexpr size_t kTailOffset = 8;
constexpr size_t kTailSize = sizeof kTemplate - kTailOffset;  // 29
// Every length of the request is a one-octet short form, at most 127.
constexpr size_t kMaxCommunity = 127 - 34;

// Assembles the request for community into buf; its length, or 0 when the
// community does not fit the one-octet lengths.
size_t buildRequest(const char *community, unsigned char *buf) {
    const size_t n = strlen(community);
    if (n > kMaxCommunity) {
        return 0;
    }
    size_t pos = 0;
    buf[pos++] = kTemplate[0];
    buf[pos++] = (unsigned char)(n + 34);
    memcpy(buf + pos, kTemplate + 4, 4);
    pos += 4;
    buf[pos++] = (unsigned char)n;
    memcpy(buf + pos, community, n);
    pos += n;
    memcpy(buf + pos, kTemplate + kTailOffset, kTailSize);
    return pos + kTailSize;  // n + 36
}

// Sends the request up to three times; the port from the first answer, or -1.
int exchange(int sock, const sockaddr_in &agent, unsigned char *buf, size_t requestLen) {
    bool answered = false;
    for (int attempt = 0; attempt < kSends && !answered; attempt++) {
        // A lost send shows up as a missing answer, so its result is not needed.
        (void)sendto(sock, buf, requestLen, 0, reinterpret_cast<const sockaddr *>(&agent),
                     sizeof agent);
        answered = ovNetWaitReadable(&sock, 1, kWaitMs, nullptr) > 0;
    }
    if (!answered) {
        return -1;
    }
    // MSG_TRUNC reports the datagram's whole length: the last two octets of a
    // cut answer are not its last two, so an answer that does not fit is refused.
    const ssize_t got = recvfrom(sock, buf, kBufferSize, MSG_TRUNC, nullptr, nullptr);
    if (got < 2 || (size_t)got > kBufferSize) {
        return -1;  // nothing, an error, too short to hold a port, or too long
    }
    return (int)ovGetBe16(buf + got - 2);
}

}  // namespace

extern "C" int query_DPI_port(const char *host, const char *community) {
    if (host == nullptr || community == nullptr) {
        return -1;
    }
    uint32_t address;
    if (ovNetHostAddress(host, &address) != 0) {
        return -1;
    }
    unsigned char buf[kBufferSize];
    const size_t requestLen = buildRequest(community, buf);
    if (requestLen == 0) {
        return -1;
    }
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        return -1;
    }
    int port = -1;
    sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(sock, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0) {
        sockaddr_in agent;
        memset(&agent, 0, sizeof agent);
        agent.sin_family = AF_INET;
        agent.sin_addr.s_addr = address;
        agent.sin_port = htons(kSnmpPort);
        port = exchange(sock, agent, buf, requestLen);
    }
    close(sock);
    return port;
}
