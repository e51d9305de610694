// Threads with a stack size, and killing them.
//
// ovThreadKill really stops the thread, also one blocked in a read of a
// device or in ovSleep, and returns once it has stopped. A killed thread runs
// no code of its own afterwards, so it must not be killed while it holds a
// lock that others need (the standard output stream's lock is released by the
// C library when the thread is stopped inside it).
#pragma once
#include <stdint.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t OvTid;  /* 0 is never a valid thread id */

/* The smallest stack a thread gets, whatever is asked: the host's C library
 * and the sanitizers need far more stack per call than the original system. */
enum { OV_THREAD_MIN_STACK = 65536 };

/* Starts fn(arg) on a new thread with a stack of stackSize octets (at least
 * OV_THREAD_MIN_STACK). OV_ERROR_TOO_MANY_HANDLES when no id is free. */
OvRc ovThreadStart(void (*fn)(void *), void *arg, uint32_t stackSize, OvTid *tid);

/* Stops the thread and waits for it; a thread that has returned by itself is
 * only collected. OV_ERROR_INVALID_HANDLE for an unknown id. */
OvRc ovThreadKill(OvTid tid);

#ifdef __cplusplus
}
#endif
