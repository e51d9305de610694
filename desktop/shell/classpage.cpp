// Settings pages of the terminal-object class libraries: insertion, the
// first word of a text control, and the window-procedure frame every page
// shares (see dkclpage.h).
#include <stdlib.h>
#include <string.h>

#include "orvane/dkclpage.h"

// Inserts settings pages, moves session choices between page controls and values, and runs the
// common message handling of each page. The object given here as creation parameter comes back
// with the dialog's initial message, is stored in the page window, and is fetched from there for
// later messages. Loading, undoing and applying controls go through the object's own method, while
// a behaviour table supplies what differs per page. Each page is inserted at the front, so callers
// that want pages in order must insert the last one first.
DkPageId dkclInsertPage(DkObject *self, OvHwnd notebook, OvHmod module, const DkclPageSpec *desc,
                        char *tabBuffer, size_t tabSize) {
    ovModLoadString(module, desc->tabStringId, tabBuffer, tabSize);
    DkPageInfo page;
    memset(&page, 0, sizeof page);
    page.size = sizeof page;
    page.windowProc = desc->windowProc;
    page.resourceModule = module;
    page.createParam = self;
    page.dialogId = desc->dialogId;
    page.style = DK_PAGE_MAJOR | DK_PAGE_AUTOSIZE;
    page.insertion = DK_PAGE_FIRST;
    page.tabText = tabBuffer;
    page.defaultHelpPanel = desc->defaultHelpPanel;
    page.helpLibrary = desc->helpLibrary;
    // The subtable is a constant resource of the module: nothing to free.
    page.helpSubtable = ovModFindHelpSubtable(module, desc->helpSubtableId);
    page.helpSubtableModule = module;
    return dkInsertSettingsPage(self, notebook, &page);
}

// out needs room for fieldSize bytes. It is emptied before the allocation check, so running out of
// memory yields an empty word, not old contents.
void dkclQueryFirstWord(OvHwnd page, uint32_t ctlId, char *out, size_t fieldSize) {
    if (fieldSize == 0) {
        return;
    }
    char *text = static_cast<char *>(calloc(1, fieldSize));
    out[0] = '\0';
    if (text == nullptr) {
        return;
    }
    ovWinQueryText(ovWinFromId(page, ctlId), text, fieldSize);
    const char *p = text;
    while (*p == ' ') {
        ++p;
    }
    // Leading blanks use up part of the temporary buffer too, so the word is taken from what was
    // read: "  abc def" gives "abc".
    size_t n = strcspn(p, " ");
    memcpy(out, p, n);
    out[n] = '\0';
    free(text);
}

const char *const dkclColumns[2] = {"80", "132"};

// Keeps dependent controls consistent after a click. The middle session limits the column list to
// its first entry, the outer two restore both entries, and a size button decides whether rows and
// columns can be edited. Other ids change nothing.
void dkclSessionClick(OvHwnd page, const DkclSessionPage *s, uint32_t id) {
    if (id == s->sessions[1]) {
        // A text window has no room for 132 columns.
        if (ovBtnQueryCheck(ovWinFromId(page, s->wide))) {
            // The wide size has to be deselected before its button is disabled, or it would stay
            // checked with no way to click it.
            ovBtnSetCheck(ovWinFromId(page, s->sizes[0].id), true);
        }
        ovWinEnable(ovWinFromId(page, s->wide), false);
        ovSpinSetList(ovWinFromId(page, s->cols), dkclColumns, 1);
        return;
    }
    if (id == s->sessions[0] || id == s->sessions[2]) {
        ovWinEnable(ovWinFromId(page, s->wide), true);
        ovSpinSetList(ovWinFromId(page, s->cols), dkclColumns, 2);
        return;
    }
    bool fixed = false;
    for (const DkclSessionSize &size : s->sizes) {
        fixed = fixed || size.id == id;
    }
    if (fixed || id == s->other) {
        ovWinEnable(ovWinFromId(page, s->rows), !fixed);
        ovWinEnable(ovWinFromId(page, s->cols), !fixed);
    }
}

void dkclSessionShow(OvHwnd page, const DkclSessionPage *s, int32_t sessionType) {
    int32_t i = sessionType - s->firstType;
    // A type outside the three consecutive values falls back to the first button: with firstType
    // 5, type 7 gives index 2, while 9 gives 4 and so selects index 0.
    ovBtnSetCheck(ovWinFromId(page, s->sessions[i >= 0 && i < 3 ? i : 0]), true);
}

// cols is the real width used to match a fixed size, whereas colsEntry is the index into
// dkclColumns that the spin button takes: 0 for "80", 1 for "132".
void dkclSessionShowSize(OvHwnd page, const DkclSessionPage *s, int32_t rows, int32_t cols, int32_t colsEntry) {
    for (const DkclSessionSize &size : s->sizes) {
        if (size.rows == rows && size.cols == cols) {
            ovBtnSetCheck(ovWinFromId(page, size.id), true);
            return;
        }
    }
    ovBtnSetCheck(ovWinFromId(page, s->other), true);
    ovWinEnable(ovWinFromId(page, s->rows), true);
    ovWinEnable(ovWinFromId(page, s->cols), true);
    ovSpinSetValue(ovWinFromId(page, s->rows), rows);
    ovSpinSetValue(ovWinFromId(page, s->cols), colsEntry);
}

// If no session button is checked, *sessionType keeps its value. A checked fixed size supplies
// both dimensions; only without one are the spin buttons read, where column entry 1 means wide.
void dkclSessionApply(OvHwnd page, const DkclSessionPage *s, int32_t *sessionType, int32_t *rows, int32_t *cols) {
    for (int32_t i = 0; i < 3; ++i) {
        if (ovBtnQueryCheck(ovWinFromId(page, s->sessions[i]))) {
            *sessionType = s->firstType + i;
            break;
        }
    }
    for (const DkclSessionSize &size : s->sizes) {
        if (ovBtnQueryCheck(ovWinFromId(page, size.id))) {
            *rows = size.rows;
            *cols = size.cols;
            return;
        }
    }
    *rows = ovSpinQueryValue(ovWinFromId(page, s->rows));
    *cols = ovSpinQueryValue(ovWinFromId(page, s->cols)) == 1 ? DKCL_COLS_WIDE : DKCL_COLS_NARROW;
}

namespace {

// A shown or raised page that was not activated by the change itself
// makes itself the active window.
void activateOnShow(OvHwnd page, OvMParam flags) {
    if ((flags & (OV_SWP_SHOW | OV_SWP_ZORDER)) != 0 && (flags & OV_SWP_ACTIVATE) == 0) {
        ovWinSetActive(page);
    }
}

// A page being destroyed applies its controls, then the object saves.
void destroyed(const DkclPageFrame *frame, DkObject *obj, OvHwnd page, uint32_t number) {
    dkclPageWork(frame, obj, page, number, DKCL_APPLY);
    DkclDoOurSaveFn save = reinterpret_cast<DkclDoOurSaveFn>(dkResolve(obj, *frame->doOurSave));
    if (save != nullptr) {
        save(obj);
    }
}

}  // namespace

// The frame holds the token's address, not its value, because tokens are filled in only when the
// class is created. If the method does not resolve, nothing happens.
void dkclPageWork(const DkclPageFrame *frame, DkObject *obj, OvHwnd page, uint32_t number, uint32_t action) {
    DkclDoWindowProcessingFn work =
        reinterpret_cast<DkclDoWindowProcessingFn>(dkResolve(obj, *frame->doWindowProcessing));
    if (work != nullptr) {
        work(obj, page, number, action);
    }
}

void dkclPageEnableUndo(const DkclPageFrame *frame, OvHwnd page, bool on) {
    ovWinEnable(ovWinFromId(page, frame->undoId), on);
}

DkObject *dkclPageObject(OvHwnd page) {
    return static_cast<DkObject *>(ovWinQueryPtr(page, OV_QWL_USER));
}

OvMResult dkclPageProc(const DkclPageFrame *frame, const DkclPageBehaviour *b, OvHwnd hwnd, uint32_t msg,
                       OvMParam p1, OvMParam p2) {
    // The shell hands the object over as the creation parameter.
    DkObject *obj = msg == OV_MSG_INITDIALOG ? reinterpret_cast<DkObject *>(p2) : dkclPageObject(hwnd);
    // Until the initial message has stored the object, messages get default handling only.
    if (obj == nullptr) {
        return ovDefDlgProc(hwnd, msg, p1, p2);
    }
    switch (msg) {
    case OV_MSG_INITDIALOG:
        // Stored before the controls are filled, so messages that arrive during that work can
        // already find the object.
        ovWinSetPtr(hwnd, OV_QWL_USER, obj);
        dkclPageWork(frame, obj, hwnd, b->number, DKCL_INIT);
        // Disabled after the initial fill, so change notifications raised by filling cannot leave
        // Undo enabled. created runs last and sees filled controls.
        dkclPageEnableUndo(frame, hwnd, false);
        b->created(hwnd);
        return 1;
    case OV_MSG_CONTROL:
        b->control(hwnd, OV_MP_LO(p1), OV_MP_HI(p1));
        return 0;
    case OV_MSG_COMMAND:
        if (p1 == frame->defaultsId) {
            b->defaults(obj, hwnd);
        } else if (p1 == frame->undoId) {
            dkclPageWork(frame, obj, hwnd, b->number, DKCL_UNDO);
            dkclPageEnableUndo(frame, hwnd, false);
        }
        // Commands end here, known or not, and do not reach the default dialog procedure.
        return 0;
    case OV_MSG_DESTROY:
        // The controls are read before default processing of the destroy message, while the page
        // can still be queried.
        destroyed(frame, obj, hwnd, b->number);
        break;
    case OV_MSG_POSCHANGED:
        activateOnShow(hwnd, p2);
        break;
    default:
        break;
    }
    return ovDefDlgProc(hwnd, msg, p1, p2);
}
