// The runtime directory and the mapping of Orvane object names to its files.
//
// ORVANE_RUNTIME_DIR is read on every call (tests point it at a directory of
// their own per case); the directory and its parents are made on demand.
#include "orvane/names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes dir and every missing parent, the last with mode 0700.
bool makeDirs(char *dir) {
    struct stat st;
    if (stat(dir, &st) == 0) {
        return S_ISDIR(st.st_mode);  // the usual case: one call, nothing to make
    }
    for (char *p = dir + 1; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\0';
            int rc = mkdir(dir, 0755);
            int err = errno;
            *p = '/';
            if (rc != 0 && err != EEXIST) {
                return false;
            }
        }
    }
    if (mkdir(dir, 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// True when name breaks the naming rule of names.h.
bool refusedName(const char *name) {
    size_t len = strlen(name);
    if (len == 0 || len > OV_MAX_NAME) {
        return true;
    }
    size_t start = 0;  // start of the current backslash-separated component
    for (size_t i = 0; i <= len; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < len && (c < 0x20 || c == '/')) {
            return true;
        }
        if (i == len || c == '\\') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}

}  // namespace

extern "C" const char *ovRuntimeDir(void) {
    thread_local char dir[OV_MAX_PATH];
    const char *env = getenv("ORVANE_RUNTIME_DIR");
    bool isDefault = env == nullptr || *env == '\0';
    int n;
    if (isDefault) {
        n = snprintf(dir, sizeof dir, "/dev/shm/orvane-%u", static_cast<unsigned>(geteuid()));
    } else {
        n = snprintf(dir, sizeof dir, "%s", env);
    }
    if (n <= 0 || static_cast<size_t>(n) >= sizeof dir) {
        return nullptr;
    }
    // Trailing slashes would double up in object paths.
    while (n > 1 && dir[n - 1] == '/') {
        dir[--n] = '\0';
    }
    if (!makeDirs(dir)) {
        return nullptr;
    }
    if (isDefault) {
        // /dev/shm is shared by every user: never use a directory another
        // user made under our name.
        struct stat st;
        if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
            return nullptr;
        }
    }
    return dir;
}

extern "C" OvRc ovObjectPath(const char *kindPrefix, const char *name, char *out, size_t outSize) {
    if (out == nullptr || outSize == 0 || kindPrefix == nullptr || *kindPrefix == '\0' ||
        strchr(kindPrefix, '/') != nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    out[0] = '\0';
    if (name == nullptr || refusedName(name)) {
        return OV_ERROR_INVALID_NAME;
    }
    const char *dir = ovRuntimeDir();
    if (dir == nullptr) {
        return OV_ERROR_PATH_NOT_FOUND;
    }
    int n = snprintf(out, outSize, "%s/%s.", dir, kindPrefix);
    if (n < 0 || static_cast<size_t>(n) + strlen(name) >= outSize) {
        out[0] = '\0';
        return OV_ERROR_BUFFER_OVERFLOW;
    }
    char *p = out + n;
    for (const char *s = name; *s != '\0'; ++s) {
        char c = *s;
        if (c == '\\') {
            c = '!';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        *p++ = c;
    }
    *p = '\0';
    return OV_OK;
}
