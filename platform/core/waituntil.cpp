// The bounded wait for a state that can only be looked at (waituntil.h).
#include "orvane/waituntil.h"

#include <time.h>

namespace {
constexpr long kFirstNapUs = 50;
constexpr long kLongestNapUs = 2000;

void napMicros(long us) {
    struct timespec t = {0, us * 1000};
    // A signal can cut the nap short, which only makes the next check come sooner.
    nanosleep(&t, nullptr);
}
}  // namespace

extern "C" OvRc ovWaitUntil(OvCheckFn check, void *ctx, int64_t limitMs) {
    if (check == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    int64_t limit = ovScaledMs(limitMs);
    int64_t since = ovNowMs();
    long nap = kFirstNapUs;
    for (;;) {
        // Set afresh each round, so a check that fails without storing a code yields a general
        // failure.
        OvRc failure = OV_ERROR_GENERAL_FAILURE;
        switch (check(ctx, &failure)) {
        case OV_CHECK_DONE:
            return OV_OK;
        case OV_CHECK_FAILED:
            return failure;
        case OV_CHECK_MOVED:
            // Progress restarts the clock: the limit bounds the time since the last move, not the
            // whole wait.
            since = ovNowMs();
            break;
        case OV_CHECK_NOT_YET:
            break;
        }
        // Tested only after a check, so the state is looked at least once whatever the limit.
        if (limit != OV_WAIT_FOREVER && ovNowMs() - since >= limit) {
            return OV_ERROR_TIMEOUT;
        }
        napMicros(nap);
        if (nap < kLongestNapUs) {
            // Naps run 50, 100, 200, 400, 800, 1600, then stay at 2000, as 3200 is capped.
            nap = nap * 2 < kLongestNapUs ? nap * 2 : kLongestNapUs;
        }
    }
}
