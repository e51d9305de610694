// Pieces every terminal-object class library of the desktop builds on, so
// that each library states only what is its own:
//
//   - the method entry trace line;
//   - class and metaclass creation from a table (version check, class
//     manager, parent and metaclass look-up, the raised errors);
//   - the restore frame: parent restore, fresh instance data, reading the
//     program details into memory of the object, handing them to the class;
//   - settings-page insertion from a small page description;
//   - reading a text control's first word, activation of a page on position
//     changes, and apply-then-save when a page is destroyed;
//   - bounded copies, decimal numbers and splitting at blanks.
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

/* ---- settings pages ---- */

typedef struct DkclPageSpec {
    uint32_t dialogId;
    uint32_t tabStringId;           /* string table entry of the tab text */
    uint32_t helpSubtableId;
    uint32_t defaultHelpPanel;
    const char *helpLibrary;
    OvWinProc windowProc;
} DkclPageSpec;

enum { DKCL_TAB_SIZE = 30 };        /* tab-text buffers, with NUL */

/* Loads the tab text of `module` into tabBuffer (cut to tabSize), fills a
 * zeroed page record (major tab, sized by the notebook, inserted first, the
 * object as creation parameter, the module as resource and help-subtable
 * module) and calls the shell's dkInsertSettingsPage. Returns its page id.
 * tabBuffer must stay valid as long as the notebook (module-wide). */
DkPageId dkclInsertPage(DkObject *self, OvHwnd notebook, OvHmod module, const DkclPageSpec *desc,
                        char *tabBuffer, size_t tabSize);

/* Reads control ctlId of page up to fieldSize-1 characters and keeps only
 * its first blank-separated word (leading blanks dropped). */
void dkclQueryFirstWord(OvHwnd page, uint32_t ctlId, char *out, size_t fieldSize);

/* OV_MSG_POSCHANGED handling of a page: when the change shows the page or
 * brings it to the top and does not itself activate it, the page becomes
 * the active window. */
void dkclActivateOnShow(OvHwnd page, OvMParam flags);

/* The object a page keeps in its user data (set with dkclPageKeepObject). */
void dkclPageKeepObject(OvHwnd page, DkObject *obj);
DkObject *dkclPageObject(OvHwnd page);

/* Method types shared by the classes' page workers. */
typedef uint32_t (*DkclDoWindowProcessingFn)(DkObject *self, OvHwnd page, uint32_t pageNumber,
                                             uint32_t action);
typedef int (*DkclDoOurSaveFn)(DkObject *self);
enum { DKCL_INIT = 1, DKCL_APPLY = 2, DKCL_UNDO = 3, DKCL_DEFAULTS = 4 };

/* A page being destroyed: DoWindowProcessing(page, pageNumber, apply), then
 * DoOurSave, both resolved on the object's class through their tokens. */
void dkclPageDestroyed(DkObject *obj, OvHwnd page, uint32_t pageNumber, DkToken doWindowProcessing,
                       DkToken doOurSave);

/* ---- small helpers ---- */

/* Copies src into dst, cut at size-1 characters; always NUL-terminated. */
void dkclCopyCut(char *dst, size_t size, const char *src);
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

/* Handle of the loaded module `name`, cached in *cache once found. */
OvHmod dkclModuleHandle(const char *name, OvHmod *cache);

#ifdef __cplusplus
}
#endif
