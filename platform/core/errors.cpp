// Platform result codes: their texts and the mapping from POSIX errno values.
//
// Both are read-only tables searched linearly; they are short and these calls
// sit only on error paths.
#include "orvane/errors.h"

#include <cerrno>
#include <cstddef>

namespace {

struct CodeText {
    OvRc rc;
    const char *text;
};

const CodeText kTexts[] = {
    {OV_OK, "no error"},
    {OV_ERROR_FILE_NOT_FOUND, "file not found"},
    {OV_ERROR_PATH_NOT_FOUND, "path not found"},
    {OV_ERROR_TOO_MANY_HANDLES, "too many open handles"},
    {OV_ERROR_ACCESS_DENIED, "access denied"},
    {OV_ERROR_INVALID_HANDLE, "invalid handle"},
    {OV_ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {OV_ERROR_NOT_READY, "device not ready"},
    {OV_ERROR_WRITE_FAULT, "write fault"},
    {OV_ERROR_READ_FAULT, "read fault"},
    {OV_ERROR_GENERAL_FAILURE, "general failure"},
    {OV_ERROR_SHARING_VIOLATION, "sharing violation"},
    {OV_ERROR_NOT_SUPPORTED, "not supported"},
    {OV_ERROR_INVALID_PARAMETER, "invalid parameter"},
    {OV_ERROR_INTERRUPTED, "interrupted"},
    {OV_ERROR_OWNER_DIED, "owner of the semaphore died"},
    {OV_ERROR_BROKEN_PIPE, "broken pipe"},
    {OV_ERROR_OPEN_FAILED, "open failed"},
    {OV_ERROR_BUFFER_OVERFLOW, "buffer overflow"},
    {OV_ERROR_INVALID_NAME, "invalid name"},
    {OV_ERROR_NAME_TOO_LONG, "name too long"},
    {OV_ERROR_NO_DATA, "no data"},
    {OV_ERROR_MORE_DATA, "more data"},
    {OV_ERROR_DUPLICATE_NAME, "duplicate name"},
    {OV_ERROR_NOT_OWNER, "not the owner"},
    {OV_ERROR_TOO_MANY_POSTS, "too many posts"},
    {OV_ERROR_ALREADY_POSTED, "already posted"},
    {OV_ERROR_ALREADY_RESET, "already reset"},
    {OV_ERROR_SEM_BUSY, "semaphore busy"},
    {OV_ERROR_TIMEOUT, "timed out"},
    {OV_ERROR_CORRUPT, "object corrupt"},
    {OV_ERROR_LOCKED, "locked"},
};

struct ErrnoCode {
    int err;
    OvRc rc;
};

const ErrnoCode kErrnos[] = {
    {0, OV_OK},
    {ENOENT, OV_ERROR_FILE_NOT_FOUND},
    {ENOTDIR, OV_ERROR_PATH_NOT_FOUND},
    {EACCES, OV_ERROR_ACCESS_DENIED},
    {EPERM, OV_ERROR_ACCESS_DENIED},
    {EROFS, OV_ERROR_ACCESS_DENIED},
    {EBADF, OV_ERROR_INVALID_HANDLE},
    {EMFILE, OV_ERROR_TOO_MANY_HANDLES},
    {ENFILE, OV_ERROR_TOO_MANY_HANDLES},
    {ENOMEM, OV_ERROR_NOT_ENOUGH_MEMORY},
    {ENOSPC, OV_ERROR_NOT_ENOUGH_MEMORY},
    {EFBIG, OV_ERROR_NOT_ENOUGH_MEMORY},
    {EEXIST, OV_ERROR_DUPLICATE_NAME},
    {ENAMETOOLONG, OV_ERROR_NAME_TOO_LONG},
    {ETIMEDOUT, OV_ERROR_TIMEOUT},
    {EINTR, OV_ERROR_INTERRUPTED},
    {EPIPE, OV_ERROR_BROKEN_PIPE},
    {EINVAL, OV_ERROR_INVALID_PARAMETER},
    {EBUSY, OV_ERROR_SEM_BUSY},
    {EOWNERDEAD, OV_ERROR_OWNER_DIED},
    {ENOTRECOVERABLE, OV_ERROR_CORRUPT},
    {EAGAIN, OV_ERROR_NOT_READY},
    {EIO, OV_ERROR_READ_FAULT},
    {ENOTSUP, OV_ERROR_NOT_SUPPORTED},
    {ENOSYS, OV_ERROR_NOT_SUPPORTED},
};

}  // namespace

extern "C" const char *ovErrorText(OvRc rc) {
    for (const CodeText &e : kTexts) {
        if (e.rc == rc) {
            return e.text;
        }
    }
    return "unknown error";
}

extern "C" OvRc ovErrorFromErrno(int err) {
    for (const ErrnoCode &e : kErrnos) {
        if (e.err == err) {
            return e.rc;
        }
    }
    return OV_ERROR_GENERAL_FAILURE;
}
