// The help manager of the window system.
//
// A help instance joins three things: a help table (a module resource that
// maps dialog template ids to help subtables, which map control ids to
// panels; windowres.h), a help library file holding the panels' texts, and
// the windows it is tied to. Asking for help in a window (a help button, or
// OV_MSG_HELP reaching ovDefDlgProc) finds the instance tied to that window
// or to one of its owners/parents, looks up the dialog's subtable entry for
// the focused control, falls back to the dialog's extended panel, and shows
// that panel (renderer) or just records it (no screen).
//
// Help library files are found along the directory list in the environment
// variable ORVANE_HELP (";" or ":" separated); when it is unset, in the
// kit's data directory found from where the window library itself lies
// (<prefix>/share/orvane beside <prefix>/lib, wherever the kit was
// installed or moved; in the build tree, its share/orvane). A name holding
// "/" is opened as given.
//
// Help library format (text; "\r\n" line ends are taken as "\n"):
//     OVHELP 1                      first line: magic and format version
//     # comment                     comment lines, before the first panel only
//     .panel 1268 LPD server        a panel: number (1..65535) and title
//     Any text lines, up to the next ".panel" line or the end of the file.
// Files over 1 MiB are refused as corrupt. ovHelpCreate's return codes are
// the OV_HERR_* values below, a range of their own beside OvRc's codes.
#pragma once
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/window.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    OV_HERR_NO_MEMORY     = 0x1001, /* no memory for the instance */
    OV_HERR_BAD_MODULE    = 0x1002, /* help table module unknown */
    OV_HERR_BAD_TABLE     = 0x1003, /* help table id not in the module */
    OV_HERR_BAD_ARGUMENT  = 0x1004, /* no description, or no library named */
    OV_HERR_LIB_FORMAT    = 0x2001, /* file is not a help library (magic) */
    OV_HERR_LIB_VERSION   = 0x2002, /* help library of another format version */
    OV_HERR_LIB_OPEN      = 0x2003, /* help library not found or not readable */
    OV_HERR_LIB_CORRUPT   = 0x2004, /* bad panel line, duplicate panel, too big */
    OV_HERR_LIB_EMPTY     = 0x2006, /* help library holds no panel */
};

/* Help instance handle; 0 is none. */
typedef uint32_t OvHelp;

/* Description of a help instance. */
typedef struct OvHelpInit {
    OvHmod tableModule;     /* module holding the help table */
    uint32_t tableId;       /* help table resource id */
    const char *library;    /* help library file name */
    const char *title;      /* help window title (NULL = none) */
    uint32_t flags;         /* OV_HELPF_* */
} OvHelpInit;
enum { OV_HELPF_SHOWPANELIDS = 0x0001 };  /* renderers show panel numbers */

/* The file a help library name stands for (see above), written into out
 * (size chars). OV_OK, or OV_HERR_LIB_OPEN when ORVANE_HELP is set and holds
 * no such file (out empty). Whether the file is readable is not checked. */
OvRc ovHelpLocate(const char *library, char *out, size_t size);

/* Creates an instance: checks the help table and reads the whole library.
 * Returns OV_OK and sets *out, or one of the OV_HERR_* codes (*out = 0). */
OvRc ovHelpCreate(const OvHelpInit *init, OvHelp *out);

/* Ties the instance to a window (several windows may share one instance; a
 * window has at most one). Returns false for an unknown instance or window.
 * Destroying the window unties it. */
bool ovHelpAssociate(OvHelp help, OvHwnd hwnd);

/* Unties the instance from every window and frees it. */
bool ovHelpDestroy(OvHelp help);

/* The instance tied to exactly this window; 0 when none. */
OvHelp ovHelpQueryTied(OvHwnd hwnd);

/* The instance tied to the window, else to its nearest owner or parent that
 * has one; 0 when none. */
OvHelp ovHelpQueryInstance(OvHwnd hwnd);

/* Help for control `ctlId` of dialog frame `frame`: the subtable panel of the
 * control, else the dialog's extended panel. Shows it and returns the panel
 * number; 0 when there is no instance or no panel for it. */
uint32_t ovHelpShowFor(OvHwnd frame, uint32_t ctlId);

/* Shows a panel of the instance's library; false when it has no such panel. */
bool ovHelpDisplayPanel(OvHelp help, uint32_t panel);

/* The instance's panels (NULL when absent), title, and the panel shown last
 * (0 when none yet). */
const char *ovHelpPanelTitle(OvHelp help, uint32_t panel);
const char *ovHelpPanelText(OvHelp help, uint32_t panel);
const char *ovHelpQueryTitle(OvHelp help);
uint32_t ovHelpQueryLastPanel(OvHelp help);

#ifdef __cplusplus
}
#endif
