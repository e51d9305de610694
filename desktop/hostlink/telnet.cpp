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

const DkclPageSpec kPages[] = {
    {TN_DLG_TELNET, TN_STR_TAB_TELNET, TN_HELP_TELNET, TN_HELP_PANEL, TN_HELP_LIBRARY, tnPage1Proc},
    {TN_DLG_SESSION, TN_STR_TAB_SESSION, TN_HELP_SESSION, TN_HELP_PANEL, TN_HELP_LIBRARY, tnPage2Proc},
    {TN_DLG_ENVIRONMENT, TN_STR_TAB_ENVIRONMENT, TN_HELP_ENVIRONMENT, TN_HELP_PANEL, TN_HELP_LIBRARY, tnPage3Proc},
};
// The page insertions come first, in page order; the notebook then reads
// Telnet, Session, Environment.
const DkclMethod kMethods[] = {
    {"AddTelnetNoteBookPage1", DKCL_PROC(dkclAddPage1)},
    {"AddTelnetNoteBookPage2", DKCL_PROC(dkclAddPage2)},
    {"AddTelnetNoteBookPage3", DKCL_PROC(dkclAddPage3)},
    {"DoWindowProcessing", DKCL_PROC(tnDoWindowProcessing)},
    {"DoOurSave", DKCL_PROC(tnDoOurSave)},
};
DkToken *const kMethodSlots[] = {
    &TelnetClassData.AddTelnetNoteBookPage1, &TelnetClassData.AddTelnetNoteBookPage2,
    &TelnetClassData.AddTelnetNoteBookPage3, &TelnetClassData.DoWindowProcessing, &TelnetClassData.DoOurSave,
};

const DkclTerminal kTelnet = {
    DKCL_HERE,
    "Telnet", "M_Telnet", "telnet_", "telnetM_", "TelnetNewClass", "M_TelnetNewClass",
    TELNET_MAJOR, TELNET_MINOR, M_TelnetNewClass,
    sizeof(TelnetData), tnParseDetails,
    kMethods, 5, kMethodSlots, kPages, 3,
    &TelnetClassData.classObject, &TelnetCClassData, &M_TelnetClassData, &M_TelnetCClassData,
    TN_MODULE_NAME, TN_ICON, TN_HELP_PANEL, TN_HELP_LIBRARY, "Telnet",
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
