// mibscan: asks one SNMP agent for MIB-II groups and tables and prints them.
//
//   mibscan host community keyword...
//   mibscan -h | --help | --version
//
// Each keyword selects a section; the sections always run in one fixed order.
// Exit code 0 after a complete report (and after help or version), 1 on
// every failure, a wrong command line included.
#include <stdio.h>
#include <string.h>

#include "mibscan.h"
#include "orvane/cli.h"
#include "orvane/net.h"

namespace {
enum Section { SYS, IP, UDP, TCP, ICMP, IPROUTE, IPADDR, TCPTAB, ARPTAB, IFTAB, CONF, UDPTAB, MEDIATAB, SECTIONS };

// Keywords in the order they are matched.
const char *const kKeywords[SECTIONS] = {"sys",    "ip",     "udp",    "tcp",    "icmp", "iproute", "ipaddr",
                                         "tcptab", "arptab", "iftab", "conf",   "udptab", "mediatab"};

// The order the sections run in, whatever the command line's order.
const Section kRunOrder[SECTIONS] = {IPROUTE, TCPTAB, IPADDR, ARPTAB, IFTAB, SYS,     IP,
                                     ICMP,    UDP,    UDPTAB, TCP,    CONF,  MEDIATAB};

uint16_t gFlags[SECTIONS];

const char *const kUsage[] = {
    "usage:  %s host community [sys][ip][icmp][udp][tcp][tcptab][udptab][iproute]\n",
    "                           [ipaddr][arptab][iftab][mediatab]\n",
    "sys     - get system group MIB variables\n",
    "ip      - get ip group MIB variables\n",
    "icmp    - get icmp group MIB variables\n",
    "udp     - get udp group MIB variables\n",
    "tcp     - get tcp group MIB variables\n",
    "tcptab  - get tcp connection table\n",
    "udptab  - get udp listener table\n",
    "iproute - get ip routing table\n",
    "ipaddr  - get ip address table\n",
    "arptab  - get arp table\n",
    "iftab   - get interface table\n",
    "mediatab- get net to media table\n",
};
const char kManual[] = "See mibscan(1) for the report, the peers it needs and the exit codes.\n";
const size_t kHelpSize = 1024;  // the usage and kManual with room to spare

// The text --help prints: the usage with the command's own name (not the
// path it was started by) and where the manual is.
const char *helpText(char *buf, size_t size) {
    int n = snprintf(buf, size, kUsage[0], "mibscan");
    for (size_t i = 1; i < sizeof kUsage / sizeof kUsage[0] && n >= 0 && static_cast<size_t>(n) < size; i++) {
        n += snprintf(buf + n, size - static_cast<size_t>(n), "%s", kUsage[i]);
    }
    if (n >= 0 && static_cast<size_t>(n) < size) {
        snprintf(buf + n, size - static_cast<size_t>(n), "%s", kManual);
    }
    return buf;
}

int usage(const char *prog) {
    printf(kUsage[0], prog);
    for (size_t i = 1; i < sizeof kUsage / sizeof kUsage[0]; i++) {
        fputs(kUsage[i], stdout);
    }
    return 1;
}

void runSection(Section s) {
    switch (s) {
    case SYS: walk_MIB_group(&kSystemGroup); break;
    case IP: walk_MIB_group(&kIpGroup); break;
    case UDP: walk_MIB_group(&kUdpGroup); break;
    case TCP: walk_MIB_group(&kTcpGroup); break;
    case ICMP: walk_MIB_group(&kIcmpGroup); break;
    case IPROUTE: walk_MIB_table(&kIpRouteTable); break;
    case IPADDR: walk_MIB_table(&kIpAddrTable); break;
    case TCPTAB: walk_MIB_table(&kTcpConnTable); break;
    case ARPTAB: walk_MIB_table(&kArpTable); break;
    case IFTAB: walk_MIB_table(&kIfTable); break;
    case CONF: walk_machine_conf(); break;
    case UDPTAB: walk_MIB_table(&kUdpTable); break;
    case MEDIATAB: walk_MIB_table(&kMediaTable); break;
    case SECTIONS: break;
    }
}
}  // namespace

int main(int argc, char **argv) {
    const char *prog = argc > 0 ? argv[0] : "mibscan";
    // -h, --help and --version stand alone; after a host they are words of
    // the report's command line like any other.
    if (argc == 2) {
        char help[kHelpSize];
        ovCliHelpVersion(argc, argv, "mibscan", helpText(help, sizeof help), 1);
    }
    if (argc < 4) {
        return usage(prog);
    }
    const char *host = argv[1];
    snmp_community = argv[2];
    for (int i = 3; i < argc; i++) {
        int s = 0;
        while (s < SECTIONS && strcmp(argv[i], kKeywords[s]) != 0) {
            s++;
        }
        if (s == SECTIONS) {
            return usage(prog);
        }
        // The flag stops at its top: a keyword named 65536 times still runs.
        if (gFlags[s] < UINT16_MAX) {
            gFlags[s]++;
        }
    }
    // The socket library needs no start-up here; a missing stack shows up
    // when the port is created.
    open_SNMP_reqid();
    uint32_t addr = 0;
    if (ovNetHostAddress(host, &addr) != 0) {
        fprintf(stderr, "unknown host:  %s\n", host);
        return 1;
    }
    if (create_SNMP_port(addr) != 0) {
        fprintf(stderr, "%s:  could not bind UDP port for requests\n", prog);
        return 1;
    }
    for (Section s : kRunOrder) {
        if (gFlags[s] != 0) {
            runSection(s);
        }
    }
    close_SNMP_port();
    return 0;
}
