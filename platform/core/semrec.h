// The shared record of a named semaphore and the handle table (internal to
// orvane_core; sem.cpp, event.cpp and mutex.cpp).
//
// Each semaphore is one small file of the runtime directory ("sem." for
// events, "mtx." for mutexes) mapped shared by every process that opens it.
// Nothing in the record is ever guarded by a lock that a process could die
// holding across a wait:
//  - an event is two counters changed only by single atomic steps: `posts`
//    (every post ever made, wrapping) and `resetAt` (the value of `posts` at
//    the last reset). The post count is their difference. Waiters sleep on
//    `posts` as a futex word, and a post adds to it and wakes them in one
//    system call, so a poster dying at any instruction has either posted and
//    woken everybody or done nothing. `changes` moves after each post and
//    reset, for waiters on any change of the count (a reset included); one
//    who dies between the two steps costs such a waiter its time-out.
//  - a mutex is the robust `hold` mutex, locked by the owning thread for the
//    whole time it owns the semaphore, so the kernel marks it when that
//    thread or its process dies; a query reads that mark from the lock word
//    without locking.
#pragma once
#include <atomic>
#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "orvane/sem.h"

constexpr uint32_t kSemMagic = 0x4f565332;  // "OVS2": counters, not a condition variable
constexpr uint32_t kSemKindEvent = 1;
constexpr uint32_t kSemKindMutex = 2;

struct SemShared {
    uint32_t magic;                  // kSemMagic once initialised
    uint32_t kind;                   // kSemKindEvent or kSemKindMutex
    std::atomic<uint32_t> posts;     // event: posts ever made; the waiters' futex word
    std::atomic<uint32_t> resetAt;   // event: `posts` at the last reset
    pthread_mutex_t hold;            // mutex: locked by the owner while it owns
    std::atomic<int32_t> ownerPid;   // mutex: owner's pid, 0 when free
    std::atomic<int32_t> ownerTid;   // mutex: owner's thread id
    uint32_t depth;                  // mutex: nested requests of the owner
    std::atomic<uint32_t> changes;   // event: bumped after every post and reset; futex word of
                                     // the waiters for a change of the count
};

// Other processes see these fields through the mapping: no hidden locks, and
// a futex word is a plain 32-bit integer.
static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// Creates (create) or opens the semaphore file "<prefix>.<name>" and gives
// it a handle; posts is the initial post count of a created event.
OvRc ovSemOpenHandle(const char *prefix, uint32_t kind, const char *name, bool create, uint32_t posts,
                     OvHsem *out);
// The record behind a handle of that kind; nullptr for any other handle.
SemShared *ovSemLookup(OvHsem h, uint32_t kind);
// Frees the handle and its mapping (the last user's close ends the object);
// a mutex still owned by the caller is kept (OV_ERROR_SEM_BUSY).
OvRc ovSemCloseHandle(OvHsem h, uint32_t kind);
// Takes the name "<prefix>.<name>" away (ovObjectUnname).
OvRc ovSemRemoveName(const char *prefix, const char *name);
// The CLOCK_MONOTONIC time ms (already scaled) from now.
timespec ovSemDeadline(int64_t ms);
