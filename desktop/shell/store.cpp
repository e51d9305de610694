// The desktop store on SQLite: one row per object, one per registered class.
//
// Every failed statement is reported here, once, with the store's path and
// SQLite's cause; "not found" is no failure and says nothing, so callers
// tell the two apart with dkStoreFailed.
#include "orvane/dkstore.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "orvane/names.h"

// Keeps desktop objects and class registrations in an SQLite database behind one handle, which
// holds the connection, its path and the failure record. Opening settles the path, makes the
// parent directories, creates missing tables and checks their columns before the handle is given
// out. The statement calls then share one course: prepare clears the failure flag and compiles,
// values are bound, the statement is stepped, done judges the result code, and the statement is
// finalized. A result of 0 may mean a failure or just no matching row; the flag tells which, until
// the next statement call clears it.
struct DkStore {
    sqlite3 *db;
    char path[OV_MAX_PATH];
    int failed;     // the last call failed and said why
    unsigned failures;  // calls that failed since the store was opened
};

namespace {

// IF NOT EXISTS lets this run at each open, but it leaves an existing table as it is, whatever its
// columns. AUTOINCREMENT keeps the id of a deleted object from being given to a new one, so an old
// id cannot reach the wrong object.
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

// readRow takes these by position, from 0 for id to 16 for pl_behind. A column added or moved here
// must be changed there as well.
#define DK_COLUMNS                                                                     \
    "id, class, title, style, category, visibility, executable, parameters, startdir," \
    " icon, environment, pl_flags, pl_x, pl_y, pl_cx, pl_cy, pl_behind"
const char *const kColumns = DK_COLUMNS;

// Statements that name every column the store reads: they compile only on
// tables of the store's own layout.
const char *const kLayoutProbes[] = {
    "SELECT " DK_COLUMNS " FROM objects LIMIT 0",
    "SELECT name, module FROM classes LIMIT 0",
};

// How long a statement waits for another process's write, in milliseconds.
constexpr int kBusyMs = 5000;

// Cuts src to size - 1 characters and ends it with a NUL. A null src gives an empty text; a size
// of 0 writes nothing.
void copyBounded(char *dst, unsigned size, const char *src) {
    if (size == 0) {
        return;
    }
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// Copies the text because SQLite's own pointer ends with the next step or finalize. An SQL NULL
// becomes an empty string. The copy belongs to the row and is released by dkStoreFreeObject.
char *dupColumn(sqlite3_stmt *st, int col) {
    const unsigned char *t = sqlite3_column_text(st, col);
    return strdup(t != nullptr ? reinterpret_cast<const char *>(t) : "");
}

void readRow(sqlite3_stmt *st, DkStoredObject *o) {
    o->id = sqlite3_column_int64(st, 0);
    o->className = dupColumn(st, 1);
    o->title = dupColumn(st, 2);
    // Unsigned fields travel as 64-bit integers in both directions, so a style of 0x80000000 is
    // stored as 2147483648 and not as a negative number.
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

// Starts a call: no failure yet.
DkStore *begin(DkStore *store) {
    // Only the flag is cleared; the failures count keeps growing for the life of the handle.
    store->failed = 0;
    return store;
}

// Reports the failure of what the store was doing: "desktop store PATH:
// cannot WHAT: CAUSE". Returns 0 for the caller to return.
int fail(DkStore *store, const char *what) {
    // sqlite3_errmsg speaks of the latest call on the connection, so fail must run before any
    // other SQLite call, sqlite3_finalize included.
    fprintf(stderr, "desktop store %s: cannot %s: %s\n", store->path, what, sqlite3_errmsg(store->db));
    store->failed = 1;
    store->failures++;
    return 0;
}

// Starts a call with its statement; 0 (reported) when it cannot be made.
int prepare(DkStore *store, const char *sql, sqlite3_stmt **st, const char *what) {
    begin(store);
    *st = nullptr;
    // Yields 1, or the 0 that fail returns. Since *st was set to null, callers can finalize on
    // either path: SQLite ignores a null statement.
    return sqlite3_prepare_v2(store->db, sql, -1, st, nullptr) == SQLITE_OK || fail(store, what);
}

// A statement that ran to its end; reported otherwise.
int done(DkStore *store, int rc, const char *what) {
    // SQLITE_ROW would be reported as a failure too, so callers that expect rows deal with that
    // code first.
    return rc == SQLITE_DONE || fail(store, what);
}

int makeParents(const char *path) {
    char dir[OV_MAX_PATH];
    copyBounded(dir, sizeof dir, path);
    // Starts past the first character so that a leading slash is not cut to an empty name. For
    // /a/b/c.db it makes /a and /a/b and leaves the last part to SQLite.
    for (char *p = dir + 1; *p != '\0'; ++p) {
        if (*p == '/') {
            *p = '\0';
            // The result is not checked: a directory that exists already is the usual case, and
            // one that cannot be made shows when the database is opened.
            mkdir(dir, 0755);
            *p = '/';
        }
    }
    return 1;
}

}  // namespace

// Takes the first that applies: ORVANE_DESKTOP, the system-wide file for root, XDG_DATA_HOME, then
// HOME. A variable set to an empty text counts as unset for the first and third.
int dkStorePath(char *out, unsigned size) {
    const char *env = getenv("ORVANE_DESKTOP");
    if (env != nullptr && env[0] != '\0') {
        copyBounded(out, size, env);
        // Strictly less, as the NUL needs a place: a size of 10 takes 9 characters.
        return strlen(env) < size;
    }
    if (geteuid() == 0) {
        copyBounded(out, size, "/var/lib/orvane/desktop.db");
        return 1;
    }
    const char *xdg = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    int n = 0;
    if (xdg != nullptr && xdg[0] != '\0') {
        n = snprintf(out, size, "%s/orvane/desktop.db", xdg);
    } else {
        // Without HOME the path is relative to the working directory.
        n = snprintf(out, size, "%s/.local/share/orvane/desktop.db", home != nullptr ? home : ".");
    }
    // snprintf returns the length the whole path needs, so a value of size or more means it was
    // cut.
    return n >= 0 && static_cast<unsigned>(n) < size;
}

DkStore *dkStoreOpen(void) {
    // Zeroed memory gives a null connection, a clear flag and a count of 0, which the error paths
    // below rely on.
    DkStore *s = static_cast<DkStore *>(calloc(1, sizeof(DkStore)));
    if (s == nullptr) {
        fprintf(stderr, "desktop store: out of memory\n");
        return nullptr;
    }
    // A path cut to fit would name another file, and its directories
    // would be made.
    if (!dkStorePath(s->path, sizeof s->path)) {
        fprintf(stderr, "desktop store %.64s...: the path is longer than %u characters\n", s->path,
                static_cast<unsigned>(sizeof s->path - 1));
        free(s);
        return nullptr;
    }
    makeParents(s->path);
    int ok = sqlite3_open_v2(s->path, &s->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (!ok) {
        // SQLite normally hands back a connection even when opening fails; it supplies the cause
        // here and is closed below.
        fail(s, "be opened");
    } else {
        // Set before the next two statements, so that they too wait for another process that is
        // writing.
        sqlite3_busy_timeout(s->db, kBusyMs);
        // The result is ignored: if the journal mode cannot be changed, the store goes on with the
        // one it has.
        sqlite3_exec(s->db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        ok = sqlite3_exec(s->db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK || fail(s, "be set up");
    }
    // A file of the same name made by something else may hold tables of
    // these names with other columns: found here, not at the first command.
    for (const char *probe : kLayoutProbes) {
        sqlite3_stmt *st = nullptr;
        // Compiling is the whole test; the probes are never stepped. Once ok is 0 the remaining
        // ones are skipped, and st stays null for the finalize.
        if (ok && sqlite3_prepare_v2(s->db, probe, -1, &st, nullptr) != SQLITE_OK) {
            fprintf(stderr, "desktop store %s: not a desktop store (%s); move it away or name another in ORVANE_DESKTOP\n",
                    s->path, sqlite3_errmsg(s->db));
            ok = 0;
        }
        sqlite3_finalize(st);
    }
    if (!ok) {
        sqlite3_close(s->db);  // a null connection is fine
        free(s);
        return nullptr;
    }
    return s;
}

int dkStoreFailed(const DkStore *store) {
    // Null counts as failed because dkStoreOpen has already reported why there is no store.
    return store == nullptr || store->failed;
}

unsigned dkStoreFailures(const DkStore *store) {
    return store != nullptr ? store->failures : 0;
}

void dkStoreClose(DkStore *store) {
    if (store == nullptr) {
        return;
    }
    // sqlite3_close refuses while a statement is open. Each call here finalizes its own, but a
    // visitor must not close the store during a listing.
    sqlite3_close(store->db);
    free(store);
}

// Returns the new row's id, or 0 on failure, which SQLite does not hand out here since its
// automatic ids start at 1. The columns not named take the schema's defaults.
int64_t dkStoreCreateObject(DkStore *store, const char *className, const char *title, uint32_t style) {
    const char *what = "make an object";
    sqlite3_stmt *st = nullptr;
    int64_t id = 0;
    if (prepare(store, "INSERT INTO objects(class, title, style) VALUES(?, ?, ?)", &st, what)) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer need not
        // outlive the call.
        sqlite3_bind_text(st, 1, className, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, title != nullptr ? title : "", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, style);
        if (done(store, sqlite3_step(st), what)) {
            // Read right after the insert, as another insert on this connection would replace it.
            id = sqlite3_last_insert_rowid(store->db);
        }
    }
    sqlite3_finalize(st);
    return id;
}

int dkStoreReadObject(DkStore *store, int64_t id, DkStoredObject *out) {
    // Cleared first, so dkStoreFreeObject can be called on out even when nothing was read.
    memset(out, 0, sizeof *out);
    char sql[512];
    snprintf(sql, sizeof sql, "SELECT %s FROM objects WHERE id = ?", kColumns);
    const char *what = "read an object";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (prepare(store, sql, &st, what)) {
        sqlite3_bind_int64(st, 1, id);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            readRow(st, out);
            ok = 1;
        } else {
            // With no row rc is SQLITE_DONE, which done accepts: the result is 0 with the flag
            // clear. Other codes are reported.
            done(store, rc, what);  // no row: no such object
        }
    }
    sqlite3_finalize(st);
    return ok;
}

// Overwrites every column of the row, with null texts saved as empty, so the caller must pass a
// complete record and not just the changed fields.
int dkStoreWriteObject(DkStore *store, const DkStoredObject *o) {
    const char *what = "save an object";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    // The placeholders are numbered from 1 in reading order, up to 17 for the id; the binds below
    // depend on that order.
    const char *sql =
        "UPDATE objects SET class=?, title=?, style=?, category=?, visibility=?, executable=?,"
        " parameters=?, startdir=?, icon=?, environment=?, pl_flags=?, pl_x=?, pl_y=?, pl_cx=?,"
        " pl_cy=?, pl_behind=? WHERE id=?";
    if (prepare(store, sql, &st, what)) {
        const char *texts[] = {o->className, o->title};
        for (int i = 0; i < 2; ++i) {
            sqlite3_bind_text(st, i + 1, texts[i] != nullptr ? texts[i] : "", -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, 3, o->style);
        sqlite3_bind_int64(st, 4, o->category);
        sqlite3_bind_int64(st, 5, o->visibility);
        const char *details[] = {o->executable, o->parameters, o->startupDir, o->icon, o->environment};
        for (int i = 0; i < 5; ++i) {
            // Parameters 6 to 10: executable is i = 0 and environment i = 4.
            sqlite3_bind_text(st, i + 6, details[i] != nullptr ? details[i] : "", -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(st, 11, o->placementFlags);
        sqlite3_bind_int(st, 12, o->placementX);
        sqlite3_bind_int(st, 13, o->placementY);
        sqlite3_bind_int(st, 14, o->placementCx);
        sqlite3_bind_int(st, 15, o->placementCy);
        sqlite3_bind_int64(st, 16, o->placementBehind);
        sqlite3_bind_int64(st, 17, o->id);
        // An UPDATE that matches no row still ends with SQLITE_DONE, so the change count is what
        // shows a missing id. That gives 0 without a report.
        ok = done(store, sqlite3_step(st), what) && sqlite3_changes(store->db) == 1;
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreDeleteObject(DkStore *store, int64_t id) {
    const char *what = "delete an object";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (prepare(store, "DELETE FROM objects WHERE id = ?", &st, what)) {
        sqlite3_bind_int64(st, 1, id);
        // As when saving, an unknown id gives 0 and leaves the failure flag clear.
        ok = done(store, sqlite3_step(st), what) && sqlite3_changes(store->db) == 1;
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
    // The cleared pointers make a second call harmless. The struct itself stays the caller's.
    memset(o, 0, sizeof *o);
}

// Visits the objects in id order until visit returns 0. The texts are freed after each visit, so a
// visitor must copy what it wants to keep.
int dkStoreListObjects(DkStore *store, DkStoreVisit visit, void *ctx) {
    char sql[512];
    snprintf(sql, sizeof sql, "SELECT %s FROM objects ORDER BY id", kColumns);
    const char *what = "list the objects";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (prepare(store, sql, &st, what)) {
        int rc = SQLITE_DONE;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            DkStoredObject o;
            readRow(st, &o);
            int go = visit(&o, ctx);
            dkStoreFreeObject(&o);
            if (!go) {
                // A stop asked for by the visitor is a success; left at SQLITE_ROW, done would
                // report it as a failure.
                rc = SQLITE_DONE;
                break;
            }
        }
        ok = done(store, rc, what);
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreRegisterClass(DkStore *store, const char *className, const char *module) {
    const char *what = "record a class";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    // The name is the primary key, so registering a class again replaces its module and adds no
    // second row.
    if (prepare(store, "INSERT OR REPLACE INTO classes(name, module) VALUES(?, ?)", &st, what)) {
        sqlite3_bind_text(st, 1, className, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, module, -1, SQLITE_TRANSIENT);
        ok = done(store, sqlite3_step(st), what);
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreClassModule(DkStore *store, const char *className, char *out, unsigned size) {
    const char *what = "look up a class";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (prepare(store, "SELECT module FROM classes WHERE name = ?", &st, what)) {
        sqlite3_bind_text(st, 1, className, -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // Copied before the finalize below, which ends SQLite's text. When no row is found,
            // out is left untouched.
            copyBounded(out, size, reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            ok = 1;
        } else {
            done(store, rc, what);  // no row: not registered
        }
    }
    sqlite3_finalize(st);
    return ok;
}

int dkStoreListClasses(DkStore *store, DkStoreClassVisit visit, void *ctx) {
    const char *what = "list the classes";
    sqlite3_stmt *st = nullptr;
    int ok = 0;
    if (prepare(store, "SELECT name, module FROM classes ORDER BY name", &st, what)) {
        int rc = SQLITE_DONE;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Hands over SQLite's own texts without copying, so they are valid only during the
            // visit.
            if (!visit(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                       reinterpret_cast<const char *>(sqlite3_column_text(st, 1)), ctx)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        ok = done(store, rc, what);
    }
    sqlite3_finalize(st);
    return ok;
}
