// The classes Telnet and M_Telnet: class data, the creation entries, and the
// table that states what the line-terminal class is; the methods it shares
// with every terminal class (restore, page lists, module handle, icon, help,
// title) are built from that table by the shell's class-library code.
#include "hostlink_internal.h"
#include "orvane/dkclterm.h"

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

const DkclMethod kMethods[] = {
    {"AddTelnetNoteBookPage1", asProc(tnAddPage1)},
    {"AddTelnetNoteBookPage2", asProc(tnAddPage2)},
    {"AddTelnetNoteBookPage3", asProc(tnAddPage3)},
    {"DoWindowProcessing", asProc(tnDoWindowProcessing)},
    {"DoOurSave", asProc(tnDoOurSave)},
};
DkToken *const kMethodSlots[] = {
    &TelnetClassData.AddTelnetNoteBookPage1, &TelnetClassData.AddTelnetNoteBookPage2,
    &TelnetClassData.AddTelnetNoteBookPage3, &TelnetClassData.DoWindowProcessing, &TelnetClassData.DoOurSave,
};
// Each page goes in first, so the notebook reads Telnet, Session, Environment.
DkToken *const kPageSlots[] = {
    &TelnetClassData.AddTelnetNoteBookPage3, &TelnetClassData.AddTelnetNoteBookPage2,
    &TelnetClassData.AddTelnetNoteBookPage1,
};

const DkclTerminal kTelnet = {
    DKCL_HERE,
    "Telnet", "M_Telnet", "telnet_", "telnetM_", "TelnetNewClass", "M_TelnetNewClass",
    TELNET_MAJOR, TELNET_MINOR, M_TelnetNewClass,
    sizeof(TelnetData), tnParseDetails,
    kMethods, 5, kMethodSlots, kPageSlots, 3,
    &TelnetClassData.classObject, &TelnetCClassData, &M_TelnetClassData, &M_TelnetCClassData,
    TN_MODULE_NAME, &gModule, TN_ICON, TN_HELP_PANEL, TN_HELP_LIBRARY, "Telnet",
};

}  // namespace

TelnetData *tnData(DkObject *self) {
    return static_cast<TelnetData *>(dkDataOf(self, TelnetCClassData.instanceDataToken));
}

OvHmod tnModule(void) {
    return dkclTerminalModule(&kTelnet);
}

extern "C" DkObject *M_TelnetNewClass(int major, int minor) {
    return dkclNewTerminalMetaclass(&kTelnet, major, minor);
}

extern "C" DkObject *TelnetNewClass(int major, int minor) {
    return dkclNewTerminalClass(&kTelnet, major, minor);
}
