// Environment variables and the search for a file along a directory list
// held in one of them.
#include "orvane/env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/names.h"

extern "C" const char *ovGetEnv(const char *name) {
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    return getenv(name);
}

extern "C" OvRc ovSetEnv(const char *name, const char *value) {
    if (name == nullptr || *name == '\0' || strchr(name, '=') != nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    int rc = value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    return rc == 0 ? static_cast<OvRc>(OV_OK) : ovErrorFromErrno(errno);
}

namespace {

// Joins one list entry and the file name into path; relative entries (".")
// are made absolute from the current directory. False when it does not fit.
bool joinEntry(const char *entry, size_t entryLen, const char *fileName, char *path, size_t pathSize) {
    size_t used = 0;
    if (entry[0] != '/') {
        if (getcwd(path, pathSize) == nullptr) {
            return false;
        }
        used = strlen(path);
        if (used == 0 || path[used - 1] != '/') {
            if (used + 1 >= pathSize) {
                return false;
            }
            path[used++] = '/';
        }
        if (entryLen == 1 && entry[0] == '.') {
            entryLen = 0;  // "." is the current directory itself
        }
    }
    bool slash = entryLen > 0 && entry[entryLen - 1] != '/';
    size_t need = used + entryLen + (slash ? 1 : 0) + strlen(fileName);
    if (need >= pathSize) {
        return false;
    }
    memcpy(path + used, entry, entryLen);
    used += entryLen;
    if (slash) {
        path[used++] = '/';
    }
    strcpy(path + used, fileName);
    return true;
}

}  // namespace

extern "C" OvRc ovSearchEnvPath(const char *envName, const char *fileName, char *out, size_t outSize) {
    if (out == nullptr || outSize == 0 || fileName == nullptr || *fileName == '\0') {
        return OV_ERROR_INVALID_PARAMETER;
    }
    out[0] = '\0';
    const char *list = ovGetEnv(envName);
    if (list == nullptr) {
        return OV_ERROR_FILE_NOT_FOUND;
    }
    const char *p = list;
    while (*p != '\0') {
        size_t len = strcspn(p, ";:");
        if (len > 0) {
            char path[OV_MAX_PATH];
            struct stat st;
            // Entries that cannot be joined or looked into are skipped, as
            // is anything that is not a regular file.
            if (joinEntry(p, len, fileName, path, sizeof path) && stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
                size_t found = strlen(path);
                if (found >= outSize) {
                    return OV_ERROR_BUFFER_OVERFLOW;
                }
                memcpy(out, path, found + 1);
                return OV_OK;
            }
        }
        p += len;
        if (*p != '\0') {
            ++p;
        }
    }
    return OV_ERROR_FILE_NOT_FOUND;
}
