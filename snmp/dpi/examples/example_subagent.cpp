// dpi_example_subagent: a minimal SNMP DPI subagent built on agentlib.
//
//   dpi_example_subagent [-d] <agent host> <community>
//
// It asks the agent for its DPI port (query_DPI_port), connects to it over
// TCP, registers the subtree 1.3.6.1.4.1.4242.1., announces itself with an
// enterprise-specific trap and then answers every request the agent forwards:
// GET and GET_NEXT from the table of objects below, SET with noSuchName (the
// objects are read-only). -d turns the library's trace on (standard output).
// Exit codes: 0 when the agent closed the connection, 1 on any failure (no
// DPI port, no connection, a failed send, a malformed packet stream), 2 for
// a bad command line.
#include "agentlib.h"
#include "orvane/cli.h"
#include "orvane/net.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kProgram[] = "dpi_example_subagent";
const char kUsage[] =
    "usage: dpi_example_subagent [-d] HOST COMMUNITY\n"
    "A small SNMP DPI subagent: asks the agent on HOST (UDP port 161, community\n"
    "COMMUNITY) for its DPI port, connects, registers 1.3.6.1.4.1.4242.1., sends\n"
    "a trap and answers the agent's requests until it hangs up. The agent must\n"
    "publish dpiPort and take DPI connections; the kit's DPI agent stand-in\n"
    "dpiagent does.\n"
    "  -d         trace every packet received (standard output)\n"
    "  -h, --help this text\n"
    "  --version  the kit's version\n";
const char kSubtree[] = "1.3.6.1.4.1.4242.1.";
const char kEnterprise[] = "1.3.6.1.4.1.4242";

// SNMPv1 error status in a RESPONSE.
constexpr int kNoError = 0;
constexpr int kNoSuchName = 2;
// Generic trap number of an enterprise-specific trap.
constexpr int kEnterpriseSpecific = 6;

// Largest packet on the wire: the length field counts up to 65535 octets.
constexpr size_t kMaxPacket = 2 + 0xffff;

unsigned long requestsAnswered = 0;

// The agent's DPI end, "HOST port PORT", for messages.
char peerText[300] = "";

enum class Value { Text, Number, Requests, Address };

// The objects served, in object-identifier order.
struct Object {
    const char *oid;
    Value value;
};
const Object kObjects[] = {
    {"1.3.6.1.4.1.4242.1.1.0", Value::Text},     // a description
    {"1.3.6.1.4.1.4242.1.2.0", Value::Number},   // a signed constant
    {"1.3.6.1.4.1.4242.1.3.0", Value::Requests}, // requests answered so far
    {"1.3.6.1.4.1.4242.1.4.0", Value::Address},  // the loopback address
};

// Compares two dotted object identifiers component by component; a text
// that is not a number ends the identifier there.
int compareOid(const char *a, const char *b) {
    for (;;) {
        char *ea;
        char *eb;
        const unsigned long x = strtoul(a, &ea, 10);
        const unsigned long y = strtoul(b, &eb, 10);
        const bool endA = ea == a;
        const bool endB = eb == b;
        if (endA || endB) {
            return endA == endB ? 0 : (endA ? -1 : 1);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
        a = *ea == '.' ? ea + 1 : ea;
        b = *eb == '.' ? eb + 1 : eb;
    }
}

// A one-element var-bind list holding the object's current value.
snmp_dpi_set_packet *valueOf(const Object &o) {
    switch (o.value) {
    case Value::Text: {
        static const char text[] = "example";
        return mkDPIset(o.oid, SNMP_TYPE_TEXT, (int)strlen(text), text);
    }
    case Value::Number: {
        const int32_t n = -42;
        return mkDPIset(o.oid, SNMP_TYPE_NUMBER, 4, &n);
    }
    case Value::Requests: {
        const uint32_t n = (uint32_t)requestsAnswered;
        return mkDPIset(o.oid, SNMP_TYPE_COUNTER, 4, &n);
    }
    case Value::Address: {
        const uint32_t a = htonl(INADDR_LOOPBACK);  // stored in network order
        return mkDPIset(o.oid, SNMP_TYPE_INTERNET, 4, &a);
    }
    }
    return nullptr;
}

const Object *findExact(const char *oid) {
    for (const Object &o : kObjects) {
        if (strcmp(o.oid, oid) == 0) {
            return &o;
        }
    }
    return nullptr;
}

const Object *findNext(const char *oid) {
    for (const Object &o : kObjects) {
        if (compareOid(o.oid, oid) > 0) {
            return &o;
        }
    }
    return nullptr;
}

bool sendAll(int sock, const unsigned char *p, size_t n) {
    while (n > 0) {
        const ssize_t sent = send(sock, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        p += sent;
        n -= (size_t)sent;
    }
    return true;
}

// Sends a built packet (2 + its length field octets).
bool sendPacket(int sock, const unsigned char *packet, const char *what) {
    if (packet == nullptr) {
        fprintf(stderr, "%s: could not build the %s packet\n", kProgram, what);
        return false;
    }
    const size_t n = 2 + ((size_t)packet[0] << 8 | packet[1]);
    if (!sendAll(sock, packet, n)) {
        fprintf(stderr, "%s: cannot send the %s packet to %s: %s\n", kProgram, what, peerText, strerror(errno));
        return false;
    }
    return true;
}

// Reads exactly n octets; 1 done, 0 end of stream before the first octet,
// -1 error or end of stream inside.
int readExactly(int sock, unsigned char *p, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = recv(sock, p + got, n - got, 0);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return got == 0 && r == 0 ? 0 : -1;
        }
        got += (size_t)r;
    }
    return 1;
}

// Answers one request; false when the answer could not be sent.
bool answer(int sock, const snmp_dpi_hdr *hdr) {
    const Object *o = nullptr;
    switch (hdr->packet_type) {
    case SNMP_DPI_GET:
        if (hdr->packet_body != nullptr) {
            o = findExact(static_cast<const snmp_dpi_get_packet *>(hdr->packet_body)->object_id);
        }
        break;
    case SNMP_DPI_GET_NEXT:
        if (hdr->packet_body != nullptr) {
            o = findNext(static_cast<const snmp_dpi_next_packet *>(hdr->packet_body)->object_id);
        }
        break;
    case SNMP_DPI_SET:
        break;  // read-only objects
    default:
        return true;  // nothing to answer
    }
    snmp_dpi_set_packet *binds = o != nullptr ? valueOf(*o) : nullptr;
    const int status = binds != nullptr ? kNoError : kNoSuchName;
    // mkDPIresponse takes the list over, whatever happens.
    const bool ok = sendPacket(sock, mkDPIresponse(status, binds), "RESPONSE");
    requestsAnswered++;
    return ok;
}

int connectTo(const char *host, int port) {
    uint32_t addr;
    if (ovNetHostAddress(host, &addr) != 0) {
        fprintf(stderr, "%s: unknown host %s\n", kProgram, host);
        return -1;
    }
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        fprintf(stderr, "%s: cannot make a TCP socket: %s\n", kProgram, strerror(errno));
        return -1;
    }
    sockaddr_in to;
    memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr;
    to.sin_port = htons((uint16_t)port);
    if (connect(sock, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        const int err = errno;
        // An agent that answers SNMP but takes no DPI connections gives a
        // port from its refusal's octets, which nothing listens on.
        fprintf(stderr, "%s: cannot connect to the DPI port of %s: %s%s\n", kProgram, peerText, strerror(err),
                err == ECONNREFUSED ? " (the agent takes no DPI connections; use the DPI agent stand-in dpiagent)"
                                    : "");
        close(sock);
        return -1;
    }
    return sock;
}

// Serves requests until the agent hangs up. The exit code.
int serve(int sock) {
    static unsigned char packet[kMaxPacket];
    for (;;) {
        int r = readExactly(sock, packet, 2);
        if (r == 0) {
            return 0;
        }
        const size_t len = (size_t)packet[0] << 8 | packet[1];
        if (r < 0 || readExactly(sock, packet + 2, len) != 1) {
            fprintf(stderr, "%s: connection to %s lost inside a packet\n", kProgram, peerText);
            return 1;
        }
        snmp_dpi_hdr *hdr = pDPIpacket(packet);
        if (hdr == nullptr) {
            fprintf(stderr, "%s: %s sent a packet of an unsupported DPI level\n", kProgram, peerText);
            return 1;
        }
        const bool ok = answer(sock, hdr);
        fDPIparse(hdr);
        if (!ok) {
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kProgram, kUsage, 1);
    opterr = 0;
    for (int opt; (opt = getopt(argc, argv, ":d")) != -1;) {
        if (opt != 'd') {
            return ovCliOptionError(kProgram, kUsage, argv, opt);
        }
        DPIdebug(1);
    }
    if (argc - optind != 2) {
        return ovCliUsageError(kProgram, kUsage, argc - optind < 2 ? "missing %s" : "unexpected argument %s",
                               argc - optind == 0   ? "HOST and COMMUNITY"
                               : argc - optind == 1 ? "COMMUNITY"
                                                    : argv[optind + 2]);
    }
    const char *host = argv[optind];
    const char *community = argv[optind + 1];

    const int port = query_DPI_port(host, community);
    if (port < 0) {
        fprintf(stderr,
                "%s: no DPI port from %s: no answer to the dpiPort query on UDP port 161 with community %s "
                "(the agent must publish dpiPort; the DPI agent stand-in dpiagent does)\n",
                kProgram, host, community);
        return 1;
    }
    snprintf(peerText, sizeof peerText, "%.255s port %d", host, port);
    const int sock = connectTo(host, port);
    if (sock < 0) {
        return 1;
    }
    int rc = 1;
    if (sendPacket(sock, mkDPIregister(kSubtree), "REGISTER")) {
        const uint32_t started = 1;
        snmp_dpi_set_packet *info =
            mkDPIset("1.3.6.1.4.1.4242.1.5.0", SNMP_TYPE_GAUGE, 4, &started);
        if (sendPacket(sock, mkDPItrape(kEnterpriseSpecific, 1, info, kEnterprise), "TRAP")) {
            rc = serve(sock);
        }
    }
    close(sock);
    fflush(stdout);
    return rc;
}
