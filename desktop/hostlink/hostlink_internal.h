// Pieces shared between the files of hostlink: resource ids, the parameter
// string in both directions, the page worker and the page procedures.
#pragma once
#include <stddef.h>
#include "hostlink.h"
#include "orvane/dkclpage.h"
#include "orvane/window.h"

/* Resource ids of the module. */
enum {
    TN_DLG_TELNET = 100,
    TN_DLG_SESSION = 300,
    TN_DLG_ENVIRONMENT = 200,
    TN_STR_TAB_TELNET = 480,
    TN_STR_TAB_SESSION = 481,
    TN_STR_TAB_ENVIRONMENT = 482,
    TN_STR_KEYBOARD_FIRST = 450,
    TN_KEYBOARD_MAX = 16,           /* names looked for: ids 450 .. 465 */
    TN_KEYBOARD_NAME_SIZE = 30,     /* at most 29 characters */
    TN_HELP_TELNET = 2001,
    TN_HELP_SESSION = 2002,
    TN_HELP_ENVIRONMENT = 2003,
    TN_HELP_PANEL = 2004,
    TN_HELP_TABLE = 2000,
    TN_ICON = 499,
};

/* Control ids. */
enum {
    /* page 1, "~Telnet" */
    TN_ID_HOST_LABEL = 101, TN_ID_HOST = 103, TN_ID_PORT_LABEL = 126, TN_ID_PORT = 127,
    TN_ID_TERMTYPE_LABEL = 104, TN_ID_TERMTYPE = 105, TN_ID_CODEPAGE_LABEL = 115, TN_ID_CODEPAGE = 116,
    TN_ID_KEYBOARD_LABEL = 102, TN_ID_KEYBOARD = 106, TN_ID_CONFIGFILE_LABEL = 117, TN_ID_CONFIGFILE = 118,
    TN_ID_LOGFILE_LABEL = 110, TN_ID_LOGFILE = 121, TN_ID_TRACEFILE_LABEL = 124, TN_ID_TRACEFILE = 125,
    TN_ID_HELP1 = 120,
    /* page 2, "~Session" */
    TN_ID_SESSION_GROUP = 201, TN_ID_PANORA = 107, TN_ID_OVWINDOW = 108, TN_ID_OVFULL = 109,
    TN_ID_SIZE_GROUP = 301, TN_ID_25X80 = 111, TN_ID_43X80 = 112, TN_ID_43X132 = 113, TN_ID_50X80 = 114,
    TN_ID_OTHER = 302, TN_ID_ROWS = 304, TN_ID_X_LABEL = 306, TN_ID_COLS = 307, TN_ID_HELP2 = 303,
    /* page 3, "~Environment" */
    TN_ID_ENVIRONMENT_LABEL = 202, TN_ID_ENVIRONMENT = 201, TN_ID_HELP3 = 204,
    /* every page */
    TN_ID_UNDO = 128, TN_ID_DEFAULTS = 119,
};

/* Text limits of the pages' fields: each field's size less its NUL. */
enum {
    TN_LIMIT_HOST = TN_HOST_SIZE - 1,               /* 99 */
    TN_LIMIT_PORT = TN_PORT_SIZE - 1,               /* 19 */
    TN_LIMIT_CODEPAGE = TN_CODEPAGE_SIZE - 1,       /* 8 */
    TN_LIMIT_CONFIGFILE = TN_CONFIGFILE_SIZE - 1,   /* 8 */
    TN_LIMIT_LOGFILE = TN_LOGFILE_SIZE - 1,         /* 259 */
    TN_LIMIT_TRACEFILE = TN_TRACEFILE_SIZE - 1,     /* 259 */
    TN_LIMIT_ENVIRONMENT = TN_ENVIRONMENT_SIZE - 1, /* 99 */
};
/* Screen size: the size a client takes for rows or columns 0 (no size
 * piece is written for it), and the range a stored size is clamped to on
 * the session page (rows also the range of the "Other:" rows spin). */
enum {
    TN_ROWS_DEFAULT = 25, TN_COLS_DEFAULT = DKCL_COLS_NARROW,
    TN_ROWS_MIN = 24, TN_ROWS_MAX = 50, TN_COLS_MIN = DKCL_COLS_NARROW, TN_COLS_MAX = DKCL_COLS_WIDE,
};

#define TN_HELP_LIBRARY "HOSTLINK.HLP"
#define TN_MODULE_NAME "HOSTLINK"

/* Read-only value lists. */
extern const char *const tnTermTypes[];     /* "default", "ansi", ... */
enum { TN_TERMTYPE_COUNT = 6 };
extern const char *const tnCodePages[];
enum { TN_CODEPAGE_COUNT = 3 };

/* The instance data of a Telnet object. */
TelnetData *tnData(DkObject *self);
/* The module handle (clsQueryModuleHandle through the metaclass). */
OvHmod tnModule(void);

/* Session table: category and executable of a session type. */
uint32_t tnSessionCategory(int32_t sessionType);
const char *tnExecutable(int32_t sessionType);

/* Rebuilds t from program details read at restore (executable checked). */
void tnParseDetails(void *inst, const DkProgDetails *details);
/* Walks a parameter string into t (which keeps what it holds otherwise). */
void tnParseParameters(TelnetData *t, const char *params);
/* Writes the parameter string of t into out; returns its length. out must
 * hold TN_PARAMS_SIZE characters. */
size_t tnBuildParameters(const TelnetData *t, char *out, size_t size);

/* Method procedures used across files. */
uint32_t tnDoWindowProcessing(DkObject *self, OvHwnd page, uint32_t pageNumber, uint32_t action);
int tnDoOurSave(DkObject *self);

/* Window procedures of the three pages. */
OvMResult tnPage1Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);
OvMResult tnPage2Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);
OvMResult tnPage3Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* The controls of the session page (pages.cpp). */
extern const DkclSessionPage tnSessionPage;
