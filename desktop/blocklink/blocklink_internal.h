// Pieces shared between the files of blocklink: resource and control ids,
// the session table, the parameter string in both directions, the page
// worker and the page procedures.
#pragma once
#include <stddef.h>
#include "blocklink.h"
#include "orvane/dkclpage.h"
#include "orvane/window.h"

/* Resource ids of the module. */
enum {
    BK_DLG_TELNET = 100,
    BK_DLG_SESSION = 200,
    BK_STR_TAB_TELNET = 1001,
    BK_STR_TAB_SESSION = 1002,
    BK_STR_NO_HOST = 1004,
    BK_NO_HOST_SIZE = 100,          /* the warning text, at most 99 characters */
    BK_HELP_TELNET = 2004,
    BK_HELP_SESSION = 2005,
    BK_HELP_PANEL = 2000,
    BK_HELP_TABLE = 2000,
    BK_ICON = 499,
    BK_WARNING_ID = 1119,           /* window id of the blank-host message box */
};

/* Control ids. */
enum {
    /* page 1, "~3270 Telnet" */
    BK_ID_HOST_LABEL = 101, BK_ID_HOST = 102, BK_ID_EXTENDED = 103, BK_ID_NOBELL = 104,
    BK_ID_BRACKETS = 105, BK_ID_KEEPSIZE = 106, BK_ID_HELP1 = 108, BK_ID_PORT_LABEL = 109,
    BK_ID_PORT = 110, BK_ID_TRANSLATION_LABEL = 112, BK_ID_TRANSLATION = 113,
    /* page 2, "~Session" */
    BK_ID_SESSION_GROUP = 201, BK_ID_PANORA = 202, BK_ID_OVWINDOW = 203, BK_ID_OVFULL = 204,
    BK_ID_SIZE_GROUP = 205, BK_ID_24X80 = 206, BK_ID_32X80 = 207, BK_ID_43X80 = 208,
    BK_ID_27X132 = 209, BK_ID_HELP2 = 210, BK_ID_NONSTANDARD = 211, BK_ID_X_LABEL = 213,
    BK_ID_ROWS = 214, BK_ID_COLS = 215,
    /* both pages */
    BK_ID_UNDO = 111, BK_ID_DEFAULTS = 107,
};

/* Text limits of the page-1 entry fields. */
enum { BK_LIMIT_HOST = 99, BK_LIMIT_PORT = 4, BK_LIMIT_TRANSLATION = 12 };
/* Rows range of the nonstandard size. */
enum { BK_ROWS_MIN = 24, BK_ROWS_MAX = 50 };
/* The size a client takes for rows or columns 0; no size piece is written
 * for it. */
enum { BK_ROWS_DEFAULT = 24, BK_COLS_DEFAULT = DKCL_COLS_NARROW };
/* Characters of the host field looked at for the blank-host warning. */
enum { BK_HOST_CHECK = 29 };

#define BK_HELP_LIBRARY "BLOCKLINK.HLP"
#define BK_MODULE_NAME "BLOCKLINK"

/* The instance data of a TN3270 object. */
TN3270Data *bkData(DkObject *self);
/* The module handle (clsQueryModuleHandle through the metaclass). */
OvHmod bkModule(void);

/* Session table: category, executable, and whether the client is the
 * windowed one (which gets "-t" and "-ew"). */
uint32_t bkSessionCategory(int32_t sessionType);
const char *bkExecutable(int32_t sessionType);
int bkWindowedClient(int32_t sessionType);

/* Walks the words of a parameter string into t (which keeps what it holds
 * otherwise). The "-t" value is dropped, or handed to *title when title is
 * not NULL (it then points into words). */
void bkParseWords(TN3270Data *t, char *const *words, int count, const char **title);
/* Rebuilds the record from program details read at restore (executable and
 * session category checked). */
void bkParseDetails(void *inst, const DkProgDetails *details);
/* The title piece of "-t": the first 19 characters, blanks turned into "_". */
void bkTitlePiece(const char *title, char out[TN3270_TITLE_PIECE + 1]);
/* Writes the parameter string of t into out (size at least
 * TN3270_PARAMS_SIZE); title is the object's title. Returns its length. */
size_t bkBuildParameters(const TN3270Data *t, const char *title, char *out, size_t size);

/* Method procedures used across files. */
uint32_t bkDoWindowProcessing(DkObject *self, OvHwnd page, uint32_t pageNumber, uint32_t action);
int bkDoOurSave(DkObject *self);

/* Window procedures of the two pages. */
OvMResult bkPage1Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);
OvMResult bkPage2Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* The controls of the session page (pages.cpp). */
extern const DkclSessionPage bkSessionPage;
