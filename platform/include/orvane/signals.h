// Signal handlers for interrupt, break and termination, and ending the process.
//
// Interrupt is SIGINT (Ctrl-C), break is SIGQUIT (Ctrl-Break; Ctrl-\ on a
// terminal), termination is SIGTERM, and SIGHUP (the terminal went away)
// counts as termination. The handler does not run in signal context: the
// signals are blocked in the registering thread (and so in every thread it
// starts afterwards) and taken by a thread of their own, which calls the
// handler. It may therefore print, post semaphores and end the process.
#pragma once
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { OV_SIG_INTERRUPT = 1, OV_SIG_TERMINATE = 3, OV_SIG_BREAK = 4 };

typedef void (*OvSignalHandler)(int kind);

/* Registers handler for the four signals; call it before starting threads.
 * A second call replaces the handler. */
OvRc ovSignalHandlers(OvSignalHandler handler);

/* Ends the process with exit code `code`, running the exit-time handlers
 * once. When two threads end the process at the same time, the first one
 * wins and the other waits to be ended with it. */
__attribute__((noreturn)) void ovProcessExit(int code);

/* Writes all len octets straight to standard output (handle 1), with no
 * buffering and no translation. */
OvRc ovStdoutWrite(const void *buf, uint32_t len);

#ifdef __cplusplus
}
#endif
