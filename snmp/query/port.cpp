// The UDP socket and the exchange of one request with the agent.
//
// A request is sent, then awaited for SNMP_WAIT_MS; it is sent again only
// after a wait that timed out, at most SNMP_ATTEMPTS times in all. Datagrams
// that are not the awaited answer (earlier request-ids, traps, other PDUs)
// are dropped and the wait starts afresh without counting an attempt.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "mibscan.h"
#include "orvane/net.h"

namespace {
int gSock = -1;
sockaddr_in gDest;
}  // namespace

int create_SNMP_port(uint32_t addr) {
    gSock = socket(AF_INET, SOCK_DGRAM, 0);
    if (gSock < 0) {
        ovNetPrintError("create_SNMP_port :: socket");
        return -1;
    }
    sockaddr_in local;
    memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(gSock, reinterpret_cast<sockaddr *>(&local), sizeof local) < 0) {
        ovNetPrintError("create_SNMP_port:  bind");
        close(gSock);
        gSock = -1;
        return -1;
    }
    memset(&gDest, 0, sizeof gDest);
    gDest.sin_family = AF_INET;
    gDest.sin_addr.s_addr = addr;
    gDest.sin_port = htons(SNMP_PORT);
    return 0;
}

void close_SNMP_port(void) {
    if (gSock >= 0) {
        close(gSock);
        gSock = -1;
    }
}

int send_SNMP_request(const unsigned char *buf, int len) {
    int32_t awaited = last_built_SNMP_reqid();
    await_SNMP_reqid(awaited);
    int attempts = 0;
    bool timedOut = true;
    for (;;) {
        if (timedOut) {
            ssize_t sent = sendto(gSock, buf, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr *>(&gDest),
                                  sizeof gDest);
            if (sent != len) {
                return -1;
            }
        }
        int ready = ovNetWaitReadable(&gSock, 1, SNMP_WAIT_MS, nullptr);
        if (ready > 0) {
            unsigned char packet[SNMP_PACKET_SIZE];
            ssize_t got = recvfrom(gSock, packet, sizeof packet, 0, nullptr, nullptr);
            int result = got < 0 ? -1 : parse_SNMP_packet(packet, static_cast<int>(got));
            if (result != -2) {
                return result;
            }
            timedOut = false;
            continue;
        }
        attempts++;
        timedOut = ready == 0;
        if (!(awaited > last_received_SNMP_reqid() && attempts < SNMP_ATTEMPTS)) {
            return -1;
        }
    }
}
