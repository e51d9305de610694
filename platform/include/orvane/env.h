// Environment variables and file search along a directory list.
//
// Names may contain dots ("SLIP.COM"); such names cannot be exported by most
// shells, so users set them with `env SLIP.COM=com2 linetalk -d`.
#pragma once
#include <stddef.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Value of the variable, or NULL when it is not set. Case-sensitive. */
const char *ovGetEnv(const char *name);

/* Sets (value != NULL) or removes (value == NULL) a variable of this process. */
OvRc ovSetEnv(const char *name, const char *value);

/* Searches the directories listed in the variable envName, in order, for
 * fileName. The list is separated by ';' or ':'; empty entries are skipped;
 * the current directory is searched only when the list names it (".").
 * Directories that cannot be read are skipped. On success the full path is
 * written to out (NUL-terminated) and OV_OK returned. Returns
 * OV_ERROR_FILE_NOT_FOUND when no directory holds a regular file of that name
 * (or the variable is unset), OV_ERROR_BUFFER_OVERFLOW when the path found
 * does not fit outSize (out then holds ""). */
OvRc ovSearchEnvPath(const char *envName, const char *fileName, char *out, size_t outSize);

#ifdef __cplusplus
}
#endif
