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

// Built from OV_ERROR_TABLE, so a code added there gets its text here with no edit. Row order
// matters: it is the index order of ovErrorCodeAt.
const CodeText kTexts[] = {
#define OV_ERROR_TEXT_ENTRY(name, value, text) {name, text},
    OV_ERROR_TABLE(OV_ERROR_TEXT_ENTRY)
#undef OV_ERROR_TEXT_ENTRY
};

struct ErrnoCode {
    int err;
    OvRc rc;
};

// Several errno values may share one code (EACCES, EPERM and EROFS all give
// OV_ERROR_ACCESS_DENIED), so the mapping cannot be reversed. On Linux the EAGAIN row also serves
// EWOULDBLOCK, which has the same value.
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

// The text belongs to the static table; callers must not free it.
extern "C" const char *ovErrorText(OvRc rc) {
    for (const CodeText &e : kTexts) {
        if (e.rc == rc) {
            return e.text;
        }
    }
    return "unknown error";
}

extern "C" unsigned ovErrorCount(void) {
    return sizeof kTexts / sizeof kTexts[0];
}

// An index at or past ovErrorCount() gives OV_OK, not an error, so a caller walking the table must
// stop at the count.
extern "C" OvRc ovErrorCodeAt(unsigned index) {
    return index < ovErrorCount() ? kTexts[index].rc : static_cast<OvRc>(OV_OK);
}

// Takes the value as an argument, so codes that pthread calls return work as well as errno. Zero
// gives OV_OK.
extern "C" OvRc ovErrorFromErrno(int err) {
    for (const ErrnoCode &e : kErrnos) {
        if (e.err == err) {
            return e.rc;
        }
    }
    return OV_ERROR_GENERAL_FAILURE;
}
