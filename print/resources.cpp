// Resources of the port driver module: the settings dialog (257), the error
// dialog (100), the driver's icon (1), the string table and the help table
// 1257 with its subtable 3257. They are registered under the module's name
// when the library loads. Places are dialog units from the dialog's
// lower-left corner.
#include "spbui.h"

namespace {

// Constant tables describe the module's two dialogs, its string, its icon and its help, and
// kResources ties them together by pointer and count for registration. The tables sit in an
// unnamed namespace, so code elsewhere works through ids and a module handle: SPLPDSETPORT, for
// one, passes a handle and IDD_SETTINGS to ovDlgBox. SpbModule supplies that handle, using the
// address and the name of the same kResources, and keeps it for later calls.
constexpr uint32_t kTab = OV_WS_TABSTOP;
constexpr uint32_t kCheck = OV_WS_TABSTOP | OV_BS_AUTOCHECK;
// For the entry fields that go with a check box: the three prefixes, the filter, the mail user and
// the class. The template starts them disabled, so they take no input until code at run time
// enables them.
constexpr uint32_t kOff = OV_WS_TABSTOP | OV_WS_DISABLED;

// Settings dialog, 330 x 175: the three groups on the left, the options,
// the control-line editor and the buttons on the right.
const OvCtlTemplate kSettingsControls[] = {
    {OV_CLASS_GROUPBOX, ID_GRP_DEST, "Print Destination", 4, 122, 156, 48, 0, 0, 0},
    {OV_CLASS_LABEL, ID_TXT_SERVER, "LPD server", 10, 148, 58, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_SERVER, nullptr, 72, 148, 82, 8, kTab, LIM_SERVER, 0},
    {OV_CLASS_LABEL, ID_TXT_PRINTER, "LPD printer", 10, 130, 58, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_PRINTER, nullptr, 72, 130, 82, 8, kTab, LIM_PRINTER, 0},
    {OV_CLASS_GROUPBOX, ID_GRP_SOURCE, "Source Information", 4, 72, 156, 46, 0, 0, 0},
    {OV_CLASS_LABEL, ID_TXT_SOURCE, "Host name", 10, 96, 58, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_SOURCE, nullptr, 72, 96, 82, 8, kTab, LIM_SOURCE, 0},
    {OV_CLASS_LABEL, ID_TXT_USER, "User", 10, 80, 58, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_USER, nullptr, 72, 80, 82, 8, kTab, LIM_USER, 0},
    {OV_CLASS_GROUPBOX, ID_GRP_SEND, "Send to Server", 4, 4, 156, 64, 0, 0, 0},
    {OV_CLASS_LABEL, ID_TXT_PREFIX, "Prefix", 10, 50, 40, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_SPREFIX, "--S", 10, 38, 40, 8, kOff, LIM_PREFIX, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_SPARAMS, "Spooler parameters", 56, 37, 100, 10, kCheck, 0, 0},
    {OV_CLASS_ENTRY, ID_QPREFIX, "--Q", 10, 24, 40, 8, kOff, LIM_PREFIX, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_QPARAMS, "Queue parameters", 56, 23, 100, 10, kCheck, 0, 0},
    {OV_CLASS_ENTRY, ID_NPREFIX, "--N", 10, 10, 40, 8, kOff, LIM_PREFIX, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_NPARAMS, "Network parameters", 56, 9, 100, 10, kCheck, 0, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_SHOW, "Display port settings on print", 166, 160, 160, 10, kCheck, 0, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_FILTER, "Enable data filter", 166, 148, 160, 10, kCheck, 0, 0},
    {OV_CLASS_LABEL, ID_TXT_FILTER, "Filter", 176, 137, 30, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_FILTER, nullptr, 208, 137, 116, 8, kOff, LIM_FILTER, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_MAIL, "Send mail on receipt", 166, 122, 160, 10, kCheck, 0, 0},
    {OV_CLASS_LABEL, ID_TXT_MAILTO, "User", 176, 111, 30, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_MAILTO, nullptr, 208, 111, 116, 8, kOff, LIM_MAILTO, 0},
    {OV_CLASS_CHECKBOX, ID_CHK_BANNER, "Print banner page", 166, 96, 160, 10, kCheck, 0, 0},
    {OV_CLASS_LABEL, ID_TXT_CLASS, "Class", 176, 85, 30, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, ID_CLASS, nullptr, 208, 85, 116, 8, kOff, LIM_CLASS, 0},
    {OV_CLASS_LABEL, ID_TXT_CONTROL, "Additional Control Cards", 166, 71, 160, 8, 0, 0, 0},
    {OV_CLASS_MLE, ID_CONTROL, nullptr, 166, 24, 160, 45,
     kTab | OV_MLS_BORDER | OV_MLS_HSCROLL | OV_MLS_VSCROLL | OV_MLS_IGNORETAB, LIM_CONTROL, 0},
    {OV_CLASS_PUSHBUTTON, ID_OK, "~OK", 166, 4, 50, 14, kTab | OV_BS_DEFAULT, 0, 0},
    {OV_CLASS_PUSHBUTTON, ID_CANCEL, "~Cancel", 220, 4, 50, 14, kTab, 0, 0},
    {OV_CLASS_PUSHBUTTON, ID_HELP, "~Help", 274, 4, 50, 14, OV_BS_HELP | OV_BS_NOFOCUS, 0, 0},
};

// Controls have to stay inside 330 x 175. The topmost ones end at 160 + 10 = 170 and 122 + 48 =
// 170, the rightmost at 166 + 160 = 326. The count comes from the array, so a new control needs no
// number changed here.
const OvDlgTemplate kSettings = {
    IDD_SETTINGS, "Remote Port Configuration", 40, 40, 330, 175,
    OV_FS_TITLEBAR | OV_FS_SYSMENU | OV_FS_DLGBORDER, kSettingsControls,
    sizeof kSettingsControls / sizeof kSettingsControls[0]};

// Error dialog, 208 x 77: the error text beside the error icon, the three
// buttons below.
const OvCtlTemplate kErrorControls[] = {
    {OV_CLASS_PUSHBUTTON, ID_ERR_RETRY, "~Retry", 34, 4, 52, 14, kTab | OV_BS_DEFAULT, 0, 0},
    {OV_CLASS_PUSHBUTTON, ID_ERR_SETUP, "~Setup", 90, 4, 52, 14, kTab, 0, 0},
    {OV_CLASS_PUSHBUTTON, ID_ERR_CANCEL, "~Cancel", 146, 4, 52, 14, kTab, 0, 0},
    {OV_CLASS_MLE, ID_ERR_TEXT, nullptr, 34, 24, 168, 48,
     kTab | OV_MLS_READONLY | OV_MLS_HSCROLL | OV_MLS_VSCROLL | OV_MLS_WORDWRAP, 0, 0},
    {OV_CLASS_ICON, ID_ERR_ICON, nullptr, 8, 48, 20, 20, OV_SS_SYSICON, 0, OV_SYSICON_ERROR},
};

// The buttons take up heights 4 to 18 and the text 24 to 72, which leaves 5 units below the top at
// 77. The text control has no text in the template, so the message has to be set at run time.
const OvDlgTemplate kError = {
    IDD_ERROR, "Dialog Title", 60, 60, 208, 77, OV_FS_TITLEBAR | OV_FS_SYSMENU | OV_FS_DLGBORDER,
    kErrorControls, sizeof kErrorControls / sizeof kErrorControls[0]};

// A new dialog must be added here as well, since kResources reaches the templates through this
// array alone.
const OvDlgTemplate *const kDialogs[] = {&kSettings, &kError};

// The driver's icon: a printer with a sheet coming out of it.
const char *const kIconRows[] = {
    "                ",
    "    wwwwwwww    ",
    "    wkkkkkkw    ",
    "    wwwwwwww    ",
    "    wkkkkw w    ",
    "  gggggggggggg  ",
    " gGGGGGGGGGGGGg ",
    " gGGGGGGGGGGrGg ",
    " gGGGGGGGGGGGGg ",
    " gddddddddddddg ",
    " gd          dg ",
    " gdwwwwwwwwwwdg ",
    " gggwkkkkkkwggg ",
    "    wwwwwwww    ",
    "                ",
    "                ",
};
// The 16 strings of 16 characters must agree with the two sizes, because the row pointer carries
// no length. Letters are case-sensitive keys into the colour list: g is #303030 but G is #a0a0a0,
// and the single r gives one #00c000 pixel. A space has no colour listed.
const OvIconRes kIcons[] = {
    {IDI_DRIVER, 16, 16, "w=#ffffff k=#404040 g=#303030 G=#a0a0a0 d=#606060 r=#00c000", kIconRows},
};

const OvStringRes kStrings[] = {
    {IDS_DESCRIPTION, "LPR Port driver used to redirect output of printer queues to LPD servers."},
};

// Help: dialog 257 with subtable 3257; each control's panel is its id + 1000.
const OvHelpSubItem kSubItems[] = {
    {ID_SERVER, 1268}, {ID_PRINTER, 1267}, {ID_SOURCE, 1270}, {ID_USER, 1280},
    {ID_SPREFIX, 1288}, {ID_CHK_SPARAMS, 1275}, {ID_QPREFIX, 1289}, {ID_CHK_QPARAMS, 1286},
    {ID_NPREFIX, 1290}, {ID_CHK_NPARAMS, 1287}, {ID_CHK_SHOW, 1295}, {ID_CHK_MAIL, 1281},
    {ID_MAILTO, 1282}, {ID_CHK_BANNER, 1284}, {ID_CLASS, 1272}, {ID_CONTROL, 1292},
};
// IDH_SUBTABLE is the link to kHelpEntries, so both places must use the same id.
const OvHelpSubtable kSubtables[] = {
    {IDH_SUBTABLE, kSubItems, sizeof kSubItems / sizeof kSubItems[0]},
};
// Only the settings dialog has an entry; the error dialog has neither help items nor a help
// button.
const OvHelpTableEntry kHelpEntries[] = {
    {IDD_SETTINGS, IDH_SUBTABLE, IDH_EXTPANEL},
};
// The entry count is a literal, unlike the sizeof counts elsewhere, so it must be raised by hand
// when kHelpEntries grows.
const OvHelpTable kHelpTables[] = {
    {IDH_TABLE, kHelpEntries, 1},
};

// Initialised by position: after the name, each array is followed directly by its own count, and a
// swapped pair would describe the wrong table.
const OvModuleResources kResources = {
    "SPOOLBRIDGE",
    kDialogs, sizeof kDialogs / sizeof kDialogs[0],
    kStrings, sizeof kStrings / sizeof kStrings[0],
    kIcons, sizeof kIcons / sizeof kIcons[0],
    kHelpTables, sizeof kHelpTables / sizeof kHelpTables[0],
    kSubtables, sizeof kSubtables / sizeof kSubtables[0],
};
// The structure holds only pointers to its tables, which works because all of them have static
// storage and last as long as the library.
OV_MODULE_RESOURCES(kResources);

}  // namespace

// The lookup runs once, on the first call; C++ makes concurrent first callers wait for it. Later
// calls get that first result, whatever it was.
extern "C" OvHmod SpbModule(void) {
    // Found from an address inside this library; by name as a fallback.
    static const OvHmod mod = [] {
        // kResources has internal linkage, so its address cannot resolve to an object of the same
        // name in another module.
        OvHmod m = ovModFromAddress((const void *)&kResources);
        if (m == 0) {
            ovModQueryHandle(kResources.name, &m);
        }
        // The return code of the lookup by name is not examined; whatever m holds by now, 0
        // included, becomes the handle.
        return m;
    }();
    return mod;
}
