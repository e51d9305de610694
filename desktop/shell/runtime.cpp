// The object runtime: class objects, method tables, tokens, instance data,
// the trace level, the print routine and raised errors.
//
// A class object carries a DkClassInfo. Its method table is an array of
// slots (method registration, procedure); a class starts with a copy of its
// parent's slots, so a token (a pointer to the registration, which knows its
// slot number) resolves in any class that derives from the introducing one.
#include "orvane/dkruntime.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Implements a small object model in which classes are objects too. A class is made in fixed
// steps: dkClassCreate, dkClassInit, then dkClassAddMethod and dkClassOverride, and finally
// dkClassReady, after which its table no longer changes and dkNew accepts it. A call turns a token
// into a procedure through the table of the object's class, and dkDataOf finds the record of one
// class level inside the object's data. Class objects are linked in one global list, from which
// dkEnvironmentEnd frees them. The state is global and has no locking.
struct DkMethod {
    char name[DK_MAX_METHOD_NAME];
    char descriptor[DK_MAX_METHOD_NAME];
    uint32_t slot;                 // position in every table that holds it
    DkObject *introducedBy;        // class that added it
    DkRedispatchProc redispatch;
    DkApplyProc apply;
};

// The registration is shared with the class that introduced the method, while proc belongs to this
// table alone; an override changes only proc.
struct DkSlot {
    DkMethod *method;
    DkMethodProc proc;
};

struct DkMethodTable {
    DkObject *owner;
    DkSlot *slots;
    uint32_t count;
    uint32_t capacity;
};

// initialised and ready mark the stages of construction. Methods can be added or overridden only
// while the first is set and the second is not.
struct DkClassInfo {
    char name[DK_MAX_CLASS_NAME];
    DkObject *parent;
    int major, minor;
    uint32_t ownSize;              // this level's instance data
    uint32_t totalSize;            // all levels
    DkDataToken dataToken;         // offset of this level's record
    int announced;                 // new methods announced by dkClassInit
    int added;                     // new methods added so far
    DkMethodTable table;
    DkMethod **ownMethods;         // registrations this class introduced
    int initialised;
    int ready;
};

// info separates the two kinds of object: it is NULL for an instance, and dkFree and infoOf depend
// on that.
struct DkObject {
    DkObject *cls;                 // class of this object
    unsigned char *data;           // instance data, every level
    DkClassInfo *info;             // set for class objects only
    DkObject *nextClass;           // runtime's list of class objects
};

namespace {

// The manager is a plain instance of gRoot, and its presence is the sign that the environment has
// been started.
DkObject *gManager;
DkObject *gRoot;
DkObject *gRootMeta;
DkObject *gClasses;                // every class object, newest first
int gTraceLevel = -1;              // -1: not read from the environment yet
DkPrintRoutine gPrint;
DkErrorHandler gErrorHandler;
int gLastError;

void printDefault(const char *text) {
    fputs(text, stderr);
    fflush(stderr);
}

// What each raised error means, for the person reading the message.
const struct {
    int code;
    const char *text;
} kErrorTexts[] = {
    {DK_ERROR_BAD_VERSION, "a class was asked for with a version its library does not offer"},
    {DK_ERROR_NO_CLASS_MANAGER, "the class manager is not running"},
    {DK_ERROR_NO_PARENT, "the parent class of a class is not loaded"},
    {DK_ERROR_NO_METACLASS, "the metaclass of a class is not loaded"},
    {DK_ERROR_BAD_CLASS, "a class library built a class wrongly"},
    {DK_ERROR_NO_METHOD, "a class overrides a method its parent does not have"},
};

// Straight to standard error: the print routine carries only what the
// methods print themselves (a class's version message, trace lines).
void errorDefault(int code) {
    const char *text = "an error the runtime does not know";
    for (const auto &e : kErrorTexts) {
        if (e.code == code) {
            text = e.text;
        }
    }
    fprintf(stderr, "object runtime error %d: %s\n", code, text);
    fflush(stderr);
}

// Unlike its namesake in program.cpp this needs a src that is not NULL. With room for 8 bytes
// "DkProgram" becomes "DkProgr".
void copyBounded(char *dst, size_t dstSize, const char *src) {
    size_t n = strlen(src);
    if (n >= dstSize) {
        n = dstSize - 1;
    }
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Gives NULL for a null pointer and for an ordinary instance, so callers reject both with one
// test.
DkClassInfo *infoOf(DkObject *cls) {
    return cls != nullptr ? cls->info : nullptr;
}

// Makes a class object whose class is `meta` (which may be itself, for the
// root metaclass).
DkObject *newClassObject(DkObject *meta) {
    DkObject *obj = static_cast<DkObject *>(calloc(1, sizeof(DkObject)));
    DkClassInfo *info = static_cast<DkClassInfo *>(calloc(1, sizeof(DkClassInfo)));
    if (obj == nullptr || info == nullptr) {
        // Either allocation may have succeeded alone; free ignores the null one.
        free(obj);
        free(info);
        return nullptr;
    }
    obj->cls = meta != nullptr ? meta : obj;
    // Must be set before the size is read below, because for the root metaclass obj->cls is obj
    // itself.
    obj->info = info;
    info->table.owner = obj;
    // A class object's data is laid out by its metaclass, just as an instance's data is laid out
    // by its class.
    uint32_t size = infoOf(obj->cls)->totalSize;
    obj->data = static_cast<unsigned char *>(calloc(1, size > 0 ? size : 1));
    if (obj->data == nullptr) {
        free(obj);
        free(info);
        return nullptr;
    }
    obj->nextClass = gClasses;
    gClasses = obj;
    return obj;
}

// Frees only the registrations this class introduced; the inherited ones in its slots belong to
// its ancestors. It does not unlink the object from gClasses, which is left to the caller.
void freeClassObject(DkObject *obj) {
    DkClassInfo *info = obj->info;
    for (int i = 0; i < info->added; ++i) {
        free(info->ownMethods[i]);
    }
    free(info->ownMethods);
    free(info->table.slots);
    free(info);
    free(obj->data);
    free(obj);
}

int growTable(DkMethodTable *t, uint32_t need) {
    if (need <= t->capacity) {
        return 1;
    }
    // Starts at 8 and doubles: a need of 20 gives 8, 16, 32. On failure the old slots remain valid
    // and owned by the table.
    uint32_t cap = t->capacity > 0 ? t->capacity : 8;
    while (cap < need) {
        cap *= 2;
    }
    DkSlot *s = static_cast<DkSlot *>(realloc(t->slots, cap * sizeof(DkSlot)));
    if (s == nullptr) {
        return 0;
    }
    t->slots = s;
    t->capacity = cap;
    return 1;
}

// A linear search by name. At most one slot can match, since dkClassAddMethod refuses a name
// already in the table, inherited ones included.
const DkSlot *findSlot(const DkMethodTable *t, const char *name) {
    for (uint32_t i = 0; i < t->count; ++i) {
        if (strcmp(t->slots[i].method->name, name) == 0) {
            return &t->slots[i];
        }
    }
    return nullptr;
}

// Builds a root class by hand: named, no parent, ready.
DkObject *makeRoot(DkObject *meta, const char *name) {
    // dkClassInit cannot be used here because it demands a parent that is ready. The root gets an
    // empty method table and no instance data.
    DkObject *cls = newClassObject(meta);
    if (cls == nullptr) {
        return nullptr;
    }
    copyBounded(cls->info->name, sizeof cls->info->name, name);
    cls->info->major = 1;
    cls->info->minor = 0;
    cls->info->initialised = 1;
    cls->info->ready = 1;
    return cls;
}

}  // namespace

/* ---- environment, trace, print, errors ---- */

DkObject *dkClassManager(void) {
    return gManager;
}

// May be called repeatedly; once running it returns the existing manager.
DkObject *dkEnvironmentStart(void) {
    if (gManager != nullptr) {
        return gManager;
    }
    // The metaclass comes first because the root class is created as its instance.
    gRootMeta = makeRoot(nullptr, "DkClass");
    gRoot = gRootMeta != nullptr ? makeRoot(gRootMeta, "DkObject") : nullptr;
    if (gRoot == nullptr) {
        // Also clears up a partial start, since it frees whatever has reached gClasses so far.
        dkEnvironmentEnd();
        return nullptr;
    }
    gManager = dkNew(gRoot);
    if (gManager == nullptr) {
        dkEnvironmentEnd();
    }
    return gManager;
}

// The manager is an instance and therefore not in gClasses, so it is freed on its own. Other
// instances are not tracked here, and class pointers and tokens obtained earlier are invalid
// afterwards.
void dkEnvironmentEnd(void) {
    if (gManager != nullptr) {
        dkFree(gManager);
        gManager = nullptr;
    }
    while (gClasses != nullptr) {
        // Read before the object that holds the link is freed.
        DkObject *next = gClasses->nextClass;
        freeClassObject(gClasses);
        gClasses = next;
    }
    gRoot = nullptr;
    gRootMeta = nullptr;
}

// Reads the environment variable once and keeps the answer. Text that is not a number counts as 0,
// as does a negative value, because -1 is reserved for "not read yet".
int dkTraceLevel(void) {
    if (gTraceLevel < 0) {
        const char *v = getenv("ORVANE_DK_TRACE");
        gTraceLevel = v != nullptr ? atoi(v) : 0;
        if (gTraceLevel < 0) {
            gTraceLevel = 0;
        }
    }
    return gTraceLevel;
}

void dkSetTraceLevel(int level) {
    gTraceLevel = level < 0 ? 0 : level;
}

// NULL brings back printing to standard error.
void dkSetPrintRoutine(DkPrintRoutine routine) {
    gPrint = routine;
}

// Output is cut to 1023 characters, and the result is the number passed on: a text of 1500
// characters returns 1023.
int dkPrintf(const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n < 0) {
        return 0;
    }
    (gPrint != nullptr ? gPrint : printDefault)(text);
    return n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1;
}

void dkSetErrorHandler(DkErrorHandler handler) {
    gErrorHandler = handler;
}

// Records the code before the handler runs, so the handler can already ask dkLastError. Callers
// still have to return their own failure value.
void dkRaiseError(int code) {
    gLastError = code;
    (gErrorHandler != nullptr ? gErrorHandler : errorDefault)(code);
}

// The code stays until dkClearError or the next error; a later success does not reset it.
int dkLastError(void) {
    return gLastError;
}

void dkClearError(void) {
    gLastError = 0;
}

/* ---- classes ---- */

DkObject *dkRootClass(void) {
    return gRoot;
}

DkObject *dkRootMetaclass(void) {
    return gRootMeta;
}

// Major 0 matches any version, and the minor number is a minimum. With version 1.2 loaded, 1.1 and
// 0.0 find it while 1.3 and 2.0 do not.
DkObject *dkFindClass(const char *name, int major, int minor) {
    if (name == nullptr) {
        return nullptr;
    }
    for (DkObject *c = gClasses; c != nullptr; c = c->nextClass) {
        DkClassInfo *i = c->info;
        // A class still under construction is passed over, so it cannot be used as a parent by
        // accident.
        if (!i->ready || strcmp(i->name, name) != 0) {
            continue;
        }
        if ((major == 0 || i->major == major) && i->minor >= minor) {
            return c;
        }
    }
    return nullptr;
}

DkObject *dkClassCreate(DkObject *metaclass) {
    // The metaclass must itself be finished and descend from the root metaclass.
    if (metaclass == nullptr || metaclass->info == nullptr || !metaclass->info->ready ||
        !dkClassIsA(metaclass, gRootMeta)) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return nullptr;
    }
    return newClassObject(metaclass);
}

// Gives a created class its name, parent and layout, and reserves room for all the methods it will
// have. It works once per class, and newMethodCount must be exact because dkClassReady compares
// it.
int dkClassInit(DkObject *cls, const char *name, DkObject *parent, uint32_t dataSize,
                int newMethodCount, int major, int minor) {
    DkClassInfo *info = infoOf(cls);
    DkClassInfo *pinfo = infoOf(parent);
    if (info == nullptr || info->initialised || name == nullptr ||
        strlen(name) >= sizeof info->name || pinfo == nullptr || !pinfo->ready ||
        newMethodCount < 0) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return 0;
    }
    if (!growTable(&info->table, pinfo->table.count + static_cast<uint32_t>(newMethodCount))) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return 0;
    }
    // Asks for at least one element, since calloc may return NULL for none and that would look
    // like a failure.
    info->ownMethods = static_cast<DkMethod **>(
        calloc(newMethodCount > 0 ? newMethodCount : 1, sizeof(DkMethod *)));
    if (info->ownMethods == nullptr) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return 0;
    }
    if (pinfo->table.count > 0) {
        // Copies the procedures as they stand now. Nothing can be missed later, because the parent
        // must be ready and a ready class accepts no more methods or overrides. The test above
        // avoids a null source when the parent's table is empty.
        memcpy(info->table.slots, pinfo->table.slots, pinfo->table.count * sizeof(DkSlot));
    }
    info->table.count = pinfo->table.count;
    copyBounded(info->name, sizeof info->name, name);
    info->parent = parent;
    info->major = major;
    info->minor = minor;
    info->ownSize = dataSize;
    // Each level's record starts on an 8-octet boundary after its parent's.
    info->dataToken = (pinfo->totalSize + 7u) & ~7u;
    // If the parent needs 20 bytes in all, this record starts at 24, and with a dataSize of 10 the
    // total is 34. Below a root class, whose total is 0, the record starts at 0.
    info->totalSize = info->dataToken + dataSize;
    info->announced = newMethodCount;
    info->initialised = 1;
    return 1;
}

DkToken dkClassAddMethod(DkObject *cls, const char *name, const char *descriptor,
                         DkMethodProc proc, DkRedispatchProc redispatch, DkApplyProc apply) {
    DkClassInfo *info = infoOf(cls);
    // Refuses a method beyond the announced number; the table was sized for exactly that many, so
    // the slot written below needs no growth. A name that is already inherited has to go through
    // dkClassOverride instead.
    if (info == nullptr || !info->initialised || info->ready || name == nullptr ||
        strlen(name) >= DK_MAX_METHOD_NAME || info->added >= info->announced ||
        findSlot(&info->table, name) != nullptr) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return nullptr;
    }
    DkMethod *m = static_cast<DkMethod *>(calloc(1, sizeof(DkMethod)));
    if (m == nullptr) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return nullptr;
    }
    copyBounded(m->name, sizeof m->name, name);
    copyBounded(m->descriptor, sizeof m->descriptor, descriptor != nullptr ? descriptor : "");
    // New methods go behind the inherited ones, so the slot number is the same in this class and
    // in those derived from it.
    m->slot = info->table.count;
    m->introducedBy = cls;
    m->redispatch = redispatch;
    m->apply = apply;
    info->table.slots[info->table.count].method = m;
    info->table.slots[info->table.count].proc = proc;
    info->table.count++;
    info->ownMethods[info->added++] = m;
    // The registration itself serves as the token and lives until the class is freed.
    return m;
}

int dkClassOverride(DkObject *cls, const char *name, DkMethodProc proc) {
    DkClassInfo *info = infoOf(cls);
    if (info == nullptr || !info->initialised || info->ready || name == nullptr) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return 0;
    }
    const DkSlot *s = findSlot(&info->table, name);
    // Only an inherited method can be overridden; one introduced by this same class already got
    // its procedure when it was added.
    if (s == nullptr || s->method->introducedBy == cls) {
        dkRaiseError(DK_ERROR_NO_METHOD);
        return 0;
    }
    // Replaces the entry in this class's copy, leaving the parent's table as it was.
    info->table.slots[s->method->slot].proc = proc;
    return 1;
}

DkDataToken dkClassDataToken(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    return info != nullptr ? info->dataToken : 0;
}

// Points at the parent's live table, not a copy. With dkResolveInTable it lets an override reach
// the procedure it replaced; a root class has no parent and gives NULL.
const DkMethodTable *dkClassParentTable(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    return info != nullptr && info->parent != nullptr ? &info->parent->info->table : nullptr;
}

const DkMethodTable *dkClassTable(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    return info != nullptr ? &info->table : nullptr;
}

// Closes construction. If fewer methods were added than announced the class stays unfinished, and
// dkNew and dkFindClass do not accept it.
int dkClassReady(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    if (info == nullptr || !info->initialised || info->added != info->announced) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return 0;
    }
    info->ready = 1;
    return 1;
}

const char *dkClassName(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    return info != nullptr ? info->name : "";
}

DkObject *dkClassParent(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    return info != nullptr ? info->parent : nullptr;
}

// Both pointers must be valid; something that is not a class gets 0 and 0.
void dkClassVersion(DkObject *cls, int *major, int *minor) {
    DkClassInfo *info = infoOf(cls);
    *major = info != nullptr ? info->major : 0;
    *minor = info != nullptr ? info->minor : 0;
}

// Follows the parent links starting with cls itself, so a class counts as its own ancestor.
int dkClassIsA(DkObject *cls, DkObject *ancestor) {
    for (DkObject *c = cls; c != nullptr && c->info != nullptr; c = c->info->parent) {
        if (c == ancestor) {
            return 1;
        }
    }
    return 0;
}

/* ---- methods ---- */

DkMethodProc dkResolveInTable(const DkMethodTable *table, DkToken token) {
    // Comparing the registration matters because slot numbers repeat between unrelated classes:
    // the first method of two classes right below a root has slot 0 in both.
    if (table == nullptr || token == nullptr || token->slot >= table->count ||
        table->slots[token->slot].method != token) {
        return nullptr;
    }
    return table->slots[token->slot].proc;
}

DkMethodProc dkResolve(DkObject *self, DkToken token) {
    if (self == nullptr) {
        return nullptr;
    }
    // For a class object this is the metaclass's table, which is how the class methods in
    // program.cpp are found.
    return dkResolveInTable(&self->cls->info->table, token);
}

// Needs no token but compares names on each call, so a token is the better choice for repeated
// use.
DkMethodProc dkResolveByName(DkObject *self, const char *name) {
    if (self == nullptr || name == nullptr) {
        return nullptr;
    }
    const DkSlot *s = findSlot(&self->cls->info->table, name);
    return s != nullptr ? s->proc : nullptr;
}

DkToken dkTokenByName(DkObject *cls, const char *name) {
    DkClassInfo *info = infoOf(cls);
    if (info == nullptr || name == nullptr) {
        return nullptr;
    }
    const DkSlot *s = findSlot(&info->table, name);
    return s != nullptr ? s->method : nullptr;
}

const char *dkMethodName(DkToken token) {
    return token != nullptr ? token->name : "";
}

const char *dkMethodDescriptor(DkToken token) {
    return token != nullptr ? token->descriptor : "";
}

uintptr_t dkApplyStub(DkObject *self, DkMethodProc proc, int argCount, va_list args) {
    // Unused places stay 0: with argCount 2 the procedure receives the two arguments followed by
    // two zeros. More than four are refused with 0.
    uintptr_t a[4] = {0, 0, 0, 0};
    if (proc == nullptr || argCount < 0 || argCount > 4) {
        return 0;
    }
    for (int i = 0; i < argCount; ++i) {
        a[i] = va_arg(args, uintptr_t);
    }
    // Word-sized arguments only; every method of the kit's classes qualifies.
    typedef uintptr_t (*Word4)(DkObject *, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
    return reinterpret_cast<Word4>(proc)(self, a[0], a[1], a[2], a[3]);
}

uintptr_t dkRedispatchStub(DkObject *self, DkToken token, ...) {
    va_list ap;
    va_start(ap, token);
    // The first argument after the token must be an int count, followed by that many uintptr_t
    // values. The list is then handed on positioned at the first of those.
    int argCount = va_arg(ap, int);
    DkMethodProc proc = dkResolve(self, token);
    uintptr_t r = 0;
    if (proc != nullptr) {
        // A resolved procedure implies that token is not NULL. Methods registered without an apply
        // routine use the general one.
        DkApplyProc apply = token->apply != nullptr ? token->apply : dkApplyStub;
        r = apply(self, proc, argCount, ap);
    }
    va_end(ap);
    return r;
}

/* ---- objects ---- */

DkObject *dkNew(DkObject *cls) {
    DkClassInfo *info = infoOf(cls);
    // Before dkClassReady the class is refused, so no instance is made of a class that is still
    // being built.
    if (info == nullptr || !info->ready) {
        return nullptr;
    }
    DkObject *obj = static_cast<DkObject *>(calloc(1, sizeof(DkObject)));
    if (obj == nullptr) {
        return nullptr;
    }
    // One zeroed block holds the records of every level, so each class finds its fields at 0 or
    // NULL at first.
    obj->data = static_cast<unsigned char *>(calloc(1, info->totalSize > 0 ? info->totalSize : 1));
    if (obj->data == nullptr) {
        free(obj);
        return nullptr;
    }
    obj->cls = cls;
    return obj;
}

void dkFree(DkObject *obj) {
    // Class objects are refused because they stay in gClasses until dkEnvironmentEnd.
    if (obj == nullptr || obj->info != nullptr) {
        return;
    }
    // Memory that the records point to is not followed, so its owner must release it first, as
    // dkShellReleaseProgramData does.
    free(obj->data);
    free(obj);
}

DkObject *dkClassOf(DkObject *obj) {
    return obj != nullptr ? obj->cls : nullptr;
}

void *dkDataOf(DkObject *obj, DkDataToken token) {
    if (obj == nullptr) {
        return nullptr;
    }
    // The token must come from the object's class or one of its ancestors, as it is a bare offset
    // into the shared block.
    return obj->data + token;
}
