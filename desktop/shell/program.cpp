// The program class DkProgram and its metaclass M_DkProgram: class creation,
// the program object's instance data (store id, title, style, program
// details, memory handed out for it) and the default method procedures.
#include "orvane/dkprogram.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell_internal.h"

// Implements the program object as a class of the object runtime. DkProgramNewClass builds the
// class once, after its metaclass, and registers the prog procedures under tokens kept in
// DkProgramClassData. Callers use the wrappers at the end, which resolve a token on the object's
// own class and so reach an override in a derived class. The procedures work on one DkProgramData
// record per object, found through the data token saved while the class is built. Restoring and
// saving need a store id set beforehand, and dkShellReleaseProgramData has to run before the
// object itself is freed.
DkProgramClassDataStructure DkProgramClassData;
DkCClassDataStructure DkProgramCClassData;
M_DkProgramClassDataStructure M_DkProgramClassData;
DkCClassDataStructure M_DkProgramCClassData;

namespace {

// The program object's own record.
struct MemBlock {
    MemBlock *next;
    // the caller's bytes follow
};

// dkNew hands this record out filled with zero bytes and no constructor runs, so it has to stay
// plain data. Until a restore or dkSetProgDetails the five text pointers are NULL, which is why
// readers go through orEmpty.
struct DkProgramData {
    int64_t id;                     // row in the desktop store, 0 = not stored
    char title[DK_TITLE_SIZE];
    uint32_t style;
    uint32_t category, visibility;
    char *executable, *parameters, *startupDir, *icon, *environment;  // owned, never NULL once set
    DkWinPlacement placement;
    MemBlock *blocks;               // dkAllocMem blocks not yet freed
};

// The token is an offset that DkProgramNewClass stores, so the record can be found only after the
// class has been built. A null object gives a null record, which the methods here do not test for.
DkProgramData *dataOf(DkObject *self) {
    return static_cast<DkProgramData *>(dkDataOf(self, DkProgramCClassData.instanceDataToken));
}

// Cuts src to size - 1 characters and always terminates; NULL becomes the empty string. src must
// not overlap dst, because snprintf does not allow that.
void copyBounded(char *dst, size_t size, const char *src) {
    snprintf(dst, size, "%s", src != nullptr ? src : "");
}

// Turns NULL into an owned empty string, so a null result can only mean that memory ran out.
char *dupText(const char *s) {
    return strdup(s != nullptr ? s : "");
}

// The copy is made before the old text is freed, so value may be the very string the slot holds.
// When the copy fails the slot keeps its old text.
void replaceText(char **slot, const char *value) {
    char *copy = dupText(value);
    if (copy != nullptr) {
        free(*slot);
        *slot = copy;
    }
}

/* ---- DkProgram methods ---- */

int progRestoreState(DkObject *self, uint32_t) {
    DkProgramData *d = dataOf(self);
    DkStore *store = dkShellStore();
    DkStoredObject row;
    // An object without a store, an id or a readable row is left exactly as it was and 0 is
    // returned. The shell therefore has to call dkShellSetObjectId before restoring.
    if (store == nullptr || d->id == 0 || !dkStoreReadObject(store, d->id, &row)) {
        return 0;
    }
    copyBounded(d->title, sizeof d->title, row.title);
    d->style = row.style;
    d->category = row.category;
    d->visibility = row.visibility;
    replaceText(&d->executable, row.executable);
    replaceText(&d->parameters, row.parameters);
    replaceText(&d->startupDir, row.startupDir);
    replaceText(&d->icon, row.icon);
    replaceText(&d->environment, row.environment);
    d->placement.flags = row.placementFlags;
    d->placement.x = row.placementX;
    d->placement.y = row.placementY;
    d->placement.cx = row.placementCx;
    d->placement.cy = row.placementCy;
    d->placement.insertBehind = row.placementBehind;
    // The row can go now because each of its texts has been duplicated into the object.
    dkStoreFreeObject(&row);
    return 1;
}

int progSaveState(DkObject *self) {
    DkProgramData *d = dataOf(self);
    DkStore *store = dkShellStore();
    // An id of 0 has no row to write to, so saving such an object reports 0 and touches nothing.
    if (store == nullptr || d->id == 0) {
        return 0;
    }
    DkStoredObject row;
    // Clears the fields that are not assigned below, so the store does not see stack garbage.
    memset(&row, 0, sizeof row);
    row.id = d->id;
    // The name comes from the object's actual class, so an instance of a derived class is stored
    // under the derived name and not as DkProgram.
    row.className = const_cast<char *>(dkClassName(dkClassOf(self)));
    row.title = d->title;
    row.style = d->style;
    row.category = d->category;
    row.visibility = d->visibility;
    // The row only borrows the object's strings. It must not be given to dkStoreFreeObject as the
    // row in progRestoreState is.
    row.executable = d->executable;
    row.parameters = d->parameters;
    row.startupDir = d->startupDir;
    row.icon = d->icon;
    row.environment = d->environment;
    row.placementFlags = d->placement.flags;
    row.placementX = d->placement.x;
    row.placementY = d->placement.y;
    row.placementCx = d->placement.cx;
    row.placementCy = d->placement.cy;
    row.placementBehind = d->placement.insertBehind;
    return dkStoreWriteObject(store, &row);
}

int progSaveImmediate(DkObject *self) {
    // Goes through the wrapper instead of calling progSaveState, so a derived class that overrides
    // dkSaveState has its version run here too.
    return dkSaveState(self);
}

const char *orEmpty(const char *s) {
    return s != nullptr ? s : "";
}

// Works in two calls: with details NULL it stores the needed size and returns 1, then the caller
// passes a buffer of that size. A buffer that is too small also gets the needed size, but the
// result is 0. dkShellOpenObject uses it this way.
int progQueryProgDetails(DkObject *self, DkProgDetails *details, uint32_t *size) {
    DkProgramData *d = dataOf(self);
    if (size == nullptr) {
        return 0;
    }
    const char *texts[] = {d->title, orEmpty(d->executable), orEmpty(d->parameters),
                           orEmpty(d->startupDir), orEmpty(d->icon), orEmpty(d->environment)};
    // The texts are packed behind the structure in the same buffer. With title "Edit", executable
    // "/bin/ed" and four empty texts they take 5 + 8 + 4 = 17 bytes on top of the structure.
    size_t need = sizeof(DkProgDetails);
    for (const char *t : texts) {
        need += strlen(t) + 1;
    }
    if (details == nullptr || *size < need) {
        *size = static_cast<uint32_t>(need);
        return details == nullptr;
    }
    char *p = reinterpret_cast<char *>(details) + sizeof(DkProgDetails);
    // The order must match texts above, since the loop pairs the two arrays by index; a new text
    // needs an entry in both and a higher loop bound.
    const char **slots[] = {&details->title, &details->executable, &details->parameters,
                            &details->startupDir, &details->icon, &details->environment};
    details->size = sizeof(DkProgDetails);
    details->category = d->category;
    details->visibility = d->visibility;
    details->placement = d->placement;
    for (size_t i = 0; i < 6; ++i) {
        size_t n = strlen(texts[i]) + 1;
        // Copies the terminator as well. The pointers handed out lead into the caller's buffer, so
        // they stay valid when the object changes and the caller frees everything with one free.
        memcpy(p, texts[i], n);
        *slots[i] = p;
        p += n;
    }
    return 1;
}

int progSetProgDetails(DkObject *self, const DkProgDetails *details) {
    DkProgramData *d = dataOf(self);
    // The caller must fill in size. A larger structure is accepted and its extra part ignored; a
    // smaller one is refused before any field is read beyond it.
    if (details == nullptr || details->size < sizeof(DkProgDetails)) {
        return 0;
    }
    d->category = details->category;
    d->visibility = details->visibility;
    d->placement = details->placement;
    // The caller may hand back the object's own title (dkQueryTitle).
    if (details->title != nullptr && details->title[0] != '\0' && details->title != d->title) {
        // Goes through a local buffer because details->title may point into the middle of
        // d->title, which the pointer comparison above does not catch. A missing or empty title
        // leaves the current one in place.
        char title[DK_TITLE_SIZE];
        copyBounded(title, sizeof title, details->title);
        memcpy(d->title, title, sizeof title);
    }
    // Unlike the title, a NULL text here clears the stored one to an empty string. The object
    // changes in memory only; writing it to the store takes a separate dkSaveState.
    replaceText(&d->executable, details->executable);
    replaceText(&d->parameters, details->parameters);
    replaceText(&d->startupDir, details->startupDir);
    replaceText(&d->icon, details->icon);
    replaceText(&d->environment, details->environment);
    return 1;
}

int progAddSettingsPages(DkObject *self, OvHwnd notebook) {
    // Program pages first (they end up last among inserted-first pages), then
    // the general page in front of them.
    dkAddProgramAssociationPage(self, notebook);
    // These calls use the wrappers, so a derived class can replace or suppress a single page by
    // overriding its method.
    dkAddProgramSessionPage(self, notebook);
    dkAddProgramPage(self, notebook);
    // Only the general page decides the result; the page ids returned by the three calls above are
    // not looked at.
    return dkShellAddGeneralPage(self, notebook) != 0;
}

DkPageId progAddProgramPage(DkObject *self, OvHwnd notebook) {
    // The three program pages share one shell routine, and the last argument selects which of them
    // is built.
    return dkShellAddProgramPage(self, notebook, DK_SHELL_PAGE_PROGRAM);
}

DkPageId progAddProgramSessionPage(DkObject *self, OvHwnd notebook) {
    return dkShellAddProgramPage(self, notebook, DK_SHELL_PAGE_SESSION);
}

DkPageId progAddProgramAssociationPage(DkObject *self, OvHwnd notebook) {
    return dkShellAddProgramPage(self, notebook, DK_SHELL_PAGE_ASSOCIATION);
}

DkPageId progInsertSettingsPage(DkObject *self, OvHwnd notebook, const DkPageInfo *page) {
    return dkShellInsertPage(self, notebook, page);
}

void *progAllocMem(DkObject *self, uint32_t size) {
    DkProgramData *d = dataOf(self);
    // The list header and the caller's bytes are one zeroed allocation. A request for 0 bytes
    // still gets 1, so the returned address lies inside the block.
    MemBlock *b = static_cast<MemBlock *>(calloc(1, sizeof(MemBlock) + (size > 0 ? size : 1)));
    if (b == nullptr) {
        return nullptr;
    }
    b->next = d->blocks;
    d->blocks = b;
    // Skips the header, so the caller sees only its own bytes. This address must go back through
    // dkFreeMem and never to free, which expects the start of the header.
    return b + 1;
}

int progFreeMem(DkObject *self, void *block) {
    DkProgramData *d = dataOf(self);
    // Walking with a pointer to the link lets the first block be unlinked like one further down.
    // The comparison adds the header back in, mirroring progAllocMem.
    for (MemBlock **p = &d->blocks; *p != nullptr; p = &(*p)->next) {
        if (*p + 1 == block) {
            MemBlock *b = *p;
            *p = b->next;
            free(b);
            return 1;
        }
    }
    // Reached for NULL, for a block of another object and for one already freed; nothing is
    // touched in these cases.
    return 0;
}

uint32_t progQueryStyle(DkObject *self) {
    return dataOf(self)->style;
}

int progSetStyle(DkObject *self, uint32_t style) {
    dataOf(self)->style = style;
    return 1;
}

const char *progQueryTitle(DkObject *self) {
    // Hands out the object's own buffer, not a copy, so the text changes under the caller at the
    // next dkSetTitle or restore.
    return dataOf(self)->title;
}

int progSetTitle(DkObject *self, const char *title) {
    // The local copy makes it possible to pass the pointer obtained from dkQueryTitle. NULL or an
    // empty string empties the title here, whereas progSetProgDetails would keep it.
    char copy[DK_TITLE_SIZE];
    copyBounded(copy, sizeof copy, title);
    memcpy(dataOf(self)->title, copy, sizeof copy);
    return 1;
}

/* ---- M_DkProgram methods ---- */

uint32_t mprogQueryIconData(DkObject *, DkIconInfo *icon) {
    // With icon NULL the call only reports the size of the structure.
    if (icon != nullptr) {
        icon->size = sizeof(DkIconInfo);
        icon->format = DK_ICON_RESOURCE;
        icon->module = dkShellModule();
        icon->resourceId = DK_SHELL_ICON_PROGRAM;
    }
    return sizeof(DkIconInfo);
}

// Reports that there is no default help: result 0, panel 0 and an empty library name. library
// needs room for at least one character, and either pointer may be NULL.
int mprogQueryDefaultHelp(DkObject *, uint32_t *panel, char *library) {
    if (panel != nullptr) {
        *panel = 0;
    }
    if (library != nullptr) {
        library[0] = '\0';
    }
    return 0;
}

const char *mprogQueryTitle(DkObject *) {
    return "Program";
}

// Does nothing itself, but registering it creates the slot that a derived metaclass needs before
// it can override dkclsInitData.
void mprogInitData(DkObject *) {
}

// Erases the signature so that different procedures fit in one table. The compiler no longer
// checks it afterwards, so the Fn type used in the matching wrapper has to agree with the
// procedure.
template <typename F>
DkMethodProc asProc(F f) {
    return reinterpret_cast<DkMethodProc>(f);
}

// One row of a registration table; token points at the class data field that receives the result
// of dkClassAddMethod.
struct NewMethod {
    const char *name;
    DkMethodProc proc;
    DkToken *token;
};

// Set only once the class is ready, so a non-null value is a usable class and later calls return
// it without building another.
DkObject *gProgram;
DkObject *gMProgram;

}  // namespace

DkObject *M_DkProgramNewClass(int major, int minor) {
    // Zero in either number accepts whatever is offered. Otherwise the major number must be equal
    // and the minor one must not be higher than the library's. This is tested before the existing
    // class is returned, so a wrong version is refused on later calls as well.
    if ((major != 0 && major != DK_PROGRAM_MAJOR) || (minor != 0 && minor > DK_PROGRAM_MINOR)) {
        dkPrintf("M_DkProgramNewClass: Error, bad version numbers.\n");
        dkRaiseError(DK_ERROR_BAD_VERSION);
        return nullptr;
    }
    if (gMProgram != nullptr) {
        return gMProgram;
    }
    // Starts the runtime on demand; dkRootMetaclass below returns NULL until that has happened.
    if (dkClassManager() == nullptr && dkEnvironmentStart() == nullptr) {
        dkRaiseError(DK_ERROR_NO_CLASS_MANAGER);
        return nullptr;
    }
    DkObject *parent = dkRootMetaclass();
    const NewMethod methods[] = {
        {"dkclsQueryIconData", asProc(mprogQueryIconData), &M_DkProgramClassData.dkclsQueryIconData},
        {"dkclsQueryDefaultHelp", asProc(mprogQueryDefaultHelp), &M_DkProgramClassData.dkclsQueryDefaultHelp},
        {"dkclsQueryTitle", asProc(mprogQueryTitle), &M_DkProgramClassData.dkclsQueryTitle},
        {"dkclsInitData", asProc(mprogInitData), &M_DkProgramClassData.dkclsInitData},
    };
    const int count = static_cast<int>(sizeof methods / sizeof methods[0]);
    // The root metaclass is its own class, so the new metaclass becomes an instance of it and also
    // derives from it.
    DkObject *cls = dkClassCreate(dkClassOf(parent));
    if (cls == nullptr || !dkClassInit(cls, "M_DkProgram", parent, 0, count, DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR)) {
        return nullptr;
    }
    for (const NewMethod &m : methods) {
        *m.token = dkClassAddMethod(cls, m.name, "----", m.proc, dkRedispatchStub, dkApplyStub);
    }
    // Must come after dkClassInit, which sets the parent and the data offset.
    M_DkProgramCClassData.parentMtab = dkClassParentTable(cls);
    M_DkProgramCClassData.instanceDataToken = dkClassDataToken(cls);
    if (!dkClassReady(cls)) {
        return nullptr;
    }
    M_DkProgramClassData.classObject = cls;
    gMProgram = cls;
    return cls;
}

DkObject *DkProgramNewClass(int major, int minor) {
    if ((major != 0 && major != DK_PROGRAM_MAJOR) || (minor != 0 && minor > DK_PROGRAM_MINOR)) {
        dkPrintf("DkProgramNewClass: Error, bad version numbers.\n");
        dkRaiseError(DK_ERROR_BAD_VERSION);
        return nullptr;
    }
    if (gProgram != nullptr) {
        return gProgram;
    }
    if (dkClassManager() == nullptr && dkEnvironmentStart() == nullptr) {
        dkRaiseError(DK_ERROR_NO_CLASS_MANAGER);
        return nullptr;
    }
    // A class object is an instance of its metaclass, so the metaclass has to exist first. The
    // zeros accept any version of it.
    DkObject *meta = M_DkProgramNewClass(0, 0);
    if (meta == nullptr) {
        dkRaiseError(DK_ERROR_NO_METACLASS);
        return nullptr;
    }
    DkProgramClassDataStructure &cd = DkProgramClassData;
    const NewMethod methods[] = {
        {"dkRestoreState", asProc(progRestoreState), &cd.dkRestoreState},
        {"dkSaveState", asProc(progSaveState), &cd.dkSaveState},
        {"dkSaveImmediate", asProc(progSaveImmediate), &cd.dkSaveImmediate},
        {"dkQueryProgDetails", asProc(progQueryProgDetails), &cd.dkQueryProgDetails},
        {"dkSetProgDetails", asProc(progSetProgDetails), &cd.dkSetProgDetails},
        {"dkAddSettingsPages", asProc(progAddSettingsPages), &cd.dkAddSettingsPages},
        {"dkAddProgramPage", asProc(progAddProgramPage), &cd.dkAddProgramPage},
        {"dkAddProgramSessionPage", asProc(progAddProgramSessionPage), &cd.dkAddProgramSessionPage},
        {"dkAddProgramAssociationPage", asProc(progAddProgramAssociationPage), &cd.dkAddProgramAssociationPage},
        {"dkInsertSettingsPage", asProc(progInsertSettingsPage), &cd.dkInsertSettingsPage},
        {"dkAllocMem", asProc(progAllocMem), &cd.dkAllocMem},
        {"dkFreeMem", asProc(progFreeMem), &cd.dkFreeMem},
        {"dkQueryStyle", asProc(progQueryStyle), &cd.dkQueryStyle},
        {"dkSetStyle", asProc(progSetStyle), &cd.dkSetStyle},
        {"dkQueryTitle", asProc(progQueryTitle), &cd.dkQueryTitle},
        {"dkSetTitle", asProc(progSetTitle), &cd.dkSetTitle},
    };
    // Derived from the table, because dkClassReady refuses a class whose added methods differ in
    // number from those announced to dkClassInit.
    const int count = static_cast<int>(sizeof methods / sizeof methods[0]);
    DkObject *cls = dkClassCreate(meta);
    if (cls == nullptr ||
        !dkClassInit(cls, "DkProgram", dkRootClass(), sizeof(DkProgramData), count, DK_PROGRAM_MAJOR,
                     DK_PROGRAM_MINOR)) {
        return nullptr;
    }
    for (const NewMethod &m : methods) {
        *m.token = dkClassAddMethod(cls, m.name, "----", m.proc, dkRedispatchStub, dkApplyStub);
    }
    // The data token has to be in place before the first method call on an object, since dataOf
    // reads it each time.
    DkProgramCClassData.parentMtab = dkClassParentTable(cls);
    DkProgramCClassData.instanceDataToken = dkClassDataToken(cls);
    if (!dkClassReady(cls)) {
        return nullptr;
    }
    // Published last, so that neither pointer ever names a class that failed half way.
    cd.classObject = cls;
    gProgram = cls;
    return cls;
}

/* ---- the shell's view of a program object ---- */

void dkShellSetObjectId(DkObject *obj, int64_t id) {
    // The caller must pass a program object; unlike dkShellObjectId this makes no check.
    dataOf(obj)->id = id;
}

int64_t dkShellObjectId(DkObject *obj) {
    // Accepts any object and answers 0 for NULL or another class. It also holds before the class
    // is built: classObject is then NULL, which dkClassIsA never matches.
    if (obj == nullptr || !dkClassIsA(dkClassOf(obj), DkProgramClassData.classObject)) {
        return 0;
    }
    return dataOf(obj)->id;
}

// Frees what the record owns, which dkFree does not know about. Blocks from dkAllocMem that are
// still held by callers become invalid here.
void dkShellReleaseProgramData(DkObject *obj) {
    DkProgramData *d = dataOf(obj);
    char *texts[] = {d->executable, d->parameters, d->startupDir, d->icon, d->environment};
    for (char *t : texts) {
        free(t);
    }
    while (d->blocks != nullptr) {
        MemBlock *b = d->blocks;
        d->blocks = b->next;
        free(b);
    }
    // Leaves id 0 and null pointers behind, so a second call finds nothing to free and a save is
    // refused.
    memset(d, 0, sizeof *d);
}

/* ---- wrappers: resolve on the object's class ---- */

#define DK_CALL(type, token, fail, ...)                                   \
    do {                                                                  \
        type fn = reinterpret_cast<type>(dkResolve(self, token));         \
        return fn != nullptr ? fn(__VA_ARGS__) : (fail);                  \
    } while (0)

int dkRestoreState(DkObject *self, uint32_t reserved) {
    // A null self, a token not yet filled in or an object of an unrelated class does not resolve,
    // and the wrapper then returns its fail value. The macro uses the name self, so a wrapper's
    // object parameter must be called that.
    DK_CALL(DkRestoreStateFn, DkProgramClassData.dkRestoreState, 0, self, reserved);
}
int dkSaveState(DkObject *self) {
    DK_CALL(DkSaveStateFn, DkProgramClassData.dkSaveState, 0, self);
}
int dkSaveImmediate(DkObject *self) {
    DK_CALL(DkSaveImmediateFn, DkProgramClassData.dkSaveImmediate, 0, self);
}
int dkQueryProgDetails(DkObject *self, DkProgDetails *details, uint32_t *size) {
    DK_CALL(DkQueryProgDetailsFn, DkProgramClassData.dkQueryProgDetails, 0, self, details, size);
}
int dkSetProgDetails(DkObject *self, const DkProgDetails *details) {
    DK_CALL(DkSetProgDetailsFn, DkProgramClassData.dkSetProgDetails, 0, self, details);
}
int dkAddSettingsPages(DkObject *self, OvHwnd notebook) {
    DK_CALL(DkAddSettingsPagesFn, DkProgramClassData.dkAddSettingsPages, 0, self, notebook);
}
DkPageId dkAddProgramPage(DkObject *self, OvHwnd notebook) {
    DK_CALL(DkAddPageFn, DkProgramClassData.dkAddProgramPage, 0, self, notebook);
}
DkPageId dkAddProgramSessionPage(DkObject *self, OvHwnd notebook) {
    DK_CALL(DkAddPageFn, DkProgramClassData.dkAddProgramSessionPage, 0, self, notebook);
}
DkPageId dkAddProgramAssociationPage(DkObject *self, OvHwnd notebook) {
    DK_CALL(DkAddPageFn, DkProgramClassData.dkAddProgramAssociationPage, 0, self, notebook);
}
DkPageId dkInsertSettingsPage(DkObject *self, OvHwnd notebook, const DkPageInfo *page) {
    DK_CALL(DkInsertSettingsPageFn, DkProgramClassData.dkInsertSettingsPage, 0, self, notebook, page);
}
void *dkAllocMem(DkObject *self, uint32_t size) {
    // NULL stands for both an unresolved method and exhausted memory.
    DK_CALL(DkAllocMemFn, DkProgramClassData.dkAllocMem, nullptr, self, size);
}
int dkFreeMem(DkObject *self, void *block) {
    DK_CALL(DkFreeMemFn, DkProgramClassData.dkFreeMem, 0, self, block);
}
uint32_t dkQueryStyle(DkObject *self) {
    // The fail value 0 cannot be told from a style of 0.
    DK_CALL(DkQueryStyleFn, DkProgramClassData.dkQueryStyle, 0, self);
}
int dkSetStyle(DkObject *self, uint32_t style) {
    DK_CALL(DkSetStyleFn, DkProgramClassData.dkSetStyle, 0, self, style);
}
const char *dkQueryTitle(DkObject *self) {
    // Falls back to an empty string, so callers such as dkShellOpenObject can print the result
    // without a test.
    DK_CALL(DkQueryTitleFn, DkProgramClassData.dkQueryTitle, "", self);
}
int dkSetTitle(DkObject *self, const char *title) {
    DK_CALL(DkSetTitleFn, DkProgramClassData.dkSetTitle, 0, self, title);
}

// Class methods: the class object is the "self" whose class is the metaclass.
uint32_t dkclsQueryIconData(DkObject *self, DkIconInfo *icon) {
    // self is a class object such as DkProgramClassData.classObject. An ordinary program object
    // does not resolve here, because its class table lacks these tokens.
    DK_CALL(DkclsQueryIconDataFn, M_DkProgramClassData.dkclsQueryIconData, 0, self, icon);
}
int dkclsQueryDefaultHelp(DkObject *self, uint32_t *panel, char *library) {
    DK_CALL(DkclsQueryDefaultHelpFn, M_DkProgramClassData.dkclsQueryDefaultHelp, 0, self, panel, library);
}
const char *dkclsQueryTitle(DkObject *self) {
    DK_CALL(DkclsQueryTitleFn, M_DkProgramClassData.dkclsQueryTitle, "", self);
}
void dkclsInitData(DkObject *self) {
    // Written out because DK_CALL returns a value and this method has none.
    DkclsInitDataFn fn = reinterpret_cast<DkclsInitDataFn>(dkResolve(self, M_DkProgramClassData.dkclsInitData));
    if (fn != nullptr) {
        fn(self);
    }
}
