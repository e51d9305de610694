// The platform's time scale.
//
// ORVANE_TIME_SCALE (a whole number >= 1, default 1) divides every platform
// sleep, semaphore wait and socket wait, so that tests can exercise protocol
// time-outs (30 s x 3, 1 s slices) in a fraction of the time while the code
// keeps the real constants.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The divisor read from ORVANE_TIME_SCALE (re-read on every call; invalid or
 * missing values give 1). */
uint32_t ovTimeScale(void);

/* A wait of ms milliseconds as the platform really waits it: ms divided by the
 * time scale, never 0 for a non-zero ms. OV_WAIT_FOREVER stays forever. */
int64_t ovScaledMs(int64_t ms);

/* Sleeps ms milliseconds, scaled. */
void ovSleep(int64_t ms);

/* Monotonic clock in real (unscaled) milliseconds. */
int64_t ovNowMs(void);

#define OV_WAIT_FOREVER (-1)

#ifdef __cplusplus
}
#endif
