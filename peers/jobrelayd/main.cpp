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

// What the command line asks for.
struct Options {
    std::vector<const char *> names;  // the ports
    const char *pidFile = nullptr;
    long lpdPort = 515;
};

// Reads the command line; 0, or the exit code of a usage error.
int parseOptions(int argc, char **argv, Options *o) {
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, ":P:l:p:")) != -1) {
        if (opt == 'P') {
            if (o->names.size() >= kMaxPorts) {
                return ovCliUsageError(kProg, kUsage, "more than %zu ports", kMaxPorts);
            }
            o->names.push_back(optarg);
        } else if (opt == 'l') {
            char *end = nullptr;
            o->lpdPort = strtol(optarg, &end, 10);
            if (end == optarg || *end != '\0' || o->lpdPort < 1 || o->lpdPort > 65535) {
                return ovCliUsageError(kProg, kUsage, "-l takes a TCP port from 1 to 65535, not %s", optarg);
            }
        } else if (opt == 'p') {
            o->pidFile = optarg;
        } else {
            return ovCliOptionError(kProg, kUsage, argv, opt);
        }
    }
    if (optind != argc) {
        return ovCliUsageError(kProg, kUsage, "unexpected argument %s", argv[optind]);
    }
    if (o->names.empty()) {
        o->names.push_back(kDefaultPort);
    }
    return 0;
}

// Everything the daemon holds, so that one place gives it back.
struct Held {
    std::vector<RelayPort> ports;
    std::vector<DaemonClaim> claims;
    DaemonShare share;
    void *table = nullptr;
};

// Claims every port, joins the result table and makes each port's
// objects; false after a message.
bool setUp(const Options &o, Held *h) {
    h->ports.resize(o.names.size());
    h->claims.resize(o.names.size());
    for (DaemonClaim &c : h->claims) {
        c.fd = -1;
    }
    h->share.fd = -1;
    for (size_t i = 0; i < o.names.size(); ++i) {
        if (!relayCheckPort(&h->ports[i], o.names[i], kTableEntries) ||
            !daemonClaimOrSay(kProg, o.names[i], &h->claims[i])) {
            return false;
        }
    }
    OvRc rc = daemonShareJoin(LprRcName, &h->share, openTable, &h->table);
    if (rc != OV_OK) {
        fprintf(stderr, "%s: cannot make or open %s: %s (%u)\n", kProg, LprRcName, ovErrorText(rc), rc);
        return false;
    }
    for (RelayPort &p : h->ports) {
        if (!relayMakeObjects(&p)) {
            return false;
        }
    }
    return true;
}

// One thread per port until a stop signal comes.
void serveUntilStopped(Held *h, uint16_t lpdPort, sigset_t *stopSet) {
    std::atomic<bool> stop{false};
    RelayConfig cfg = {static_cast<uint8_t *>(h->table), kTableSize, lpdPort, &stop};
    std::vector<std::thread> threads;
    for (RelayPort &p : h->ports) {
        threads.emplace_back(relayServe, &p, &cfg);
    }
    daemonWaitStop(stopSet);
    stop.store(true);
    for (std::thread &t : threads) {
        t.join();
    }
}

void tearDown(Held *h) {
    for (RelayPort &p : h->ports) {
        relayClosePort(&p);
    }
    if (h->table != nullptr) {
        ovShmClose(h->table);
    }
    if (h->share.fd >= 0) {
        daemonShareLeave(&h->share, removeTable, nullptr);
    }
    for (DaemonClaim &c : h->claims) {
        if (c.fd >= 0) {
            daemonUnclaim(&c);
        }
    }
}
}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kProg, kUsage, 1);
    Options o;
    int bad = parseOptions(argc, argv, &o);
    if (bad != 0) {
        return bad;
    }
    // Stop signals are waited for below; every thread inherits the mask.
    sigset_t stopSet;
    daemonBlockStopSignals(&stopSet);
    signal(SIGPIPE, SIG_IGN);

    Held h;
    int exitCode = 1;
    if (setUp(o, &h)) {
        if (o.pidFile != nullptr && !daemonWritePidFile(o.pidFile)) {
            fprintf(stderr, "%s: cannot write %s: %s\n", kProg, o.pidFile, strerror(errno));
        } else {
            serveUntilStopped(&h, static_cast<uint16_t>(o.lpdPort), &stopSet);
            exitCode = 0;
        }
    }
    tearDown(&h);
    if (o.pidFile != nullptr && exitCode == 0) {
        daemonRemovePidFile(o.pidFile);
    }
    return exitCode;
}
