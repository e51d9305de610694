// jobrelayd: the relay daemon that takes print jobs from the LPD port
// driver and delivers them to LPD servers.
//
//   jobrelayd [-P port]... [-l lpd-port] [-p pid-file]
//
// For every port (-P, repeatable; default \PIPE\LPD0) it makes the pipe of
// that name and the semaphores "\SEM32<port>\LPR", "\TERM" and "\LPRRC", and
// for all ports the result table "\SHAREMEM\LPRRC" (1000 entries of 8
// octets). Each job goes to the server named in the port's settings
// ("LPDDATA" in the profile): Server is "host" or "host:port"; -l sets the
// port used when it names none (515). Objects left behind by a daemon that
// was killed are replaced. SIGTERM, SIGINT or SIGHUP stops it and removes
// every object. With -p the pid is written once the objects exist.
// Exit codes: 0 after a clean stop, 1 when the objects cannot be made,
// 2 on a bad command line.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "daemon.h"
#include "handoff.h"
#include "orvane/shm.h"
#include "relayd.h"

namespace {
const char kDefaultPort[] = "\\PIPE\\LPD0";
constexpr size_t kTableEntries = 1000;  // ports \PIPE\LPD0 .. \PIPE\LPD999
constexpr int kMaxPorts = 100;

int usage() {
    fprintf(stderr, "usage: jobrelayd [-P port]... [-l lpd-port] [-p pid-file]\n");
    return 2;
}
}  // namespace

int main(int argc, char **argv) {
    std::vector<const char *> names;
    const char *pidFile = nullptr;
    long lpdPort = 515;
    int opt;
    while ((opt = getopt(argc, argv, "P:l:p:")) != -1) {
        if (opt == 'P' && static_cast<int>(names.size()) < kMaxPorts) {
            names.push_back(optarg);
        } else if (opt == 'l') {
            char *end = nullptr;
            lpdPort = strtol(optarg, &end, 10);
            if (end == optarg || *end != '\0' || lpdPort < 1 || lpdPort > 65535) {
                return usage();
            }
        } else if (opt == 'p') {
            pidFile = optarg;
        } else {
            return usage();
        }
    }
    if (optind != argc) {
        return usage();
    }
    if (names.empty()) {
        names.push_back(kDefaultPort);
    }

    // Stop signals are waited for below; every thread inherits the mask.
    sigset_t stopSet;
    daemonBlockStopSignals(&stopSet);
    signal(SIGPIPE, SIG_IGN);

    // The pipes come first: a live daemon still holds them, and then nothing
    // of its must be touched.
    std::vector<RelayPort> ports(names.size());
    bool ok = true;
    for (size_t i = 0; i < names.size() && ok; ++i) {
        ok = relayOpenPipe(&ports[i], names[i], kTableEntries);
    }
    size_t tableSize = kTableEntries * LPR_ENTRY_SIZE;
    void *table = nullptr;
    if (ok) {
        OvRc rc = ovShmCreate(LprRcName, tableSize, &table);
        if (rc == OV_ERROR_DUPLICATE_NAME) {
            ovShmRemove(LprRcName);  // left by a daemon that was killed
            rc = ovShmCreate(LprRcName, tableSize, &table);
        }
        if (rc != OV_OK) {
            fprintf(stderr, "jobrelayd: cannot make %s: %s (%u)\n", LprRcName, ovErrorText(rc), rc);
            ok = false;
        }
    }
    for (size_t i = 0; i < names.size() && ok; ++i) {
        ok = relayOpenSems(&ports[i]);
    }
    std::atomic<bool> stop{false};
    RelayConfig cfg = {static_cast<uint8_t *>(table), tableSize, static_cast<uint16_t>(lpdPort), &stop};
    int exitCode = 1;
    if (ok && (pidFile == nullptr || daemonWritePidFile(pidFile))) {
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
    } else if (ok) {
        fprintf(stderr, "jobrelayd: cannot write %s\n", pidFile);
    }
    for (RelayPort &p : ports) {
        relayClosePort(&p);
    }
    if (table != nullptr) {
        ovShmRemove(LprRcName);
        ovShmClose(table);
    }
    if (pidFile != nullptr && exitCode == 0) {
        unlink(pidFile);
    }
    return exitCode;
}
