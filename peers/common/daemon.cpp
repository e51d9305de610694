// Pid file and stop signals of the peer daemons.
#include "daemon.h"

#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

void daemonBlockStopSignals(sigset_t *set) {
    sigemptyset(set);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGINT);
    sigaddset(set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, set, nullptr);
}

int daemonWaitStop(const sigset_t *set) {
    int sig = 0;
    sigwait(set, &sig);
    return sig;
}

bool daemonWritePidFile(const char *path) {
    char tmp[4096];
    if (snprintf(tmp, sizeof tmp, "%s.tmp", path) >= static_cast<int>(sizeof tmp)) {
        return false;
    }
    FILE *f = fopen(tmp, "w");
    if (f == nullptr) {
        return false;
    }
    fprintf(f, "%ld\n", static_cast<long>(getpid()));
    // Renamed into place so a reader never sees a half-written file.
    return fclose(f) == 0 && rename(tmp, path) == 0;
}
