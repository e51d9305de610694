// Writing, reading and deleting profile values.
//
// Every operation is a single SQL statement, which SQLite runs as one
// transaction: a write replaces the whole value or changes nothing, and a
// list of names is read from one consistent state of the file.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "profdb.h"

namespace {
const char kUpsert[] =
    "INSERT INTO entry(app, key, value) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(app, key) DO UPDATE SET value = excluded.value";
const char kSelectValue[] = "SELECT value FROM entry WHERE app = ?1 AND key = ?2";
const char kSelectKeys[] = "SELECT key FROM entry WHERE app = ?1 ORDER BY key";
const char kSelectApps[] = "SELECT DISTINCT app FROM entry ORDER BY app";
const char kDeleteKey[] = "DELETE FROM entry WHERE app = ?1 AND key = ?2";
const char kDeleteApp[] = "DELETE FROM entry WHERE app = ?1";

// A value read from the file, owned by the caller (free(data)).
struct Value {
    unsigned char *data;
    size_t size;
};

// Appends n octets to v, growing it; false when memory runs out.
bool append(Value *v, size_t *cap, const void *src, size_t n) {
    if (v->size + n > *cap) {
        size_t want = *cap ? *cap : 64;
        while (want < v->size + n) {
            want *= 2;
        }
        unsigned char *grown = (unsigned char *)realloc(v->data, want);
        if (grown == nullptr) {
            return false;
        }
        v->data = grown;
        *cap = want;
    }
    if (n > 0) {
        memcpy(v->data + v->size, src, n);
    }
    v->size += n;
    return true;
}

// Runs one write statement with up to three bound arguments. *changes gets
// the number of rows it changed.
OvRc runWrite(OvProfile *use, const char *sql, const char *app, const char *key, const void *data,
              size_t size, bool bindValue, int *changes) {
    if (use->db == nullptr) {
        return OV_ERROR_ACCESS_DENIED;  // a read-only handle of a missing file
    }
    sqlite3_stmt *st = nullptr;
    int src = sqlite3_prepare_v2(use->db, sql, -1, &st, nullptr);
    if (src == SQLITE_OK) {
        sqlite3_bind_text(st, 1, app, -1, SQLITE_STATIC);
        if (key != nullptr) {
            sqlite3_bind_text(st, 2, key, -1, SQLITE_STATIC);
        }
        if (bindValue) {
            // A zero-length blob must not become SQL NULL.
            src = size == 0 ? sqlite3_bind_zeroblob(st, 3, 0)
                            : sqlite3_bind_blob64(st, 3, data, size, SQLITE_STATIC);
        }
        if (src == SQLITE_OK) {
            src = sqlite3_step(st);
        }
    }
    OvRc rc = ovPrfRc(src, use->db, true);
    if (rc == OV_OK && changes != nullptr) {
        *changes = sqlite3_changes(use->db);
    }
    sqlite3_finalize(st);
    return rc;
}

// Reads what a query of app/key gives: one value, a key list (key null) or
// the application list (app null).
OvRc fetch(OvProfile *use, const char *app, const char *key, Value *out) {
    out->data = nullptr;
    out->size = 0;
    if (use->db == nullptr) {
        // No profile yet: no application, key or value; an empty list.
        if (app != nullptr) {
            return OV_ERROR_FILE_NOT_FOUND;
        }
        out->data = (unsigned char *)calloc(1, 1);
        out->size = out->data != nullptr ? 1 : 0;
        return out->data != nullptr ? OV_OK : OV_ERROR_NOT_ENOUGH_MEMORY;
    }
    const char *sql = app == nullptr ? kSelectApps : key == nullptr ? kSelectKeys : kSelectValue;
    sqlite3_stmt *st = nullptr;
    int src = sqlite3_prepare_v2(use->db, sql, -1, &st, nullptr);
    if (src != SQLITE_OK) {
        sqlite3_finalize(st);
        return ovPrfRc(src, use->db, false);
    }
    if (app != nullptr) {
        sqlite3_bind_text(st, 1, app, -1, SQLITE_STATIC);
    }
    if (app != nullptr && key != nullptr) {
        sqlite3_bind_text(st, 2, key, -1, SQLITE_STATIC);
    }
    size_t cap = 0;
    size_t rows = 0;
    OvRc rc = OV_OK;
    while ((src = sqlite3_step(st)) == SQLITE_ROW) {
        const void *col = sqlite3_column_blob(st, 0);
        size_t n = (size_t)sqlite3_column_bytes(st, 0);
        if (col == nullptr && n > 0) {
            rc = OV_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        static const char nul = '\0';
        bool isList = key == nullptr;
        if (!append(out, &cap, col, n) || (isList && !append(out, &cap, &nul, 1))) {
            rc = OV_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        rows++;
    }
    if (rc == OV_OK && src != SQLITE_DONE) {
        rc = ovPrfRc(src, use->db, false);
    }
    sqlite3_finalize(st);
    if (rc == OV_OK) {
        if (key == nullptr && app != nullptr && rows == 0) {
            rc = OV_ERROR_FILE_NOT_FOUND;  // no such application
        } else if (key != nullptr && app != nullptr && rows == 0) {
            rc = OV_ERROR_FILE_NOT_FOUND;  // no such key
        } else if (key == nullptr || app == nullptr) {
            static const char nul = '\0';
            if (!append(out, &cap, &nul, 1)) {
                rc = OV_ERROR_NOT_ENOUGH_MEMORY;
            }
        }
    }
    if (rc != OV_OK) {
        free(out->data);
        out->data = nullptr;
        out->size = 0;
    }
    return rc;
}

// Checks the names of a query: app null asks for the application list.
bool queryNamesOk(const char *app, const char *key) {
    if (app == nullptr) {
        return true;
    }
    return ovPrfNameOk(app) && (key == nullptr || ovPrfNameOk(key));
}

// fetch() on the handle or a one-call system connection.
OvRc fetchFrom(OvProfile *prf, const char *app, const char *key, Value *out) {
    out->data = nullptr;
    out->size = 0;
    if (!queryNamesOk(app, key)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    OvProfile *use = nullptr;
    OvRc rc = ovPrfAcquire(prf, false, &use);
    if (rc != OV_OK) {
        return rc;
    }
    rc = fetch(use, app, app == nullptr ? nullptr : key, out);
    ovPrfRelease(prf, use);
    return rc;
}
}  // namespace

extern "C" OvRc ovProfileWrite(OvProfile *prf, const char *app, const char *key, const void *data, size_t size) {
    if (!ovPrfNameOk(app) || !ovPrfNameOk(key) || (data == nullptr && size > 0)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    OvProfile *use = nullptr;
    OvRc rc = ovPrfAcquire(prf, true, &use);
    if (rc != OV_OK) {
        return rc;
    }
    rc = runWrite(use, kUpsert, app, key, data, size, true, nullptr);
    ovPrfRelease(prf, use);
    return rc;
}

extern "C" OvRc ovProfileWriteString(OvProfile *prf, const char *app, const char *key, const char *text) {
    if (text == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    return ovProfileWrite(prf, app, key, text, strlen(text) + 1);
}

extern "C" OvRc ovProfileWriteInt(OvProfile *prf, const char *app, const char *key, long value) {
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    return ovProfileWriteString(prf, app, key, text);
}

extern "C" OvRc ovProfileQuery(OvProfile *prf, const char *app, const char *key, void *buf, size_t *size) {
    if (size == nullptr || (buf == nullptr && *size > 0)) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    Value v;
    OvRc rc = fetchFrom(prf, app, key, &v);
    if (rc != OV_OK) {
        *size = 0;
        return rc;
    }
    size_t n = v.size < *size ? v.size : *size;
    if (n > 0) {
        memcpy(buf, v.data, n);
    }
    rc = n < v.size ? OV_ERROR_MORE_DATA : OV_OK;
    *size = n;
    free(v.data);
    return rc;
}

extern "C" OvRc ovProfileQuerySize(OvProfile *prf, const char *app, const char *key, size_t *size) {
    if (size == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    Value v;
    OvRc rc = fetchFrom(prf, app, key, &v);
    *size = rc == OV_OK ? v.size : 0;
    free(v.data);
    return rc;
}

extern "C" OvRc ovProfileQueryString(OvProfile *prf, const char *app, const char *key, char *buf, size_t bufSize) {
    if (buf == nullptr || bufSize == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    buf[0] = '\0';
    if (app == nullptr || key == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    Value v;
    OvRc rc = fetchFrom(prf, app, key, &v);
    if (rc != OV_OK) {
        return rc;
    }
    const unsigned char *nul = v.size ? (const unsigned char *)memchr(v.data, '\0', v.size) : nullptr;
    size_t len = nul ? (size_t)(nul - v.data) : v.size;
    if (len >= bufSize) {
        len = bufSize - 1;
        rc = OV_ERROR_MORE_DATA;
    }
    if (len > 0) {
        memcpy(buf, v.data, len);
    }
    buf[len] = '\0';
    free(v.data);
    return rc;
}

extern "C" OvRc ovProfileQueryInt(OvProfile *prf, const char *app, const char *key, long *value) {
    if (value == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    char text[64];
    OvRc rc = ovProfileQueryString(prf, app, key, text, sizeof text);
    if (rc != OV_OK && rc != OV_ERROR_MORE_DATA) {
        return rc;
    }
    const char *p = text;
    while (*p == ' ' || *p == '\t') {
        p++;
    }
    char *end = nullptr;
    errno = 0;
    long n = strtol(p, &end, 10);
    // strtol also skips other white space; only blanks are leading here.
    if (end == p || errno == ERANGE || (*p != '-' && *p != '+' && (*p < '0' || *p > '9'))) {
        return OV_ERROR_NO_DATA;
    }
    *value = n;
    return OV_OK;
}

extern "C" OvRc ovProfileDelete(OvProfile *prf, const char *app, const char *key) {
    if (!ovPrfNameOk(app) || (key != nullptr && !ovPrfNameOk(key))) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    OvProfile *use = nullptr;
    OvRc rc = ovPrfAcquire(prf, true, &use);
    if (rc != OV_OK) {
        return rc;
    }
    int changes = 0;
    rc = runWrite(use, key ? kDeleteKey : kDeleteApp, app, key, nullptr, 0, false, &changes);
    ovPrfRelease(prf, use);
    if (rc == OV_OK && changes == 0) {
        rc = OV_ERROR_FILE_NOT_FOUND;
    }
    return rc;
}

extern "C" OvRc ovProfileCheckWrite(OvProfile *prf) {
    OvProfile *use = nullptr;
    OvRc rc = ovPrfAcquire(prf, true, &use);
    if (rc != OV_OK) {
        return rc;
    }
    // SQLite opens a file it may not write for reading without saying so.
    if (use->db == nullptr || use->readOnly || sqlite3_db_readonly(use->db, "main") == 1) {
        rc = OV_ERROR_ACCESS_DENIED;
    } else {
        // An immediate transaction takes the write lock as a write would;
        // it is rolled back with nothing in it.
        rc = ovPrfRc(sqlite3_exec(use->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), use->db, true);
        if (rc == OV_OK) {
            sqlite3_exec(use->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    ovPrfRelease(prf, use);
    return rc;
}
