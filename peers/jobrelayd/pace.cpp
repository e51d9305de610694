// The rate floor of a job's data file (the contract is in relayd.h).
//
// The window slides in eighths: at every eighth of a window of the server's
// time the octets moved so far are marked, and the octets of the last
// window are what moved since the mark eight eighths back. Octets move only
// in this daemon's own looks at the send queue, so marks passed between two
// looks all get the count of the earlier one: never counted early, and late
// by one look (a wait's slice) at most.
#include "orvane/timescale.h"
#include "relayd.h"

namespace {
constexpr int kRing = RELAY_PACE_MARKS + 1;

// Marks every eighth passed up to now with the octets moved until now.
void markPassed(RelayPace *p) {
    int64_t eighth = p->windowMs / RELAY_PACE_MARKS;
    if (eighth < 1) {
        eighth = 1;
    }
    int64_t passed = (ovNowMs() - p->startMs - p->idleMs) / eighth;
    while (p->marksSeen < passed) {
        ++p->marksSeen;
        p->marks[p->marksSeen % kRing] = p->moved;
    }
}
}  // namespace

void paceStart(RelayPace *p, int64_t windowMs, long timeoutS, uint64_t total) {
    p->total = total;
    p->windowMs = windowMs;
    p->windowOctets = static_cast<uint64_t>(RELAY_FLOOR_KIB_S) * 1024u * static_cast<uint64_t>(timeoutS);
    p->startMs = ovNowMs();
    p->idleMs = 0;
    p->written = 0;
    p->moved = 0;
    p->marksSeen = 0;
    for (uint64_t &m : p->marks) {
        m = 0;
    }
}

void paceWritten(RelayPace *p, uint64_t octets) {
    if (paceOn(p)) {
        p->written += octets;
    }
}

bool paceQueued(RelayPace *p, uint64_t queued) {
    if (!paceOn(p)) {
        return false;
    }
    uint64_t taken = queued < p->written ? p->written - queued : 0;
    if (taken > p->total) {
        taken = p->total;  // the data file's last NUL, or a command after it
    }
    if (taken <= p->moved) {
        return false;
    }
    markPassed(p);
    p->moved = taken;  // all taken: the floor is met, paceOn is false
    return true;
}

void paceIdle(RelayPace *p, int64_t ms) {
    if (paceOn(p) && ms > 0) {
        p->idleMs += ms;
    }
}

bool paceTooSlow(RelayPace *p) {
    if (!paceOn(p)) {
        return false;
    }
    markPassed(p);
    if (p->marksSeen < RELAY_PACE_MARKS) {
        return false;  // not one whole window yet
    }
    uint64_t windowStart = p->marks[(p->marksSeen - RELAY_PACE_MARKS) % kRing];
    return p->moved - windowStart < p->windowOctets;
}
