// Module resources of hostlink ("HOSTLINK"): the dialogs of the three pages
// (dialog units, origin bottom left), the tab texts and keyboard names, the
// help subtables with the help table that ties them to the dialogs, and the
// class icon.
#include "hostlink_internal.h"
#include "orvane/windowres.h"

namespace {

// Constant tables describe the module's dialogs, texts, help and icon, and kResources gathers them
// for registration at the end. The tables refer to each other mostly by id: a help entry names a
// dialog and a subtable, and a subtable names controls and panels. The page code finds controls
// and keyboard names by the same ids, so an id or a text order changed here has effects there.
const uint32_t V = OV_WS_VISIBLE;
const uint32_t VT = OV_WS_VISIBLE | OV_WS_TABSTOP;
const uint32_t VG = OV_WS_VISIBLE | OV_WS_GROUP;
// Leaves out the group style on purpose. The first button of each set adds OV_WS_GROUP in its own
// row, which keeps the session types and the screen sizes apart as two sets.
const uint32_t RADIO = VT | OV_BS_AUTOCHECK;

// Labels step down by 15 units from 125 to 20, and y grows upwards, so the first row is the top
// one. The code-page box starts at 50 and is 41 high: its top at 91 lies level with its label, and
// the rest reaches down over the rows below as room for the list. Spin buttons and that box have
// no content here; page1Init fills them. The entry limits are set there again from the same
// constants.
const OvCtlTemplate kTelnetCtls[] = {
    {OV_CLASS_LABEL, TN_ID_HOST_LABEL, "Host", 2, 125, 35, 8, VG, 0, 0},
    {OV_CLASS_ENTRY, TN_ID_HOST, nullptr, 47, 126, 120, 8, VT, TN_LIMIT_HOST, 0},
    {OV_CLASS_LABEL, TN_ID_PORT_LABEL, "Port", 2, 110, 35, 8, V, 0, 0},
    {OV_CLASS_ENTRY, TN_ID_PORT, nullptr, 83, 112, 84, 8, VT, TN_LIMIT_PORT, 0},
    {OV_CLASS_LABEL, TN_ID_TERMTYPE_LABEL, "Terminal type", 2, 95, 66, 8, V, 0, 0},
    {OV_CLASS_SPIN, TN_ID_TERMTYPE, nullptr, 81, 95, 88, 12, VT | OV_SPS_READONLY, 0, 0},
    {OV_CLASS_LABEL, TN_ID_CODEPAGE_LABEL, "Codepage", 2, 80, 59, 8, V, 0, 0},
    {OV_CLASS_COMBO, TN_ID_CODEPAGE, nullptr, 81, 50, 88, 41, VT | OV_CBS_DROPDOWN, TN_LIMIT_CODEPAGE, 0},
    {OV_CLASS_LABEL, TN_ID_KEYBOARD_LABEL, "Country keyboard", 2, 65, 79, 8, V, 0, 0},
    {OV_CLASS_SPIN, TN_ID_KEYBOARD, nullptr, 81, 65, 88, 12, VT | OV_SPS_READONLY, 0, 0},
    {OV_CLASS_LABEL, TN_ID_CONFIGFILE_LABEL, "Configuration file", 2, 50, 77, 8, V, 0, 0},
    {OV_CLASS_ENTRY, TN_ID_CONFIGFILE, nullptr, 83, 52, 84, 8, VT, TN_LIMIT_CONFIGFILE, 0},
    {OV_CLASS_LABEL, TN_ID_LOGFILE_LABEL, "Log file", 2, 35, 77, 8, V, 0, 0},
    {OV_CLASS_ENTRY, TN_ID_LOGFILE, nullptr, 83, 37, 84, 8, VT, TN_LIMIT_LOGFILE, 0},
    {OV_CLASS_LABEL, TN_ID_TRACEFILE_LABEL, "Trace file", 2, 20, 77, 8, V, 0, 0},
    {OV_CLASS_ENTRY, TN_ID_TRACEFILE, nullptr, 83, 22, 84, 8, VT, TN_LIMIT_TRACEFILE, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_UNDO, "Undo", 6, 4, 45, 14, VT | OV_WS_GROUP | OV_WS_DISABLED, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_DEFAULTS, "Defaults", 54, 4, 45, 14, VT, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_HELP1, "Help", 102, 4, 45, 14, VT | OV_BS_HELP | OV_BS_NOFOCUS, 0, 0},
};
// The control count is computed from the array, so a new control needs no second change. The
// height of 136 just holds the host field, whose top edge is at 126 + 8 = 134.
const OvDlgTemplate kTelnet = {TN_DLG_TELNET, "Telnet", 0, 0, 189, 136, V, kTelnetCtls,
                               sizeof kTelnetCtls / sizeof kTelnetCtls[0]};

// The size captions are plain text, while the rows and columns they stand for are in tnSessionPage
// in pages.cpp, so the two must be changed together. The two spin buttons start disabled because
// they matter only for a size that has no button of its own.
const OvCtlTemplate kSessionCtls[] = {
    {OV_CLASS_GROUPBOX, TN_ID_SESSION_GROUP, "Session type", 5, 102, 132, 40, VG, 0, 0},
    {OV_CLASS_RADIO, TN_ID_PANORA, "Panora", 12, 123, 115, 10, RADIO | OV_WS_GROUP, 0, 0},
    {OV_CLASS_RADIO, TN_ID_OVWINDOW, "Orvane Window", 12, 113, 115, 10, RADIO, 0, 0},
    {OV_CLASS_RADIO, TN_ID_OVFULL, "Orvane Full Screen", 12, 103, 115, 10, RADIO, 0, 0},
    {OV_CLASS_GROUPBOX, TN_ID_SIZE_GROUP, "Screen size", 5, 22, 133, 76, VG, 0, 0},
    {OV_CLASS_RADIO, TN_ID_25X80, "25 x 80", 12, 79, 80, 10, RADIO | OV_WS_GROUP, 0, 0},
    {OV_CLASS_RADIO, TN_ID_43X80, "43 x 80", 12, 69, 67, 10, RADIO, 0, 0},
    {OV_CLASS_RADIO, TN_ID_43X132, "43 x 132", 12, 59, 64, 10, RADIO, 0, 0},
    {OV_CLASS_RADIO, TN_ID_50X80, "50 x 80", 12, 49, 62, 10, RADIO, 0, 0},
    {OV_CLASS_RADIO, TN_ID_OTHER, "Other:", 12, 39, 62, 10, RADIO, 0, 0},
    {OV_CLASS_SPIN, TN_ID_ROWS, nullptr, 45, 27, 30, 12,
     VT | OV_WS_GROUP | OV_WS_DISABLED | OV_SPS_READONLY | OV_SPS_NUMERIC, 0, 0},
    {OV_CLASS_LABEL, TN_ID_X_LABEL, "x", 75, 27, 12, 8, V | OV_SS_CENTER, 0, 0},
    {OV_CLASS_SPIN, TN_ID_COLS, nullptr, 89, 27, 30, 12, VT | OV_WS_DISABLED | OV_SPS_READONLY, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_UNDO, "Undo", 6, 4, 44, 14, VT | OV_WS_GROUP | OV_WS_DISABLED, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_DEFAULTS, "Defaults", 53, 4, 44, 14, VT, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_HELP2, "Help", 100, 4, 40, 14, VT | OV_BS_HELP | OV_BS_NOFOCUS, 0, 0},
};
// The session group reaches 102 + 40 = 142, which fits the height of 145.
const OvDlgTemplate kSession = {TN_DLG_SESSION, "Session", 0, 0, 144, 145, V, kSessionCtls,
                                sizeof kSessionCtls / sizeof kSessionCtls[0]};

// Undo and Defaults carry the same ids in all three dialogs, whereas each Help button has its own.
// Undo starts disabled on every page. The text field ends at 27 + 82 = 109, below the label at
// 112.
const OvCtlTemplate kEnvironmentCtls[] = {
    {OV_CLASS_LABEL, TN_ID_ENVIRONMENT_LABEL, "Exported environment settings", 1, 112, 147, 8, VG, 0, 0},
    {OV_CLASS_MLE, TN_ID_ENVIRONMENT, nullptr, 2, 27, 143, 82,
     VT | OV_MLS_WORDWRAP | OV_MLS_BORDER | OV_MLS_HSCROLL | OV_MLS_VSCROLL, TN_LIMIT_ENVIRONMENT, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_UNDO, "Undo", 6, 4, 45, 14, VT | OV_WS_GROUP | OV_WS_DISABLED, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_DEFAULTS, "Defaults", 54, 4, 45, 14, VT, 0, 0},
    {OV_CLASS_PUSHBUTTON, TN_ID_HELP3, "Help", 102, 4, 45, 14, VT | OV_BS_HELP | OV_BS_NOFOCUS, 0, 0},
};
// The label runs from 1 to 148 and so uses the full width.
const OvDlgTemplate kEnvironment = {TN_DLG_ENVIRONMENT, "Environment", 0, 0, 148, 124, V, kEnvironmentCtls,
                                    sizeof kEnvironmentCtls / sizeof kEnvironmentCtls[0]};

// A further page needs more than a dialog here: its tab text belongs in kStrings and its help in
// kHelpEntries.
const OvDlgTemplate *const kDialogs[] = {&kTelnet, &kSession, &kEnvironment};

// The keyboard names must keep consecutive ids, because loadKeyboards counts upwards and stops at
// the first missing one; a gap would hide every later name. Their order is also part of the saved
// settings: "German" is at position 6 and is stored as keyboard 7, so moving a name would change
// what existing objects show. The fifteen names match the positions 0 to 14 that keyboardPosition
// can return.
const OvStringRes kStrings[] = {
    {TN_STR_TAB_TELNET, "~Telnet"},
    {TN_STR_TAB_SESSION, "~Session"},
    {TN_STR_TAB_ENVIRONMENT, "~Environment"},
    {450, "United States"},
    {451, "British"},
    {452, "Flemish"},
    {453, "French Canadian"},
    {454, "Danish"},
    {455, "Finnish"},
    {456, "German"},
    {457, "Dutch"},
    {458, "Italian"},
    {459, "Swiss (French)"},
    {460, "Swiss (German)"},
    {461, "Swedish"},
    {462, "Norwegian"},
    {463, "French/Belgian"},
    {464, "Spanish"},
};

// Help subtables: control -> panel; other controls fall back to 2004.
const OvHelpSubItem kHelpTelnet[] = {
    {103, 103}, {127, 127}, {105, 105}, {116, 116}, {106, 106},
    {118, 118}, {121, 121}, {125, 125}, {128, 128}, {119, 119},
};
// Unlike on the first page, related controls share a panel here: three lead to 2014 and seven to
// 2017.
const OvHelpSubItem kHelpSession[] = {
    {107, 2014}, {108, 2014}, {109, 2014}, {111, 2017}, {112, 2017}, {113, 2017},
    {114, 2017}, {302, 2017}, {304, 2017}, {307, 2017}, {128, 128}, {119, 119},
};
// Control 201 leads to panel 200, so the two numbers cannot be assumed equal.
const OvHelpSubItem kHelpEnvironment[] = {
    {201, 200}, {128, 128}, {119, 119},
};
// Works only on true arrays; for a pointer the division would give a wrong count without an error.
#define COUNT(a) static_cast<uint32_t>(sizeof(a) / sizeof((a)[0]))
// The ids in the first column are what kHelpEntries refers to, so each subtable used there needs a
// row here.
const OvHelpSubtable kSubtables[] = {
    {TN_HELP_TELNET, kHelpTelnet, COUNT(kHelpTelnet)},
    {TN_HELP_SESSION, kHelpSession, COUNT(kHelpSession)},
    {TN_HELP_ENVIRONMENT, kHelpEnvironment, COUNT(kHelpEnvironment)},
};
// Each row joins a dialog to its subtable and to the panel used for controls the subtable lacks.
// For control 111 in the session dialog the path is TN_DLG_SESSION, TN_HELP_SESSION, then panel
// 2017.
const OvHelpTableEntry kHelpEntries[] = {
    {TN_DLG_TELNET, TN_HELP_TELNET, TN_HELP_PANEL},
    {TN_DLG_SESSION, TN_HELP_SESSION, TN_HELP_PANEL},
    {TN_DLG_ENVIRONMENT, TN_HELP_ENVIRONMENT, TN_HELP_PANEL},
};
const OvHelpTable kHelpTables[] = {{TN_HELP_TABLE, kHelpEntries, COUNT(kHelpEntries)}};

// A terminal screen with a prompt.
const char *const kIconRows[] = {
    "                                ",
    " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
    " kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkggkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkggkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkkggkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkggkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkggkkkggggggkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkggggggggggkkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkggggggkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkggggggggggggggkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkggkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwkkkkkkkkkkkkkkkkkkkkkkkkkkwk ",
    " kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk ",
    " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
    "            kwwwwwwk            ",
    "            kwwwwwwk            ",
    "       kkkkkkkkkkkkkkkkkk       ",
    "       kssssssssssssssssk       ",
    "       kssssssssssssssssk       ",
    "       kkkkkkkkkkkkkkkkkk       ",
    "                                ",
    "                                ",
    "                                ",
};
// The two sizes must agree with kIconRows, which has 32 strings of 32 characters. Each letter in
// the rows needs a colour in this list; the blank has none.
const OvIconRes kIcons[] = {
    {TN_ICON, 32, 32, "k=#000000 w=#c0c0c0 g=#00c000 s=#808080", kIconRows},
};

// Each table is followed by its own count. The subtables are passed separately because the help
// entries hold only their ids, not pointers to them.
const OvModuleResources kResources = {
    TN_MODULE_NAME,
    kDialogs, COUNT(kDialogs),
    kStrings, COUNT(kStrings),
    kIcons, COUNT(kIcons),
    kHelpTables, COUNT(kHelpTables),
    kSubtables, COUNT(kSubtables),
};
// The tables have internal linkage, so other source files cannot name them and depend on this line
// to reach them.
OV_MODULE_RESOURCES(kResources);

}  // namespace
