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
// Exit codes: 0 after a clean stop, 1 when the objects cannot be made, 2 on
// a bad command line.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "daemon.h"
#include "orvane/sem.h"
#include "orvane/shm.h"

namespace {
const char kSegmentName[] = "\\SHAREMEM\\SNMPREQ";
const char kSemName[] = "\\SEM\\SNMP\\REQ";
const size_t kSegmentSize = 16;  // the counter, and room the daemon keeps for itself

int usage() {
    fprintf(stderr, "usage: reqrelayd [-n first-id] [-p pid-file]\n");
    return 2;
}

bool parseId(const char *s, int32_t *out) {
    char *end = nullptr;
    long long v = strtoll(s, &end, 0);
    if (end == s || *end != '\0' || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}
}  // namespace

int main(int argc, char **argv) {
    int32_t first = 1;
    const char *pidFile = nullptr;
    int opt;
    while ((opt = getopt(argc, argv, "n:p:")) != -1) {
        if (opt == 'n' && parseId(optarg, &first)) {
            continue;
        }
        if (opt == 'p') {
            pidFile = optarg;
            continue;
        }
        return usage();
    }
    if (optind != argc) {
        return usage();
    }

    // Block the stop signals before anything exists, then wait for one.
    sigset_t stop;
    daemonBlockStopSignals(&stop);

    void *base = nullptr;
    OvRc rc = ovShmCreate(kSegmentName, kSegmentSize, &base);
    if (rc != OV_OK) {
        fprintf(stderr, "reqrelayd: cannot create %s: %s (%u)\n", kSegmentName, ovErrorText(rc), rc);
        return 1;
    }
    unsigned char *p = static_cast<unsigned char *>(base);
    uint32_t v = static_cast<uint32_t>(first);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);

    OvHsem sem = 0;
    rc = ovMutexCreate(kSemName, 0, &sem);
    if (rc != OV_OK) {
        fprintf(stderr, "reqrelayd: cannot create %s: %s (%u)\n", kSemName, ovErrorText(rc), rc);
        ovShmClose(base);
        ovShmRemove(kSegmentName);
        return 1;
    }
    int status = 0;
    if (pidFile != nullptr && !daemonWritePidFile(pidFile)) {
        fprintf(stderr, "reqrelayd: cannot write %s\n", pidFile);
        status = 1;
    } else {
        daemonWaitStop(&stop);
    }
    ovMutexClose(sem);
    ovMutexRemove(kSemName);
    ovShmClose(base);
    ovShmRemove(kSegmentName);
    if (pidFile != nullptr) {
        unlink(pidFile);
    }
    return status;
}
