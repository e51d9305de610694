// Module handles and module resources of the window system.
//
// A module (a shared library, or the program itself) carries its dialog
// templates, string tables, icons and help tables as constant tables compiled
// into it. Each module registers one OvModuleResources table under its
// platform name ("SPOOLBRIDGE", "HOSTLINK") from a static initialiser:
//
//     static const OvModuleResources kRes = { "SPOOLBRIDGE", dialogs, 2, ... };
//     OV_MODULE_RESOURCES(kRes);
//
// The macro also records an address inside the module, so that a module's
// handle can be found both by name (ovModQueryHandle) and from any address
// inside it (ovModFromAddress, through the dynamic loader). Registration keeps
// a pointer to the table: the table must be static and constant. A module
// registered twice under the same name keeps its first handle.
//
// Dialog templates keep the dialog units and the bottom-left origin of the
// module's definition: a control's (x, y) is its lower-left corner, measured
// from the lower-left corner of the dialog, y growing upwards. Renderers turn
// them into pixels; the model never does.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Handle of a registered module; 0 is no module. Handles are small numbers
 * that stay valid for the life of the process. */
typedef uint32_t OvHmod;

/* Window classes. Every window of the model has one. */
enum OvWinClass {
    OV_CLASS_DESKTOP = 1,   /* the one desktop window, OV_HWND_DESKTOP */
    OV_CLASS_FRAME,         /* dialog or top-level frame; text = title */
    OV_CLASS_LABEL,         /* static text */
    OV_CLASS_ENTRY,         /* single-line entry field */
    OV_CLASS_CHECKBOX,
    OV_CLASS_RADIO,
    OV_CLASS_PUSHBUTTON,
    OV_CLASS_GROUPBOX,
    OV_CLASS_SPIN,          /* spin button: numeric range or value list */
    OV_CLASS_COMBO,         /* combination box: entry part plus list */
    OV_CLASS_MLE,           /* multi-line editor */
    OV_CLASS_ICON,          /* icon (module pointer or system icon) */
    OV_CLASS_NOTEBOOK,      /* settings notebook holding page dialogs */
    OV_CLASS_COUNT
};

/* One control of a dialog template. */
typedef struct OvCtlTemplate {
    uint32_t cls;           /* OV_CLASS_* */
    uint32_t id;            /* control id, unique within the dialog */
    const char *text;       /* initial text (NULL = empty); for an icon
                               control, NULL and iconId set */
    int16_t x, y;           /* lower-left corner, dialog units from the
                               dialog's lower-left corner */
    int16_t cx, cy;         /* size in dialog units */
    uint32_t style;         /* OV_WS_* | class styles (window.h) */
    uint32_t limit;         /* text limit of entry/MLE/combo; 0 = class default */
    uint32_t iconId;        /* icon control: pointer resource id, or system
                               icon id with OV_SS_SYSICON */
} OvCtlTemplate;

/* A dialog template: frame plus controls, in tab (and creation) order. */
typedef struct OvDlgTemplate {
    uint32_t id;            /* resource id */
    const char *title;      /* frame title */
    int16_t x, y, cx, cy;   /* dialog units; x, y relative to the parent */
    uint32_t style;         /* OV_WS_* | OV_FS_* */
    const OvCtlTemplate *controls;
    uint32_t controlCount;
} OvDlgTemplate;

/* One string of a string table. */
typedef struct OvStringRes {
    uint32_t id;
    const char *text;
} OvStringRes;

/* An icon ("pointer") resource: rows of characters, one per pixel, each
 * looked up in the palette ("c=#rrggbb", ' ' meaning transparent). */
typedef struct OvIconRes {
    uint32_t id;
    uint16_t width, height;
    const char *palette;            /* e.g. "k=#000000 w=#ffffff r=#c00000" */
    const char *const *rows;        /* height rows of width characters */
} OvIconRes;

/* Help subtable: control id -> help panel. */
typedef struct OvHelpSubItem {
    uint32_t control;
    uint32_t panel;
} OvHelpSubItem;

typedef struct OvHelpSubtable {
    uint32_t id;
    const OvHelpSubItem *items;
    uint32_t count;
} OvHelpSubtable;

/* Help table entry: a dialog (by template id) with its subtable and the
 * extended help panel shown when no control of it has a panel. */
typedef struct OvHelpTableEntry {
    uint32_t window;
    uint32_t subtable;
    uint32_t extPanel;
} OvHelpTableEntry;

typedef struct OvHelpTable {
    uint32_t id;
    const OvHelpTableEntry *entries;
    uint32_t count;
} OvHelpTable;

/* Everything one module carries. Any array may be NULL with count 0. */
typedef struct OvModuleResources {
    const char *name;                       /* platform name, e.g. "SPOOLBRIDGE" */
    const OvDlgTemplate *const *dialogs;    uint32_t dialogCount;
    const OvStringRes *strings;             uint32_t stringCount;
    const OvIconRes *icons;                 uint32_t iconCount;
    const OvHelpTable *helpTables;          uint32_t helpTableCount;
    const OvHelpSubtable *helpSubtables;    uint32_t helpSubtableCount;
} OvModuleResources;

/* Registers a module's table; `inside` is any address inside the module
 * (used to answer ovModFromAddress). Returns the handle, 0 when res is NULL
 * or has no name. Use OV_MODULE_RESOURCES rather than calling it directly. */
OvHmod ovModRegister(const OvModuleResources *res, const void *inside);

/* Withdraws a module's table (its handle is not reused; look-ups by it then
 * fail). Called when the module unloads. */
void ovModUnregister(OvHmod mod);

#ifdef __cplusplus
}
/* Registers a table while the module is loaded (C++ modules). */
struct OvModRegistration {
    OvHmod handle;
    OvModRegistration(const OvModuleResources *res, const void *inside)
        : handle(ovModRegister(res, inside)) {}
    ~OvModRegistration() { ovModUnregister(handle); }
    OvModRegistration(const OvModRegistration &) = delete;
    OvModRegistration &operator=(const OvModRegistration &) = delete;
};
#define OV_MODULE_RESOURCES_CAT2(a, b) a##b
#define OV_MODULE_RESOURCES_CAT(a, b) OV_MODULE_RESOURCES_CAT2(a, b)
/* Registers `table` (an OvModuleResources object) when the module loads and
 * withdraws it when the module unloads. */
#define OV_MODULE_RESOURCES(table)                                             \
    static const OvModRegistration OV_MODULE_RESOURCES_CAT(ovModReg_, __LINE__)( \
        &(table), (const void *)&(table))
extern "C" {
#endif

/* Handle of the module registered under `name` (case-insensitive).
 * OV_OK, or OV_ERROR_INVALID_NAME when no such module is registered. */
OvRc ovModQueryHandle(const char *name, OvHmod *out);

/* Handle of the registered module whose code or data holds `addr` (the
 * dynamic loader tells which shared object that is); 0 when none. */
OvHmod ovModFromAddress(const void *addr);

/* The module's resource table, its name; NULL for an unknown handle. */
const OvModuleResources *ovModResources(OvHmod mod);
const char *ovModName(OvHmod mod);

/* Resource look-ups; NULL when the module or the id is unknown. */
const OvDlgTemplate *ovModFindDialog(OvHmod mod, uint32_t id);
const OvIconRes *ovModFindIcon(OvHmod mod, uint32_t id);
const OvHelpTable *ovModFindHelpTable(OvHmod mod, uint32_t id);
const OvHelpSubtable *ovModFindHelpSubtable(OvHmod mod, uint32_t id);

/* Copies string `id` of the module into buf (at most size-1 characters, cut
 * there, always NUL-terminated when size > 0). Returns the number of
 * characters copied, 0 when the string is missing (buf then holds ""). */
size_t ovModLoadString(OvHmod mod, uint32_t id, char *buf, size_t size);

#ifdef __cplusplus
}
#endif
