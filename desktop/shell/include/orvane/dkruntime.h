// The desktop's object runtime: classes, metaclasses, method tokens and
// instance data.
//
// Every object, class objects included, is a DkObject. A class object is an
// instance of its metaclass; the root class "DkObject" and the root metaclass
// "DkClass" are made when the runtime environment is started
// (dkEnvironmentStart), which also makes the class manager.
//
// A class is built in steps: dkClassCreate makes a fresh class object as an
// instance of a metaclass, dkClassInit gives it its name, parent, own
// instance-data size, the count of new methods and its version, then each new
// method is added (dkClassAddMethod, which yields the method's token) and
// parent methods are overridden by name (dkClassOverride). dkClassReady
// makes the class visible to dkFindClass. A class's method table starts as a
// copy of its parent's, so a token keeps its slot in every subclass; a call
// resolves the token on the object's class (dkResolve), a parent call in the
// parent's table (dkResolveInTable).
//
// An object's instance data is one zero-filled block holding every level's
// record, parent levels first; a level's record is found with the class's
// instance-data token (dkDataOf).
//
// Failures are returned as null/false. Class-building faults are also raised
// with dkRaiseError: the code is kept for dkLastError and passed to the error
// handler (by default one line through the print routine).
//
// Not thread-safe for class building; building happens on the shell's thread.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DkObject DkObject;            // any object; class objects too
typedef struct DkMethod DkMethod;            // one method's registration
typedef struct DkMethodTable DkMethodTable;  // a class's method table
typedef const DkMethod *DkToken;             // a method token
typedef uint32_t DkDataToken;                // offset of a level's instance data
typedef void (*DkMethodProc)(void);          // any method; cast to its own type

// Stubs recorded with each new method. The redispatch stub is what a caller
// that knows only a method's name calls instead of the procedure; the apply
// stub calls the procedure with arguments taken from a va_list. The runtime
// offers one of each (dkRedispatchStub, dkApplyStub) for methods whose
// arguments and result are all word-sized.
typedef uintptr_t (*DkRedispatchProc)(DkObject *self, DkToken token, ...);
typedef uintptr_t (*DkApplyProc)(DkObject *self, DkMethodProc proc, int argCount, va_list args);

// Error codes raised by class building.
enum {
    DK_ERROR_BAD_VERSION = 20079,
    DK_ERROR_NO_CLASS_MANAGER = 20149,
    DK_ERROR_NO_PARENT = 20219,
    DK_ERROR_NO_METACLASS = 20229,
    DK_ERROR_BAD_CLASS = 20001,     // misuse of the class-building calls
    DK_ERROR_NO_METHOD = 20002      // override of a name the parent lacks
};

enum { DK_MAX_CLASS_NAME = 64, DK_MAX_METHOD_NAME = 64 };

/* ---- environment, trace, print routine, errors ---- */

/* The class manager, or NULL while the environment is not started. */
DkObject *dkClassManager(void);
/* Starts the environment on first call (root class, root metaclass, class
 * manager); returns the class manager, NULL when memory runs out. */
DkObject *dkEnvironmentStart(void);
/* Frees every object the runtime made (classes included) and returns to the
 * not-started state. Objects made by dkNew must have been freed first, and
 * the class objects that class libraries keep become invalid: this is for
 * the end of a process only. */
void dkEnvironmentEnd(void);

/* Trace level, 0 = off. Starts from $ORVANE_DK_TRACE (a number) or 0. */
int dkTraceLevel(void);
void dkSetTraceLevel(int level);

/* The print routine: receives each formatted text. Default: standard error.
 * NULL restores the default. */
typedef void (*DkPrintRoutine)(const char *text);
void dkSetPrintRoutine(DkPrintRoutine routine);
/* Formats (at most 1023 characters, longer output is cut) and prints. Returns
 * the count of characters printed. */
int dkPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Raises a runtime error: records the code and calls the error handler.
 * Default handler: writes "object runtime error <code>\n" to standard
 * error (not through the print routine). */
typedef void (*DkErrorHandler)(int code);
void dkSetErrorHandler(DkErrorHandler handler);
void dkRaiseError(int code);
/* Last raised code, 0 when none since dkClearError. */
int dkLastError(void);
void dkClearError(void);

/* ---- classes ---- */

/* The root class "DkObject" and root metaclass "DkClass" (NULL before start). */
DkObject *dkRootClass(void);
DkObject *dkRootMetaclass(void);

/* Finds a ready class by name (exact) whose major version equals `major`
 * (0 accepts any) and whose minor version is at least `minor`. */
DkObject *dkFindClass(const char *name, int major, int minor);

/* A fresh, uninitialised class object, instance of `metaclass`. */
DkObject *dkClassCreate(DkObject *metaclass);
/* Names the class and takes over the parent's method table. `dataSize` is
 * this level's instance-data size. false (and DK_ERROR_BAD_CLASS raised) for
 * a name too long, a missing parent (except for a root) or a class already
 * initialised. */
int dkClassInit(DkObject *cls, const char *name, DkObject *parent, uint32_t dataSize,
                int newMethodCount, int major, int minor);
/* Adds a new method; returns its token, NULL on failure (more methods than
 * announced, a name already in the table, the class already ready). */
DkToken dkClassAddMethod(DkObject *cls, const char *name, const char *descriptor,
                         DkMethodProc proc, DkRedispatchProc redispatch, DkApplyProc apply);
/* Replaces the procedure of the inherited method `name`; false (and
 * DK_ERROR_NO_METHOD raised) when the parent has no such method. */
int dkClassOverride(DkObject *cls, const char *name, DkMethodProc proc);
/* This level's instance-data token and the parent's method table. */
DkDataToken dkClassDataToken(DkObject *cls);
const DkMethodTable *dkClassParentTable(DkObject *cls);
const DkMethodTable *dkClassTable(DkObject *cls);
/* Makes the class findable; false when fewer methods were added than announced. */
int dkClassReady(DkObject *cls);

const char *dkClassName(DkObject *cls);
DkObject *dkClassParent(DkObject *cls);
void dkClassVersion(DkObject *cls, int *major, int *minor);
/* True when cls is `ancestor` or derives from it. */
int dkClassIsA(DkObject *cls, DkObject *ancestor);

/* ---- methods ---- */

/* The procedure of `token` on the object's class; NULL when the token is not
 * in that class's table. */
DkMethodProc dkResolve(DkObject *self, DkToken token);
/* The procedure of `token` in a given table (a parent call). */
DkMethodProc dkResolveInTable(const DkMethodTable *table, DkToken token);
/* The procedure of the method named `name` on the object's class, or NULL. */
DkMethodProc dkResolveByName(DkObject *self, const char *name);
/* The token of the method named `name` in cls's table, or NULL. */
DkToken dkTokenByName(DkObject *cls, const char *name);
const char *dkMethodName(DkToken token);
const char *dkMethodDescriptor(DkToken token);

/* The runtime's stubs: call the token's procedure on self with up to four
 * word-sized arguments (argCount of them). The redispatch stub takes the
 * arguments after the token, preceded by their count. */
uintptr_t dkRedispatchStub(DkObject *self, DkToken token, ...);
uintptr_t dkApplyStub(DkObject *self, DkMethodProc proc, int argCount, va_list args);

/* ---- objects ---- */

/* A new instance of cls with zero-filled instance data; NULL on failure. */
DkObject *dkNew(DkObject *cls);
/* Frees an object made by dkNew (not a class object). */
void dkFree(DkObject *obj);
/* The object's class. */
DkObject *dkClassOf(DkObject *obj);
/* The instance-data record of the level whose token is given. */
void *dkDataOf(DkObject *obj, DkDataToken token);

#ifdef __cplusplus
}
#endif
