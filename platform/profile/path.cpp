// Where the system profile lives, and making its directory.
//
// $ORVANE_PROFILE wins; otherwise root uses the machine-wide file and any
// other user a file in the XDG data directory. Only the directory of a place
// the kit chose is made; one the user named must exist, so a mistyped
// ORVANE_PROFILE fails instead of growing a directory tree.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profdb.h"

namespace {
const char kRootProfile[] = "/var/lib/orvane/system.prf";
const char kUserTail[] = "/orvane/system.prf";

OvRc copyOut(char *out, size_t outSize, const char *a, const char *b) {
    int n = snprintf(out, outSize, "%s%s", a, b);
    if (n < 0 || (size_t)n >= outSize) {
        if (outSize > 0) {
            out[0] = '\0';
        }
        return OV_ERROR_BUFFER_OVERFLOW;
    }
    return OV_OK;
}
}  // namespace

extern "C" OvRc ovProfilePath(char *out, size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    const char *env = getenv("ORVANE_PROFILE");
    if (env != nullptr && env[0] != '\0') {
        return copyOut(out, outSize, env, "");
    }
    if (geteuid() == 0) {
        return copyOut(out, outSize, kRootProfile, "");
    }
    // XDG asks that a relative XDG_DATA_HOME be ignored.
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return copyOut(out, outSize, xdg, kUserTail);
    }
    const char *home = getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        out[0] = '\0';
        return OV_ERROR_PATH_NOT_FOUND;
    }
    char base[4096];
    OvRc rc = copyOut(base, sizeof base, home, "/.local/share");
    if (rc != OV_OK) {
        out[0] = '\0';
        return rc;
    }
    return copyOut(out, outSize, base, kUserTail);
}

extern "C" void ovProfileName(char *out, size_t outSize) {
    if (ovProfilePath(out, outSize) != OV_OK && out != nullptr && outSize > 0) {
        snprintf(out, outSize, "the system profile");
    }
}

namespace {
// The directory part of path into dir ("" for a bare file name, "/" for a
// file of the root).
OvRc parentOf(const char *path, char *dir, size_t dirSize) {
    size_t len = strnlen(path, dirSize);
    if (len >= dirSize) {
        return OV_ERROR_NAME_TOO_LONG;
    }
    memcpy(dir, path, len + 1);
    char *slash = strrchr(dir, '/');
    if (slash == nullptr) {
        dir[0] = '\0';
    } else {
        slash[slash == dir ? 1 : 0] = '\0';
    }
    return OV_OK;
}

OvRc parentExists(const char *dir) {
    struct stat st;
    return dir[0] == '\0' || (stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) ? static_cast<OvRc>(OV_OK)
                                                                          : static_cast<OvRc>(OV_ERROR_PATH_NOT_FOUND);
}

// Makes dir and every missing component (mode 0755).
OvRc makeDirs(char *dir) {
    if (dir[0] == '\0' || strcmp(dir, "/") == 0) {
        return OV_OK;  // current directory or the root
    }
    // Each prefix in turn, so that every missing component is made.
    for (char *p = dir + 1;; p++) {
        if (*p == '/' || *p == '\0') {
            char saved = *p;
            *p = '\0';
            if (mkdir(dir, 0755) != 0) {
                int err = errno;
                struct stat st;
                if (err == EEXIST && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) {
                    // already there
                } else if (err == EACCES || err == EPERM || err == EROFS) {
                    return OV_ERROR_ACCESS_DENIED;
                } else {
                    return OV_ERROR_PATH_NOT_FOUND;  // missing, or not a directory
                }
            }
            *p = saved;
            if (saved == '\0') {
                break;
            }
        }
    }
    return OV_OK;
}
}  // namespace

OvRc ovPrfPlace(const char *path, bool makeDir, char *out, size_t outSize) {
    const char *env = getenv("ORVANE_PROFILE");
    bool chosen = path == nullptr && (env == nullptr || env[0] == '\0');
    OvRc rc;
    if (path != nullptr) {
        rc = path[0] == '\0' ? static_cast<OvRc>(OV_ERROR_INVALID_PARAMETER) : copyOut(out, outSize, path, "");
    } else {
        rc = ovProfilePath(out, outSize);
    }
    char dir[4096];
    if (rc == OV_OK) {
        rc = parentOf(out, dir, sizeof dir);
    }
    if (rc == OV_OK) {
        // A place the kit chose gets its directory at the first write; one
        // the user named must exist.
        rc = chosen ? (makeDir ? makeDirs(dir) : static_cast<OvRc>(OV_OK)) : parentExists(dir);
    }
    return rc;
}
