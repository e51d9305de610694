// Numeric result codes of the Orvane platform layer.
//
// Every platform call returns one of these (0 for success). Parts of the kit
// print them as "the platform's error code" and the spooler boundary passes
// 0, 87 and 234 on unchanged, so those values are fixed.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t OvRc;

enum {
    OV_OK = 0,
    OV_ERROR_FILE_NOT_FOUND = 2,
    OV_ERROR_PATH_NOT_FOUND = 3,
    OV_ERROR_TOO_MANY_HANDLES = 4,
    OV_ERROR_ACCESS_DENIED = 5,
    OV_ERROR_INVALID_HANDLE = 6,
    OV_ERROR_NOT_ENOUGH_MEMORY = 8,
    OV_ERROR_NOT_READY = 21,
    OV_ERROR_WRITE_FAULT = 29,
    OV_ERROR_READ_FAULT = 30,
    OV_ERROR_SHARING_VIOLATION = 32,
    OV_ERROR_NOT_SUPPORTED = 50,
    OV_ERROR_INVALID_PARAMETER = 87,
    OV_ERROR_INTERRUPTED = 95,
    OV_ERROR_OWNER_DIED = 105,
    OV_ERROR_BROKEN_PIPE = 109,
    OV_ERROR_OPEN_FAILED = 110,
    OV_ERROR_BUFFER_OVERFLOW = 111,
    OV_ERROR_INVALID_NAME = 123,
    OV_ERROR_NAME_TOO_LONG = 206,
    OV_ERROR_NO_DATA = 232,
    OV_ERROR_MORE_DATA = 234,
    OV_ERROR_DUPLICATE_NAME = 285,
    OV_ERROR_NOT_OWNER = 288,
    OV_ERROR_TOO_MANY_POSTS = 298,
    OV_ERROR_ALREADY_POSTED = 299,
    OV_ERROR_ALREADY_RESET = 300,
    OV_ERROR_SEM_BUSY = 301,
    OV_ERROR_TIMEOUT = 640,
    OV_ERROR_CORRUPT = 1392,
    OV_ERROR_LOCKED = 1450,
    OV_ERROR_GENERAL_FAILURE = 31
};

/* Short English text for a code; never NULL ("unknown error" for others). */
const char *ovErrorText(OvRc rc);

/* Maps a POSIX errno value to the closest platform code. */
OvRc ovErrorFromErrno(int err);

#ifdef __cplusplus
}
#endif
