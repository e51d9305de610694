// The window system of the Orvane platform: a headless model.
//
// The model holds every window, its class, id, text and state, and delivers
// messages to window and dialog procedures. It never draws: a renderer
// (windowuser.h, OvRenderer) reads the model through the enumeration and query
// calls below and feeds the person's input back through the same calls the
// scripted user of the tests makes. Without a renderer the model has no
// screen (see ovDlgProcess for what a modal dialog does then).
//
// Contents
//   1. Handles, classes, styles           OvHwnd, OV_WS_*, class styles
//   2. Messages                           OV_MSG_*, notification kinds, keys
//   3. Windows                            create, destroy, procedures, text,
//                                         state, position, window words,
//                                         focus, enumeration, last error
//   4. Controls                           entry, button, spin, list/combo,
//                                         multi-line editor, notebook
//   5. Dialogs                            templates, modal runs, results
//   6. Message boxes, icons, beep
// Module resources are in windowres.h, the help manager in windowhelp.h,
// the scripted user and the renderer seam in windowuser.h.
//
// Threads: the model is one per process. Every call takes one recursive
// process-wide lock, and procedures run with it held, so a dialog and its
// procedures belong to the thread that runs it; other threads wait.
//
// Failures: calls return OV_OK / true / a handle, or OV_ERROR_* / false / 0;
// the code of the last failing call on this thread is ovWinLastError().
#pragma once
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/windowres.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- 1. Handles, classes, styles -------------------------------------- */

/* Window handle; 0 is none. Handles are never reused within a process. */
typedef uint32_t OvHwnd;
enum { OV_HWND_DESKTOP = 1 };   /* always exists; parent of top-level frames */

/* Message parameters and results are pointer-sized. */
typedef uintptr_t OvMParam;
typedef uintptr_t OvMResult;

/* Window procedure (also used for dialog procedures). */
typedef OvMResult (*OvWinProc)(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* Window styles, one enumeration so that they combine freely. Styles common
 * to all classes take the high bits; class styles the low bits, whose
 * meaning depends on the class. Controls are shown from creation; frames
 * are shown when they run (or with OV_WS_VISIBLE). */
enum {
    OV_WS_VISIBLE  = 0x80000000u,
    OV_WS_DISABLED = 0x40000000u,   /* created disabled */
    OV_WS_GROUP    = 0x20000000u,   /* first control of a group (radio groups) */
    OV_WS_TABSTOP  = 0x10000000u,   /* reached by the tab key */
    /* push buttons, check boxes, radio buttons */
    OV_BS_DEFAULT   = 0x0001,   /* default push button: Enter presses it */
    OV_BS_HELP      = 0x0002,   /* help button: asks the help manager, sends no command */
    OV_BS_AUTOCHECK = 0x0004,   /* check box / radio toggles itself when clicked */
    OV_BS_NOFOCUS   = 0x0008,   /* never takes the focus */
    /* entry fields */
    OV_ES_READONLY  = 0x0001,
    OV_ES_CENTER    = 0x0002,
    OV_ES_UNREADABLE= 0x0004,   /* password field: renderers show stars */
    /* multi-line editors */
    OV_MLS_READONLY = 0x0001,
    OV_MLS_WORDWRAP = 0x0002,
    OV_MLS_HSCROLL  = 0x0004,
    OV_MLS_VSCROLL  = 0x0008,
    OV_MLS_BORDER   = 0x0010,
    OV_MLS_IGNORETAB= 0x0020,   /* tab key not taken: it moves the focus */
    /* spin buttons */
    OV_SPS_READONLY = 0x0001,   /* value changes only by spinning */
    OV_SPS_NUMERIC  = 0x0002,   /* numeric range; without it, a value list */
    /* combination boxes */
    OV_CBS_SIMPLE   = 0x0001,   /* list always shown */
    OV_CBS_DROPDOWN = 0x0002,   /* entry typed or picked from a drop-down list */
    OV_CBS_DROPDOWNLIST = 0x0004, /* picked only: entry part is read-only */
    /* labels and icons */
    OV_SS_CENTER    = 0x0001,
    OV_SS_RIGHT     = 0x0002,
    OV_SS_SYSICON   = 0x0010,   /* icon control shows system icon iconId */
    /* frames */
    OV_FS_TITLEBAR  = 0x0001,
    OV_FS_SYSMENU   = 0x0002,
    OV_FS_BORDER    = 0x0004,
    OV_FS_DLGBORDER = 0x0008,
};

/* Class default text limits. */
enum { OV_ENTRY_DEFAULT_LIMIT = 32, OV_MLE_DEFAULT_LIMIT = 4096 };

/* ---- 2. Messages -------------------------------------------------------- */

enum {
    OV_MSG_CREATE = 1,      /* p1 = creation parameter; window procedures */
    OV_MSG_INITDIALOG,      /* p1 = first focus control, p2 = creation parameter;
                               result nonzero: the procedure set the focus itself */
    OV_MSG_DESTROY,         /* window is being destroyed (before its children) */
    OV_MSG_COMMAND,         /* p1 = command id, p2 = source (OV_CMDSRC_*) */
    OV_MSG_CONTROL,         /* p1 = OV_MP(control id, kind), p2 = control hwnd */
    OV_MSG_CHAR,            /* p1 = OV_KC_* flags, p2 = OV_MP(character, vkey) */
    OV_MSG_POSCHANGED,      /* p1 = const OvWinPos * (new), p2 = flags OV_SWP_* */
    OV_MSG_HELP,            /* help asked for; p1 = id of the focused control */
    OV_MSG_CLOSE,           /* close from the title bar: default = command cancel */
    OV_MSG_ACTIVATE,        /* p1 = 1 activated / 0 deactivated */
    OV_MSG_USER = 0x1000    /* first message number free for applications */
};

/* Packing two 16-bit halves into a parameter, and taking them apart. */
#define OV_MP(lo, hi)     ((OvMParam)((((uint32_t)(hi) & 0xFFFFu) << 16) | ((uint32_t)(lo) & 0xFFFFu)))
#define OV_MP_LO(p)       ((uint32_t)((p) & 0xFFFFu))
#define OV_MP_HI(p)       ((uint32_t)(((p) >> 16) & 0xFFFFu))

/* Sources of OV_MSG_COMMAND. */
enum { OV_CMDSRC_PUSHBUTTON = 1, OV_CMDSRC_KEY = 2, OV_CMDSRC_OTHER = 3 };

/* Standard dialog result / command ids. */
enum { OV_DID_OK = 1, OV_DID_CANCEL = 2, OV_DID_ERROR = 0xFFFF };

/* Control notification kinds (high half of OV_MSG_CONTROL's p1). The value
 * 1 is both a button click and an entry field getting the focus. */
enum {
    OV_NOTE_CLICKED     = 1,    /* check box, radio button */
    OV_NOTE_DBLCLICKED  = 2,
    OV_NOTE_SETFOCUS    = 1,    /* entry, MLE, combo, spin got the focus */
    OV_NOTE_KILLFOCUS   = 2,    /* ... lost it */
    OV_NOTE_CHANGE      = 4,    /* text changed (entry, MLE, combo entry part) */
    OV_NOTE_OVERFLOW    = 5,    /* input refused by the text limit */
    OV_NOTE_SPINCHANGE  = 6,    /* spin button value changed */
    OV_NOTE_SELECT      = 7,    /* list item selected (combo) */
    OV_NOTE_PAGESELECTED= 8,    /* notebook: p2 of the page selected */
};

/* Key message flags (OV_MSG_CHAR p1). */
enum {
    OV_KC_CHAR       = 0x0001,  /* p2's low half is a character */
    OV_KC_VIRTUALKEY = 0x0002,  /* p2's high half is an OV_VK_* */
    OV_KC_KEYUP      = 0x0040,  /* key release */
};

/* Virtual keys. */
enum {
    OV_VK_BACKSPACE = 1, OV_VK_TAB, OV_VK_BACKTAB, OV_VK_ENTER, OV_VK_ESC,
    OV_VK_UP, OV_VK_DOWN, OV_VK_LEFT, OV_VK_RIGHT, OV_VK_DELETE, OV_VK_SPACE,
    OV_VK_F1
};

/* Position record of OV_MSG_POSCHANGED and ovWinSetPos. */
typedef struct OvWinPos {
    int32_t x, y;           /* lower-left corner, dialog units in the parent */
    int32_t cx, cy;
} OvWinPos;

enum {
    OV_SWP_MOVE = 0x01, OV_SWP_SIZE = 0x02, OV_SWP_SHOW = 0x04,
    OV_SWP_HIDE = 0x08, OV_SWP_ZORDER = 0x10, OV_SWP_ACTIVATE = 0x20
};

/* ---- 3. Windows ---------------------------------------------------------- */

/* Creates a window of class cls as a child of parent (OV_HWND_DESKTOP for a
 * top-level frame), owned by owner (0 = none; controls notify their owner).
 * proc NULL gives the class's own procedure (frames: ovDefWinProc). The
 * procedure gets OV_MSG_CREATE with createParam. Returns 0 on failure
 * (unknown parent, class). Text limits start at the class default; a frame
 * starts hidden unless style has OV_WS_VISIBLE, a control starts shown. */
OvHwnd ovWinCreate(OvHwnd parent, uint32_t cls, const char *text, uint32_t style,
                   int32_t x, int32_t y, int32_t cx, int32_t cy,
                   OvHwnd owner, uint32_t id, OvWinProc proc, void *createParam);

/* Destroys the window. It gets OV_MSG_DESTROY first, while its children
 * and the windows it owns still exist; then its children are destroyed (in
 * reverse creation order), then the windows it owns that are not its
 * children, each in the same way. */
bool ovWinDestroy(OvHwnd hwnd);

bool ovWinIsWindow(OvHwnd hwnd);

/* Sends a message to the window's current procedure and returns its result
 * (0 for an unknown window). */
OvMResult ovWinSendMsg(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* Replaces the window's procedure ("subclassing") and returns the one it
 * had, which the new procedure calls for everything it does not consume. */
OvWinProc ovWinSubclass(OvHwnd hwnd, OvWinProc proc);

/* The default processing of a plain window, and of a dialog (Enter presses
 * the default button, Escape and OV_MSG_CLOSE send OV_DID_CANCEL, tab moves
 * the focus, a command dismisses with its id, OV_MSG_HELP goes to the help
 * manager). */
OvMResult ovDefWinProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);
OvMResult ovDefDlgProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2);

/* Identity and relations. */
uint32_t ovWinQueryClass(OvHwnd hwnd);      /* OV_CLASS_*, 0 unknown */
uint32_t ovWinQueryId(OvHwnd hwnd);
uint32_t ovWinQueryStyle(OvHwnd hwnd);
OvHwnd ovWinQueryParent(OvHwnd hwnd);
OvHwnd ovWinQueryOwner(OvHwnd hwnd);
bool ovWinSetOwner(OvHwnd hwnd, OvHwnd owner);    /* refuses a cycle of owners */
/* Child of `parent` with id `id` (direct children only). */
OvHwnd ovWinFromId(OvHwnd parent, uint32_t id);

/* Enumeration for renderers and tests: direct children in creation (tab)
 * order; the desktop's children are the top-level frames. */
OvHwnd ovWinFirstChild(OvHwnd parent);
OvHwnd ovWinNextSibling(OvHwnd hwnd);

/* Text. Query copies at most size-1 characters (cut there) and returns the
 * full length; ovWinQueryTextLength gives the length alone. Setting the text
 * of an entry field, MLE or combo box cuts it at the text limit and sends
 * OV_NOTE_CHANGE to the owner when it changed. */
bool ovWinSetText(OvHwnd hwnd, const char *text);
size_t ovWinQueryText(OvHwnd hwnd, char *buf, size_t size);
size_t ovWinQueryTextLength(OvHwnd hwnd);
/* The model's own copy of the text, valid until the next change (renderers). */
const char *ovWinTextPtr(OvHwnd hwnd);

/* State. A disabled or hidden window takes neither focus nor input. */
bool ovWinEnable(OvHwnd hwnd, bool enable);
bool ovWinIsEnabled(OvHwnd hwnd);
bool ovWinShow(OvHwnd hwnd, bool show);
bool ovWinIsVisible(OvHwnd hwnd);

/* Position in dialog units, origin bottom-left of the parent. ovWinSetPos
 * changes what `flags` (OV_SWP_*) names and sends OV_MSG_POSCHANGED. */
bool ovWinSetPos(OvHwnd hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
bool ovWinQueryPos(OvHwnd hwnd, OvWinPos *out);

/* Window data words: index OV_QWL_USER is the word every window has for its
 * user (procedures keep their record there). Fails on an unknown window or
 * index. */
enum { OV_QWL_USER = 0, OV_QWL_COUNT = 4 };
bool ovWinSetPtr(OvHwnd hwnd, uint32_t index, void *value);
void *ovWinQueryPtr(OvHwnd hwnd, uint32_t index);   /* NULL + last error on failure */

/* Focus: one window in the process holds it. Moving it sends OV_NOTE_KILLFOCUS
 * for the old and OV_NOTE_SETFOCUS for the new control (entry, MLE, combo and
 * spin only) to their owners. Refused for a disabled or hidden window. For a
 * control whose frame (or an ancestor of it) is not shown yet, the frame only
 * remembers the control, which gets the focus when the frame is activated. */
bool ovWinSetFocus(OvHwnd hwnd);
OvHwnd ovWinQueryFocus(void);

/* Active frame: activating a frame gives the focus back to the control that
 * last had it in that frame, a control of a frame inside it (a notebook
 * page) included, or else to its first tab stop. */
bool ovWinSetActive(OvHwnd frame);
OvHwnd ovWinQueryActive(void);

/* Code of the last failing call on this thread (OV_OK when none). */
OvRc ovWinLastError(void);

/* ---- 4. Controls -------------------------------------------------------- */

/* Text limit of an entry field, MLE or combo box entry part; a shorter limit
 * cuts the text. */
bool ovEntrySetLimit(OvHwnd hwnd, uint32_t limit);
uint32_t ovEntryQueryLimit(OvHwnd hwnd);
bool ovEntrySetReadOnly(OvHwnd hwnd, bool readOnly);

/* Check boxes and radio buttons. Checking a radio button unchecks the others
 * of its group (from the OV_WS_GROUP control to before the next one). */
bool ovBtnSetCheck(OvHwnd hwnd, bool checked);
bool ovBtnQueryCheck(OvHwnd hwnd);
/* The checked radio button of the group holding `anyInGroup`; 0 when none. */
OvHwnd ovBtnQueryCheckedRadio(OvHwnd anyInGroup);

/* Spin buttons. A numeric spin holds a value within [lower, upper]; a list
 * spin holds a copy of its value list and a position. Spinning past an end
 * wraps round. Setting sends no notification; spinning sends
 * OV_NOTE_SPINCHANGE. */
bool ovSpinSetLimits(OvHwnd hwnd, int32_t lower, int32_t upper);
bool ovSpinSetList(OvHwnd hwnd, const char *const *items, uint32_t count);
bool ovSpinSetValue(OvHwnd hwnd, int32_t value);       /* value or position */
int32_t ovSpinQueryValue(OvHwnd hwnd);
uint32_t ovSpinQueryCount(OvHwnd hwnd);                /* list entries, or range size */
/* Text shown: the list entry or the number. Copies like ovWinQueryText. */
size_t ovSpinQueryText(OvHwnd hwnd, char *buf, size_t size);

/* Lists of combination boxes. index OV_LIT_END appends. Selecting an item
 * puts its text into the entry part. */
enum { OV_LIT_END = 0xFFFFFFFFu, OV_LIT_NONE = 0xFFFFFFFFu };
uint32_t ovListInsert(OvHwnd hwnd, uint32_t index, const char *text);  /* index, or OV_LIT_NONE */
bool ovListDelete(OvHwnd hwnd, uint32_t index);
bool ovListDeleteAll(OvHwnd hwnd);
uint32_t ovListQueryCount(OvHwnd hwnd);
size_t ovListQueryItem(OvHwnd hwnd, uint32_t index, char *buf, size_t size);
bool ovListSelect(OvHwnd hwnd, uint32_t index);     /* OV_LIT_NONE clears */
uint32_t ovListQuerySelection(OvHwnd hwnd);         /* OV_LIT_NONE when none */

/* Multi-line editors keep their text with "\n" line ends. Length and export
 * are in that line-feed format. Import replaces the whole text, cut at the
 * limit. */
bool ovMleSetLimit(OvHwnd hwnd, uint32_t limit);
size_t ovMleQueryLength(OvHwnd hwnd);
size_t ovMleExport(OvHwnd hwnd, char *buf, size_t size);   /* like ovWinQueryText */
bool ovMleImport(OvHwnd hwnd, const char *text);

/* Notebooks hold page windows (usually dialogs from ovDlgLoad with the
 * notebook as parent). Pages get ids from 1. Selecting a page shows it,
 * hides the others and sends it OV_MSG_POSCHANGED with OV_SWP_SHOW |
 * OV_SWP_ZORDER; the owner gets OV_NOTE_PAGESELECTED. */
enum {
    OV_PAGE_MAJOR = 0x0040,     /* major tab */
    OV_PAGE_AUTOSIZE = 0x0100,  /* page sized by the notebook */
    OV_PAGE_FIRST = 0x0004,     /* insert before all pages (else last) */
};
uint32_t ovNbInsertPage(OvHwnd nb, OvHwnd page, const char *tabText, uint32_t style, uint32_t order);
bool ovNbSelectPage(OvHwnd nb, uint32_t pageId);
uint32_t ovNbQueryPageCount(OvHwnd nb);
uint32_t ovNbQueryPageId(OvHwnd nb, uint32_t index);   /* in tab order; 0 none */
OvHwnd ovNbQueryPageWindow(OvHwnd nb, uint32_t pageId);
size_t ovNbQueryTabText(OvHwnd nb, uint32_t pageId, char *buf, size_t size);
uint32_t ovNbQuerySelected(OvHwnd nb);

/* ---- 5. Dialogs ---------------------------------------------------------- */

/* Loads dialog `id` of module `mod` as a frame (child of parent, owned by
 * owner) with its controls, all owned by the frame, and sends the procedure
 * OV_MSG_INITDIALOG with createParam. Does not run it. Returns 0 when the
 * template is missing (last error OV_ERROR_INVALID_PARAMETER). */
OvHwnd ovDlgLoad(OvHwnd parent, OvHwnd owner, OvWinProc proc, OvHmod mod,
                 uint32_t id, void *createParam);

/* Runs a loaded frame modally until it is dismissed, and returns the result.
 * Who acts for the person, in this order:
 *   - a scripted user (windowuser.h), called with the frame;
 *   - a renderer with a screen (installed, or chosen by ORVANE_DISPLAY as
 *     windowuser.h describes), which runs its event loop;
 *   - nobody: one line on standard error, then the frame gets the command
 *     OV_DID_CANCEL (its own cancel handling), and if that does not dismiss
 *     it, it is dismissed with OV_DID_CANCEL.
 * A script that returns without dismissing gets the same cancel. */
uint32_t ovDlgProcess(OvHwnd frame);

/* ovDlgLoad + ovDlgProcess + ovWinDestroy. OV_DID_ERROR when the template
 * is missing. */
uint32_t ovDlgBox(OvHwnd parent, OvHwnd owner, OvWinProc proc, OvHmod mod,
                  uint32_t id, void *createParam);

/* Ends the modal run of frame with result (the frame is destroyed by
 * ovDlgBox afterwards, not here). */
bool ovDlgDismiss(OvHwnd frame, uint32_t result);
bool ovDlgIsDismissed(OvHwnd frame);
/* Template id the frame was loaded from (0 for other windows), and module. */
uint32_t ovDlgQueryTemplateId(OvHwnd frame);
OvHmod ovDlgQueryModule(OvHwnd frame);

/* ---- 6. Message boxes, icons, beep -------------------------------------- */

enum {
    /* buttons */
    OV_MB_OK = 0x0000, OV_MB_OKCANCEL = 0x0001, OV_MB_RETRYCANCEL = 0x0002,
    OV_MB_YESNO = 0x0004, OV_MB_YESNOCANCEL = 0x0005, OV_MB_ENTER = 0x0007,
    OV_MB_BUTTONMASK = 0x000F,
    /* icon */
    OV_MB_NOICON = 0x0000, OV_MB_ICONQUESTION = 0x0010, OV_MB_ICONWARNING = 0x0020,
    OV_MB_ICONINFO = 0x0030, OV_MB_ICONERROR = 0x0040, OV_MB_ICONMASK = 0x00F0,
    /* default button (first by default) */
    OV_MB_DEFBUTTON1 = 0x0000, OV_MB_DEFBUTTON2 = 0x0100, OV_MB_DEFBUTTON3 = 0x0200,
    /* behaviour */
    OV_MB_APPLMODAL = 0x0000, OV_MB_SYSTEMMODAL = 0x1000, OV_MB_MOVEABLE = 0x4000,
};
/* Results, also the ids of the box's push buttons. */
enum {
    OV_MBID_OK = 1, OV_MBID_CANCEL = 2, OV_MBID_RETRY = 4, OV_MBID_YES = 6,
    OV_MBID_NO = 7, OV_MBID_ENTER = 9, OV_MBID_ERROR = 0xFFFF
};
/* Ids of the text label and the icon inside a message box frame. */
enum { OV_MBCTL_TEXT = 0xFF00, OV_MBCTL_ICON = 0xFF01 };

/* Shows a message box modally (a frame of class OV_CLASS_FRAME whose
 * controls are the text label, the icon and one push button per answer) and
 * returns the answer. text and title may be NULL (empty). id is the window
 * id of the box. Without a screen and scripted user it answers its default
 * button and writes one line on standard error. */
uint32_t ovMsgBox(OvHwnd parent, OvHwnd owner, const char *text, const char *title,
                  uint32_t id, uint32_t style);
/* Whether a frame is a message box, and its style. */
bool ovMsgBoxQuery(OvHwnd frame, uint32_t *style);

/* Icons ("pointers"): loaded from a module's icon resources, or system icons. */
typedef uint32_t OvHicon;
enum {
    OV_SYSICON_INFO = 10, OV_SYSICON_QUESTION = 11, OV_SYSICON_WARNING = 12,
    OV_SYSICON_ERROR = 13
};
OvHicon ovIconLoad(OvHmod mod, uint32_t id);    /* 0 when missing */
OvHicon ovIconSystem(uint32_t sysId);           /* 0 when unknown */
bool ovIconDestroy(OvHicon icon);               /* system icons are not destroyed */
/* The resource drawn for an icon (NULL for system icons and unknown ones). */
const OvIconRes *ovIconQueryRes(OvHicon icon);
uint32_t ovIconQuerySystemId(OvHicon icon);     /* 0 for module icons */
/* A frame's title-bar icon, or an icon control's icon. */
bool ovWinSetIcon(OvHwnd hwnd, OvHicon icon);
OvHicon ovWinQueryIcon(OvHwnd hwnd);

/* Sounds a beep (renderers); the model counts them (windowuser.h). */
void ovBeep(uint32_t frequencyHz, uint32_t durationMs);

#ifdef __cplusplus
}
#endif

#include "orvane/windowhelp.h"
