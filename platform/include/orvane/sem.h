// Named event and mutex semaphores, shared between processes.
//
// Each semaphore is a small shared-memory file in the runtime directory,
// living while some live process has it open (names.h: lifetime). An
// event is a pair of shared counters waited on with a futex word, so no
// user's death at any point stops the others; a mutex is a process-shared
// robust mutex: when a holder dies, the next request or query reports
// OV_ERROR_OWNER_DIED (and the request then owns the semaphore).
//
// Handles are small positive integers valid in the process that opened them;
// 0 is never a valid handle. Time-outs are in milliseconds, scaled by the
// platform time scale, or OV_WAIT_FOREVER.
#pragma once
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/timescale.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t OvHsem;

/* Event semaphores: a posted/reset state with a count of posts since the last
 * reset. Create fails with OV_ERROR_DUPLICATE_NAME while a live process has
 * the name open (a name whose users all died gets a fresh object); open
 * fails with OV_ERROR_FILE_NOT_FOUND when there is none or all its users
 * died. */
OvRc ovEventCreate(const char *name, int initiallyPosted, OvHsem *out);
OvRc ovEventOpen(const char *name, OvHsem *out);
/* Posts; OV_ERROR_ALREADY_POSTED is returned (and the count still grows) when
 * it was posted; OV_ERROR_TOO_MANY_POSTS (count unchanged) at 65535 posts. */
OvRc ovEventPost(OvHsem h);
/* Waits until posted (returns at once when it is), or until a post made
 * during the wait even if a reset followed it; OV_ERROR_TIMEOUT when the
 * time runs out. A time-out of 0 only tests the state. */
OvRc ovEventWait(OvHsem h, int64_t timeoutMs);
/* Waits until the post count is no longer seen (a post or a reset changed
 * it; returns at once when it already differs); OV_ERROR_TIMEOUT when the
 * time runs out. For a party that waits for the other to take a post. Not a
 * place where a thread is cancelled. */
OvRc ovEventWaitChange(OvHsem h, uint32_t seen, int64_t timeoutMs);
/* Resets; the number of posts since the last reset goes to *count (may be NULL).
 * OV_ERROR_ALREADY_RESET when it was not posted. */
OvRc ovEventReset(OvHsem h, uint32_t *count);
/* Current post count (0 when reset). */
OvRc ovEventQuery(OvHsem h, uint32_t *count);
/* Closes the handle; the last user's close ends the object. */
OvRc ovEventClose(OvHsem h);
/* Takes the name away whoever uses it (owner's shutdown); open handles go
 * on working. OV_ERROR_FILE_NOT_FOUND when there is none. */
OvRc ovEventRemove(const char *name);

/* Mutex semaphores, named, made, opened, closed and removed like events.
 * Ownership belongs to the requesting thread; its nested requests count,
 * and each needs its release. */
OvRc ovMutexCreate(const char *name, int initiallyOwned, OvHsem *out);
OvRc ovMutexOpen(const char *name, OvHsem *out);
/* OV_ERROR_TIMEOUT, or OV_ERROR_OWNER_DIED when the last holder died (the
 * caller then holds it and the state is made consistent again). */
OvRc ovMutexRequest(OvHsem h, int64_t timeoutMs);
/* OV_ERROR_NOT_OWNER when the calling thread does not own it. */
OvRc ovMutexRelease(OvHsem h);
/* Tells whether the mutex is held (*ownerPid = holder's pid, 0 when free);
 * OV_ERROR_OWNER_DIED when the holder died without releasing it. */
OvRc ovMutexQuery(OvHsem h, int32_t *ownerPid);
/* OV_ERROR_SEM_BUSY (handle kept) while the calling thread owns it. */
OvRc ovMutexClose(OvHsem h);
OvRc ovMutexRemove(const char *name);

#ifdef __cplusplus
}
#endif
