// Opening and closing the profile database, and SQLite results as platform
// codes.
//
// The file holds one table: entry(app, key, value), value an octet string.
// Opening switches the file to WAL mode (kept in the file) and sets the busy
// time-out, so that readers never wait and writers wait their turn up to the
// time-out instead of failing at once. Reading-only opens are in read.cpp.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvane/timescale.h"
#include "profdb.h"

namespace {
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS entry("
    " app TEXT NOT NULL,"
    " key TEXT NOT NULL,"
    " value BLOB NOT NULL,"
    " PRIMARY KEY(app, key)) WITHOUT ROWID";
}  // namespace

OvRc ovPrfRc(int sqliteRc, sqlite3 *db, bool writing) {
    switch (sqliteRc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return OV_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OV_ERROR_LOCKED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return OV_ERROR_CORRUPT;
    case SQLITE_NOMEM:
        return OV_ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return OV_ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN: {
        int err = db ? sqlite3_system_errno(db) : 0;
        return (err == EACCES || err == EPERM || err == EROFS) ? OV_ERROR_ACCESS_DENIED
                                                               : OV_ERROR_OPEN_FAILED;
    }
    case SQLITE_FULL:
        return OV_ERROR_WRITE_FAULT;
    case SQLITE_IOERR: {
        int err = db ? sqlite3_system_errno(db) : 0;
        if (err == EACCES || err == EPERM) {
            return OV_ERROR_ACCESS_DENIED;
        }
        return writing ? OV_ERROR_WRITE_FAULT : OV_ERROR_READ_FAULT;
    }
    default:
        return OV_ERROR_GENERAL_FAILURE;
    }
}

namespace {
// Opens (making it when missing) the file for reading and writing.
OvRc openReadWrite(const char *path, OvProfile **out) {
    OvProfile *prf = (OvProfile *)calloc(1, sizeof *prf);
    if (prf == nullptr) {
        return OV_ERROR_NOT_ENOUGH_MEMORY;
    }
    int src = sqlite3_open_v2(path, &prf->db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (src == SQLITE_OK) {
        int64_t ms = ovScaledMs(OV_PROFILE_BUSY_MS);
        sqlite3_busy_timeout(prf->db, (int)ms);
        // The first statements read the file header: a foreign or damaged
        // file fails here, before any value is touched.
        src = sqlite3_exec(prf->db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // In WAL mode NORMAL keeps the file consistent on any crash; only a
        // power loss may undo the last commits.
        if (src == SQLITE_OK) {
            src = sqlite3_exec(prf->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        if (src == SQLITE_OK) {
            src = sqlite3_exec(prf->db, kSchema, nullptr, nullptr, nullptr);
        }
    }
    if (src != SQLITE_OK) {
        OvRc rc = ovPrfRc(src, prf->db, true);
        sqlite3_close(prf->db);  // a null connection is fine
        free(prf);
        return rc;
    }
    *out = prf;
    return OV_OK;
}
}  // namespace

extern "C" OvRc ovProfileOpen(const char *path, OvProfile **out) {
    if (out == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    *out = nullptr;
    char file[4096];
    OvRc rc = ovPrfPlace(path, true, file, sizeof file);
    if (rc != OV_OK) {
        return rc;
    }
    rc = openReadWrite(file, out);
    // A profile this user may read but not write (or whose directory is
    // closed to it) is still read; its writes then give access denied.
    if ((rc == OV_ERROR_ACCESS_DENIED || rc == OV_ERROR_OPEN_FAILED) && access(file, R_OK) == 0) {
        rc = ovPrfOpenRead(file, out);
    }
    return rc;
}

extern "C" void ovProfileClose(OvProfile *prf) {
    if (prf == nullptr) {
        return;
    }
    sqlite3_close(prf->db);
    free(prf);
}

OvRc ovPrfAcquire(OvProfile *prf, bool writing, OvProfile **use) {
    if (prf != OV_PROFILE_SYSTEM) {
        *use = prf;
        return OV_OK;
    }
    return writing ? ovProfileOpen(nullptr, use) : ovProfileOpenRead(nullptr, use);
}

void ovPrfRelease(OvProfile *prf, OvProfile *use) {
    if (prf == OV_PROFILE_SYSTEM) {
        ovProfileClose(use);
    }
}

bool ovPrfNameOk(const char *name) {
    return name != nullptr && name[0] != '\0' && strnlen(name, OV_PROFILE_NAME_MAX + 1) <= OV_PROFILE_NAME_MAX;
}
