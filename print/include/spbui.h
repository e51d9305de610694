// The port driver's user interface: the settings dialog (template 257), the
// job-error dialog (template 100), the help set-up and the message helper.
//
// Resource ids and control ids are fixed by the driver module's resources
// (resources.cpp). Both dialogs run modally through the platform window
// model; with no screen and no scripted user they end at once with their
// cancel result.
//
// For the spooler entry points:
//   SpbSettingsDialog  runs the settings dialog on a record the caller owns;
//                      1 when the user stored the settings, 0 otherwise.
//   SpbErrorDialog     runs the error dialog for a failed job;
//                      ERRDLG_RETRY or ERRDLG_CANCEL.
//   SpbModule          the driver module's handle (the module's "HMod").
#pragma once
#include <stdint.h>
#include "lpdport.h"
#include "orvane/window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resources of the driver module. */
enum {
    IDD_SETTINGS = 257,     /* settings dialog template */
    IDD_ERROR = 100,        /* error dialog template */
    IDI_DRIVER = 1,         /* the driver's icon (pointer resource 1) */
    IDH_TABLE = 1257,       /* help table */
    IDH_SUBTABLE = 3257,    /* help subtable of the settings dialog */
    IDH_EXTPANEL = 2257,    /* extended help panel of the settings dialog */
    IDS_DESCRIPTION = 1     /* module description string */
};

/* Controls of the settings dialog. */
enum {
    ID_GRP_DEST = 269, ID_TXT_SERVER = 9999, ID_SERVER = 268, ID_TXT_PRINTER = 266,
    ID_PRINTER = 267, ID_GRP_SOURCE = 273, ID_TXT_SOURCE = 277, ID_SOURCE = 270,
    ID_TXT_USER = 278, ID_USER = 280, ID_GRP_SEND = 271, ID_TXT_PREFIX = 291,
    ID_SPREFIX = 288, ID_CHK_SPARAMS = 275, ID_QPREFIX = 289, ID_CHK_QPARAMS = 286,
    ID_NPREFIX = 290, ID_CHK_NPARAMS = 287, ID_CHK_SHOW = 295, ID_CHK_FILTER = 300,
    ID_TXT_FILTER = 298, ID_FILTER = 301, ID_CHK_MAIL = 281, ID_TXT_MAILTO = 283,
    ID_MAILTO = 282, ID_CHK_BANNER = 284, ID_TXT_CLASS = 285, ID_CLASS = 272,
    ID_TXT_CONTROL = 293, ID_CONTROL = 292, ID_OK = 1, ID_CANCEL = 2, ID_HELP = 294
};

/* Controls and results of the error dialog. */
enum {
    ID_ERR_RETRY = 102, ID_ERR_SETUP = 103, ID_ERR_CANCEL = 2, ID_ERR_TEXT = 106,
    ID_ERR_ICON = 13,
    ERRDLG_RETRY = 102, ERRDLG_CANCEL = 2
};

/* Text limits of the settings dialog's fields (characters, NUL not counted). */
enum {
    LIM_SERVER = 127, LIM_PRINTER = 127, LIM_SOURCE = 31, LIM_USER = 31, LIM_PREFIX = 32,
    LIM_FILTER = 255, LIM_MAILTO = 31, LIM_CLASS = 31, LIM_CONTROL = 4096
};

/* Size of the dialog title buffers. */
enum { SPB_TITLE_SIZE = 128, SPB_MESSAGE_SIZE = 256 };

/* The help library and the title of its window. */
#define SPB_HELP_FILE "SPOOLBRIDGE.HLP"
#define SPB_HELP_TITLE "LPD Port Driver"

/* Parameters of the error dialog; both texts belong to the caller. */
typedef struct _ERRDLGPARAMS {
    const char *PortName;   /* port name text */
    const char *ErrorMsg;   /* the relay daemon's error text */
} ERRDLGPARAMS, *PERRDLGPARAMS;

/* One row of the check-box table: the Flags bit of a check box and the
 * control it enables (0 for none). The table ends with IDCheck 0. */
typedef struct _CHECKENTRY {
    uint32_t Flag;
    uint32_t IDCheck;
    uint32_t IDEntry;
} CHECKENTRY;
extern const CHECKENTRY CheckEntry[];

/* The driver module's handle; 0 only if its resources failed to register. */
OvHmod SpbModule(void);

/* dialog.cpp: the settings dialog's procedure. Creation parameter: the
 * PLPDPORT, owned by the caller, written into and stored on OK.
 * Result 1 stored, 0 cancelled (or nothing could be stored). */
OvMResult MyDlgProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* A new copy (free() it) of the window's text; null when the text is empty
 * or memory runs out. */
char *GetEntryText(OvHwnd hwnd);

/* Runs the settings dialog modally on rec, on the desktop, owned by owner
 * (0 = none). 1 when stored, 0 when cancelled or the dialog cannot be shown. */
uint32_t SpbSettingsDialog(OvHwnd owner, PLPDPORT rec);

/* errdlg.cpp: the error dialog's procedure; creation parameter PERRDLGPARAMS.
 * Result ERRDLG_RETRY or ERRDLG_CANCEL. */
OvMResult ErrorDlgProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* Runs the error dialog for the port's error text, owned by owner (0 =
 * none). ERRDLG_RETRY or ERRDLG_CANCEL (also when it cannot be shown). */
uint32_t SpbErrorDialog(OvHwnd owner, const char *portName, const char *errorMsg);

/* help.cpp: creates a help instance for the window from the module's help
 * table and the help library, and ties it to the window. Null (after a
 * message box titled "InitHelp") when that fails. */
OvHelp InitHelp(OvHmod mod, OvHwnd hwnd, const char *helpFile, const char *helpTitle,
                uint32_t helpTableId);

/* Destroys the help instance tied to the window, if there is one. */
void TermHelp(OvHwnd hwnd);

#ifdef __cplusplus
}

/* dialog.cpp: formats into a SPB_MESSAGE_SIZE buffer (cut there) and shows it
 * in a message box on the desktop with the title, an OK button, no icon and
 * no owner; a null format shows no text. C++ linkage, so that the name does
 * not take the place of the C library's wide-character printf. */
void wprintf(const char *title, const char *format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;
#endif
