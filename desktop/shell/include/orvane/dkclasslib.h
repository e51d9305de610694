// Pieces every terminal-object class library of the desktop builds on, so
// that each library states only what is its own:
//
//   - the method entry trace line;
//   - class and metaclass creation from a table (version check, class
//     manager, parent and metaclass look-up, the raised errors);
//   - the restore frame: parent restore, fresh instance data, reading the
//     program details into memory of the object, handing them to the class;
//   - bounded copies and appends, decimal numbers, splitting at blanks;
//   - the session table that maps a session type to the shell's session
//     category and the client's executable, in both directions;
//   - the walk of a parameter string's words into the instance data, from a
//     table of options;
//   - the valid/fresh state of an instance-data record.
//
// The settings pages and their window procedures are in dkclpage.h, the
// classes and methods every terminal class shares in dkclterm.h.
//
// Instance-data records handled here begin with the 32-bit `validSize`.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "orvane/dkprogram.h"
#include "orvane/dkruntime.h"
#include "orvane/window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- tracing ---- */

/* While the runtime's trace level is above 0, prints through the print
 * routine "\"<file>\": <line>:\tIn <className>:<label> \n" (file without its
 * directories). */
void dkclTrace(const char *file, int line, const char *className, const char *label);
#define DKCL_TRACE(className, label) dkclTrace(__FILE__, __LINE__, (className), (label))

/* ---- class creation ---- */

/* A method procedure of any type, for the method tables. */
#define DKCL_PROC(f) ((DkMethodProc)(f))

typedef struct DkclMethod {
    const char *name;
    DkMethodProc proc;
} DkclMethod;

typedef DkObject *(*DkclNewClassFn)(int major, int minor);

/* One class (or metaclass) to build. */
typedef struct DkclClassSpec {
    const char *name;               /* "Telnet" */
    const char *entryName;          /* "TelnetNewClass", for the version error line */
    int major, minor;               /* this class's version */
    DkclNewClassFn parentNew;       /* creation entry of the parent */
    const char *parentName;         /* looked up after parentNew */
    int parentMajor, parentMinor;
    DkclNewClassFn metaNew;         /* creation entry of the metaclass; NULL: the
                                       parent's own metaclass (for metaclasses) */
    const char *metaName;
    uint32_t dataSize;              /* this level's instance data */
    const DkclMethod *methods;      /* new methods, in table order */
    int methodCount;
    const DkclMethod *overrides;    /* by name, in registration order */
    int overrideCount;
    DkToken *tokens;                /* out: methodCount tokens */
    DkObject **classObject;         /* in/out: the class, once made */
    DkCClassDataStructure *cclassData;  /* out: parent table, data token */
} DkclClassSpec;

/* Creates the class (first call) or returns it. Bad versions (major neither
 * 0 nor desc->major, or minor not 0 and above desc->minor) print
 * "<entryName>: Error, bad version numbers.\n" and raise
 * DK_ERROR_BAD_VERSION; no class manager after starting the environment
 * raises DK_ERROR_NO_CLASS_MANAGER; parent not found DK_ERROR_NO_PARENT;
 * metaclass not found DK_ERROR_NO_METACLASS. NULL after any raised error. */
DkObject *dkclNewClass(const DkclClassSpec *desc, int major, int minor);

/* ---- restoring ---- */

/* Called with the program details read during a restore; the instance data
 * is zeroed with validSize set. The class checks the executable itself. */
typedef void (*DkclParseDetailsFn)(void *inst, const DkProgDetails *details);

/* The restore steps shared by the classes: the parent's dkRestoreState
 * (through parentMtab; FALSE ends the restore with FALSE); zero `inst` and
 * set validSize = instSize; ask dkQueryProgDetails (found by name) for the
 * size, allocate it through the shell, read the details and, when that
 * succeeds, call parse; free the block; TRUE. A failed query or allocation
 * still gives TRUE with the record zeroed. */
int dkclRestore(DkObject *self, uint32_t reserved, const DkMethodTable *parentMtab, void *inst,
                uint32_t instSize, DkclParseDetailsFn parse);

/* ---- small helpers ---- */

/* Copies src into dst, cut at size-1 characters; always NUL-terminated. */
void dkclCopyCut(char *dst, size_t size, const char *src);
/* Appends formatted text at out + *len while it fits (what does not fit is
 * cut; out stays NUL-terminated) and advances *len. Nothing when *len has
 * reached size. */
void dkclAppendf(char *out, size_t size, size_t *len, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
/* A decimal number with optional sign; no digits give 0; kept in range. */
int32_t dkclDecimal(const char *text);

/* Words of a text split at blanks (empty words skipped). */
typedef struct DkclWords {
    char *buffer;
    char **word;
    int count;
} DkclWords;
/* 1 on success, 0 when memory runs out (w then holds no words). */
int dkclSplitWords(DkclWords *w, const char *text);
void dkclFreeWords(DkclWords *w);

/* ---- session table ---- */

/* One row of a session table: a session type, the shell's session category
 * for it and the client program to start. */
typedef struct DkclSession {
    int32_t type;
    uint32_t category;
    const char *executable;
} DkclSession;
typedef struct DkclSessionTable {
    const DkclSession *rows;
    int count;
    const DkclSession *other;       /* every other type */
} DkclSessionTable;
/* The row of `type`, else table->other. */
const DkclSession *dkclSessionOf(const DkclSessionTable *table, int32_t type);
/* Restoring: when the executable of the details is one of the table's
 * (exact comparison), stores in *type the type of the row with the details'
 * session category (else other's type) and returns 1; else 0. */
int dkclSessionFromDetails(const DkclSessionTable *table, const DkProgDetails *details, int32_t *type);

/* ---- parameter strings ---- */

typedef enum DkclOptionKind {
    DKCL_OPT_FLAG,          /* sets a 32-bit field to 1 */
    DKCL_OPT_TEXT,          /* the next word, cut to the field */
    DKCL_OPT_NUMBER,        /* the next word as a decimal number (dkclDecimal) */
    DKCL_OPT_DROP           /* the next word is read and dropped */
} DkclOptionKind;
typedef struct DkclOption {
    const char *name;       /* the whole word ("-ext"); by letter: the letter */
    DkclOptionKind kind;
    size_t offset;          /* of the field in the instance data */
    size_t size;            /* of a text field */
} DkclOption;
typedef struct DkclOptionTable {
    const DkclOption *options;
    int count;
    int byLetter;           /* 1: the second character names the option ("-kx" is "-k") */
    size_t hostOffset;      /* where the first word that is not an option goes */
    size_t hostSize;
} DkclOptionTable;
/* Walks the words of a parameter string into inst. A word not beginning
 * with "-" becomes the host while the host is empty (else it is ignored);
 * an option word that the table does not know is ignored. An option that
 * takes a value takes the next word unless there is none or it begins with
 * "-": then the option is dropped and that word is examined in turn. The
 * value of the last DKCL_OPT_DROP option is handed to *dropped (pointing
 * into words) when dropped is not NULL. */
void dkclParseWords(const DkclOptionTable *table, void *inst, char *const *words, int count,
                    const char **dropped);

/* ---- instance data ---- */

/* Whether the record (beginning with validSize) has been initialised. */
int dkclIsValid(const void *inst, uint32_t size);
/* Zeroes the record and sets validSize. */
void dkclFreshRecord(void *inst, uint32_t size);

/* Handle of the loaded module `name`, cached in *cache once found. */
OvHmod dkclModuleHandle(const char *name, OvHmod *cache);

#ifdef __cplusplus
}
#endif
