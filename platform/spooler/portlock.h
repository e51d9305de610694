// The per-port job queue of the spooler (internal to orvane_spooler).
//
// One job at a time runs on a port, across every spooler process, and later
// jobs wait their turn in the order they arrived. The queue is one file per
// port in the runtime directory, "lock.<port name as an object file name>",
// and only the kernel's open-file-description locks on it, so that a
// holder's or a waiter's death, at any instruction, releases whatever it
// held:
//   octets 0..7     the next ticket (little-endian), changed only under a
//                   write lock on these octets
//   octets 8..279   the job holding the port, written by that job: its
//                   ticket + 1 (0: none), its size in octets (both
//                   little-endian 64-bit) and its document's name (256
//                   octets, NUL-terminated)
//   octet 512 + t   write-locked by the job holding ticket t from taking the
//                   ticket until it ends
// A job takes a ticket and then waits for a read lock on octets 512 .. 512+t-1:
// granted once every earlier ticket's job has ended or died. The file is
// never removed, so tickets only grow.
#pragma once
#include <stdint.h>

#include "orvane/errors.h"

struct SplPortLock {
    int fd;             // the lock file, -1 when nothing is held
    uint64_t ticket;    // this job's place in the port's queue
};

// Takes the port's next ticket and waits until it is the port's turn. When
// earlier jobs are still there it first says so in one line on standard
// error. OV_ERROR_ACCESS_DENIED when the lock file is a link, not a regular
// file, or belongs to another user (root's are accepted); other codes when
// it cannot be made. lock->fd is -1 on failure.
OvRc splPortLockTake(const char *portName, SplPortLock *lock);

// Records the size and document name (may be NULL) of the job holding the
// port, for ovSplQueryJob; a longer name is cut.
OvRc splPortLockAnnounce(const SplPortLock *lock, uint64_t size, const char *name);

// Ends the job's hold (its record cleared); the next ticket's job goes on.
void splPortLockRelease(SplPortLock *lock);
