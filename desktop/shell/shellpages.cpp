// The program class's own settings pages: title ("~General"), executable and
// parameters ("~Program"), session category ("~Session") and associations.
// Each page shows the object's values when created and, when destroyed,
// writes what it shows back and saves the object.
#include <stdlib.h>
#include <string.h>

#include "shell_internal.h"
#include "shell_resources.h"

namespace {

// Builds the settings pages of a program object from one table and serves them all with one dialog
// procedure. addPage takes the entry for a page kind, loads its tab text and inserts a page with
// the object as create parameter. The procedure keeps that pointer in the window, fills the
// controls when the dialog starts and writes them back when it is destroyed, choosing the controls
// by dialog template id. The association page has no values to show or write.
struct PageKind {
    uint32_t dialog;
    uint32_t tabString;
};
// Indexed by the DK_SHELL_PAGE_ values, so the order must match that enum: DK_SHELL_PAGE_SESSION
// is 2 and takes the third entry.
const PageKind kKinds[] = {
    {DK_DLG_GENERAL, DK_STR_GENERAL},
    {DK_DLG_PROGRAM, DK_STR_PROGRAM},
    {DK_DLG_SESSION, DK_STR_SESSION},
    {DK_DLG_ASSOCIATION, DK_STR_ASSOCIATION},
};
// Tab texts stay valid after insertion: the notebook keeps the pointers.
char gTabs[4][32];

// The position gives the category less one: category 1 is the full-screen button, 3 the graphical
// one.
const uint32_t kCategoryButtons[] = {DK_CTL_FULLSCREEN, DK_CTL_TEXTWINDOW, DK_CTL_GRAPHICAL};

// The object's program details in a block allocated for it; NULL on failure.
DkProgDetails *queryDetails(DkObject *obj) {
    uint32_t size = 0;
    // Asked first without a buffer to learn the size, then again to fill a block of that size. The
    // caller returns the block with dkFreeMem on the same object.
    if (!dkQueryProgDetails(obj, nullptr, &size) || size == 0) {
        return nullptr;
    }
    DkProgDetails *d = static_cast<DkProgDetails *>(dkAllocMem(obj, size));
    if (d != nullptr && !dkQueryProgDetails(obj, d, &size)) {
        dkFreeMem(obj, d);
        d = nullptr;
    }
    return d;
}

void initPage(OvHwnd page, DkObject *obj, uint32_t dialog) {
    if (dialog == DK_DLG_GENERAL) {
        ovWinSetText(ovWinFromId(page, DK_CTL_TITLE), dkQueryTitle(obj));
        return;
    }
    DkProgDetails *d = queryDetails(obj);
    if (d == nullptr) {
        return;
    }
    if (dialog == DK_DLG_PROGRAM) {
        ovWinSetText(ovWinFromId(page, DK_CTL_EXECUTABLE), d->executable);
        ovWinSetText(ovWinFromId(page, DK_CTL_PARAMETERS), d->parameters);
        ovWinSetText(ovWinFromId(page, DK_CTL_STARTDIR), d->startupDir);
    } else if (dialog == DK_DLG_SESSION && d->category >= 1 && d->category <= 3) {
        // Category 2 checks kCategoryButtons[1], the text window button. A category outside 1 to 3
        // leaves all three unchecked.
        ovBtnSetCheck(ovWinFromId(page, kCategoryButtons[d->category - 1]), true);
    }
    dkFreeMem(obj, d);
}

void applyPage(OvHwnd page, DkObject *obj, uint32_t dialog) {
    if (dialog == DK_DLG_GENERAL) {
        char title[DK_TITLE_SIZE];
        ovWinQueryText(ovWinFromId(page, DK_CTL_TITLE), title, sizeof title);
        // An emptied title field is ignored and the object keeps its old title, though it is still
        // saved.
        if (title[0] != '\0') {
            dkSetTitle(obj, title);
        }
        dkSaveImmediate(obj);
        return;
    }
    if (dialog != DK_DLG_PROGRAM && dialog != DK_DLG_SESSION) {
        return;
    }
    DkProgDetails *d = queryDetails(obj);
    if (d == nullptr) {
        return;
    }
    char exe[DK_EXECUTABLE_SIZE], params[DK_PARAMETERS_SIZE], dir[DK_STARTDIR_SIZE];
    // A shallow copy: fields this page does not show go back as they were queried. Its pointers
    // may still lead into d's block, so d is freed only after dkSetProgDetails.
    DkProgDetails out = *d;
    if (dialog == DK_DLG_PROGRAM) {
        ovWinQueryText(ovWinFromId(page, DK_CTL_EXECUTABLE), exe, sizeof exe);
        ovWinQueryText(ovWinFromId(page, DK_CTL_PARAMETERS), params, sizeof params);
        ovWinQueryText(ovWinFromId(page, DK_CTL_STARTDIR), dir, sizeof dir);
        // These point at local buffers, which are valid only until this function returns.
        out.executable = exe;
        out.parameters = params;
        out.startupDir = dir;
    } else {
        // Button i stands for category i + 1, so the third gives 3. With none checked, the queried
        // category stays.
        for (uint32_t i = 0; i < 3; ++i) {
            if (ovBtnQueryCheck(ovWinFromId(page, kCategoryButtons[i]))) {
                out.category = i + 1;
            }
        }
    }
    dkSetProgDetails(obj, &out);
    dkFreeMem(obj, d);
    dkSaveImmediate(obj);
}

OvMResult pageProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    // Null until OV_MSG_INITDIALOG has stored it; a window destroyed before that writes nothing
    // back.
    DkObject *obj = static_cast<DkObject *>(ovWinQueryPtr(hwnd, OV_QWL_USER));
    switch (msg) {
    case OV_MSG_INITDIALOG:
        obj = reinterpret_cast<DkObject *>(p2);
        ovWinSetPtr(hwnd, OV_QWL_USER, obj);
        initPage(hwnd, obj, ovDlgQueryTemplateId(hwnd));
        return 0;
    case OV_MSG_COMMAND:
        return 0;   // Enter and Escape do not close a page
    case OV_MSG_DESTROY:
        if (obj != nullptr) {
            applyPage(hwnd, obj, ovDlgQueryTemplateId(hwnd));
        }
        // Unlike the two cases above, destruction still goes on to the default procedure.
        break;
    default:
        break;
    }
    return ovDefDlgProc(hwnd, msg, p1, p2);
}

// kind indexes both kKinds and gTabs unchecked, so callers must pass 0 to 3.
DkPageId addPage(DkObject *self, OvHwnd notebook, int kind) {
    const PageKind &k = kKinds[kind];
    ovModLoadString(dkShellModule(), k.tabString, gTabs[kind], sizeof gTabs[kind]);
    DkPageInfo page;
    // Zeroed so that the fields not set below hold zero and no stack remains.
    memset(&page, 0, sizeof page);
    page.size = sizeof page;
    page.windowProc = pageProc;
    page.resourceModule = dkShellModule();
    // Comes back to pageProc as p2 of OV_MSG_INITDIALOG.
    page.createParam = self;
    page.dialogId = k.dialog;
    page.style = DK_PAGE_MAJOR | DK_PAGE_AUTOSIZE;
    page.insertion = DK_PAGE_FIRST;
    page.tabText = gTabs[kind];
    return dkInsertSettingsPage(self, notebook, &page);
}

}  // namespace

DkPageId dkShellAddGeneralPage(DkObject *self, OvHwnd notebook) {
    return addPage(self, notebook, DK_SHELL_PAGE_GENERAL);
}

DkPageId dkShellAddProgramPage(DkObject *self, OvHwnd notebook, int kind) {
    // Turns away the general page too, which has its own function; 0 means no page was added.
    if (kind < DK_SHELL_PAGE_PROGRAM || kind > DK_SHELL_PAGE_ASSOCIATION) {
        return 0;
    }
    return addPage(self, notebook, kind);
}
