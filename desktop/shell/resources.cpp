// The shell library's module resources: the notebook frame, the program
// class's own pages, their tab texts and the program icon.
#include "orvane/windowres.h"
#include "orvane/window.h"
#include "shell_internal.h"
#include "shell_resources.h"

namespace {

// Describes the settings window, its four pages, their tab texts and the program icon as constant
// tables, and registers them as one module. The tables refer to each other by pointer and carry
// element counts written by hand, so a change to an array must be matched where it is referenced.
// dkShellModule looks the registered module up by name for code that needs its handle.
const uint32_t V = OV_WS_VISIBLE;
const uint32_t VT = OV_WS_VISIBLE | OV_WS_TABSTOP;

// The notebook leaves a margin of 4 on each side of the 260 by 200 window: 4 + 252 + 4 = 260 and 4
// + 192 + 4 = 200.
const OvCtlTemplate kSettingsCtls[] = {
    {OV_CLASS_NOTEBOOK, DK_CTL_NOTEBOOK, nullptr, 4, 4, 252, 192, VT, 0, 0},
};
const OvDlgTemplate kSettings = {DK_DLG_SETTINGS, "Settings", 20, 20, 260, 200,
                                 V | OV_FS_TITLEBAR | OV_FS_SYSMENU | OV_FS_BORDER, kSettingsCtls, 1};

// The entry is limited to DK_TITLE_SIZE - 1 characters, leaving room for the terminator in the
// object's title field.
const OvCtlTemplate kGeneralCtls[] = {
    {OV_CLASS_LABEL, 901, "Title", 2, 120, 35, 8, V, 0, 0},
    {OV_CLASS_ENTRY, DK_CTL_TITLE, nullptr, 40, 120, 140, 8, VT, DK_TITLE_SIZE - 1, 0},
};
// The last number is the count of controls in the array; the four pages share the size 189 by 136.
const OvDlgTemplate kGeneral = {DK_DLG_GENERAL, "General", 0, 0, 189, 136, V, kGeneralCtls, 2};

// Labels and entries alternate, with each entry 12 units from its label: 120 and 108, 94 and 82,
// 68 and 56.
const OvCtlTemplate kProgramCtls[] = {
    {OV_CLASS_LABEL, 902, "Path and file name", 2, 120, 80, 8, V, 0, 0},
    {OV_CLASS_ENTRY, DK_CTL_EXECUTABLE, nullptr, 2, 108, 180, 8, VT, DK_EXECUTABLE_SIZE - 1, 0},
    {OV_CLASS_LABEL, 903, "Parameters", 2, 94, 80, 8, V, 0, 0},
    {OV_CLASS_ENTRY, DK_CTL_PARAMETERS, nullptr, 2, 82, 180, 8, VT, DK_PARAMETERS_SIZE - 1, 0},
    {OV_CLASS_LABEL, 904, "Working directory", 2, 68, 80, 8, V, 0, 0},
    {OV_CLASS_ENTRY, DK_CTL_STARTDIR, nullptr, 2, 56, 180, 8, VT, DK_STARTDIR_SIZE - 1, 0},
};
const OvDlgTemplate kProgram = {DK_DLG_PROGRAM, "Program", 0, 0, 189, 136, V, kProgramCtls, 6};

// Only the first radio button has the group and tab stop styles, so it must stay ahead of the
// other two.
const OvCtlTemplate kSessionCtls[] = {
    {OV_CLASS_GROUPBOX, 905, "Session type", 5, 70, 170, 60, V, 0, 0},
    {OV_CLASS_RADIO, DK_CTL_FULLSCREEN, "Full screen text", 12, 110, 150, 10,
     VT | OV_WS_GROUP | OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_RADIO, DK_CTL_TEXTWINDOW, "Text window", 12, 98, 150, 10, V | OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_RADIO, DK_CTL_GRAPHICAL, "Windowed program", 12, 86, 150, 10, V | OV_BS_AUTOCHECK, 0, 0},
};
const OvDlgTemplate kSession = {DK_DLG_SESSION, "Session", 0, 0, 189, 136, V, kSessionCtls, 4};

const OvCtlTemplate kAssociationCtls[] = {
    {OV_CLASS_LABEL, 906, "No file associations", 2, 120, 150, 8, V, 0, 0},
};
const OvDlgTemplate kAssociation = {DK_DLG_ASSOCIATION, "Association", 0, 0, 189, 136, V, kAssociationCtls, 1};

const OvDlgTemplate *const kDialogs[] = {&kSettings, &kGeneral, &kProgram, &kSession, &kAssociation};

const OvStringRes kStrings[] = {
    {DK_STR_GENERAL, "~General"},
    {DK_STR_PROGRAM, "~Program"},
    {DK_STR_SESSION, "~Session"},
    {DK_STR_ASSOCIATION, "~Association"},
};

// Sixteen rows of sixteen letters, as kIcons declares; each letter must have a colour in the
// palette string there.
const char *const kProgramIconRows[] = {
    "kkkkkkkkkkkkkkkk", "kbbbbbbbbbbbbbbk", "kkkkkkkkkkkkkkkk", "kwwwwwwwwwwwwwwk",
    "kwggggggwwwwwwwk", "kwwwwwwwwwwwwwwk", "kwggggwwwwwwwwwk", "kwwwwwwwwwwwwwwk",
    "kwgggggggwwwwwwk", "kwwwwwwwwwwwwwwk", "kwgggwwwwwwwwwwk", "kwwwwwwwwwwwwwwk",
    "kwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwk", "kkkkkkkkkkkkkkkk",
};
const OvIconRes kIcons[] = {
    {DK_SHELL_ICON_PROGRAM, 16, 16, "k=#000000 b=#000080 w=#ffffff g=#808080", kProgramIconRows},
};

// The counts 5, 4 and 1 belong to the arrays before them. The name must equal the one
// dkShellModule asks for.
const OvModuleResources kResources = {
    "ORVANE_DESKTOP", kDialogs, 5, kStrings, 4, kIcons, 1, nullptr, 0, nullptr, 0,
};
OV_MODULE_RESOURCES(kResources);

}  // namespace

// Returns 0 when the lookup fails.
OvHmod dkShellModule(void) {
    OvHmod mod = 0;
    return ovModQueryHandle("ORVANE_DESKTOP", &mod) == OV_OK ? mod : 0;
}
