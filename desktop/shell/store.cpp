// The desktop store on SQLite: one row per object, one per registered class.
#include "orvane/dkstore.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct DkStore {
    sqlite3 *db;
};

namespace {

const char *const kSchema =
    "CREATE TABLE IF NOT EXISTS classes("
    " name TEXT PRIMARY KEY, module TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS objects("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, class TEXT NOT NULL, title TEXT NOT NULL,"
    " style INTEGER NOT NULL DEFAULT 0, category INTEGER NOT NULL DEFAULT 0,"
    " visibility INTEGER NOT NULL DEFAULT 0, executable TEXT NOT NULL DEFAULT '',"
    " parameters TEXT NOT NULL DEFAULT '', startdir TEXT NOT NULL DEFAULT '',"
    " icon TEXT NOT NULL DEFAULT '', environment TEXT NOT NULL DEFAULT '',"
    " pl_flags INTEGER NOT NULL DEFAULT 0, pl_x INTEGER NOT NULL DEFAULT 0,"
    " pl_y INTEGER NOT NULL DEFAULT 0, pl_cx INTEGER NOT NULL DEFAULT 0,"
    " pl_cy INTEGER NOT NULL DEFAULT 0, pl_behind INTEGER NOT NULL DEFAULT 0);";

const char *const kColumns =
    "id, class, title, style, category, visibility, executable, parameters, startdir,"
    " icon, environment, pl_flags, pl_x, pl_y, pl_cx, pl_cy, pl_behind";

void copyBounded(char *dst, unsigned size, const char *src) {
    if (size == 0) {
        return;
    }
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

char *dupColumn(sqlite3_stmt *st, int col) {
    const unsigned char *t = sqlite3_column_text(st, col);
    return strdup(t != nullptr ? reinterpret_cast<const char *>(t) : "");
}

void readRow(sqlite3_stmt *st, DkStoredObject *o) {
    o->id = sqlite3_column_int64(st, 0);
    o->className = dupColumn(st, 1);
    o->title = dupColumn(st, 2);
    o->style = static_cast<uint32_t>(sqlite3_column_int64(st, 3));
    o->category = static_cast<uint32_t>(sqlite3_column_int64(st, 4));
    o->visibility = static_cast<uint32_t>(sqlite3_column_int64(st, 5));
    o->executable = dupColumn(st, 6);
    o->parameters = dupColumn(st, 7);
    o->startupDir = dupColumn(st, 8);
    o->icon = dupColumn(st, 9);
    o->environment = dupColumn(st, 10);
    o->placementFlags = static_cast<uint32_t>(sqlite3_column_int64(st, 11));
    o->placementX = sqlite3_column_int(st, 12);
    o->placementY = sqlite3_column_int(st, 13);
    o->placementCx = sqlite3_column_int(st, 14);
    o->placementCy = sqlite3_column_int(st, 15);
    o->placementBehind = static_cast<uint32_t>(sqlite3_column_int64(st, 16));
}

int makeParents(const char *path) {
    char dir[4096];
    copyBounded(dir, sizeof dir, path);
    for (char *p = dir + 1; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\0';
            mkdir(dir, 0755);
            *p = '/';
        }
    }
    return 1;
}

}  // namespace

void dkStorePath(char *out, unsigned size) {
    const char *env = getenv("ORVANE_DESKTOP");
    if (env != nullptr && env[0] != '\0') {
        copyBounded(out, size, env);
        return;
    }
    if (geteuid() == 0) {
        copyBounded(out, size, "/var/lib/orvane/desktop.db");
        return;
    }
    const char *xdg = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    if (xdg != nullptr && xdg[0] != '\0') {
        snprintf(out, size, "%s/orvane/desktop.db", xdg);
    } else {
        snprintf(out, size, "%s/.local/share/orvane/desktop.db", home != nullptr ? home : ".");
    }
}

DkStore *dkStoreOpen(void) {
    char path[4096];
    dkStorePath(path, sizeof path);
    makeParents(path);
    DkStore *s = static_cast<DkStore *>(calloc(1, sizeof(DkStore)));
    if (s == nullptr) {
        return nullptr;
    }
    if (sqlite3_open_v2(path, &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        fprintf(stderr, "desktop store %s: %s\n", path, s->db != nullptr ? sqlite3_errmsg(s->db) : "cannot open");
        sqlite3_close(s->db);
        free(s);
        return nullptr;
    }
    sqlite3_busy_timeout(s->db, 5000);
    sqlite3_exec(s->db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    char *err = nullptr;
    if (sqlite3_exec(s->db, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "desktop store %s: %s\n", path, err != nullptr ? err : "schema");
        sqlite3_free(err);
        sqlite3_close(s->db);
        free(s);
        return nullptr;
    }
    return s;
}

void dkStoreClose(DkStore *store) {
    if (store == nullptr) {
        return;
    }
    sqlite3_close(store->db);
    free(store);
}

int64_t dkStoreCreateObject(DkStore *store, const char *className, const char *title, uint32_t style) {
    sqlite3_stmt *st = nullptr;
    int64_t id = 0;
    if (sqlite3_prepare_v2(store->db, "INSERT INTO objects(class, title, style) VALUES(?, ?, ?)", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, className, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, title != nullptr ? title : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, style);
        if (sqlite3_step(st) == SQLITE_DONE) {
            id = sqlite3_last_insert_rowid(store->db);
        }
    }
    sqlite3_finalize(st);
    return id;
}

int dkStoreReadObject(DkStore *store, int64_t id, DkStoredObject *out) {
    memset(out, 0, sizeof *out);
    char sql[512];
    snprintf(sql, sizeof sql, "SELECT %s FROM objects WHERE id = ?", kColumns);
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (sqlite3_prepare_v2(store->db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) == SQLITE_ROW) {
            readRow(st, out);
            ok = 1;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreWriteObject(DkStore *store, const DkStoredObject *o) {
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    const char *sql =
        "UPDATE objects SET class=?, title=?, style=?, category=?, visibility=?, executable=?,"
        " parameters=?, startdir=?, icon=?, environment=?, pl_flags=?, pl_x=?, pl_y=?, pl_cx=?,"
        " pl_cy=?, pl_behind=? WHERE id=?";
    if (sqlite3_prepare_v2(store->db, sql, -1, &st, nullptr) == SQLITE_OK) {
        const char *texts[] = {o->className, o->title};
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_text(st, i + 1, texts[i] != nullptr ? texts[i] : "", -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, 3, o->style);
        sqlite3_bind_int64(st, 4, o->category);
        sqlite3_bind_int64(st, 5, o->visibility);
        const char *details[] = {o->executable, o->parameters, o->startupDir, o->icon, o->environment};
        for (int i = 0; i < 5; ++i) {
            sqlite3_bind_text(st, i + 6, details[i] != nullptr ? details[i] : "", -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, 11, o->placementFlags);
        sqlite3_bind_int(st, 12, o->placementX);
        sqlite3_bind_int(st, 13, o->placementY);
        sqlite3_bind_int(st, 14, o->placementCx);
        sqlite3_bind_int(st, 15, o->placementCy);
        sqlite3_bind_int64(st, 16, o->placementBehind);
        sqlite3_bind_int64(st, 17, o->id);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(store->db) == 1;
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreDeleteObject(DkStore *store, int64_t id) {
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (sqlite3_prepare_v2(store->db, "DELETE FROM objects WHERE id = ?", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, id);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(store->db) == 1;
    }
    sqlite3_finalize(st);
    return ok;
}

void dkStoreFreeObject(DkStoredObject *o) {
    char *texts[] = {o->className, o->title, o->executable, o->parameters, o->startupDir, o->icon,
                     o->environment};
    for (char *t : texts) {
        free(t);
    }
    memset(o, 0, sizeof *o);
}

int dkStoreListObjects(DkStore *store, DkStoreVisit visit, void *ctx) {
    char sql[512];
    snprintf(sql, sizeof sql, "SELECT %s FROM objects ORDER BY id", kColumns);
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (sqlite3_prepare_v2(store->db, sql, -1, &st, nullptr) == SQLITE_OK) {
        ok = 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            DkStoredObject o;
            readRow(st, &o);
            int go = visit(&o, ctx);
            dkStoreFreeObject(&o);
            if (!go) {
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreRegisterClass(DkStore *store, const char *className, const char *module) {
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (sqlite3_prepare_v2(store->db, "INSERT OR REPLACE INTO classes(name, module) VALUES(?, ?)", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, className, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, module, -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreClassModule(DkStore *store, const char *className, char *out, unsigned size) {
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (sqlite3_prepare_v2(store->db, "SELECT module FROM classes WHERE name = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(st, 1, className, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) {
            copyBounded(out, size, reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            ok = 1;
        }
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreListClasses(DkStore *store, DkStoreClassVisit visit, void *ctx) {
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (sqlite3_prepare_v2(store->db, "SELECT name, module FROM classes ORDER BY name", -1, &st, nullptr) ==
        SQLITE_OK) {
        ok = 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!visit(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                       reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), ctx)) {
                break;
            }
        }
    }
    sqlite3_finalize(st);
    return ok;
}
