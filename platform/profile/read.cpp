// Opening the profile for reading only.
//
// A user may be allowed to read the profile but not to write it or its
// directory. SQLite in WAL mode then cannot make the file's "-shm" index, so
// a plain read-only open fails; the file is then read as an immutable one,
// which needs no index. That is exact whenever no writer has the file open
// (the last one folds the WAL back into the file when it closes); while a
// writer works, the WAL and index exist and the first open uses them.
// Nothing here ever makes a file or a directory.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/timescale.h"
#include "profdb.h"

namespace {
const char kHasTable[] = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'entry'";

// "file:" URI of path with the immutable flag; every octet that is not
// plainly safe in a URI path is written as %XX.
bool immutableUri(const char *path, char *out, size_t outSize) {
    static const char kHex[] = "0123456789abcdef";
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < outSize) {
            out[n] = c;
        }
        n++;
    };
    for (const char *p = "file:"; *p != '\0'; ++p) {
        put(*p);
    }
    for (const unsigned char *p = (const unsigned char *)path; *p != '\0'; ++p) {
        unsigned char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '.' || c == '-' || c == '_' || c == '~';
        if (plain) {
            put((char)c);
        } else {
            put('%');
            put(kHex[c >> 4]);
            put(kHex[c & 15]);
        }
    }
    for (const char *p = "?immutable=1"; *p != '\0'; ++p) {
        put(*p);
    }
    if (n >= outSize) {
        return false;
    }
    out[n] = '\0';
    return true;
}

// Opens name read-only and asks whether the entry table exists.
int openAndProbe(const char *name, int flags, sqlite3 **db, bool *hasTable) {
    int src = sqlite3_open_v2(name, db, flags | SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (src == SQLITE_OK) {
        sqlite3_busy_timeout(*db, (int)ovScaledMs(OV_PROFILE_BUSY_MS));
        sqlite3_stmt *st = nullptr;
        src = sqlite3_prepare_v2(*db, kHasTable, -1, &st, nullptr);
        if (src == SQLITE_OK) {
            src = sqlite3_step(st);
            *hasTable = src == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
            src = src == SQLITE_ROW ? SQLITE_OK : src;
        }
        sqlite3_finalize(st);
    }
    if (src != SQLITE_OK) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    return src;
}
}  // namespace

OvRc ovPrfOpenRead(const char *path, OvProfile **out) {
    *out = nullptr;
    struct stat st;
    bool missing = stat(path, &st) != 0;
    if (missing) {
        if (errno != ENOENT) {
            return errno == ENOTDIR ? static_cast<OvRc>(OV_ERROR_PATH_NOT_FOUND) : ovErrorFromErrno(errno);
        }
    } else if (S_ISDIR(st.st_mode)) {
        return OV_ERROR_OPEN_FAILED;
    } else if (access(path, R_OK) != 0) {
        return OV_ERROR_ACCESS_DENIED;
    }
    OvProfile *prf = (OvProfile *)calloc(1, sizeof *prf);
    if (prf == nullptr) {
        return OV_ERROR_NOT_ENOUGH_MEMORY;
    }
    prf->readOnly = true;
    if (missing) {
        *out = prf;  // no profile yet: it reads as empty
        return OV_OK;
    }
    sqlite3 *db = nullptr;
    bool hasTable = false;
    int src = openAndProbe(path, 0, &db, &hasTable);
    int base = src & 0xff;
    if (src != SQLITE_OK && base != SQLITE_NOTADB && base != SQLITE_CORRUPT) {
        char uri[4096 * 3 + 32];
        if (immutableUri(path, uri, sizeof uri)) {
            src = openAndProbe(uri, SQLITE_OPEN_URI, &db, &hasTable);
        }
    }
    if (src != SQLITE_OK) {
        free(prf);
        return ovPrfRc(src, nullptr, false);
    }
    if (hasTable) {
        prf->db = db;
    } else {
        sqlite3_close(db);  // a database without entries yet reads as empty
    }
    *out = prf;
    return OV_OK;
}

extern "C" OvRc ovProfileOpenRead(const char *path, OvProfile **out) {
    if (out == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *out = nullptr;
    char file[4096];
    OvRc rc = ovPrfPlace(path, false, file, sizeof file);
    return rc == OV_OK ? ovPrfOpenRead(file, out) : rc;
}
