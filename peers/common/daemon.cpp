// Stop signals of the peer daemons.
#include "daemon.h"

#include <pthread.h>

void daemonBlockStopSignals(sigset_t *set) {
    sigemptyset(set);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGINT);
    sigaddset(set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, set, nullptr);
}

int daemonWaitStop(const sigset_t *set) {
    int sig = 0;
    // The set must already be blocked here, or a signal's default action could end the process
    // before sigwait takes it.
    sigwait(set, &sig);
    return sig;
}
