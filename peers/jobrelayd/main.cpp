// jobrelayd: the relay daemon that takes print jobs from the LPD port
// driver and delivers them to LPD servers.
//
//   jobrelayd [-P port]... [-l lpd-port] [-p pid-file]
//
// For every port (-P, repeatable; default \PIPE\LPD0) it makes the
// semaphores "\SEM32<port>\LPR", "\TERM" and "\LPRRC" and then the pipe of
// that name; the result table "\SHAREMEM\LPRRC" (1000 entries of 8 octets)
// is shared with the daemons of other ports: the first makes it, the last
// removes it. Each job goes to the server named in the port's settings
// ("LPDDATA" in the profile): Server is "host" or "host:port"; -l sets the
// port used when it names none (515).
//
// Each port is claimed first: while a live daemon serves one of the ports,
// this one refuses to start and touches nothing; objects a killed daemon
// left are replaced. SIGTERM, SIGINT or SIGHUP stops it and removes every
// object it made. With -p the pid is written once the objects exist.
// Exit codes: 0 after a clean stop, 1 when the ports cannot be claimed or
// the objects cannot be made, 2 on a bad command line.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "daemon.h"
#include "handoff.h"
#include "orvane/cli.h"
#include "orvane/shm.h"
#include "relayd.h"

namespace {
const char kProg[] = "jobrelayd";
const char kDefaultPort[] = "\\PIPE\\LPD0";
constexpr size_t kTableEntries = 1000;  // ports \PIPE\LPD0 .. \PIPE\LPD999
constexpr size_t kTableSize = kTableEntries * LPR_ENTRY_SIZE;
constexpr size_t kMaxPorts = 100;

const char kUsage[] =
    "usage: jobrelayd [-P port]... [-l lpd-port] [-p pid-file]\n"
    "  -P port      serve this port (repeatable; default \\PIPE\\LPD0)\n"
    "  -l lpd-port  TCP port of LPD servers whose setting names none (515)\n"
    "  -p pid-file  write the daemon's pid there once it serves\n";

// The shared result table: made by its first user, opened by later ones.
OvRc openTable(int first, void *ctx) {
    void **table = static_cast<void **>(ctx);
    if (first) {
        ovShmRemove(LprRcName);  // a dead daemon's
        return ovShmCreate(LprRcName, kTableSize, table);
    }
    size_t size = 0;
    OvRc rc = ovShmOpen(LprRcName, table, &size);
    if (rc == OV_OK && size < kTableSize) {
        ovShmClose(*table);
        *table = nullptr;
        rc = OV_ERROR_CORRUPT;
    }
    return rc;
}

void removeTable(void *) {
    ovShmRemove(LprRcName);
}
}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kProg, kUsage, 1);
    std::vector<const char *> names;
    const char *pidFile = nullptr;
    long lpdPort = 515;
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, ":P:l:p:")) != -1) {
        if (opt == 'P') {
            if (names.size() >= kMaxPorts) {
                return ovCliUsageError(kProg, kUsage, "more than %zu ports", kMaxPorts);
            }
            names.push_back(optarg);
        } else if (opt == 'l') {
            char *end = nullptr;
            lpdPort = strtol(optarg, &end, 10);
            if (end == optarg || *end != '\0' || lpdPort < 1 || lpdPort > 65535) {
                return ovCliUsageError(kProg, kUsage, "-l takes a TCP port from 1 to 65535, not %s", optarg);
            }
        } else if (opt == 'p') {
            pidFile = optarg;
        } else {
            return ovCliOptionError(kProg, kUsage, argv, opt);
        }
    }
    if (optind != argc) {
        return ovCliUsageError(kProg, kUsage, "unexpected argument %s", argv[optind]);
    }
    if (names.empty()) {
        names.push_back(kDefaultPort);
    }

    // Stop signals are waited for below; every thread inherits the mask.
    sigset_t stopSet;
    daemonBlockStopSignals(&stopSet);
    signal(SIGPIPE, SIG_IGN);

    std::vector<RelayPort> ports(names.size());
    std::vector<DaemonClaim> claims(names.size());
    for (DaemonClaim &c : claims) {
        c.fd = -1;
    }
    bool ok = true;
    for (size_t i = 0; i < names.size() && ok; ++i) {
        ok = relayCheckPort(&ports[i], names[i], kTableEntries) && daemonClaimOrSay(kProg, names[i], &claims[i]);
    }
    DaemonShare share;
    share.fd = -1;
    void *table = nullptr;
    if (ok) {
        OvRc rc = daemonShareJoin(LprRcName, &share, openTable, &table);
        if (rc != OV_OK) {
            fprintf(stderr, "%s: cannot make or open %s: %s (%u)\n", kProg, LprRcName, ovErrorText(rc), rc);
            ok = false;
        }
    }
    for (size_t i = 0; i < names.size() && ok; ++i) {
        ok = relayMakeObjects(&ports[i]);
    }
    std::atomic<bool> stop{false};
    RelayConfig cfg = {static_cast<uint8_t *>(table), kTableSize, static_cast<uint16_t>(lpdPort), &stop};
    int exitCode = 1;
    if (ok && pidFile != nullptr && !daemonWritePidFile(pidFile)) {
        fprintf(stderr, "%s: cannot write %s: %s\n", kProg, pidFile, strerror(errno));
    } else if (ok) {
        std::vector<std::thread> threads;
        for (RelayPort &p : ports) {
            threads.emplace_back(relayServe, &p, &cfg);
        }
        daemonWaitStop(&stopSet);
        stop.store(true);
        for (std::thread &t : threads) {
            t.join();
        }
        exitCode = 0;
    }
    for (RelayPort &p : ports) {
        relayClosePort(&p);
    }
    if (table != nullptr) {
        ovShmClose(table);
    }
    if (share.fd >= 0) {
        daemonShareLeave(&share, removeTable, nullptr);
    }
    if (pidFile != nullptr && exitCode == 0) {
        daemonRemovePidFile(pidFile);
    }
    for (DaemonClaim &c : claims) {
        if (c.fd >= 0) {
            daemonUnclaim(&c);
        }
    }
    return exitCode;
}
