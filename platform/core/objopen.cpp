// Opening an object file of the runtime directory without trusting it.
//
// The runtime directory may be one that others can write (ORVANE_RUNTIME_DIR
// is the user's choice), so a name may hold a planted link, device or file.
// O_NOFOLLOW refuses a link at the last step; O_NONBLOCK keeps an open of a
// planted FIFO or device from waiting; the descriptor's own kind and owner
// then decide, so nothing is touched through a refused file.
#include "orvane/names.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" OvRc ovObjectFileOpen(const char *path, int flags, unsigned mode, int wantFifo, int *fd) {
    if (path == nullptr || fd == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    int f = open(path, flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
    if (f < 0) {
        // A link at the name is refused, not reported as missing.
        return errno == ELOOP ? static_cast<OvRc>(OV_ERROR_ACCESS_DENIED) : ovErrorFromErrno(errno);
    }
    struct stat st;
    OvRc rc = OV_OK;
    if (fstat(f, &st) != 0) {
        rc = ovErrorFromErrno(errno);
    } else if ((wantFifo ? !S_ISFIFO(st.st_mode) : !S_ISREG(st.st_mode)) ||
               (st.st_uid != geteuid() && st.st_uid != 0) || st.st_nlink > 1) {
        // A second name is a hard link planted to another file of root's.
        rc = OV_ERROR_ACCESS_DENIED;
    } else if ((flags & O_NONBLOCK) == 0 && fcntl(f, F_SETFL, fcntl(f, F_GETFL) & ~O_NONBLOCK) != 0) {
        rc = ovErrorFromErrno(errno);
    }
    if (rc != OV_OK) {
        close(f);
        return rc;
    }
    *fd = f;
    return OV_OK;
}
