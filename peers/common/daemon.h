// Start-up and stop steps shared by the peer daemons.
//
// A daemon blocks its stop signals (SIGTERM, SIGINT, SIGHUP) before it makes
// anything, so that a stop asked during start-up is kept until it waits; it
// writes its pid file once its objects exist, and then waits for a stop.
#pragma once

#include <signal.h>

// Blocks the stop signals in the calling thread (threads started later
// inherit the mask) and fills *set with them for daemonWaitStop.
void daemonBlockStopSignals(sigset_t *set);

// Waits until one of the signals in *set arrives; returns its number.
int daemonWaitStop(const sigset_t *set);

// Writes the process id and a newline to path; false when it cannot.
bool daemonWritePidFile(const char *path);
