// The shell's program class DkProgram and its metaclass M_DkProgram, the
// records they exchange with class libraries, and the shell operations
// (objects in the desktop store, settings notebooks, starting programs).
//
// A program object keeps its title, style flags and program details in its
// DkProgram instance data and in its row of the desktop store (dkstore.h):
// dkRestoreState reads the row, dkSaveState writes it. Memory handed out by
// dkAllocMem belongs to the object until dkFreeMem or until the object is
// freed by dkShellFreeObject.
//
// Calls to the methods go through the object's method table, so a class that
// overrides a method gets the call: the dk* wrappers below resolve the
// method's token on the object's class. A class library calls its parent's
// version with dkResolveInTable on its parent's method table.
//
// Settings notebooks: dkShellOpenSettings makes a frame with a notebook,
// calls dkAddSettingsPages, and runs the frame modally (scripted user,
// renderer, or the no-screen rule of window.h). A page inserted with
// dkInsertSettingsPage is created only when it is first selected; closing
// the notebook destroys the created pages, each of which then gets
// OV_MSG_DESTROY.
#pragma once
#include <stdint.h>
#include "orvane/dkruntime.h"
#include "orvane/window.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DK_TITLE_SIZE = 256,        /* object titles, with NUL */
    DK_HELPLIB_SIZE = 260,      /* help library name buffer of dkclsQueryDefaultHelp */
    DK_STYLE_TEMPLATE = 0x20,   /* the object is a template */
};

/* Session categories of program details. */
enum {
    DK_PROG_DEFAULT = 0,
    DK_PROG_FULLSCREEN_TEXT = 1,
    DK_PROG_WINDOWED_TEXT = 2,
    DK_PROG_WINDOWED_GRAPHICAL = 3,
};
enum { DK_VIS_DEFAULT = 0, DK_VIS_VISIBLE = 1, DK_VIS_INVISIBLE = 2 };

/* Initial window placement of a started program. */
enum {
    DK_SWP_ZORDER = 0x0004, DK_SWP_SHOW = 0x0008, DK_SWP_ACTIVATE = 0x0080,
    DK_SWP_RESTORE = 0x1000, DK_HWND_TOP = 3
};
typedef struct DkWinPlacement {
    uint32_t flags;             /* DK_SWP_* */
    int32_t x, y, cx, cy;       /* position and size; 0 = the system's choice */
    uint32_t insertBehind;      /* DK_HWND_TOP or 0 */
} DkWinPlacement;

/* Program details. In a record filled by dkQueryProgDetails the texts lie in
 * the same block, after the record; NULL texts mean empty. */
typedef struct DkProgDetails {
    uint32_t size;              /* sizeof(DkProgDetails) */
    uint32_t category;          /* DK_PROG_* */
    uint32_t visibility;        /* DK_VIS_* */
    const char *title;
    const char *executable;     /* program file name, searched along PATH */
    const char *parameters;     /* command line, split at blanks when started */
    const char *startupDir;
    const char *icon;
    const char *environment;    /* "NAME=value" settings separated by ";" */
    DkWinPlacement placement;
} DkProgDetails;

/* Settings page record for dkInsertSettingsPage. */
enum { DK_PAGE_MAJOR = 0x0040, DK_PAGE_AUTOSIZE = 0x0100, DK_PAGE_FIRST = 0x0004 };
typedef uint32_t DkPageId;
#define DK_PAGE_REMOVED ((DkPageId)-1)      /* a program page the class removed */
typedef struct DkPageInfo {
    uint32_t size;                          /* sizeof(DkPageInfo) */
    OvHwnd pageWindow;                      /* 0: the shell loads dialogId */
    OvWinProc windowProc;                   /* the page's dialog procedure */
    OvHmod resourceModule;                  /* module holding dialogId */
    void *createParam;                      /* p2 of OV_MSG_INITDIALOG */
    uint32_t dialogId;
    uint32_t style;                         /* DK_PAGE_MAJOR | DK_PAGE_AUTOSIZE */
    uint32_t insertion;                     /* DK_PAGE_FIRST, else last */
    const char *tabText;                    /* kept by the shell: must stay valid */
    uint32_t defaultHelpPanel;
    const char *helpLibrary;
    const OvHelpSubtable *helpSubtable;     /* control -> panel for this page */
    OvHmod helpSubtableModule;
} DkPageInfo;

/* Icon data of dkclsQueryIconData. */
enum { DK_ICON_FILE = 1, DK_ICON_RESOURCE = 2 };
typedef struct DkIconInfo {
    uint32_t size;              /* sizeof(DkIconInfo) */
    uint32_t format;            /* DK_ICON_RESOURCE */
    OvHmod module;
    uint32_t resourceId;
} DkIconInfo;

/* ---- the classes ---- */

/* Method types of DkProgram, in method-table order. */
typedef int (*DkRestoreStateFn)(DkObject *self, uint32_t reserved);
typedef int (*DkSaveStateFn)(DkObject *self);
typedef int (*DkSaveImmediateFn)(DkObject *self);
typedef int (*DkQueryProgDetailsFn)(DkObject *self, DkProgDetails *details, uint32_t *size);
typedef int (*DkSetProgDetailsFn)(DkObject *self, const DkProgDetails *details);
typedef int (*DkAddSettingsPagesFn)(DkObject *self, OvHwnd notebook);
typedef DkPageId (*DkAddPageFn)(DkObject *self, OvHwnd notebook);
typedef DkPageId (*DkInsertSettingsPageFn)(DkObject *self, OvHwnd notebook, const DkPageInfo *page);
typedef void *(*DkAllocMemFn)(DkObject *self, uint32_t size);
typedef int (*DkFreeMemFn)(DkObject *self, void *block);
typedef uint32_t (*DkQueryStyleFn)(DkObject *self);
typedef int (*DkSetStyleFn)(DkObject *self, uint32_t style);
typedef const char *(*DkQueryTitleFn)(DkObject *self);
typedef int (*DkSetTitleFn)(DkObject *self, const char *title);

/* Method types of M_DkProgram (called on a class object). */
typedef uint32_t (*DkclsQueryIconDataFn)(DkObject *cls, DkIconInfo *icon);
typedef int (*DkclsQueryDefaultHelpFn)(DkObject *cls, uint32_t *panel, char *library);
typedef const char *(*DkclsQueryTitleFn)(DkObject *cls);
typedef void (*DkclsInitDataFn)(DkObject *cls);

/* Class data: the class object, then one token per new method in order. */
typedef struct DkProgramClassDataStructure {
    DkObject *classObject;
    DkToken dkRestoreState, dkSaveState, dkSaveImmediate, dkQueryProgDetails,
        dkSetProgDetails, dkAddSettingsPages, dkAddProgramPage, dkAddProgramSessionPage,
        dkAddProgramAssociationPage, dkInsertSettingsPage, dkAllocMem, dkFreeMem,
        dkQueryStyle, dkSetStyle, dkQueryTitle, dkSetTitle;
} DkProgramClassDataStructure;
typedef struct M_DkProgramClassDataStructure {
    DkObject *classObject;
    DkToken dkclsQueryIconData, dkclsQueryDefaultHelp, dkclsQueryTitle, dkclsInitData;
} M_DkProgramClassDataStructure;
/* Companion data: the parent's method table and this level's data token. */
typedef struct DkCClassDataStructure {
    const DkMethodTable *parentMtab;
    DkDataToken instanceDataToken;
} DkCClassDataStructure;

extern DkProgramClassDataStructure DkProgramClassData;
extern DkCClassDataStructure DkProgramCClassData;
extern M_DkProgramClassDataStructure M_DkProgramClassData;
extern DkCClassDataStructure M_DkProgramCClassData;

enum { DK_PROGRAM_MAJOR = 1, DK_PROGRAM_MINOR = 2 };
/* Create (first call) or return the class objects; NULL after a raised error. */
DkObject *DkProgramNewClass(int major, int minor);
DkObject *M_DkProgramNewClass(int major, int minor);

/* ---- calls through the object's method table ---- */

int dkRestoreState(DkObject *self, uint32_t reserved);
int dkSaveState(DkObject *self);
/* Saves now; returns whether the store took the object. */
int dkSaveImmediate(DkObject *self);
/* With details NULL: *size = bytes needed. Else fills details when *size is
 * enough (else false and *size = bytes needed). */
int dkQueryProgDetails(DkObject *self, DkProgDetails *details, uint32_t *size);
/* Copies the details (texts included) into the object. */
int dkSetProgDetails(DkObject *self, const DkProgDetails *details);
int dkAddSettingsPages(DkObject *self, OvHwnd notebook);
DkPageId dkAddProgramPage(DkObject *self, OvHwnd notebook);
DkPageId dkAddProgramSessionPage(DkObject *self, OvHwnd notebook);
DkPageId dkAddProgramAssociationPage(DkObject *self, OvHwnd notebook);
/* Inserts a page into the notebook; returns its page id, 0 on failure. */
DkPageId dkInsertSettingsPage(DkObject *self, OvHwnd notebook, const DkPageInfo *page);
void *dkAllocMem(DkObject *self, uint32_t size);
int dkFreeMem(DkObject *self, void *block);
uint32_t dkQueryStyle(DkObject *self);
int dkSetStyle(DkObject *self, uint32_t style);
const char *dkQueryTitle(DkObject *self);
int dkSetTitle(DkObject *self, const char *title);

uint32_t dkclsQueryIconData(DkObject *cls, DkIconInfo *icon);
int dkclsQueryDefaultHelp(DkObject *cls, uint32_t *panel, char *library);
const char *dkclsQueryTitle(DkObject *cls);
void dkclsInitData(DkObject *cls);

/* ---- shell operations ---- */

/* Starts the runtime and the program class; false on failure. */
int dkShellStart(void);
/* Frees the shell's state (store handle). Objects must be freed first. */
void dkShellEnd(void);

/* Loads a class library and creates its class `className` through the
 * library's "<className>NewClass" export, then initialises the class data
 * (dkclsInitData). `module` is a library path (holding "/") or a module name
 * such as "HOSTLINK", found as lib<name in lower case>.so along
 * $ORVANE_DKLIBPATH, else in the directory of the shell library. NULL when
 * any step fails (one line on standard error). */
DkObject *dkShellLoadClass(const char *className, const char *module);
/* A class by name: already made (DkProgram, loaded ones), else loaded
 * through the module registered for it in the store. */
DkObject *dkShellFindClass(const char *className);
/* Records in the store which module holds the class. */
int dkShellRegisterClass(const char *className, const char *module);

/* A new object of cls, stored with its title and style; NULL on failure. */
DkObject *dkShellCreateObject(DkObject *cls, const char *title, uint32_t style);
/* Makes object `id` of the store (class loaded as needed) and calls its
 * dkRestoreState; NULL when missing or when the restore fails. */
DkObject *dkShellRestoreObject(int64_t id);
int64_t dkShellObjectId(DkObject *obj);
/* Frees the object and everything allocated for it. */
void dkShellFreeObject(DkObject *obj);

/* Opens the settings notebook and runs it until it is closed; destroys its
 * pages. Returns the frame's result (OV_DID_* ), OV_DID_ERROR on failure. */
uint32_t dkShellOpenSettings(DkObject *obj);
/* The notebook frame that is open for obj (0 when none), and its notebook. */
OvHwnd dkShellSettingsFrame(DkObject *obj);
OvHwnd dkShellSettingsNotebook(OvHwnd frame);
/* The dialog of a notebook page, 0 while the page has not been created. */
OvHwnd dkShellPageDialog(OvHwnd notebook, uint32_t pageId);

/* Starts the object's executable (searched along PATH) with its parameter
 * string split at blanks, in its start-up directory, with its environment
 * settings added. With wait, returns the program's exit code (128+signal when
 * killed); else 0 once started. -1 when it cannot be started. */
int dkShellOpenObject(DkObject *obj, int wait);

#ifdef __cplusplus
}
#endif
