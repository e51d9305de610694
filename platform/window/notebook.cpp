// Notebooks: a list of page windows with tab texts; one page is shown.
#include <algorithm>
#include <cstring>

#include "model.h"

namespace ovw {
namespace {

// Keeps a notebook's pages as a list of ids, page windows and tab texts, and shows the window of
// the selected one. Calls first check that the handle is a notebook, then find the page by id or
// by index. Inserting hides the page window, and selecting hides the others, shows the chosen one
// and then tells the notebook's owner. Page ids come from a counter in the notebook, so they do
// not depend on the order of the tabs.
Win *findNb(OvHwnd nb) {
    Win *w = find(nb);
    if (w != nullptr && w->cls != OV_CLASS_NOTEBOOK) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w;
}

Page *findPage(Win &nb, uint32_t pageId) {
    for (Page &p : nb.pages) {
        if (p.id == pageId) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace
}  // namespace ovw

using namespace ovw;

extern "C" {

uint32_t ovNbInsertPage(OvHwnd nb, OvHwnd page, const char *tabText, uint32_t style, uint32_t order) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    if (w == nullptr || (page != 0 && findQuiet(page) == nullptr)) {
        return 0;
    }
    Page p;
    // The id is independent of position: after a second page goes in with OV_PAGE_FIRST, index 0
    // holds the newer id and the first page keeps its own.
    p.id = w->nextPage++;
    p.win = page;
    p.tab = tabText != nullptr ? tabText : "";
    p.style = style;
    if (order & OV_PAGE_FIRST) {
        w->pages.insert(w->pages.begin(), p);
    } else {
        w->pages.push_back(p);
    }
    if (page != 0) {
        ovWinShow(page, false);  // shown when selected
    }
    notifyChanged(nb, OV_CHANGE_LIST);
    return p.id;
}

bool ovNbSelectPage(OvHwnd nb, uint32_t pageId) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    if (w == nullptr) {
        return false;
    }
    Page *p = findPage(*w, pageId);
    if (p == nullptr) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return false;
    }
    // The handles are copied before any window is shown or hidden, because those calls could lead
    // to a change of the page list, and p and w must not be used after that.
    OvHwnd pageWin = p->win;
    std::vector<OvHwnd> others;
    for (Page &q : w->pages) {
        if (q.id != pageId && q.win != 0) {
            others.push_back(q.win);
        }
    }
    // Set before the windows change, so a query made during the calls below already sees the new
    // page.
    w->selected = pageId;
    for (OvHwnd o : others) {
        ovWinShow(o, false);
    }
    notifyChanged(nb, OV_CHANGE_STATE);
    if (pageWin != 0 && findQuiet(pageWin) != nullptr) {
        OvWinPos pos;
        ovWinQueryPos(pageWin, &pos);
        ovWinSetPos(pageWin, pos.x, pos.y, pos.cx, pos.cy, OV_SWP_SHOW | OV_SWP_ZORDER);
    }
    // The notebook is looked up afresh, since the calls above may have ended it, and the owner
    // hears of the page last, when it is already showing.
    if (Win *n = findQuiet(nb); n != nullptr && n->owner != 0) {
        ovWinSendMsg(n->owner, OV_MSG_CONTROL, OV_MP(n->id, OV_NOTE_PAGESELECTED), pageId);
    }
    return true;
}

uint32_t ovNbQueryPageCount(OvHwnd nb) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    return w != nullptr ? (uint32_t)w->pages.size() : 0;
}

uint32_t ovNbQueryPageId(OvHwnd nb, uint32_t index) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    return (w != nullptr && index < w->pages.size()) ? w->pages[index].id : 0;
}

OvHwnd ovNbQueryPageWindow(OvHwnd nb, uint32_t pageId) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    Page *p = w != nullptr ? findPage(*w, pageId) : nullptr;
    return p != nullptr ? p->win : 0;
}

size_t ovNbQueryTabText(OvHwnd nb, uint32_t pageId, char *buf, size_t size) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    Page *p = w != nullptr ? findPage(*w, pageId) : nullptr;
    if (buf != nullptr && size > 0) {
        buf[0] = '\0';
    }
    if (p == nullptr) {
        return 0;
    }
    if (buf != nullptr && size > 0) {
        // The copy is cut to fit but the full length is returned, unlike in ovModLoadString:
        // "Settings" with size 4 gives "Set" and 8. A null buffer just asks for the length.
        size_t n = std::min(p->tab.size(), size - 1);
        memcpy(buf, p->tab.data(), n);
        buf[n] = '\0';
    }
    return p->tab.size();
}

uint32_t ovNbQuerySelected(OvHwnd nb) {
    OV_WIN_LOCK;
    Win *w = findNb(nb);
    return w != nullptr ? w->selected : 0;
}

}  // extern "C"
