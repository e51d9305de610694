// Waiting on several sockets for readability, with the platform time scale.
//
// Built on poll(): it has no descriptor-number limit and reports a closed or
// failed socket as readable, so the caller's receive sees the condition.
#include "orvane/net.h"
#include "orvane/timescale.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>

namespace {

// Sockets watched by one call are few; larger arrays use the heap.
constexpr int kInlineSockets = 16;

// poll() takes an int of milliseconds.
constexpr int64_t kMaxPollMs = 0x7fffffff;

int pollSlice(int64_t remainingMs) {
    if (remainingMs < 0) {
        return -1;
    }
    return remainingMs > kMaxPollMs ? (int)kMaxPollMs : (int)remainingMs;
}

}  // namespace

extern "C" int ovNetWaitReadable(const int *socks, int count, int64_t timeoutMs, int *ready) {
    if (socks == nullptr || count <= 0 || timeoutMs < OV_WAIT_FOREVER) {
        errno = EINVAL;
        return -1;
    }
    if (ready != nullptr) {
        for (int i = 0; i < count; i++) {
            ready[i] = 0;
        }
    }
    pollfd inlineFds[kInlineSockets];
    pollfd *fds = inlineFds;
    if (count > kInlineSockets) {
        fds = static_cast<pollfd *>(calloc((size_t)count, sizeof(pollfd)));
        if (fds == nullptr) {
            errno = ENOMEM;
            return -1;
        }
    }
    for (int i = 0; i < count; i++) {
        fds[i].fd = socks[i];  // poll skips negative descriptors
        fds[i].events = POLLIN;
        fds[i].revents = 0;
    }

    const int64_t waitMs = ovScaledMs(timeoutMs);
    const int64_t deadline = waitMs < 0 ? 0 : ovNowMs() + waitMs;
    int64_t remaining = waitMs;
    int n;
    for (;;) {
        n = poll(fds, (nfds_t)count, pollSlice(remaining));
        if (n > 0 || (n < 0 && errno != EINTR)) {
            break;
        }
        if (n == 0) {
            if (waitMs < 0) {
                continue;  // a slice of a forever-wait ended
            }
            remaining = deadline - ovNowMs();
            if (remaining <= 0) {
                break;
            }
            continue;  // the int-sized slice of a very long wait ended
        }
        // Interrupted: resume for what is left.
        if (waitMs >= 0) {
            remaining = deadline - ovNowMs();
            if (remaining < 0) {
                remaining = 0;
            }
        }
    }

    int result = n;
    if (n > 0) {
        result = 0;
        for (int i = 0; i < count; i++) {
            if (fds[i].fd >= 0 && fds[i].revents != 0) {
                result++;
                if (ready != nullptr) {
                    ready[i] = 1;
                }
            }
        }
    }
    if (fds != inlineFds) {
        int saved = errno;
        free(fds);
        errno = saved;
    }
    return result;
}
