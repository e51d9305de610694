// Settings notebooks: the notebook frame, page insertion, and creation of a
// page's dialog when the page is first selected.
//
// Each inserted page is a holder window inside the notebook. The holder keeps
// a copy of the page record; when the notebook first shows it, the holder
// loads the page's dialog inside itself (the page is "created") and ties the
// page's help to it. Later position changes are passed on to the dialog.
// Destroying the notebook frame destroys the holders, the last inserted
// first (the tab order of pages inserted first), and each holder its page's
// dialog, so every created page gets OV_MSG_DESTROY while its controls
// exist, and pages never created get nothing.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/names.h"
#include "orvane/windowhelp.h"
#include "shell_internal.h"
#include "shell_resources.h"

namespace {

struct PageHolder {
    DkPageInfo info;        // copy of the record; tabText etc. point at the caller's
    DkObject *obj;
    OvHwnd dialog;          // 0 until the page is created
    OvHelp help;
};

// Window id that marks the shell's holders among a notebook's pages.
const uint32_t kHolderId = 0xD0C0;

PageHolder *holderOf(OvHwnd holder) {
    if (holder == 0 || ovWinQueryId(holder) != kHolderId) {
        return nullptr;
    }
    return static_cast<PageHolder *>(ovWinQueryPtr(holder, OV_QWL_USER));
}

struct OpenNotebook {
    DkObject *obj;
    OvHwnd frame;
};
enum { MAX_OPEN = 16 };
OpenNotebook gOpen[MAX_OPEN];

// The help table of the page's module that gives this dialog this subtable.
uint32_t findHelpTable(const DkPageInfo *info) {
    const OvModuleResources *res = ovModResources(info->helpSubtableModule);
    if (res == nullptr || info->helpSubtable == nullptr) {
        return 0;
    }
    for (uint32_t t = 0; t < res->helpTableCount; ++t) {
        const OvHelpTable &table = res->helpTables[t];
        for (uint32_t e = 0; e < table.count; ++e) {
            if (table.entries[e].subtable == info->helpSubtable->id &&
                table.entries[e].window == info->dialogId) {
                return table.id;
            }
        }
    }
    return 0;
}

void createPage(OvHwnd holder, PageHolder *ph) {
    ph->dialog = ovDlgLoad(holder, holder, ph->info.windowProc, ph->info.resourceModule,
                           ph->info.dialogId, ph->info.createParam);
    if (ph->dialog == 0) {
        return;
    }
    uint32_t table = findHelpTable(&ph->info);
    if (table != 0 && ph->info.helpLibrary != nullptr && ph->info.helpLibrary[0] != '\0') {
        OvHelpInit init = {ph->info.helpSubtableModule, table, ph->info.helpLibrary, nullptr, 0};
        OvRc rc = ovHelpCreate(&init, &ph->help);
        if (rc == OV_OK) {
            ovHelpAssociate(ph->help, ph->dialog);
        } else {
            // The page works without help; the person learns why Help stays silent.
            char where[OV_MAX_PATH];
            ovHelpLocate(ph->info.helpLibrary, where, sizeof where);
            fprintf(stderr, "help library %s: %s (%s)\n", ph->info.helpLibrary,
                    rc == OV_HERR_LIB_OPEN ? "cannot be read" : "not a usable help library",
                    where[0] != '\0' ? where : "not along ORVANE_HELP");
        }
    }
}

OvMResult holderProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    switch (msg) {
    case OV_MSG_CREATE:
        ovWinSetPtr(hwnd, OV_QWL_USER, reinterpret_cast<void *>(p1));
        return 0;
    case OV_MSG_POSCHANGED: {
        PageHolder *ph = static_cast<PageHolder *>(ovWinQueryPtr(hwnd, OV_QWL_USER));
        if (ph == nullptr) {
            break;
        }
        if (ph->dialog == 0 && (p2 & OV_SWP_SHOW) != 0) {
            createPage(hwnd, ph);
        }
        if (ph->dialog != 0 && ovWinIsWindow(ph->dialog)) {
            ovWinSendMsg(ph->dialog, msg, p1, p2);
        }
        return 0;
    }
    case OV_MSG_DESTROY: {
        // The page's dialog, a child, is destroyed after this.
        PageHolder *ph = static_cast<PageHolder *>(ovWinQueryPtr(hwnd, OV_QWL_USER));
        if (ph != nullptr) {
            if (ph->help != 0) {
                ovHelpDestroy(ph->help);
            }
            free(ph);
            ovWinSetPtr(hwnd, OV_QWL_USER, nullptr);
        }
        return 0;
    }
    default:
        break;
    }
    return ovDefWinProc(hwnd, msg, p1, p2);
}

OvMResult frameProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return ovDefDlgProc(hwnd, msg, p1, p2);
}

}  // namespace

DkPageId dkShellInsertPage(DkObject *self, OvHwnd notebook, const DkPageInfo *page) {
    if (page == nullptr || page->size < sizeof(DkPageInfo) || ovWinQueryClass(notebook) != OV_CLASS_NOTEBOOK) {
        return 0;
    }
    uint32_t order = (page->insertion & DK_PAGE_FIRST) != 0 ? OV_PAGE_FIRST : 0;
    uint32_t style = page->style & (DK_PAGE_MAJOR | DK_PAGE_AUTOSIZE);
    const char *tab = page->tabText != nullptr ? page->tabText : "";
    if (page->pageWindow != 0) {
        // A window the caller made itself goes in as it is.
        return ovNbInsertPage(notebook, page->pageWindow, tab, style, order);
    }
    PageHolder *ph = static_cast<PageHolder *>(calloc(1, sizeof(PageHolder)));
    if (ph == nullptr) {
        return 0;
    }
    ph->info = *page;
    ph->obj = self;
    OvWinPos pos;
    if (!ovWinQueryPos(notebook, &pos)) {
        pos = OvWinPos{0, 0, 0, 0};
    }
    OvHwnd holder = ovWinCreate(notebook, OV_CLASS_FRAME, "", 0, 0, 0, pos.cx, pos.cy, notebook, kHolderId,
                                holderProc, ph);
    if (holder == 0) {
        free(ph);
        return 0;
    }
    uint32_t id = ovNbInsertPage(notebook, holder, tab, style, order);
    if (id == 0) {
        ovWinDestroy(holder);   // frees ph through holderProc
        return 0;
    }
    return id;
}

uint32_t dkShellOpenSettings(DkObject *obj) {
    if (obj == nullptr || dkShellModule() == 0) {
        return OV_DID_ERROR;
    }
    int slot = -1;
    for (int i = 0; i < MAX_OPEN; ++i) {
        if (gOpen[i].obj == obj) {
            return OV_DID_ERROR;    // one notebook per object
        }
        if (slot < 0 && gOpen[i].obj == nullptr) {
            slot = i;
        }
    }
    if (slot < 0) {
        return OV_DID_ERROR;
    }
    OvHwnd frame = ovDlgLoad(OV_HWND_DESKTOP, 0, frameProc, dkShellModule(), DK_DLG_SETTINGS, obj);
    if (frame == 0) {
        return OV_DID_ERROR;
    }
    char title[DK_TITLE_SIZE + 16];
    snprintf(title, sizeof title, "%s - Settings", dkQueryTitle(obj));
    ovWinSetText(frame, title);
    DkIconInfo icon;
    memset(&icon, 0, sizeof icon);
    OvHicon hicon = 0;
    if (dkclsQueryIconData(dkClassOf(obj), &icon) != 0 && icon.format == DK_ICON_RESOURCE) {
        hicon = ovIconLoad(icon.module, icon.resourceId);
        if (hicon != 0) {
            ovWinSetIcon(frame, hicon);
        }
    }
    gOpen[slot].obj = obj;
    gOpen[slot].frame = frame;
    OvHwnd nb = ovWinFromId(frame, DK_CTL_NOTEBOOK);
    dkAddSettingsPages(obj, nb);
    // The first page is created now and focuses its first field; the frame
    // remembers that field, so its activation by ovDlgProcess keeps the
    // focus there (no focus loss that a page could take for leaving it).
    uint32_t first = ovNbQueryPageId(nb, 0);
    if (first != 0) {
        ovNbSelectPage(nb, first);
    }
    uint32_t result = ovDlgProcess(frame);
    // Every created page applies its controls and saves on its destroy.
    ovWinDestroy(frame);
    if (hicon != 0) {
        ovIconDestroy(hicon);
    }
    gOpen[slot].obj = nullptr;
    gOpen[slot].frame = 0;
    return result;
}

OvHwnd dkShellSettingsFrame(DkObject *obj) {
    for (const OpenNotebook &o : gOpen) {
        if (o.obj == obj && obj != nullptr) {
            return o.frame;
        }
    }
    return 0;
}

OvHwnd dkShellSettingsNotebook(OvHwnd frame) {
    return ovWinFromId(frame, DK_CTL_NOTEBOOK);
}

OvHwnd dkShellPageDialog(OvHwnd notebook, uint32_t pageId) {
    OvHwnd holder = ovNbQueryPageWindow(notebook, pageId);
    PageHolder *ph = holderOf(holder);
    if (ph != nullptr) {
        return ovWinIsWindow(ph->dialog) ? ph->dialog : 0;
    }
    return holder;   // a page window inserted as it is
}
