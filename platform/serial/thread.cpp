// Threads with a stack size, and a kill that stops a thread wherever it waits.
//
// A kill is a deferred pthread cancellation followed by a join: the blocking
// calls a thread of the kit waits in (read, write, poll, the platform sleep)
// are cancellation points, so a thread blocked in a device read stops there.
#include "orvane/thread.h"

#include <cerrno>
#include <climits>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define OV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define OV_ASAN 1
#endif
#endif

namespace {

// A cancelled thread's frames are unwound without AddressSanitizer seeing
// them return, so their red zones stay poisoned and trip the sanitizer's own
// thread exit. The stack is unpoisoned as the cancellation passes through.
void unpoisonStack(void *) {
#ifdef OV_ASAN
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void *base = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &base, &size) == 0) {
            __asan_unpoison_memory_region(base, size);
        }
        pthread_attr_destroy(&attr);
    }
#endif
}

struct Slot {
    bool used;
    pthread_t thread;
    void (*fn)(void *);
    void *arg;
};

constexpr int kSlots = 64;
Slot g_slots[kSlots] = {};
std::mutex g_lock;

void *trampoline(void *p) {
    Slot *s = static_cast<Slot *>(p);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, nullptr);
    pthread_cleanup_push(unpoisonStack, nullptr);
    s->fn(s->arg);
    pthread_cleanup_pop(0);
    return nullptr;
}

}  // namespace

extern "C" OvRc ovThreadStart(void (*fn)(void *), void *arg, uint32_t stackSize, OvTid *tid) {
    if (fn == nullptr || tid == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *tid = 0;
    size_t stack = stackSize < static_cast<uint32_t>(OV_THREAD_MIN_STACK) ? static_cast<size_t>(OV_THREAD_MIN_STACK) : stackSize;
    long hostMin = sysconf(_SC_THREAD_STACK_MIN);
    if (hostMin > 0 && stack < static_cast<size_t>(hostMin)) {
        stack = static_cast<size_t>(hostMin);
    }
    std::lock_guard<std::mutex> guard(g_lock);
    int index = -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!g_slots[i].used) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return OV_ERROR_TOO_MANY_HANDLES;
    }
    Slot &s = g_slots[index];
    s.fn = fn;
    s.arg = arg;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int err = pthread_attr_setstacksize(&attr, stack);
    if (err == 0) {
        err = pthread_create(&s.thread, &attr, trampoline, &s);
    }
    pthread_attr_destroy(&attr);
    if (err != 0) {
        return err == EAGAIN ? static_cast<OvRc>(OV_ERROR_NOT_ENOUGH_MEMORY) : ovErrorFromErrno(err);
    }
    s.used = true;
    *tid = static_cast<OvTid>(index + 1);
    return OV_OK;
}

extern "C" OvRc ovThreadKill(OvTid tid) {
    pthread_t thread;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (tid == 0 || tid > kSlots || !g_slots[tid - 1].used) {
            return OV_ERROR_INVALID_HANDLE;
        }
        thread = g_slots[tid - 1].thread;
    }
    pthread_cancel(thread);  // ESRCH only when it has ended already; the join collects it
    int err = pthread_join(thread, nullptr);
    std::lock_guard<std::mutex> guard(g_lock);
    g_slots[tid - 1].used = false;
    return err == 0 ? static_cast<OvRc>(OV_OK) : ovErrorFromErrno(err);
}
