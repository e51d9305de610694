// The time scale that divides every platform wait, and the monotonic clock.
//
// ORVANE_TIME_SCALE is read on every call so that a test can change it
// between cases; a malformed value counts as no scaling rather than failing.
#include "orvane/timescale.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

extern "C" uint32_t ovTimeScale(void) {
    const char *text = getenv("ORVANE_TIME_SCALE");
    if (text == nullptr || *text < '0' || *text > '9') {
        return 1;  // unset, empty, signed or blank-led
    }
    errno = 0;
    char *end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 1 || v > UINT32_MAX) {
        return 1;
    }
    return static_cast<uint32_t>(v);
}

extern "C" int64_t ovScaledMs(int64_t ms) {
    if (ms == OV_WAIT_FOREVER) {
        return OV_WAIT_FOREVER;
    }
    if (ms <= 0) {
        return 0;
    }
    int64_t scaled = ms / ovTimeScale();
    return scaled > 0 ? scaled : 1;
}

extern "C" int64_t ovNowMs(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

extern "C" void ovSleep(int64_t ms) {
    int64_t scaled = ovScaledMs(ms);
    if (scaled == OV_WAIT_FOREVER) {
        for (;;) {
            timespec day = {86400, 0};
            nanosleep(&day, nullptr);
        }
    }
    if (scaled == 0) {
        return;
    }
    // An absolute deadline so that signals (EINTR) do not stretch the sleep.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += scaled / 1000;
    deadline.tv_nsec += (scaled % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
