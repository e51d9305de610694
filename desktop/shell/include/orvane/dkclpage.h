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
#include "orvane/dkclterm.h"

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

/* ---- the window-procedure frame ---- */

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
