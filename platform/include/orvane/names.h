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

/* Lifetime of named objects: an object lives while some live process has it
 * open, and ends with its last user, whether that user closed it or died.
 * Two open-file-description locks on the object's file carry the rule:
 *  - the gate, octet 0, held exclusively for a moment by whoever looks
 *    whether anyone is left or changes what the name points to;
 *  - the users' mark, octet 1, held shared by every open handle (the kernel
 *    drops it with the handle's last descriptor, so with a dead user).
 * Behind the gate, a name whose file nobody marks was left by users that all
 * died: a create replaces it with a fresh object, an open removes it and
 * reports OV_ERROR_FILE_NOT_FOUND. A marked file is never replaced. Objects
 * are made complete and marked under a temporary name before they get their
 * real one, so an open never finds a half-made object. A forked child shares
 * its parent's handles, and with them their mark: the name ends with the
 * last close of any handle, the object with the last descriptor. A name
 * changed under a looker more than a few times at once gives
 * OV_ERROR_SHARING_VIOLATION.
 *
 * Links the made object fd (marked, at tmpPath beside path) to path: at once
 * when the name is free, over the file there when nobody marks it, else
 * OV_ERROR_DUPLICATE_NAME (tmpPath is then removed). A planted file at path
 * is refused as ovObjectFileOpen refuses it and left alone. */
OvRc ovObjectPublish(int fd, const char *tmpPath, const char *path, int wantFifo);

/* Opens the existing object at path (ovObjectFileOpen's flags; they must
 * allow writing, for the gate) and marks the handle as a user. A file nobody
 * marks any more is removed: OV_ERROR_FILE_NOT_FOUND. With noMark the file
 * is checked the same way but not marked (a pipe's client, which does not
 * keep the pipe alive). */
OvRc ovObjectAttach(const char *path, int flags, int wantFifo, int noMark, int *fd);

/* Closes a handle that ovObjectAttach or a create marked; when it was the
 * last user and path still names its file, the name goes too. */
void ovObjectDetach(int fd, const char *path);

/* Takes the name at path away, whoever uses it (an owner's shutdown); open
 * handles go on working. OV_ERROR_FILE_NOT_FOUND when there is none. */
OvRc ovObjectUnname(const char *path, int wantFifo);

/* Sets the open-file-description lock of octet `at` of fd to type (F_WRLCK,
 * F_RDLCK or F_UNLCK). Without wait, EAGAIN at once while another open
 * holds a conflicting lock; with wait, waits until it is free (the kernel
 * drops a dead holder's locks), and EAGAIN after 10 s (scaled) of a holder
 * that keeps it, stopped or stuck. 0 when set, else an errno value. */
int ovObjectLockOctet(int fd, long at, short type, int wait);

/* True (1) while fd is still the file that path names: not unlinked, not
 * replaced. */
int ovObjectStillNamed(int fd, const char *path);

/* Sets a temporary name beside path (".new.<pid>.<seq>" in its directory)
 * into tmp, where an object is made before ovObjectPublish. */
OvRc ovObjectTempPath(const char *path, char *tmp, size_t tmpSize);

#ifdef __cplusplus
}
#endif
