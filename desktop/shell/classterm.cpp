// Terminal-object classes built from a library's DkclTerminal table, and the
// methods they share (see dkclterm.h).
#include <string.h>

#include "orvane/dkclterm.h"

namespace {

// The tables of the terminal classes made in this process.
enum { MAX_TERMINALS = 8 };
const DkclTerminal *gTerminals[MAX_TERMINALS];

void remember(const DkclTerminal *t) {
    for (const DkclTerminal *&slot : gTerminals) {
        if (slot == t) {
            return;
        }
        if (slot == nullptr) {
            slot = t;
            return;
        }
    }
}

// The table whose class (meta: metaclass) is cls or one of its ancestors;
// objects of classes derived from a terminal class get its methods.
const DkclTerminal *tableOf(DkObject *cls, bool meta) {
    for (DkObject *c = cls; c != nullptr; c = dkClassParent(c)) {
        for (const DkclTerminal *t : gTerminals) {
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

template <typename F>
DkMethodProc asProc(F f) {
    return reinterpret_cast<DkMethodProc>(f);
}

/* ---- class methods ---- */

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
    // Each page goes in first, so the last inserted is the first tab.
    for (int i = 0; i < t->pageCount; ++i) {
        DkclAddPageFn add = reinterpret_cast<DkclAddPageFn>(dkResolve(self, *t->pageSlots[i]));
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
    return t != nullptr ? dkclModuleHandle(t->moduleName, t->moduleCache) : 0;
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
    {"dkRestoreState", asProc(restoreState)},
    {"dkAddSettingsPages", asProc(addSettingsPages)},
    {"dkAddProgramAssociationPage", asProc(noAssociationPage)},
    {"dkAddProgramPage", asProc(noProgramPage)},
    {"dkAddProgramSessionPage", asProc(noSessionPage)},
};
const DkclMethod kMetaMethods[] = {
    {"clsQueryModuleHandle", asProc(queryModuleHandle)},
};
const DkclMethod kMetaOverrides[] = {
    {"dkclsQueryIconData", asProc(queryIconData)},
    {"dkclsQueryDefaultHelp", asProc(queryDefaultHelp)},
    {"dkclsQueryTitle", asProc(queryTitle)},
    {"dkclsInitData", asProc(initData)},
};
#define COUNT(a) static_cast<int>(sizeof(a) / sizeof((a)[0]))

}  // namespace

DkObject *dkclNewTerminalMetaclass(const DkclTerminal *t, int major, int minor) {
    remember(t);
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
    remember(t);
    enum { MAX_METHODS = 16 };
    DkToken tokens[MAX_METHODS] = {};
    if (t->methodCount > MAX_METHODS) {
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
    // The class method runs on the class object, an instance of the metaclass.
    return *t->classObject != nullptr ? moduleOf(t, *t->classObject)
                                      : dkclModuleHandle(t->moduleName, t->moduleCache);
}
