// Lock files of the runtime directory (internal to peerdaemon: claim.cpp,
// share.cpp).
//
// Locks are open-file-description locks on single octets of the file: the
// kernel drops them when the last descriptor of that open goes, so with the
// holder's death. A file is unlinked only by a holder of its lock; whoever
// locks a file must then check it is still the one at its path.
#pragma once
#include <stddef.h>
#include <sys/types.h>

#include "orvane/errors.h"

// Opens (making it when missing) "<kind>.<name>" of the runtime directory;
// its path goes to path.
OvRc lockFileOpen(const char *kind, const char *name, char *path, size_t pathSize, int *fd);

// Sets the lock of octet `at` to type (F_WRLCK, F_RDLCK or F_UNLCK).
// Without wait, returns EAGAIN at once when another open holds a
// conflicting lock; with wait, waits for it as ovObjectLockOctet does.
// 0 when set, else an errno value.
int lockFileSet(int fd, off_t at, short type, bool wait);

// True while fd is still the file at path (not unlinked or replaced).
bool lockFileCurrent(int fd, const char *path);

// Number of times a file that was unlinked under a locker is opened anew.
constexpr int kLockReopenTries = 8;
