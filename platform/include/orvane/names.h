// The runtime directory and Orvane object names.
//
// Every named object (semaphores, shared memory, pipes, giveable shared
// memory) is one file below the runtime directory, $ORVANE_RUNTIME_DIR or
// /dev/shm/orvane-<uid>. An Orvane name such as "\SEM32\PIPE\LPD0\LPR" maps to
// a file name by this rule: the name is folded to lower case (names are
// case-insensitive), every backslash becomes '!', and the kind of object is a
// prefix ("sem.", "mtx.", "shm.", "pipe.", "give.") so that an event
// semaphore and a pipe of the same name never meet. Names that are empty,
// longer than OV_MAX_NAME, or contain '/', a control character (below 0x20)
// or a ".." component (the whole name, or between backslashes) are refused.
#pragma once
#include <stddef.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { OV_MAX_NAME = 255, OV_MAX_PATH = 4096 };

/* Directory of this process's named objects; created (mode 0700, with any
 * missing parents) when missing. ORVANE_RUNTIME_DIR is read on every call.
 * The text is per thread and stays valid until the thread's next call. NULL
 * when it cannot be made (or the default one belongs to another user). */
const char *ovRuntimeDir(void);

/* Writes the file path of the named object `name` of kind `kindPrefix`
 * ("sem", "mtx", "shm", "pipe", "give") into out. Returns OV_OK,
 * OV_ERROR_INVALID_NAME for a refused name, OV_ERROR_BUFFER_OVERFLOW,
 * or OV_ERROR_PATH_NOT_FOUND when the runtime directory cannot be made. */
OvRc ovObjectPath(const char *kindPrefix, const char *name, char *out, size_t outSize);

/* Opens the object file at path (a path ovObjectPath made) with open()'s
 * flags and mode, never following a link (O_NOFOLLOW and O_CLOEXEC are
 * added). The file must be a regular file, or a FIFO when wantFifo, owned by
 * the caller's effective user or root, and have no second name (hard link);
 * anything else (a planted link, device or another user's file) is closed
 * again and refused with
 * OV_ERROR_ACCESS_DENIED, so no octet is read or written through it. The
 * descriptor goes to *fd. When open() itself fails, errno is left as it set
 * it (ENXIO: a FIFO without reader). */
OvRc ovObjectFileOpen(const char *path, int flags, unsigned mode, int wantFifo, int *fd);

#ifdef __cplusplus
}
#endif
