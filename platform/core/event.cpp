// Event semaphores: two shared counters and a futex word (see semrec.h).
//
// The post count is posts - resetAt. A post adds one to `posts` and wakes
// every waiter in one FUTEX_WAKE_OP call; a reset moves `resetAt` up to
// `posts` with one compare-and-swap; a wait sleeps on `posts` and ends when
// the count is above zero or `posts` moved since the wait began (a post that
// a reset took back at once still releases the threads that were waiting).
// No step holds a lock, so a process killed anywhere stops nobody.
//
// Two posts racing onto a reset event may both return OV_OK, and posts
// racing at the cap may pass it by a few; counts are reported capped.
#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "semrec.h"

namespace {

constexpr uint32_t kMaxPosts = 0xFFFF;
// Longest sleep of a wait for a change before the count is looked at again.
constexpr int64_t kChangeSliceMs = 100;

uint32_t *futexWord(SemShared *s) { return reinterpret_cast<uint32_t *>(&s->posts); }

// Posts since the last reset, capped. resetAt is read first: a count above
// zero then means the event was posted at some moment of the call.
uint32_t postCount(const SemShared *s, uint32_t *postsSeen) {
    uint32_t reset = s->resetAt.load();
    uint32_t posts = s->posts.load();
    if (postsSeen != nullptr) {
        *postsSeen = posts;
    }
    uint32_t count = posts - reset;
    return count > kMaxPosts ? kMaxPosts : count;
}

// Adds one to `posts` and wakes all its waiters, in the kernel, at once.
// Where the kernel refuses the combined call (a sandbox filtering it), the
// add and the wake-up are two steps, which only a death between them can
// part.
void addAndWake(SemShared *s) {
    uint32_t *word = futexWord(s);
    if (syscall(SYS_futex, word, FUTEX_WAKE_OP, INT_MAX, 0, word, FUTEX_OP(FUTEX_OP_ADD, 1, FUTEX_OP_CMP_EQ, 0)) <
        0) {
        s->posts.fetch_add(1);
        syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
}

// A cancelled thread is unwound from inside these two calls. The C library
// declares both as never throwing, so the compiler may leave their call
// sites out of the unwind tables, and an unwind through a call site missing
// there ends the whole process. Calls through these pointers are ordinary
// call sites the unwinder passes.
int (*volatile gSetCancelType)(int, int *) = pthread_setcanceltype;
long (*volatile gSyscall)(long, ...) = syscall;

// Bumps `changes` and wakes the waiters for a change of the count.
void announceChange(SemShared *s) {
    s->changes.fetch_add(1);
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&s->changes), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps while `posts` is still `seen`, up to the absolute monotonic deadline
// (nullptr: no limit). Spurious returns are fine: the caller looks again.
// A pthread_cancel of the waiting thread takes effect here; nothing is held.
void sleepOn(SemShared *s, uint32_t seen, const timespec *deadline) {
    int oldType = 0;
    gSetCancelType(PTHREAD_CANCEL_ASYNCHRONOUS, &oldType);
    gSyscall(SYS_futex, futexWord(s), FUTEX_WAIT_BITSET, seen, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    gSetCancelType(oldType, nullptr);
}

// Sleeps while `changes` is still `seen`, as sleepOn does but without being
// a place of cancellation (a second caller of sleepOn's asynchronous
// cancellation moved it out of line, where the sanitizer build's unwinding
// of a cancelled waiter broke).
void sleepOnChanges(SemShared *s, uint32_t seen, const timespec *deadline) {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&s->changes), FUTEX_WAIT_BITSET, seen, deadline, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

bool before(const timespec &a, const timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool passed(const timespec &deadline) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return !before(now, deadline);
}

}  // namespace

extern "C" OvRc ovEventCreate(const char *name, int initiallyPosted, OvHsem *out) {
    return ovSemOpenHandle("sem", kSemKindEvent, name, true, initiallyPosted ? 1 : 0, out);
}

extern "C" OvRc ovEventOpen(const char *name, OvHsem *out) {
    return ovSemOpenHandle("sem", kSemKindEvent, name, false, 0, out);
}

extern "C" OvRc ovEventPost(OvHsem h) {
    SemShared *s = ovSemLookup(h, kSemKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    uint32_t count = postCount(s, nullptr);
    if (count >= kMaxPosts) {
        return OV_ERROR_TOO_MANY_POSTS;
    }
    addAndWake(s);
    announceChange(s);
    return count > 0 ? OV_ERROR_ALREADY_POSTED : OV_OK;
}

extern "C" OvRc ovEventWait(OvHsem h, int64_t timeoutMs) {
    SemShared *s = ovSemLookup(h, kSemKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    uint32_t start = 0;
    if (postCount(s, &start) > 0) {
        return OV_OK;
    }
    int64_t ms = ovScaledMs(timeoutMs);
    if (ms == 0) {
        return OV_ERROR_TIMEOUT;
    }
    timespec deadline = ovSemDeadline(ms == OV_WAIT_FOREVER ? 0 : ms);
    const timespec *limit = ms == OV_WAIT_FOREVER ? nullptr : &deadline;
    for (;;) {
        sleepOn(s, start, limit);
        uint32_t now = 0;
        if (postCount(s, &now) > 0 || now != start) {
            return OV_OK;
        }
        if (limit != nullptr && passed(deadline)) {
            return OV_ERROR_TIMEOUT;
        }
    }
}

extern "C" OvRc ovEventWaitChange(OvHsem h, uint32_t seen, int64_t timeoutMs) {
    SemShared *s = ovSemLookup(h, kSemKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    int64_t ms = ovScaledMs(timeoutMs);
    timespec deadline = ovSemDeadline(ms == OV_WAIT_FOREVER ? 0 : ms);
    const timespec *limit = ms == OV_WAIT_FOREVER ? nullptr : &deadline;
    for (;;) {
        // `changes` first: a change after this load bumps it before its
        // wake-up, so the sleep below cannot miss it.
        uint32_t change = s->changes.load();
        if (postCount(s, nullptr) != seen) {
            return OV_OK;
        }
        if (ms == 0 || (limit != nullptr && passed(deadline))) {
            return OV_ERROR_TIMEOUT;
        }
        // A poster killed between its post and its bump of `changes` wakes
        // nobody: each sleep is cut to a slice, after which the count is
        // looked at again.
        timespec slice = ovSemDeadline(kChangeSliceMs);
        sleepOnChanges(s, change, limit != nullptr && before(deadline, slice) ? limit : &slice);
    }
}

extern "C" OvRc ovEventReset(OvHsem h, uint32_t *count) {
    SemShared *s = ovSemLookup(h, kSemKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    // A post between the two loads stays counted: resetAt moves only to the
    // posts value read, never past a later one.
    uint32_t reset = s->resetAt.load();
    uint32_t posts = s->posts.load();
    while (posts != reset && !s->resetAt.compare_exchange_weak(reset, posts)) {
        posts = s->posts.load();
    }
    uint32_t taken = posts - reset;
    if (taken > 0) {
        announceChange(s);
    }
    if (taken > kMaxPosts) {
        taken = kMaxPosts;
    }
    if (count != nullptr) {
        *count = taken;
    }
    return taken == 0 ? OV_ERROR_ALREADY_RESET : OV_OK;
}

extern "C" OvRc ovEventQuery(OvHsem h, uint32_t *count) {
    SemShared *s = ovSemLookup(h, kSemKindEvent);
    if (s == nullptr) {
        return OV_ERROR_INVALID_HANDLE;
    }
    if (count == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *count = postCount(s, nullptr);
    return OV_OK;
}

extern "C" OvRc ovEventClose(OvHsem h) {
    return ovSemCloseHandle(h, kSemKindEvent);
}

extern "C" OvRc ovEventRemove(const char *name) {
    return ovSemRemoveName("sem", name);
}
