// Interrupt, break and termination handlers run on a thread of their own, and
// the one-way process exit.
//
// The four signals are blocked and collected with sigwait, so the handler is
// an ordinary function call: it may use stdio and the named semaphores, which
// a real signal handler could not without risking a deadlock against the
// thread it interrupted.
#include "orvane/signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "serialprivate.h"

namespace {

std::atomic<OvSignalHandler> g_handler{nullptr};
std::atomic<bool> g_started{false};
std::atomic<bool> g_exiting{false};
pthread_t g_exiter;

void handledSet(sigset_t *set) {
    sigemptyset(set);
    sigaddset(set, SIGINT);
    sigaddset(set, SIGQUIT);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGHUP);
}

void *dispatcher(void *) {
    sigset_t set;
    handledSet(&set);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) {
            continue;
        }
        int kind = sig == SIGINT ? OV_SIG_INTERRUPT : sig == SIGQUIT ? OV_SIG_BREAK : OV_SIG_TERMINATE;
        OvSignalHandler h = g_handler.load();
        if (h != nullptr) {
            h(kind);
        }
    }
    return nullptr;
}

}  // namespace

extern "C" OvRc ovSignalHandlers(OvSignalHandler handler) {
    g_handler.store(handler);
    if (g_started.exchange(true)) {
        return OV_OK;
    }
    sigset_t set;
    handledSet(&set);
    int err = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (err != 0) {
        g_started.store(false);
        return ovErrorFromErrno(err);
    }
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    err = pthread_create(&thread, &attr, dispatcher, nullptr);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        g_started.store(false);
        return ovErrorFromErrno(err);
    }
    return OV_OK;
}

extern "C" void ovProcessExit(int code) {
    if (g_exiting.exchange(true)) {
        if (pthread_equal(g_exiter, pthread_self())) {
            _exit(code);  // ended again from an exit-time handler
        }
        for (;;) {
            pause();  // the first thread's exit ends this one too
        }
    }
    g_exiter = pthread_self();
    exit(code);
}

extern "C" OvRc ovStdoutWrite(const void *buf, uint32_t len) {
    uint32_t done = 0;
    return ovWriteAll(1, buf, len, &done);
}
