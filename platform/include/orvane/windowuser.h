// The person at the screen: the scripted user, the renderer seam and fault
// injection of the window model.
//
// Scripted user. A test registers a script before it runs code that opens
// modal dialogs or message boxes. The model calls the script with each such
// frame right after it is initialised (nested dialogs call it again from
// inside the outer call). The script acts through the ovUser* calls, which do
// what a person's keyboard and mouse would: they go through the window
// procedures, filters included, and refuse disabled or hidden controls. When
// the script returns and the frame is still running, it is cancelled.
//
// Renderer. A renderer draws the model and turns input into the same ovUser*
// calls. It is a table of functions; the model starts with none ("no
// screen"). Every hook may be NULL.
//
// Fault injection. ovWinFailCall makes the next calls of a named model
// function fail with a given code, so callers' failure paths can be tested.
#pragma once
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/window.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Scripted user ------------------------------------------------------ */

/* Called with each modal frame (dialog or message box) when it opens. */
typedef void (*OvScriptFn)(OvHwnd frame, void *ctx);

/* Registers (fn != NULL) or removes the script of this process. */
void ovScriptSet(OvScriptFn fn, void *ctx);
bool ovScriptActive(void);

/* Types text into a control as key presses: focuses the control, then sends
 * each character as OV_MSG_CHAR (press, then release) to its procedure
 * ("\n" as the Enter key); the class procedure inserts it at the insertion
 * point unless it is refused (read-only, the text limit, a filter that
 * consumes it). Returns the number of characters that changed the text. */
uint32_t ovUserType(OvHwnd ctl, const char *text);
/* Text controls have an insertion point, at the end unless moved (by this
 * call, or the left/right keys); any change of the whole text puts it back
 * at the end. Backspace and delete act before and at it. */
bool ovUserSetCaret(OvHwnd ctl, uint32_t pos);
/* Pastes text: appended without key messages, cut at the limit. */
bool ovUserPaste(OvHwnd ctl, const char *text);
/* Empties a text control as select-all + delete would (change notified). */
bool ovUserClear(OvHwnd ctl);
/* Presses a virtual key (OV_VK_*) on the control that has the focus in the
 * control's dialog, or on ctl itself. Unused keys go up to the owner. */
bool ovUserKey(OvHwnd ctl, uint32_t vkey);
/* Clicks a push button (command to its owner, or help for OV_BS_HELP), a
 * check box or a radio button (OV_NOTE_CLICKED). */
bool ovUserClick(OvHwnd ctl);
/* Clicks the control `id` of frame. */
bool ovUserClickId(OvHwnd frame, uint32_t id);
/* Moves the focus as a mouse click into a field would. */
bool ovUserFocus(OvHwnd ctl);
/* Spins a spin button by steps (positive up, negative down), one
 * OV_NOTE_SPINCHANGE per step. */
bool ovUserSpin(OvHwnd ctl, int32_t steps);
/* Spins a spin button up, step by step, until it shows text; refused (after
 * one full round) when no value shows it. Runs that set a value this way
 * end the same however often they run, where a number of steps does not. */
bool ovUserSpinTo(OvHwnd ctl, const char *text);
/* Leaves a check box checked or not: clicks it only when it is not so
 * already. False when it cannot be brought to that state. */
bool ovUserSetCheck(OvHwnd ctl, bool checked);
/* Picks list item `index` of a combination box. */
bool ovUserSelect(OvHwnd ctl, uint32_t index);
/* Selects a notebook page as a click on its tab would. */
bool ovUserSelectPage(OvHwnd nb, uint32_t pageId);
/* Answers a message box frame with one of its buttons (OV_MBID_*). */
bool ovUserAnswer(OvHwnd box, uint32_t mbid);

/* Script files. For programs run as child processes, a scripted user can
 * also come from the file named by ORVANE_USER_SCRIPT (used when no script
 * is registered). It holds one section per modal frame, taken in order as
 * frames open; a section that does not match its frame, or a missing one,
 * leaves the frame to be cancelled. Naming another file starts again from
 * its first section. Lines (blank lines and "#" comments are
 * skipped; texts take \n, \t and \\ escapes):
 *     dialog [template id]      starts the section of a dialog (any id if none)
 *     msgbox                    starts the section of a message box
 *     type ID text | paste ID text | clear ID | click ID | focus ID
 *     key [ID] enter|esc|tab|backtab|backspace|delete|up|down|left|right|space|f1
 *     check ID on|off           sets a check box (ovUserSetCheck)
 *     spin ID steps | spinto ID text | select ID index | page NOTEBOOK-ID PAGE-ID
 *     answer MBID               answers a message box
 *     expect ID text            checks a control's text
 *     dump                      prints every control's id, class, state, text
 * A control ID is looked for among the frame's controls depth first, each
 * window before what it holds, where a notebook holds its selected page:
 * so the controls of the page shown in a notebook are found too.
 * A refused or malformed line is reported on standard error and skipped. */

/* Number of beeps sounded since the process started. */
uint32_t ovUserBeepCount(void);

/* ---- Renderer seam ------------------------------------------------------ */

enum {
    OV_CHANGE_TEXT = 0x01, OV_CHANGE_STATE = 0x02, OV_CHANGE_POS = 0x04,
    OV_CHANGE_LIST = 0x08, OV_CHANGE_FOCUS = 0x10, OV_CHANGE_ICON = 0x20
};

typedef struct OvRenderer {
    const char *name;                               /* e.g. "x11" */
    bool (*hasScreen)(void);                        /* can show windows */
    void (*created)(OvHwnd hwnd);                   /* after creation */
    void (*changed)(OvHwnd hwnd, uint32_t what);    /* OV_CHANGE_* */
    void (*destroyed)(OvHwnd hwnd);                 /* before removal */
    /* Runs the event loop until ovDlgIsDismissed(frame). */
    void (*runModal)(OvHwnd frame);
    void (*showHelp)(OvHelp help, uint32_t panel);
    void (*beep)(uint32_t frequencyHz, uint32_t durationMs);
} OvRenderer;

/* Installs a renderer. The table must outlive its use. NULL removes it;
 * the environment is then consulted again at the next modal run. */
void ovRendererSet(const OvRenderer *r);
const OvRenderer *ovRendererGet(void);

/* Renderer modules. When a modal frame is about to run with no scripted user
 * and no renderer installed, the model picks one (once, until
 * ovRendererSet(NULL)) by the environment variable ORVANE_DISPLAY: "none" (or empty) is no screen; any
 * other name N loads the shared library liborvane_render_N.so (from the
 * directory of liborvane_window.so, else along the loader's search path)
 * and installs what its exported function OV_RENDERER_ENTRY returns. Without
 * ORVANE_DISPLAY the name is "x11" when DISPLAY is set, else none. A
 * renderer that cannot be loaded gives one line on standard error and no
 * screen. Renderers installed this way see windows that already exist only
 * through the enumeration calls. */
typedef const OvRenderer *(*OvRendererEntryFn)(void);
#define OV_RENDERER_ENTRY "ovRendererModule"
/* Name of the renderer in use, "none" when there is none (does not load). */
const char *ovRendererName(void);

/* Complete state of one window, for renderers and tests. */
typedef struct OvWinInfo {
    uint32_t cls, id, style;
    OvHwnd parent, owner;
    OvWinPos pos;           /* dialog units, bottom-left origin */
    bool enabled, visible, checked, focused;
    bool modal;             /* a frame running modally (not yet dismissed) */
    bool msgBox;            /* a message box frame */
    uint32_t limit;         /* text limit (entry, MLE, combo) */
    uint32_t caret;         /* insertion point (0 .. text length) */
    int32_t spinValue;      /* spin value or list position */
    uint32_t listCount;     /* combo list items / spin list entries */
    uint32_t selection;     /* combo selection, OV_LIT_NONE when none */
    OvHicon icon;
} OvWinInfo;
bool ovWinQueryInfo(OvHwnd hwnd, OvWinInfo *out);

/* ---- Fault injection ---------------------------------------------------- */

/* The next `count` calls of the model function `name` (e.g. "ovWinSetPtr",
 * "ovWinQueryPtr", "ovHelpCreate", "ovHelpAssociate") fail with code `rc`.
 * count 0 clears it. */
void ovWinFailCall(const char *name, uint32_t count, OvRc rc);

#ifdef __cplusplus
}
#endif
