// The desktop store: objects, their titles, styles and program details, and
// the registered classes with the module that holds each, in one SQLite file.
//
// The file is $ORVANE_DESKTOP; without it, "desktop.db" beside the system
// profile's default place (/var/lib/orvane for root, else
// $XDG_DATA_HOME/orvane or ~/.local/share/orvane). Every statement binds its
// values, so no text reaches the SQL itself. Writes of one object are one
// transaction; WAL mode and a busy time-out let several shell processes share
// the file.
//
// Texts in DkStoredObject are owned by the record and freed by
// dkStoreFreeObject.
//
// Failures. A call whose statement fails reports it on standard error,
// "desktop store PATH: cannot WHAT: CAUSE", and returns its failure value;
// an object or class that is simply not there is reported by nobody.
// dkStoreFailed tells the two apart after a call.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DkStore DkStore;

/* One object's row. Text fields are never NULL once read (empty instead). */
typedef struct DkStoredObject {
    int64_t id;
    char *className;
    char *title;
    uint32_t style;
    /* program details */
    uint32_t category;
    uint32_t visibility;
    char *executable;
    char *parameters;
    char *startupDir;
    char *icon;
    char *environment;
    uint32_t placementFlags;
    int32_t placementX, placementY, placementCx, placementCy;
    uint32_t placementBehind;
} DkStoredObject;

/* Opens (creating when missing) the store; NULL with a line on standard
 * error when the file cannot be opened or holds tables of the store's names
 * with other columns. */
DkStore *dkStoreOpen(void);
void dkStoreClose(DkStore *store);
/* 1 when the last call on the store failed (and said why), 0 when it ran,
 * whether or not it found what it looked for; 1 for a NULL store. */
int dkStoreFailed(const DkStore *store);
/* How many calls on the store have failed since it was opened: callers that
 * let others save through it (a settings notebook's pages) tell from this
 * whether every save went in. */
unsigned dkStoreFailures(const DkStore *store);
/* Path the store uses, written into out (size chars); 0 when it was cut to
 * fit. */
int dkStorePath(char *out, unsigned size);

/* Inserts a new object and returns its id (> 0), 0 on failure. */
int64_t dkStoreCreateObject(DkStore *store, const char *className, const char *title, uint32_t style);
/* Reads object `id` into *out (which the caller frees with
 * dkStoreFreeObject). 1 on success, 0 when missing or on failure. */
int dkStoreReadObject(DkStore *store, int64_t id, DkStoredObject *out);
/* Writes every field of the object (the row must exist). 1 on success. */
int dkStoreWriteObject(DkStore *store, const DkStoredObject *obj);
/* Removes the object. 1 when a row was removed. */
int dkStoreDeleteObject(DkStore *store, int64_t id);
void dkStoreFreeObject(DkStoredObject *obj);

/* Calls visit for each object in id order; stops when it returns 0. */
typedef int (*DkStoreVisit)(const DkStoredObject *obj, void *ctx);
int dkStoreListObjects(DkStore *store, DkStoreVisit visit, void *ctx);

/* Class registry: the module (a module name or a library path) holding
 * a class. Register replaces an earlier entry of the same class. */
int dkStoreRegisterClass(DkStore *store, const char *className, const char *module);
/* Copies the module of className into out; 1 when registered. */
int dkStoreClassModule(DkStore *store, const char *className, char *out, unsigned size);
typedef int (*DkStoreClassVisit)(const char *className, const char *module, void *ctx);
int dkStoreListClasses(DkStore *store, DkStoreClassVisit visit, void *ctx);

#ifdef __cplusplus
}
#endif
