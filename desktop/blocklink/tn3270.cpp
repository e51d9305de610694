// The classes TN3270 and M_TN3270: creation entries, class data, and the
// methods that are not about the pages' controls (restore, page lists, the
// metaclass's module handle, icon, help and title).
#include <string.h>

#include "blocklink_internal.h"
#include "orvane/dkclasslib.h"

TN3270ClassDataStructure TN3270ClassData;
DkCClassDataStructure TN3270CClassData;
M_TN3270ClassDataStructure M_TN3270ClassData;
DkCClassDataStructure M_TN3270CClassData;

const char blocklinkResidentName[] = "blocklink";
const char blocklinkDescription[] = "TN3270 Class Library";

namespace {

// Filled on first query; stays for the module's life. Concurrent first
// queries store the same value.
OvHmod gModule;

template <typename F>
DkMethodProc asProc(F f) {
    return reinterpret_cast<DkMethodProc>(f);
}

/* ---- TN3270 overrides ---- */

int bkRestoreState(DkObject *self, uint32_t reserved) {
    DKCL_TRACE("TN3270", "tn3270_dkRestoreState");
    return dkclRestore(self, reserved, TN3270CClassData.parentMtab, bkData(self), sizeof(TN3270Data),
                       bkParseDetails);
}

int bkAddSettingsPages(DkObject *self, OvHwnd notebook) {
    DKCL_TRACE("TN3270", "tn3270_dkAddSettingsPages");
    DkAddSettingsPagesFn parent = reinterpret_cast<DkAddSettingsPagesFn>(
        dkResolveInTable(TN3270CClassData.parentMtab, DkProgramClassData.dkAddSettingsPages));
    if (parent != nullptr) {
        parent(self, notebook);
    }
    // Each page goes in first, so the notebook reads "~3270 Telnet", "~Session".
    const DkToken pages[] = {TN3270ClassData.AddTN3270NoteBookPage2, TN3270ClassData.AddTN3270NoteBookPage1};
    for (DkToken token : pages) {
        TN3270AddPageFn add = reinterpret_cast<TN3270AddPageFn>(dkResolve(self, token));
        if (add != nullptr) {
            add(self, notebook);
        }
    }
    return 1;
}

DkPageId bkAddProgramAssociationPage(DkObject *, OvHwnd) {
    DKCL_TRACE("TN3270", "tn3270_dkAddProgramAssociationPage");
    return DK_PAGE_REMOVED;
}

DkPageId bkAddProgramPage(DkObject *, OvHwnd) {
    DKCL_TRACE("TN3270", "tn3270_dkAddProgramPage");
    return DK_PAGE_REMOVED;
}

DkPageId bkAddProgramSessionPage(DkObject *, OvHwnd) {
    DKCL_TRACE("TN3270", "tn3270_dkAddProgramSessionPage");
    return DK_PAGE_REMOVED;
}

/* ---- M_TN3270 ---- */

OvHmod bkmQueryModuleHandle(DkObject *) {
    DKCL_TRACE("M_TN3270", "tn3270M_clsQueryModuleHandle");
    return dkclModuleHandle(BK_MODULE_NAME, &gModule);
}

OvHmod moduleOf(DkObject *cls) {
    TN3270ClsQueryModuleHandleFn q =
        reinterpret_cast<TN3270ClsQueryModuleHandleFn>(dkResolve(cls, M_TN3270ClassData.clsQueryModuleHandle));
    return q != nullptr ? q(cls) : 0;
}

uint32_t bkmQueryIconData(DkObject *cls, DkIconInfo *icon) {
    DKCL_TRACE("M_TN3270", "tn3270M_dkclsQueryIconData");
    if (icon != nullptr) {
        icon->size = sizeof(DkIconInfo);
        icon->format = DK_ICON_RESOURCE;
        icon->module = moduleOf(cls);
        icon->resourceId = BK_ICON;
    }
    return sizeof(DkIconInfo);
}

int bkmQueryDefaultHelp(DkObject *, uint32_t *panel, char *library) {
    DKCL_TRACE("M_TN3270", "tn3270M_dkclsQueryDefaultHelp");
    if (panel != nullptr) {
        *panel = BK_HELP_PANEL;
    }
    if (library != nullptr) {
        dkclCopyCut(library, DK_HELPLIB_SIZE, BK_HELP_LIBRARY);
    }
    return 1;
}

const char *bkmQueryTitle(DkObject *) {
    DKCL_TRACE("M_TN3270", "tn3270M_dkclsQueryTitle");
    return "3270 Telnet";
}

void bkmInitData(DkObject *cls) {
    DKCL_TRACE("M_TN3270", "tn3270M_dkclsInitData");
    DkclsInitDataFn parent = reinterpret_cast<DkclsInitDataFn>(
        dkResolveInTable(M_TN3270CClassData.parentMtab, M_DkProgramClassData.dkclsInitData));
    if (parent != nullptr) {
        parent(cls);
    }
    moduleOf(cls);
}

DkObject *gTN3270;
DkObject *gMTN3270;

const DkclMethod kMethods[] = {
    {"AddTN3270NoteBookPage1", asProc(bkAddPage1)},
    {"AddTN3270NoteBookPage2", asProc(bkAddPage2)},
    {"DoWindowProcessing", asProc(bkDoWindowProcessing)},
    {"DoOurSave", asProc(bkDoOurSave)},
};
const DkclMethod kOverrides[] = {
    {"dkRestoreState", asProc(bkRestoreState)},
    {"dkAddSettingsPages", asProc(bkAddSettingsPages)},
    {"dkAddProgramAssociationPage", asProc(bkAddProgramAssociationPage)},
    {"dkAddProgramPage", asProc(bkAddProgramPage)},
    {"dkAddProgramSessionPage", asProc(bkAddProgramSessionPage)},
};
const DkclMethod kMetaMethods[] = {
    {"clsQueryModuleHandle", asProc(bkmQueryModuleHandle)},
};
const DkclMethod kMetaOverrides[] = {
    {"dkclsQueryIconData", asProc(bkmQueryIconData)},
    {"dkclsQueryDefaultHelp", asProc(bkmQueryDefaultHelp)},
    {"dkclsQueryTitle", asProc(bkmQueryTitle)},
    {"dkclsInitData", asProc(bkmInitData)},
};
constexpr int kMethodCount = sizeof kMethods / sizeof kMethods[0];

}  // namespace

TN3270Data *bkData(DkObject *self) {
    return static_cast<TN3270Data *>(dkDataOf(self, TN3270CClassData.instanceDataToken));
}

OvHmod bkModule(void) {
    // The metaclass method is called on the class object, an instance of M_TN3270.
    return TN3270ClassData.classObject != nullptr ? moduleOf(TN3270ClassData.classObject)
                                                  : dkclModuleHandle(BK_MODULE_NAME, &gModule);
}

extern "C" DkObject *M_TN3270NewClass(int major, int minor) {
    DkToken tokens[1] = {nullptr};
    DkclClassSpec desc = {
        "M_TN3270", "M_TN3270NewClass", TN3270_MAJOR, TN3270_MINOR,
        M_DkProgramNewClass, "M_DkProgram", DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR,
        nullptr, nullptr, 0,
        kMetaMethods, 1, kMetaOverrides, 4,
        tokens, &gMTN3270, &M_TN3270CClassData,
    };
    bool fresh = gMTN3270 == nullptr;
    DkObject *cls = dkclNewClass(&desc, major, minor);
    if (cls != nullptr && fresh) {
        M_TN3270ClassData.clsQueryModuleHandle = tokens[0];
        M_TN3270ClassData.classObject = cls;
    }
    return cls;
}

extern "C" DkObject *TN3270NewClass(int major, int minor) {
    DkToken tokens[kMethodCount] = {};
    DkclClassSpec desc = {
        "TN3270", "TN3270NewClass", TN3270_MAJOR, TN3270_MINOR,
        DkProgramNewClass, "DkProgram", DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR,
        M_TN3270NewClass, "M_TN3270", sizeof(TN3270Data),
        kMethods, kMethodCount, kOverrides, 5,
        tokens, &gTN3270, &TN3270CClassData,
    };
    bool fresh = gTN3270 == nullptr;
    DkObject *cls = dkclNewClass(&desc, major, minor);
    if (cls != nullptr && fresh) {
        TN3270ClassData.AddTN3270NoteBookPage1 = tokens[0];
        TN3270ClassData.AddTN3270NoteBookPage2 = tokens[1];
        TN3270ClassData.DoWindowProcessing = tokens[2];
        TN3270ClassData.DoOurSave = tokens[3];
        TN3270ClassData.classObject = cls;
    }
    return cls;
}
