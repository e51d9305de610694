// Shared-memory files of the runtime directory (internal to orvane_core).
//
// An object is created complete and marked under a temporary name and then
// linked to its real name, so an opener never sees a half-made object and
// two creators racing for one name get exactly one success. Each handle
// keeps its descriptor, whose mark keeps the object alive (orvane/names.h).
#pragma once
#include <stddef.h>
#include "orvane/errors.h"

// Fills a fresh (zeroed) mapping before it becomes visible.
typedef void (*OvObjInit)(void *base, size_t size, void *ctx);

// Creates `path` of `size` octets, runs init on it, maps it shared into
// *base; the handle's descriptor goes to *fd. OV_ERROR_DUPLICATE_NAME while
// a live process has path open; a file all of whose users died is replaced.
OvRc ovObjCreate(const char *path, size_t size, OvObjInit init, void *ctx, void **base, int *fd);

// Maps an existing `path` shared; a link, a file of another kind or of
// another user (not root) is refused (ovObjectFileOpen); fails with
// OV_ERROR_CORRUPT when it is shorter than minSize (or empty), with
// OV_ERROR_FILE_NOT_FOUND when all its users died. Its size goes to *size,
// the handle's descriptor to *fd.
OvRc ovObjOpen(const char *path, size_t minSize, void **base, size_t *size, int *fd);

// Ends a handle of either: unmaps it and drops its mark (ovObjectDetach).
void ovObjClose(void *base, size_t size, int fd, const char *path);
