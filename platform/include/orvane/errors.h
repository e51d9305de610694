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

/* The one table of the platform's codes: name, value, short English text.
 * The enum below and ovErrorText are made from it, so every code has its
 * text. */
#define OV_ERROR_TABLE(X) \
    X(OV_OK, 0, "no error") \
    X(OV_ERROR_FILE_NOT_FOUND, 2, "file not found") \
    X(OV_ERROR_PATH_NOT_FOUND, 3, "path not found") \
    X(OV_ERROR_TOO_MANY_HANDLES, 4, "too many open handles") \
    X(OV_ERROR_ACCESS_DENIED, 5, "access denied") \
    X(OV_ERROR_INVALID_HANDLE, 6, "invalid handle") \
    X(OV_ERROR_NOT_ENOUGH_MEMORY, 8, "not enough memory") \
    X(OV_ERROR_NOT_READY, 21, "device not ready") \
    X(OV_ERROR_WRITE_FAULT, 29, "write fault") \
    X(OV_ERROR_READ_FAULT, 30, "read fault") \
    X(OV_ERROR_GENERAL_FAILURE, 31, "general failure") \
    X(OV_ERROR_SHARING_VIOLATION, 32, "sharing violation") \
    X(OV_ERROR_NOT_SUPPORTED, 50, "not supported") \
    X(OV_ERROR_INVALID_PARAMETER, 87, "invalid parameter") \
    X(OV_ERROR_INTERRUPTED, 95, "interrupted") \
    X(OV_ERROR_OWNER_DIED, 105, "owner of the semaphore died") \
    X(OV_ERROR_BROKEN_PIPE, 109, "broken pipe") \
    X(OV_ERROR_OPEN_FAILED, 110, "open failed") \
    X(OV_ERROR_BUFFER_OVERFLOW, 111, "buffer overflow") \
    X(OV_ERROR_INVALID_NAME, 123, "invalid name") \
    X(OV_ERROR_NAME_TOO_LONG, 206, "name too long") \
    X(OV_ERROR_NO_DATA, 232, "no data") \
    X(OV_ERROR_MORE_DATA, 234, "more data") \
    X(OV_ERROR_DUPLICATE_NAME, 285, "duplicate name") \
    X(OV_ERROR_NOT_OWNER, 288, "not the owner") \
    X(OV_ERROR_TOO_MANY_POSTS, 298, "too many posts") \
    X(OV_ERROR_ALREADY_POSTED, 299, "already posted") \
    X(OV_ERROR_ALREADY_RESET, 300, "already reset") \
    X(OV_ERROR_SEM_BUSY, 301, "semaphore busy") \
    X(OV_ERROR_TIMEOUT, 640, "timed out") \
    X(OV_ERROR_CORRUPT, 1392, "object corrupt") \
    X(OV_ERROR_LOCKED, 1450, "locked")

enum {
#define OV_ERROR_ENUM_ENTRY(name, value, text) name = value,
    OV_ERROR_TABLE(OV_ERROR_ENUM_ENTRY)
#undef OV_ERROR_ENUM_ENTRY
};

/* Short English text for a code; never NULL ("unknown error" for others). */
const char *ovErrorText(OvRc rc);

/* The number of codes in the table, and the index-th of them (OV_OK past
 * the end), for walking the table. */
unsigned ovErrorCount(void);
OvRc ovErrorCodeAt(unsigned index);

/* Maps a POSIX errno value to the closest platform code. */
OvRc ovErrorFromErrno(int err);

#ifdef __cplusplus
}
#endif
