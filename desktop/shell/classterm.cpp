// Terminal-object classes built from a library's DkclTerminal table, and the
// methods they share (see dkclterm.h).
#include <string.h>

#include "orvane/dkclterm.h"

namespace {

// The terminal classes made in this process, with their module-wide data:
// the module handle, filled on first query (concurrent first queries store
// the same value), and the tab texts, which the shell keeps pointing at
// after insertion.
struct Terminal {
    const DkclTerminal *t;
    OvHmod module;
    char tabs[DKCL_MAX_PAGES][DKCL_TAB_SIZE];
};
enum { MAX_TERMINALS = 8 };
Terminal gTerminals[MAX_TERMINALS];

Terminal *slotOf(const DkclTerminal *t) {
    for (Terminal &slot : gTerminals) {
        if (slot.t == t || slot.t == nullptr) {
            slot.t = t;
            return &slot;
        }
    }
    return nullptr;
}

// The module handle of t looked up by name, cached.
OvHmod moduleByName(const DkclTerminal *t) {
    Terminal *slot = slotOf(t);
    return slot != nullptr ? dkclModuleHandle(t->moduleName, &slot->module) : 0;
}

// The table whose class (meta: metaclass) is cls or one of its ancestors;
// objects of classes derived from a terminal class get its methods.
const DkclTerminal *tableOf(DkObject *cls, bool meta) {
    for (DkObject *c = cls; c != nullptr; c = dkClassParent(c)) {
        for (const Terminal &slot : gTerminals) {
            const DkclTerminal *t = slot.t;
            if (t != nullptr && c == (meta ? t->metaData->classObject : *t->classObject)) {
                return t;
            }
        }
    }
    return nullptr;
}

// The table of an object of a terminal class, and of a terminal class
// object (an instance of the metaclass).
const DkclTerminal *ofObject(DkObject *self) {
    return tableOf(dkClassOf(self), false);
}
const DkclTerminal *ofClass(DkObject *cls) {
    return tableOf(dkClassOf(cls), true);
}

void trace(const DkclTerminal *t, bool meta, const char *method) {
    if (t == nullptr || dkTraceLevel() <= 0) {
        return;
    }
    char label[DK_MAX_METHOD_NAME * 2];
    dkclCopyCut(label, sizeof label, meta ? t->metaLabel : t->label);
    size_t n = strlen(label);
    dkclCopyCut(label + n, sizeof label - n, method);
    dkclTrace(t->sourceFile, t->sourceLine, meta ? t->metaName : t->className, label);
}

/* ---- class methods ---- */

DkPageId addPage(DkObject *self, OvHwnd notebook, int index) {
    const DkclTerminal *t = ofObject(self);
    if (t == nullptr || index >= t->pageCount || index >= t->methodCount) {
        return 0;
    }
    trace(t, false, t->methods[index].name);
    Terminal *slot = slotOf(t);
    if (slot == nullptr) {
        return 0;
    }
    return dkclInsertPage(self, notebook, dkclTerminalModule(t), &t->pages[index], slot->tabs[index],
                          sizeof slot->tabs[index]);
}

int restoreState(DkObject *self, uint32_t reserved) {
    const DkclTerminal *t = ofObject(self);
    trace(t, false, "dkRestoreState");
    if (t == nullptr) {
        return 0;
    }
    return dkclRestore(self, reserved, t->cclassData->parentMtab, dkDataOf(self, t->cclassData->instanceDataToken),
                       t->dataSize, t->parseDetails);
}

int addSettingsPages(DkObject *self, OvHwnd notebook) {
    const DkclTerminal *t = ofObject(self);
    trace(t, false, "dkAddSettingsPages");
    if (t == nullptr) {
        return 0;
    }
    DkAddSettingsPagesFn parent = reinterpret_cast<DkAddSettingsPagesFn>(
        dkResolveInTable(t->cclassData->parentMtab, DkProgramClassData.dkAddSettingsPages));
    if (parent != nullptr) {
        parent(self, notebook);
    }
    // Each page goes in first: the last page is inserted first.
    for (int i = t->pageCount - 1; i >= 0; --i) {
        DkclAddPageFn add = reinterpret_cast<DkclAddPageFn>(dkResolve(self, *t->methodSlots[i]));
        if (add != nullptr) {
            add(self, notebook);
        }
    }
    return 1;
}

// The program class's own pages are replaced by the library's.
DkPageId noAssociationPage(DkObject *self, OvHwnd) {
    trace(ofObject(self), false, "dkAddProgramAssociationPage");
    return DK_PAGE_REMOVED;
}

DkPageId noProgramPage(DkObject *self, OvHwnd) {
    trace(ofObject(self), false, "dkAddProgramPage");
    return DK_PAGE_REMOVED;
}

DkPageId noSessionPage(DkObject *self, OvHwnd) {
    trace(ofObject(self), false, "dkAddProgramSessionPage");
    return DK_PAGE_REMOVED;
}

/* ---- metaclass methods ---- */

OvHmod queryModuleHandle(DkObject *cls) {
    const DkclTerminal *t = ofClass(cls);
    trace(t, true, "clsQueryModuleHandle");
    return t != nullptr ? moduleByName(t) : 0;
}

// The handle through the class's method table, as a caller outside would.
OvHmod moduleOf(const DkclTerminal *t, DkObject *cls) {
    DkclClsQueryModuleHandleFn q =
        reinterpret_cast<DkclClsQueryModuleHandleFn>(dkResolve(cls, t->metaData->clsQueryModuleHandle));
    return q != nullptr ? q(cls) : 0;
}

uint32_t queryIconData(DkObject *cls, DkIconInfo *icon) {
    const DkclTerminal *t = ofClass(cls);
    trace(t, true, "dkclsQueryIconData");
    if (icon != nullptr && t != nullptr) {
        icon->size = sizeof(DkIconInfo);
        icon->format = DK_ICON_RESOURCE;
        icon->module = moduleOf(t, cls);
        icon->resourceId = t->iconId;
    }
    return sizeof(DkIconInfo);
}

int queryDefaultHelp(DkObject *cls, uint32_t *panel, char *library) {
    const DkclTerminal *t = ofClass(cls);
    trace(t, true, "dkclsQueryDefaultHelp");
    if (t == nullptr) {
        return 0;
    }
    if (panel != nullptr) {
        *panel = t->helpPanel;
    }
    if (library != nullptr) {
        dkclCopyCut(library, DK_HELPLIB_SIZE, t->helpLibrary);
    }
    return 1;
}

const char *queryTitle(DkObject *cls) {
    const DkclTerminal *t = ofClass(cls);
    trace(t, true, "dkclsQueryTitle");
    return t != nullptr ? t->title : "";
}

void initData(DkObject *cls) {
    const DkclTerminal *t = ofClass(cls);
    trace(t, true, "dkclsInitData");
    if (t == nullptr) {
        return;
    }
    DkclsInitDataFn parent = reinterpret_cast<DkclsInitDataFn>(
        dkResolveInTable(t->metaCClassData->parentMtab, M_DkProgramClassData.dkclsInitData));
    if (parent != nullptr) {
        parent(cls);
    }
    // The handle is cached once the class is initialised.
    moduleOf(t, cls);
}

const DkclMethod kOverrides[] = {
    {"dkRestoreState", DKCL_PROC(restoreState)},
    {"dkAddSettingsPages", DKCL_PROC(addSettingsPages)},
    {"dkAddProgramAssociationPage", DKCL_PROC(noAssociationPage)},
    {"dkAddProgramPage", DKCL_PROC(noProgramPage)},
    {"dkAddProgramSessionPage", DKCL_PROC(noSessionPage)},
};
const DkclMethod kMetaMethods[] = {
    {"clsQueryModuleHandle", DKCL_PROC(queryModuleHandle)},
};
const DkclMethod kMetaOverrides[] = {
    {"dkclsQueryIconData", DKCL_PROC(queryIconData)},
    {"dkclsQueryDefaultHelp", DKCL_PROC(queryDefaultHelp)},
    {"dkclsQueryTitle", DKCL_PROC(queryTitle)},
    {"dkclsInitData", DKCL_PROC(initData)},
};
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

}  // namespace

DkPageId dkclAddPage1(DkObject *self, OvHwnd notebook) {
    return addPage(self, notebook, 0);
}
DkPageId dkclAddPage2(DkObject *self, OvHwnd notebook) {
    return addPage(self, notebook, 1);
}
DkPageId dkclAddPage3(DkObject *self, OvHwnd notebook) {
    return addPage(self, notebook, 2);
}
DkPageId dkclAddPage4(DkObject *self, OvHwnd notebook) {
    return addPage(self, notebook, 3);
}

DkObject *dkclNewTerminalMetaclass(const DkclTerminal *t, int major, int minor) {
    if (slotOf(t) == nullptr || t->pageCount > DKCL_MAX_PAGES) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return nullptr;
    }
    DkToken tokens[COUNT(kMetaMethods)] = {};
    DkObject *made = t->metaData->classObject;
    DkclClassSpec desc = {
        t->metaName, t->newMetaEntry, t->major, t->minor,
        M_DkProgramNewClass, "M_DkProgram", DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR,
        nullptr, nullptr, 0,
        kMetaMethods, COUNT(kMetaMethods), kMetaOverrides, COUNT(kMetaOverrides),
        tokens, &made, t->metaCClassData,
    };
    bool fresh = made == nullptr;
    DkObject *cls = dkclNewClass(&desc, major, minor);
    if (cls != nullptr && fresh) {
        t->metaData->clsQueryModuleHandle = tokens[0];
        t->metaData->classObject = cls;
    }
    return cls;
}

DkObject *dkclNewTerminalClass(const DkclTerminal *t, int major, int minor) {
    enum { MAX_METHODS = 16 };
    DkToken tokens[MAX_METHODS] = {};
    if (slotOf(t) == nullptr || t->methodCount > MAX_METHODS || t->pageCount > DKCL_MAX_PAGES) {
        dkRaiseError(DK_ERROR_BAD_CLASS);
        return nullptr;
    }
    DkObject *made = *t->classObject;
    DkclClassSpec desc = {
        t->className, t->newClassEntry, t->major, t->minor,
        DkProgramNewClass, "DkProgram", DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR,
        t->newMeta, t->metaName, t->dataSize,
        t->methods, t->methodCount, kOverrides, COUNT(kOverrides),
        tokens, &made, t->cclassData,
    };
    bool fresh = made == nullptr;
    DkObject *cls = dkclNewClass(&desc, major, minor);
    if (cls != nullptr && fresh) {
        for (int i = 0; i < t->methodCount; ++i) {
            *t->methodSlots[i] = tokens[i];
        }
        *t->classObject = cls;
    }
    return cls;
}

OvHmod dkclTerminalModule(const DkclTerminal *t) {
    // The module-wide handle itself (the one clsQueryModuleHandle caches):
    // pages and lists take it without calling the method, so they print no
    // trace line of their own.
    return moduleByName(t);
}
