// Settings pages of the terminal-object class libraries: page insertion
// from a small page description, reading a text control's first word, and
// the window-procedure frame every page shares.
//
// The frame (dkclPageProc) keeps the object a page is created for in the
// page's user data and initialises the page through the class's
// DoWindowProcessing; it consumes every command, so Enter and Escape never
// close a page, handles Undo and Defaults, applies the page and runs
// DoOurSave when the page is destroyed, and makes the page the active
// window when a position change shows it without activating it. What
// differs per page (the focus at creation, which notifications enable
// Undo, Defaults) is in the page's DkclPageBehaviour.
#pragma once
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/dkclasslib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- insertion ---- */

typedef struct DkclPageSpec {
    uint32_t dialogId;
    uint32_t tabStringId;           /* string table entry of the tab text */
    uint32_t helpSubtableId;
    uint32_t defaultHelpPanel;
    const char *helpLibrary;
    OvWinProc windowProc;
} DkclPageSpec;

enum { DKCL_TAB_SIZE = 30 };        /* tab-text buffers, with NUL */

/* Loads the tab text of `module` into tabBuffer (cut to tabSize), fills a
 * zeroed page record (major tab, sized by the notebook, inserted first, the
 * object as creation parameter, the module as resource and help-subtable
 * module) and calls the shell's dkInsertSettingsPage. Returns its page id.
 * tabBuffer must stay valid as long as the notebook (module-wide). */
DkPageId dkclInsertPage(DkObject *self, OvHwnd notebook, OvHmod module, const DkclPageSpec *desc,
                        char *tabBuffer, size_t tabSize);

/* ---- controls ---- */

/* Reads control ctlId of page up to fieldSize-1 characters and keeps only
 * its first blank-separated word (leading blanks dropped). */
void dkclQueryFirstWord(OvHwnd page, uint32_t ctlId, char *out, size_t fieldSize);

/* ---- session pages ---- */

/* The columns list of a session page: "80", "132"; only the first while a
 * text-window session is chosen. */
extern const char *const dkclColumns[2];
/* The two widths of that list. */
enum { DKCL_COLS_NARROW = 80, DKCL_COLS_WIDE = 132 };

/* Controls of a session page: the session kinds and the screen sizes. */
typedef struct DkclSessionSize {
    uint32_t id;
    int32_t rows, cols;
} DkclSessionSize;
typedef struct DkclSessionPage {
    uint32_t sessions[3];           /* windowed client, text window, full screen */
    int32_t firstType;              /* session type of sessions[0]; the others follow */
    DkclSessionSize sizes[4];       /* the fixed sizes; sizes[0] every session has */
    uint32_t wide;                  /* the 132-column size a text window lacks */
    uint32_t other;                 /* the size taken from the spin buttons */
    uint32_t rows, cols;            /* the spin buttons of that size */
} DkclSessionPage;

/* A click on control id of a session page. The text-window session checks
 * sizes[0] in place of the wide size, disables the wide size and leaves
 * "80" alone in the columns list; the other sessions enable it and offer
 * both columns. A fixed size disables the spin buttons, the other size
 * enables them. Other controls: nothing. */
void dkclSessionClick(OvHwnd page, const DkclSessionPage *s, uint32_t id);
/* Checks the session button of sessionType (sessions[0] for a type outside
 * the three). */
void dkclSessionShow(OvHwnd page, const DkclSessionPage *s, int32_t sessionType);
/* Checks the fixed size rows x cols, or else the other size with both spin
 * buttons enabled, the rows spin at rows and the columns spin at colsEntry. */
void dkclSessionShowSize(OvHwnd page, const DkclSessionPage *s, int32_t rows, int32_t cols, int32_t colsEntry);
/* Applying: the checked session button's type (none checked keeps
 * *sessionType); the checked fixed size, or else the rows spin's value and
 * 132 columns for the spin's second entry, 80 otherwise. */
void dkclSessionApply(OvHwnd page, const DkclSessionPage *s, int32_t *sessionType, int32_t *rows, int32_t *cols);

/* ---- the window-procedure frame ---- */

/* Method types of the page worker and the save, and the worker's actions. */
typedef uint32_t (*DkclDoWindowProcessingFn)(DkObject *self, OvHwnd page, uint32_t pageNumber,
                                             uint32_t action);
typedef int (*DkclDoOurSaveFn)(DkObject *self);
enum { DKCL_INIT = 1, DKCL_APPLY = 2, DKCL_UNDO = 3, DKCL_DEFAULTS = 4 };

/* What is the same for every page of one library. */
typedef struct DkclPageFrame {
    uint32_t undoId;                        /* the Undo push button */
    uint32_t defaultsId;                    /* the Defaults push button */
    const DkToken *doWindowProcessing;      /* tokens in the class data, read */
    const DkToken *doOurSave;               /* at each call */
} DkclPageFrame;

/* What one page does itself. */
typedef struct DkclPageBehaviour {
    uint32_t number;                        /* page number for DoWindowProcessing */
    /* After initialisation (Undo disabled): filters, the focus control. */
    void (*created)(OvHwnd page);
    /* A control notification of kind from control id. */
    void (*control)(OvHwnd page, uint32_t id, uint32_t kind);
    /* The Defaults button. */
    void (*defaults)(DkObject *obj, OvHwnd page);
} DkclPageBehaviour;

/* The window procedure of a page; messages the frame does not take get the
 * default dialog processing. */
OvMResult dkclPageProc(const DkclPageFrame *frame, const DkclPageBehaviour *b, OvHwnd hwnd, uint32_t msg,
                       OvMParam p1, OvMParam p2);

/* DoWindowProcessing(page, number, action) through the object's class. */
void dkclPageWork(const DkclPageFrame *frame, DkObject *obj, OvHwnd page, uint32_t number, uint32_t action);
/* Enables or disables the page's Undo button. */
void dkclPageEnableUndo(const DkclPageFrame *frame, OvHwnd page, bool on);
/* The object a page keeps in its user data (NULL before creation). */
DkObject *dkclPageObject(OvHwnd page);

#ifdef __cplusplus
}
#endif
