// Named shared memory and giveable shared memory.
//
// Named segments are files in the runtime directory mapped shared, living
// while some live process has them mapped (names.h: lifetime). Giveable
// memory is an anonymous segment identified by a 32-bit id (it fits the 4-octet
// slots of the daemons' shared tables); another process gains access by id.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates a zero-filled segment of `size` octets; OV_ERROR_DUPLICATE_NAME
 * while a live process has the name open (a name whose users all died gets
 * a fresh segment). */
OvRc ovShmCreate(const char *name, size_t size, void **base);
/* Maps an existing segment; its size goes to *size (may be NULL).
 * OV_ERROR_FILE_NOT_FOUND when there is none of that name or all its users
 * died. */
OvRc ovShmOpen(const char *name, void **base, size_t *size);
/* Unmaps a segment mapped by create, open, ovGiveAlloc or ovGiveAccess; the
 * last user's close ends it. OV_ERROR_INVALID_PARAMETER for an address that
 * is not such a base. */
OvRc ovShmClose(void *base);
/* Removes the name (the owner's shutdown); mappings stay valid. */
OvRc ovShmRemove(const char *name);

/* Giveable memory: allocates `size` zero-filled octets; its id goes to *id. */
OvRc ovGiveAlloc(size_t size, void **base, uint32_t *id);
/* Maps giveable memory by id (read and write); OV_ERROR_INVALID_PARAMETER for
 * an unknown id, a freed one, or one all of whose users died. */
OvRc ovGiveAccess(uint32_t id, void **base, size_t *size);
/* Frees the id (the owner's release); mappings stay valid until closed.
 * OV_ERROR_INVALID_PARAMETER for an unknown id. */
OvRc ovGiveFree(uint32_t id);

#ifdef __cplusplus
}
#endif
