// Shared-memory files of the runtime directory (internal to orvane_core).
//
// An object is created complete under a temporary name and then linked to
// its real name, so an opener never sees a half-made object and two creators
// racing for one name get exactly one success.
#pragma once
#include <stddef.h>
#include "orvane/errors.h"

// Fills a fresh (zeroed) mapping before it becomes visible.
typedef void (*OvObjInit)(void *base, size_t size, void *ctx);

// Creates `path` of `size` octets, runs init on it, maps it shared into
// *base. OV_ERROR_DUPLICATE_NAME when path exists.
OvRc ovObjCreate(const char *path, size_t size, OvObjInit init, void *ctx, void **base);

// Maps an existing `path` shared; a link, a file of another kind or of
// another user (not root) is refused (ovObjectFileOpen); fails with
// OV_ERROR_CORRUPT when it is shorter than minSize (or empty). Its size goes
// to *size.
OvRc ovObjOpen(const char *path, size_t minSize, void **base, size_t *size);
