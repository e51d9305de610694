// Socket helpers of the platform layer (orvane_net).
//
// The kit's network code uses POSIX sockets directly and takes from here only
// what the platform adds on top of them:
//   - ovNetWaitReadable: wait on several sockets for readability, with the
//     wait scaled by the platform time scale (timescale.h), so protocol
//     time-outs keep their real values in the code and still test quickly;
//   - ovNetPrintError: the one-line report of the last socket error;
//   - ovNetHostAddress: the kit's host lookup (dotted address or host name,
//     IPv4 only).
// Every call reports failure by its return value and keeps no state.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Waits until at least one of the count sockets in socks is readable (data,
 * end of stream or a pending error all count), or until timeoutMs
 * milliseconds have passed. The wait is scaled with ovScaledMs; OV_WAIT_FOREVER
 * (-1) waits without limit and 0 only polls. Negative entries of socks are
 * ignored. When ready is not NULL, ready[i] is set to 1 for each readable
 * socket and 0 for every other entry (all 0 on time-out or error).
 * Returns the number of readable sockets, 0 on time-out, -1 on error (bad
 * arguments, or the wait itself failed; errno tells which). An interrupted
 * wait is resumed for the time that is left. */
int ovNetWaitReadable(const int *socks, int count, int64_t timeoutMs, int *ready);

/* Prints "prefix: text \n" to standard error, text being the system's text
 * for the last socket error (errno); note the blank before the line end. A
 * NULL prefix prints as an empty one. errno is left as it was. */
void ovNetPrintError(const char *prefix);

/* Looks a host up and stores its IPv4 address, in network byte order, in
 * *addr. A host whose first character is a digit 0-9 is taken as a dotted
 * address (the classic forms: a.b.c.d, a.b.c, a.b and a, each part decimal,
 * octal with a leading 0 or hex with 0x) and is never looked up by name; any
 * trailing text makes it invalid. Every other host is resolved by name and the
 * first IPv4 address of the answer is taken.
 * Returns 0 on success; -1 when the host is NULL or empty, not a valid dotted
 * address, or has no IPv4 address (*addr is then left unchanged). */
int ovNetHostAddress(const char *host, uint32_t *addr);

#ifdef __cplusplus
}
#endif
