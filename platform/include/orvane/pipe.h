// Named pipes.
//
// A named pipe is a FIFO below the runtime directory (ovObjectPath("pipe",
// name)); "\PIPE\LPD0" becomes "pipe.!pipe!lpd0". The server makes it and
// keeps it open for reading for as long as it serves; clients open it by
// name for writing. Bytes arrive in the order written; nothing frames them.
//
// Handles are open file handles of the process (the descriptor number), so
// any module of the process may use a handle another one opened: the
// spooler opens a port's pipe and the port driver flushes it. OV_PIPE_NONE
// is never a valid handle.
//
// The server's handle never sees an end of file: a client that closes only
// ends its own stream. A client whose server has gone gets
// OV_ERROR_BROKEN_PIPE from write and flush (no signal is raised).
//
// Time-outs are in milliseconds, divided by the platform time scale, or
// OV_WAIT_FOREVER.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/timescale.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t OvHpipe;
enum { OV_PIPE_NONE = -1 };

/* How long ovPipeFlush waits while the reader takes nothing at all. */
enum { OV_PIPE_FLUSH_STALL_MS = 30000 };

/* Server side. Makes the pipe and opens it for reading; the pipe lives
 * while this handle is open (its close ends it). A pipe of the same name
 * whose server died is replaced. OV_ERROR_DUPLICATE_NAME when a live
 * server holds it, OV_ERROR_INVALID_NAME for a refused name. */
OvRc ovPipeCreate(const char *name, OvHpipe *out);

/* Removes the pipe's name (the server's shutdown); open handles stay usable. */
OvRc ovPipeRemove(const char *name);

/* Reads what is there, at most size octets, waiting up to timeoutMs for the
 * first octet; *got is the count. OV_ERROR_TIMEOUT (with *got 0) when
 * nothing came. A timeout of 0 only takes what is already there. */
OvRc ovPipeRead(OvHpipe h, void *buf, size_t size, size_t *got, int64_t timeoutMs);

/* Waits up to timeoutMs until the pipe holds data to read: OV_OK, or
 * OV_ERROR_TIMEOUT. */
OvRc ovPipeWait(OvHpipe h, int64_t timeoutMs);

/* Like ovPipeRead, but moves the octets into the open file fd at its
 * current offset, without copying them through the caller where the
 * system allows. OV_ERROR_WRITE_FAULT when the file cannot take them. */
OvRc ovPipeReadToFile(OvHpipe h, int fd, size_t size, size_t *got, int64_t timeoutMs);

/* Number of octets written into the pipe and not yet read (either end). */
OvRc ovPipePending(OvHpipe h, size_t *count);

/* Client side. Opens the pipe for writing. OV_ERROR_FILE_NOT_FOUND when
 * there is no pipe of that name or its server has gone,
 * OV_ERROR_INVALID_NAME for a refused name. */
OvRc ovPipeOpen(const char *name, OvHpipe *out);

/* Writes all size octets, waiting while the pipe is full. *written (may be
 * NULL) is the count written, short only on failure:
 * OV_ERROR_BROKEN_PIPE when the reader has gone. */
OvRc ovPipeWrite(OvHpipe h, const void *buf, size_t size, size_t *written);

/* Writes the open file fd from its current offset to its end into the pipe,
 * like ovPipeWrite, without copying through the caller where the system
 * allows. *written (may be NULL) is the count; OV_ERROR_READ_FAULT when
 * the file cannot be read. */
OvRc ovPipeWriteFile(OvHpipe h, int fd, uint64_t *written);

/* Waits until the reader has taken everything written so far. Returns
 * OV_ERROR_BROKEN_PIPE when the reader goes away first, OV_ERROR_TIMEOUT
 * when it takes nothing for OV_PIPE_FLUSH_STALL_MS. On a handle that is not
 * a pipe (a file) it commits the written data to the file instead. */
OvRc ovPipeFlush(OvHpipe h);

/* Closes either kind of handle; the server's close ends the pipe. */
OvRc ovPipeClose(OvHpipe h);

#ifdef __cplusplus
}
#endif
