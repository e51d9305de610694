// The classes Telnet and M_Telnet: creation entries, class data, and the
// methods that are not about the pages' controls (restore, page lists, the
// metaclass's module handle, icon, help and title).
#include <string.h>

#include "hostlink_internal.h"
#include "orvane/dkclasslib.h"

TelnetClassDataStructure TelnetClassData;
DkCClassDataStructure TelnetCClassData;
M_TelnetClassDataStructure M_TelnetClassData;
DkCClassDataStructure M_TelnetCClassData;

const char hostlinkResidentName[] = "hostlink";
const char hostlinkDescription[] = "Telnet Class Library";

namespace {

// Filled on first query; stays for the module's life. Concurrent first
// queries store the same value.
OvHmod gModule;

template <typename F>
DkMethodProc asProc(F f) {
    return reinterpret_cast<DkMethodProc>(f);
}

/* ---- Telnet overrides ---- */

int tnRestoreState(DkObject *self, uint32_t reserved) {
    DKCL_TRACE("Telnet", "telnet_dkRestoreState");
    return dkclRestore(self, reserved, TelnetCClassData.parentMtab, tnData(self), sizeof(TelnetData),
                       tnParseDetails);
}

int tnAddSettingsPages(DkObject *self, OvHwnd notebook) {
    DKCL_TRACE("Telnet", "telnet_dkAddSettingsPages");
    DkAddSettingsPagesFn parent = reinterpret_cast<DkAddSettingsPagesFn>(
        dkResolveInTable(TelnetCClassData.parentMtab, DkProgramClassData.dkAddSettingsPages));
    if (parent != nullptr) {
        parent(self, notebook);
    }
    // Each page goes in first, so the notebook reads Telnet, Session, Environment.
    const DkToken pages[] = {TelnetClassData.AddTelnetNoteBookPage3, TelnetClassData.AddTelnetNoteBookPage2,
                             TelnetClassData.AddTelnetNoteBookPage1};
    for (DkToken token : pages) {
        TelnetAddPageFn add = reinterpret_cast<TelnetAddPageFn>(dkResolve(self, token));
        if (add != nullptr) {
            add(self, notebook);
        }
    }
    return 1;
}

DkPageId tnAddProgramAssociationPage(DkObject *, OvHwnd) {
    DKCL_TRACE("Telnet", "telnet_dkAddProgramAssociationPage");
    return DK_PAGE_REMOVED;
}

DkPageId tnAddProgramPage(DkObject *, OvHwnd) {
    DKCL_TRACE("Telnet", "telnet_dkAddProgramPage");
    return DK_PAGE_REMOVED;
}

DkPageId tnAddProgramSessionPage(DkObject *, OvHwnd) {
    DKCL_TRACE("Telnet", "telnet_dkAddProgramSessionPage");
    return DK_PAGE_REMOVED;
}

/* ---- M_Telnet ---- */

OvHmod tnmQueryModuleHandle(DkObject *) {
    DKCL_TRACE("M_Telnet", "telnetM_clsQueryModuleHandle");
    return dkclModuleHandle(TN_MODULE_NAME, &gModule);
}

OvHmod moduleOf(DkObject *cls) {
    TelnetClsQueryModuleHandleFn q =
        reinterpret_cast<TelnetClsQueryModuleHandleFn>(dkResolve(cls, M_TelnetClassData.clsQueryModuleHandle));
    return q != nullptr ? q(cls) : 0;
}

uint32_t tnmQueryIconData(DkObject *cls, DkIconInfo *icon) {
    DKCL_TRACE("M_Telnet", "telnetM_dkclsQueryIconData");
    if (icon != nullptr) {
        icon->size = sizeof(DkIconInfo);
        icon->format = DK_ICON_RESOURCE;
        icon->module = moduleOf(cls);
        icon->resourceId = TN_ICON;
    }
    return sizeof(DkIconInfo);
}

int tnmQueryDefaultHelp(DkObject *, uint32_t *panel, char *library) {
    DKCL_TRACE("M_Telnet", "telnetM_dkclsQueryDefaultHelp");
    if (panel != nullptr) {
        *panel = TN_HELP_PANEL;
    }
    if (library != nullptr) {
        dkclCopyCut(library, DK_HELPLIB_SIZE, TN_HELP_LIBRARY);
    }
    return 1;
}

const char *tnmQueryTitle(DkObject *) {
    DKCL_TRACE("M_Telnet", "telnetM_dkclsQueryTitle");
    return "Telnet";
}

void tnmInitData(DkObject *cls) {
    DKCL_TRACE("M_Telnet", "telnetM_dkclsInitData");
    DkclsInitDataFn parent = reinterpret_cast<DkclsInitDataFn>(
        dkResolveInTable(M_TelnetCClassData.parentMtab, M_DkProgramClassData.dkclsInitData));
    if (parent != nullptr) {
        parent(cls);
    }
    moduleOf(cls);
}

DkObject *gTelnet;
DkObject *gMTelnet;

const DkclMethod kTelnetMethods[] = {
    {"AddTelnetNoteBookPage1", asProc(tnAddPage1)},
    {"AddTelnetNoteBookPage2", asProc(tnAddPage2)},
    {"AddTelnetNoteBookPage3", asProc(tnAddPage3)},
    {"DoWindowProcessing", asProc(tnDoWindowProcessing)},
    {"DoOurSave", asProc(tnDoOurSave)},
};
const DkclMethod kTelnetOverrides[] = {
    {"dkRestoreState", asProc(tnRestoreState)},
    {"dkAddSettingsPages", asProc(tnAddSettingsPages)},
    {"dkAddProgramAssociationPage", asProc(tnAddProgramAssociationPage)},
    {"dkAddProgramPage", asProc(tnAddProgramPage)},
    {"dkAddProgramSessionPage", asProc(tnAddProgramSessionPage)},
};
const DkclMethod kMetaMethods[] = {
    {"clsQueryModuleHandle", asProc(tnmQueryModuleHandle)},
};
const DkclMethod kMetaOverrides[] = {
    {"dkclsQueryIconData", asProc(tnmQueryIconData)},
    {"dkclsQueryDefaultHelp", asProc(tnmQueryDefaultHelp)},
    {"dkclsQueryTitle", asProc(tnmQueryTitle)},
    {"dkclsInitData", asProc(tnmInitData)},
};

}  // namespace

TelnetData *tnData(DkObject *self) {
    return static_cast<TelnetData *>(dkDataOf(self, TelnetCClassData.instanceDataToken));
}

OvHmod tnModule(void) {
    // The class method runs on the class object, an instance of M_Telnet.
    return TelnetClassData.classObject != nullptr ? moduleOf(TelnetClassData.classObject)
                                                  : dkclModuleHandle(TN_MODULE_NAME, &gModule);
}

extern "C" DkObject *M_TelnetNewClass(int major, int minor) {
    DkToken tokens[1] = {nullptr};
    DkclClassSpec desc = {
        "M_Telnet", "M_TelnetNewClass", TELNET_MAJOR, TELNET_MINOR,
        M_DkProgramNewClass, "M_DkProgram", DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR,
        nullptr, nullptr, 0,
        kMetaMethods, 1, kMetaOverrides, 4,
        tokens, &gMTelnet, &M_TelnetCClassData,
    };
    bool fresh = gMTelnet == nullptr;
    DkObject *cls = dkclNewClass(&desc, major, minor);
    if (cls != nullptr && fresh) {
        M_TelnetClassData.clsQueryModuleHandle = tokens[0];
        M_TelnetClassData.classObject = cls;
    }
    return cls;
}

extern "C" DkObject *TelnetNewClass(int major, int minor) {
    DkToken tokens[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    DkclClassSpec desc = {
        "Telnet", "TelnetNewClass", TELNET_MAJOR, TELNET_MINOR,
        DkProgramNewClass, "DkProgram", DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR,
        M_TelnetNewClass, "M_Telnet", sizeof(TelnetData),
        kTelnetMethods, 5, kTelnetOverrides, 5,
        tokens, &gTelnet, &TelnetCClassData,
    };
    bool fresh = gTelnet == nullptr;
    DkObject *cls = dkclNewClass(&desc, major, minor);
    if (cls != nullptr && fresh) {
        TelnetClassData.AddTelnetNoteBookPage1 = tokens[0];
        TelnetClassData.AddTelnetNoteBookPage2 = tokens[1];
        TelnetClassData.AddTelnetNoteBookPage3 = tokens[2];
        TelnetClassData.DoWindowProcessing = tokens[3];
        TelnetClassData.DoOurSave = tokens[4];
        TelnetClassData.classObject = cls;
    }
    return cls;
}
