// Host lookup: a dotted IPv4 address, else a name resolved to its first IPv4
// address.
#include "orvane/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

namespace {

// The classic dotted forms (inet_aton's grammar), with nothing after them:
// inet_aton itself stops at the first blank and would take "1.2.3.4 x".
int parseDotted(const char *host, uint32_t *addr) {
    for (const char *p = host; *p != '\0'; p++) {
        const char c = *p;
        const bool ok = (c >= '0' && c <= '9') || c == '.' || c == 'x' || c == 'X' ||
                        (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!ok) {
            return -1;
        }
    }
    in_addr in;
    if (inet_aton(host, &in) == 0) {
        return -1;
    }
    *addr = in.s_addr;
    return 0;
}

int resolveName(const char *host, uint32_t *addr) {
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr) {
        return -1;
    }
    int rc = -1;
    for (addrinfo *ai = res; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr != nullptr) {
            *addr = reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr;
            rc = 0;
            break;
        }
    }
    freeaddrinfo(res);
    return rc;
}

}  // namespace

extern "C" int ovNetHostAddress(const char *host, uint32_t *addr) {
    if (host == nullptr || host[0] == '\0' || addr == nullptr) {
        return -1;
    }
    if (host[0] >= '0' && host[0] <= '9') {
        return parseDotted(host, addr);
    }
    return resolveName(host, addr);
}
