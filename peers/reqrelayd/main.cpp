// reqrelayd: owner of the shared SNMP request-id counter.
//
//   reqrelayd [-n first-id] [-p pid-file]
//
// Creates the shared segment "\SHAREMEM\SNMPREQ", whose first four octets
// hold the next request-id (signed 32 bits, little-endian, starting at
// first-id, default 1), and the mutex semaphore "\SEM\SNMP\REQ" that every
// user holds while it takes an id. Holds both until SIGTERM, SIGINT or
// SIGHUP, then removes them. With -p the pid is written to the file once
// both objects exist, so scripts can wait for it.
// One instance per runtime directory: while one lives, another refuses to
// start and leaves its objects alone; objects left by one that was killed
// are replaced.
// Exit codes: 0 after a clean stop, 1 when the objects cannot be made or an
// instance already runs, 2 on a bad command line.
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "daemon.h"
#include "orvane/byteorder.h"
#include "orvane/cli.h"
#include "orvane/sem.h"
#include "orvane/shm.h"

namespace {
const char kProg[] = "reqrelayd";
const char kSegmentName[] = "\\SHAREMEM\\SNMPREQ";
const char kSemName[] = "\\SEM\\SNMP\\REQ";
const size_t kSegmentSize = 16;  // the counter, and room the daemon keeps for itself
const char kUsage[] =
    "usage: reqrelayd [-n first-id] [-p pid-file]\n"
    "  -n first-id  first request-id handed out (default 1)\n"
    "  -p pid-file  write the pid there once the objects exist\n";

bool parseId(const char *s, int32_t *out) {
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(s, &end, 0);
    if (end == s || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

int cannot(const char *what, const char *name, OvRc rc) {
    fprintf(stderr, "%s: cannot %s %s: %s (%u)\n", kProg, what, name, ovErrorText(rc), static_cast<unsigned>(rc));
    return 1;
}
}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kProg, kUsage, 1);
    int32_t first = 1;
    const char *pidFile = nullptr;
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, ":n:p:")) != -1) {
        if (opt == 'n') {
            if (!parseId(optarg, &first)) {
                return ovCliUsageError(kProg, kUsage, "bad first-id '%s'", optarg);
            }
        } else if (opt == 'p') {
            pidFile = optarg;
        } else {
            return ovCliOptionError(kProg, kUsage, argv, opt);
        }
    }
    if (optind != argc) {
        return ovCliUsageError(kProg, kUsage, "unexpected argument '%s'", argv[optind]);
    }

    // Block the stop signals before anything exists, then wait for one.
    sigset_t stop;
    daemonBlockStopSignals(&stop);

    DaemonClaim claim;
    if (!daemonClaimOrSay(kProg, kSegmentName, &claim)) {
        return 1;
    }
    // Claimed: whatever is still there was left by an instance that died.
    ovShmRemove(kSegmentName);
    ovMutexRemove(kSemName);

    void *base = nullptr;
    OvRc rc = ovShmCreate(kSegmentName, kSegmentSize, &base);
    if (rc != OV_OK) {
        daemonUnclaim(&claim);
        return cannot("create", kSegmentName, rc);
    }
    ovPutLe32(static_cast<uint8_t *>(base), static_cast<uint32_t>(first));

    int status = 0;
    OvHsem sem = 0;
    rc = ovMutexCreate(kSemName, 0, &sem);
    if (rc != OV_OK) {
        status = cannot("create", kSemName, rc);
    } else if (pidFile != nullptr && !daemonWritePidFile(pidFile)) {
        fprintf(stderr, "%s: cannot write %s: %s\n", kProg, pidFile, strerror(errno));
        status = 1;
    } else {
        daemonWaitStop(&stop);
    }
    if (sem != 0) {
        ovMutexClose(sem);
        ovMutexRemove(kSemName);
    }
    ovShmClose(base);
    ovShmRemove(kSegmentName);
    if (pidFile != nullptr && status == 0) {
        daemonRemovePidFile(pidFile);
    }
    daemonUnclaim(&claim);
    return status;
}
