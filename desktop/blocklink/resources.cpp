// Resources of the blocklink module: the two page dialogs (100, 200), the
// string table, the class icon (499), the help table and the pages' help
// subtables (2004, 2005). They are registered under the module's name when
// the library loads. Places are dialog units from the dialog's lower-left
// corner.
#include "blocklink_internal.h"
#include "orvane/windowres.h"

namespace {

// No tab stop: used for the labels, the group boxes and the two dialogs themselves.
constexpr uint32_t V = OV_WS_VISIBLE;
constexpr uint32_t VT = OV_WS_VISIBLE | OV_WS_TABSTOP;
// Carries its own tab stop, unlike kRadio, since each box is set on its own.
constexpr uint32_t kCheck = VT | OV_BS_AUTOCHECK;
// The tab stop is left out here; the first button of each radio group adds OV_WS_TABSTOP and
// OV_WS_GROUP in its own row. Those first buttons, BK_ID_PANORA and BK_ID_24X80, are also the ones
// defaults2 checks.
constexpr uint32_t kRadio = V | OV_BS_AUTOCHECK;
// Both size spins are created disabled and read-only; the rows spin adds OV_SPS_NUMERIC and
// OV_WS_GROUP in its row.
constexpr uint32_t kSpin = VT | OV_WS_DISABLED | OV_SPS_READONLY;
// OV_BS_NOFOCUS matters here: if a click took the focus, the button itself would be the focused
// control, and leaving a blank host field would bring up its warning.
constexpr uint32_t kHelp = VT | OV_BS_HELP | OV_BS_NOFOCUS;  // help for the focused control

// "~3270 Telnet", 148 x 123.
const OvCtlTemplate kTelnetCtls[] = {
    {OV_CLASS_LABEL, BK_ID_HOST_LABEL, "Host ", 2, 111, 42, 8, V, 0, 0},
    {OV_CLASS_ENTRY, BK_ID_HOST, nullptr, 62, 113, 84, 8, VT, BK_LIMIT_HOST, 0},
    {OV_CLASS_LABEL, BK_ID_PORT_LABEL, "Port", 2, 96, 42, 8, V, 0, 0},
    {OV_CLASS_ENTRY, BK_ID_PORT, nullptr, 62, 98, 84, 8, VT, BK_LIMIT_PORT, 0},
    {OV_CLASS_LABEL, BK_ID_TRANSLATION_LABEL, "Translation", 2, 81, 55, 8, V, 0, 0},
    {OV_CLASS_ENTRY, BK_ID_TRANSLATION, nullptr, 62, 83, 84, 8, VT, BK_LIMIT_TRANSLATION, 0},
    {OV_CLASS_CHECKBOX, BK_ID_EXTENDED, "Enable extended data stream", 2, 60, 143, 10, kCheck | OV_WS_GROUP, 0, 0},
    {OV_CLASS_CHECKBOX, BK_ID_NOBELL, "Disable the bell", 2, 48, 143, 10, kCheck, 0, 0},
    {OV_CLASS_CHECKBOX, BK_ID_BRACKETS, "Enable square brackets", 2, 36, 143, 10, kCheck, 0, 0},
    {OV_CLASS_CHECKBOX, BK_ID_KEEPSIZE, "Maintain screen size", 2, 24, 143, 10, kCheck, 0, 0},
    {OV_CLASS_PUSHBUTTON, BK_ID_UNDO, "Undo", 6, 4, 45, 14, VT | OV_WS_DISABLED | OV_WS_GROUP, 0, 0},
    {OV_CLASS_PUSHBUTTON, BK_ID_DEFAULTS, "Defaults", 54, 4, 45, 14, VT, 0, 0},
    {OV_CLASS_PUSHBUTTON, BK_ID_HELP1, "Help", 102, 4, 45, 14, kHelp, 0, 0},
};
// The y values grow upward, so the rows above run from the top of the page down: the host entry
// ends at 113 + 8 = 121, just below the height of 123.
const OvDlgTemplate kTelnet = {BK_DLG_TELNET, "3270 Telnet", 0, 0, 148, 123, V, kTelnetCtls,
                               sizeof kTelnetCtls / sizeof kTelnetCtls[0]};

// "~Session", 148 x 152.
const OvCtlTemplate kSessionCtls[] = {
    {OV_CLASS_GROUPBOX, BK_ID_SESSION_GROUP, "Session type", 2, 101, 143, 47, V, 0, 0},
    {OV_CLASS_RADIO, BK_ID_PANORA, "Panora", 9, 128, 124, 10, kRadio | OV_WS_TABSTOP | OV_WS_GROUP, 0, 0},
    {OV_CLASS_RADIO, BK_ID_OVWINDOW, "Orvane window", 9, 116, 124, 10, kRadio, 0, 0},
    {OV_CLASS_RADIO, BK_ID_OVFULL, "Orvane full screen", 9, 104, 124, 10, kRadio, 0, 0},
    {OV_CLASS_GROUPBOX, BK_ID_SIZE_GROUP, "Screen size", 1, 20, 144, 80, V, 0, 0},
    {OV_CLASS_RADIO, BK_ID_24X80, "24 x 80", 8, 80, 124, 10, kRadio | OV_WS_TABSTOP | OV_WS_GROUP, 0, 0},
    {OV_CLASS_RADIO, BK_ID_32X80, "32 x 80", 8, 68, 124, 10, kRadio, 0, 0},
    {OV_CLASS_RADIO, BK_ID_43X80, "43 x 80", 8, 56, 124, 10, kRadio, 0, 0},
    {OV_CLASS_RADIO, BK_ID_27X132, "27 x 132", 8, 44, 124, 10, kRadio, 0, 0},
    {OV_CLASS_RADIO, BK_ID_NONSTANDARD, "Nonstandard size:", 7, 32, 124, 10, kRadio, 0, 0},
    {OV_CLASS_SPIN, BK_ID_ROWS, nullptr, 27, 21, 30, 12, kSpin | OV_SPS_NUMERIC | OV_WS_GROUP, 0, 0},
    {OV_CLASS_LABEL, BK_ID_X_LABEL, "x", 65, 22, 8, 8, V, 0, 0},
    {OV_CLASS_SPIN, BK_ID_COLS, nullptr, 81, 21, 30, 12, kSpin, 0, 0},
    {OV_CLASS_PUSHBUTTON, BK_ID_UNDO, "Undo", 6, 4, 46, 14, VT | OV_WS_DISABLED | OV_WS_GROUP, 0, 0},
    {OV_CLASS_PUSHBUTTON, BK_ID_DEFAULTS, "Defaults", 55, 4, 46, 14, VT, 0, 0},
    {OV_CLASS_PUSHBUTTON, BK_ID_HELP2, "Help", 102, 4, 46, 14, kHelp, 0, 0},
};
// The two group boxes nearly touch: the size box ends at 20 + 80 = 100 and the session box starts
// at 101 and ends at 148 of 152. Making either taller means moving the other. Undo and Defaults
// keep the ids of the first page because one kFrame serves both page procedures.
const OvDlgTemplate kSession = {BK_DLG_SESSION, "Session", 0, 0, 148, 152, V, kSessionCtls,
                                sizeof kSessionCtls / sizeof kSessionCtls[0]};

// A further page needs its template here, a row in kPages of tn3270.cpp and, for its own help, a
// row in kHelpEntries.
const OvDlgTemplate *const kDialogs[] = {&kTelnet, &kSession};

// warnNoHost loads the last text into a buffer of BK_NO_HOST_SIZE characters, so a longer wording
// must still fit there with its NUL.
const OvStringRes kStrings[] = {
    {BK_STR_TAB_TELNET, "~3270 Telnet"},
    {BK_STR_TAB_SESSION, "~Session"},
    {BK_STR_NO_HOST, "You cannot start a 3270 telnet session without specifying the host name or address."},
};

// The class icon: a terminal screen with block characters on it.
const char *const kIconRows[] = {
    "                ",
    " kkkkkkkkkkkkkk ",
    " kbbbbbbbbbbbbk ",
    " kbggbggbggggbk ",
    " kbbbbbbbbbbbbk ",
    " kbgggbggggbbbk ",
    " kbbbbbbbbbbbbk ",
    " kbggggbgbgggbk ",
    " kbbbbbbbbbbbbk ",
    " kbgbbbbbbbbbbk ",
    " kbbbbbbbbbbbbk ",
    " kkkkkkkkkkkkkk ",
    "      kkkk      ",
    "    kkkkkkkk    ",
    "   kwwwwwwwwk   ",
    "   kkkkkkkkkk   ",
};
// Each letter in a row picks its colour from the list in the string; a blank has no entry there.
// The two 16s must agree with the 16 rows of 16 characters above.
const OvIconRes kIcons[] = {
    {BK_ICON, 16, 16, "k=#202020 b=#002060 g=#30e060 w=#c0c0c0", kIconRows},
};

// Help: each page control's panel. On "~3270 Telnet" a control's panel
// has the control's own number.
const OvHelpSubItem kTelnetHelp[] = {
    {BK_ID_HOST, BK_ID_HOST},           {BK_ID_PORT, BK_ID_PORT},         {BK_ID_TRANSLATION, BK_ID_TRANSLATION},
    {BK_ID_EXTENDED, BK_ID_EXTENDED},   {BK_ID_BRACKETS, BK_ID_BRACKETS}, {BK_ID_KEEPSIZE, BK_ID_KEEPSIZE},
    {BK_ID_NOBELL, BK_ID_NOBELL},       {BK_ID_UNDO, BK_ID_UNDO},         {BK_ID_DEFAULTS, BK_ID_DEFAULTS},
};
// Here controls share panels by group: the three session types lead to 2002, the size buttons and
// both spins to 2001.
const OvHelpSubItem kSessionHelp[] = {
    {BK_ID_PANORA, 2002},   {BK_ID_OVWINDOW, 2002}, {BK_ID_OVFULL, 2002},
    {BK_ID_24X80, 2001},    {BK_ID_32X80, 2001},    {BK_ID_43X80, 2001},
    {BK_ID_27X132, 2001},   {BK_ID_NONSTANDARD, 2001}, {BK_ID_ROWS, 2001},
    {BK_ID_COLS, 2001},     {BK_ID_UNDO, BK_ID_UNDO},  {BK_ID_DEFAULTS, BK_ID_DEFAULTS},
};
// The ids must match the second column of kHelpEntries, and kPages names the same ones.
const OvHelpSubtable kSubtables[] = {
    {BK_HELP_TELNET, kTelnetHelp, sizeof kTelnetHelp / sizeof kTelnetHelp[0]},
    {BK_HELP_SESSION, kSessionHelp, sizeof kSessionHelp / sizeof kSessionHelp[0]},
};
// Ties each page dialog to its subtable; other controls fall back to the
// class's default panel.
const OvHelpTableEntry kHelpEntries[] = {
    {BK_DLG_TELNET, BK_HELP_TELNET, BK_HELP_PANEL},
    {BK_DLG_SESSION, BK_HELP_SESSION, BK_HELP_PANEL},
};
// Lookup goes from dialog to subtable to panel: BK_ID_ROWS on BK_DLG_SESSION leads to
// BK_HELP_SESSION and there to panel 2001.
const OvHelpTable kHelpTables[] = {
    {BK_HELP_TABLE, kHelpEntries, sizeof kHelpEntries / sizeof kHelpEntries[0]},
};

// Each array is followed by its count, taken with sizeof so that added rows are counted by
// themselves. The name must stay the one warnNoHost passes to ovModQueryHandle, or the warning box
// comes up without its text.
const OvModuleResources kResources = {
    BK_MODULE_NAME,
    kDialogs, sizeof kDialogs / sizeof kDialogs[0],
    kStrings, sizeof kStrings / sizeof kStrings[0],
    kIcons, sizeof kIcons / sizeof kIcons[0],
    kHelpTables, sizeof kHelpTables / sizeof kHelpTables[0],
    kSubtables, sizeof kSubtables / sizeof kSubtables[0],
};

}  // namespace

// Has to stay in this file, since kResources is local to it.
OV_MODULE_RESOURCES(kResources);
