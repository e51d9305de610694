// The classes TN3270 and M_TN3270: class data, the creation entries, and the
// table that states what the 3270 class is; the methods it shares with
// every terminal class (restore, page lists, module handle, icon, help,
// title) are built from that table by the shell's class-library code.
#include "blocklink_internal.h"
#include "orvane/dkclterm.h"

TN3270ClassDataStructure TN3270ClassData;
DkCClassDataStructure TN3270CClassData;
M_TN3270ClassDataStructure M_TN3270ClassData;
DkCClassDataStructure M_TN3270CClassData;

const char blocklinkResidentName[] = "blocklink";
const char blocklinkDescription[] = "TN3270 Class Library";

namespace {

const DkclPageSpec kPages[] = {
    {BK_DLG_TELNET, BK_STR_TAB_TELNET, BK_HELP_TELNET, BK_HELP_PANEL, BK_HELP_LIBRARY, bkPage1Proc},
    {BK_DLG_SESSION, BK_STR_TAB_SESSION, BK_HELP_SESSION, BK_HELP_PANEL, BK_HELP_LIBRARY, bkPage2Proc},
};
// The page insertions come first, in page order; the notebook then reads
// "~3270 Telnet", "~Session".
const DkclMethod kMethods[] = {
    {"AddTN3270NoteBookPage1", DKCL_PROC(dkclAddPage1)},
    {"AddTN3270NoteBookPage2", DKCL_PROC(dkclAddPage2)},
    {"DoWindowProcessing", DKCL_PROC(bkDoWindowProcessing)},
    {"DoOurSave", DKCL_PROC(bkDoOurSave)},
};
constexpr int kMethodCount = sizeof kMethods / sizeof kMethods[0];
DkToken *const kMethodSlots[kMethodCount] = {
    &TN3270ClassData.AddTN3270NoteBookPage1, &TN3270ClassData.AddTN3270NoteBookPage2,
    &TN3270ClassData.DoWindowProcessing, &TN3270ClassData.DoOurSave,
};

const DkclTerminal kTN3270 = {
    DKCL_HERE,
    "TN3270", "M_TN3270", "tn3270_", "tn3270M_", "TN3270NewClass", "M_TN3270NewClass",
    TN3270_MAJOR, TN3270_MINOR, M_TN3270NewClass,
    sizeof(TN3270Data), bkParseDetails,
    kMethods, kMethodCount, kMethodSlots, kPages, 2,
    &TN3270ClassData.classObject, &TN3270CClassData, &M_TN3270ClassData, &M_TN3270CClassData,
    BK_MODULE_NAME, BK_ICON, BK_HELP_PANEL, BK_HELP_LIBRARY, "3270 Telnet",
};

}  // namespace

TN3270Data *bkData(DkObject *self) {
    return static_cast<TN3270Data *>(dkDataOf(self, TN3270CClassData.instanceDataToken));
}

OvHmod bkModule(void) {
    return dkclTerminalModule(&kTN3270);
}

extern "C" DkObject *M_TN3270NewClass(int major, int minor) {
    return dkclNewTerminalMetaclass(&kTN3270, major, minor);
}

extern "C" DkObject *TN3270NewClass(int major, int minor) {
    return dkclNewTerminalClass(&kTN3270, major, minor);
}
