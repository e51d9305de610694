// A bounded wait for a state that nothing signals.
//
// Where a change can be slept on (a futex word, a lock, a descriptor that
// poll() watches), block on it. Some states can only be looked at: how much
// still lies in a pipe, whether another process has reset an event. For
// those there is this one wait: it looks, naps a little, and looks again,
// with naps that grow from 50 us to 2 ms, so a quick change costs little
// time and a slow one little processor.
#pragma once
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/timescale.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What one look of ovWaitUntil's check found. */
typedef enum {
    OV_CHECK_DONE = 0,     /* the state waited for is there */
    OV_CHECK_NOT_YET = 1,  /* not yet: look again */
    OV_CHECK_MOVED = 2,    /* not yet, but it came closer: the time limit starts again */
    OV_CHECK_FAILED = 3    /* it will not come: *failure says why */
} OvCheckResult;

typedef OvCheckResult (*OvCheckFn)(void *ctx, OvRc *failure);

/* Looks with check(ctx, &failure) at once and then after each nap until it
 * is done: OV_OK. OV_ERROR_TIMEOUT when limitMs (platform milliseconds,
 * scaled; OV_WAIT_FOREVER for none) pass after the start or the last
 * OV_CHECK_MOVED; the check's failure code when it says OV_CHECK_FAILED. */
OvRc ovWaitUntil(OvCheckFn check, void *ctx, int64_t limitMs);

#ifdef __cplusplus
}
#endif
