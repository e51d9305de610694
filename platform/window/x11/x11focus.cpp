// Keyboard focus of the X11 renderer: the Tab cycle of a dialog, the focus
// that follows a notebook's page, and the X input focus of our windows.
//
// The Tab cycle is the model's (tab stops, or every focusable control when
// a dialog has none) with every enabled push button added, help buttons
// included, and, on a notebook page, the notebook's tab strip after the
// page's controls, as desktop toolkits have it.
#include <FL/Fl.H>
#include <FL/x.H>

#include <vector>

#include "x11render.h"

namespace ovx {

namespace {

bool shownIn(OvHwnd h, OvHwnd top) {
    for (int guard = 0; h != 0 && guard < 64; ++guard) {
        if (!ovWinIsVisible(h)) {
            return false;
        }
        if (h == top) {
            return true;
        }
        h = ovWinQueryParent(h);
    }
    return false;
}

bool modelFocusable(OvHwnd c) {
    switch (ovWinQueryClass(c)) {
    case OV_CLASS_ENTRY: case OV_CLASS_MLE: case OV_CLASS_COMBO: case OV_CLASS_SPIN:
        return true;
    case OV_CLASS_CHECKBOX: case OV_CLASS_RADIO: case OV_CLASS_PUSHBUTTON:
        return (ovWinQueryStyle(c) & OV_BS_NOFOCUS) == 0;
    default:
        return false;
    }
}

bool usable(OvHwnd c) {
    return ovWinIsEnabled(c) && shownIn(c, topFrameOf(c));
}

// The nearest frame holding h (h itself when it is one).
OvHwnd dialogOf(OvHwnd h) {
    for (int guard = 0; h != 0 && guard < 64; ++guard) {
        if (ovWinQueryClass(h) == OV_CLASS_FRAME) {
            return h;
        }
        h = ovWinQueryParent(h);
    }
    return 0;
}

// The notebook whose page holds h (h itself when it is a notebook); 0 when none.
OvHwnd notebookOf(OvHwnd h) {
    for (int guard = 0; h != 0 && h != OV_HWND_DESKTOP && guard < 64; ++guard) {
        if (ovWinQueryClass(h) == OV_CLASS_NOTEBOOK) {
            return h;
        }
        h = ovWinQueryParent(h);
    }
    return 0;
}

// The dialog of the notebook's selected page: the page window, or the
// dialog a page holder loaded inside itself.
OvHwnd pageDialog(OvHwnd nb) {
    OvHwnd w = ovNbQueryPageWindow(nb, ovNbQuerySelected(nb));
    for (int guard = 0; w != 0 && guard < 8; ++guard) {
        OvHwnd inner = 0;
        bool controls = false;
        for (OvHwnd c = ovWinFirstChild(w); c != 0; c = ovWinNextSibling(c)) {
            if (ovWinQueryClass(c) == OV_CLASS_FRAME) {
                inner = inner != 0 ? inner : c;
            } else {
                controls = true;
            }
        }
        if (controls || inner == 0) {
            return w;
        }
        w = inner;
    }
    return w;
}

// The Tab cycle of dialog d, in the order of its controls.
std::vector<OvHwnd> cycleOf(OvHwnd d) {
    std::vector<OvHwnd> kids, out;
    bool stops = false;
    for (OvHwnd c = ovWinFirstChild(d); c != 0; c = ovWinNextSibling(c)) {
        kids.push_back(c);
        stops = stops || (modelFocusable(c) && usable(c) && (ovWinQueryStyle(c) & OV_WS_TABSTOP));
    }
    for (OvHwnd c : kids) {
        bool button = ovWinQueryClass(c) == OV_CLASS_PUSHBUTTON;
        bool stop = modelFocusable(c) && (!stops || (ovWinQueryStyle(c) & OV_WS_TABSTOP));
        if ((button || stop) && usable(c)) {
            out.push_back(c);
        }
    }
    OvHwnd nb = notebookOf(ovWinQueryParent(d));
    if (nb != 0 && usable(nb)) {
        out.push_back(nb);
    }
    return out;
}

bool focusOn(OvHwnd c) {
    clearSelection();
    if (ovWinQueryClass(c) == OV_CLASS_PUSHBUTTON && (ovWinQueryStyle(c) & OV_BS_NOFOCUS)) {
        // Never focused by the mouse, so that Help tells about the field
        // last used; reached by Tab, it takes the focus as any button.
        return ovWinSetFocus(c);
    }
    return ovUserFocus(c);
}

}  // namespace

bool tabStep(OvHwnd frame, int dir) {
    OvHwnd focus = ovWinQueryFocus();
    if (focus == 0 || !inside(focus, frame)) {
        focus = 0;
    }
    OvHwnd nb = focus != 0 && ovWinQueryClass(focus) == OV_CLASS_NOTEBOOK ? focus : 0;
    OvHwnd d = nb != 0 ? pageDialog(nb) : focus != 0 ? dialogOf(focus) : frame;
    std::vector<OvHwnd> cycle = cycleOf(d != 0 ? d : frame);
    if (cycle.empty()) {
        return false;
    }
    size_t at = cycle.size();
    for (size_t i = 0; i < cycle.size(); ++i) {
        if (cycle[i] == focus) {
            at = i;
        }
    }
    if (at == cycle.size() && focus != 0 && ovWinQueryParent(focus) == d) {
        // A control outside the cycle (a radio button clicked): the next
        // one of the cycle after it in the dialog's order.
        std::vector<OvHwnd> kids;
        for (OvHwnd c = ovWinFirstChild(d); c != 0; c = ovWinNextSibling(c)) {
            kids.push_back(c);
        }
        size_t k = 0;
        while (k < kids.size() && kids[k] != focus) {
            ++k;
        }
        for (size_t step = 1; step <= kids.size() && at == cycle.size(); ++step) {
            OvHwnd c = kids[(k + (dir > 0 ? step : kids.size() * 2 - step)) % kids.size()];
            for (size_t i = 0; i < cycle.size(); ++i) {
                if (cycle[i] == c) {
                    at = i;
                }
            }
        }
        return at < cycle.size() && focusOn(cycle[at]);
    }
    size_t next = at == cycle.size() ? (dir > 0 ? 0 : cycle.size() - 1)
                                     : (at + cycle.size() + (dir > 0 ? 1 : cycle.size() - 1)) % cycle.size();
    return focusOn(cycle[next]);
}

OvHwnd notebookHolding(OvHwnd h) { return notebookOf(h); }

void followPage() {
    OvHwnd top = modalTop();
    OvHwnd focus = ovWinQueryFocus();
    if (top == 0 || focus == 0 || !inside(focus, top) || shownIn(focus, top)) {
        return;
    }
    OvHwnd nb = notebookOf(ovWinQueryParent(focus));
    if (nb == 0 || !usable(nb)) {
        return;
    }
    // The first control of the page now shown, else its tab strip.
    OvHwnd d = pageDialog(nb);
    for (OvHwnd c : d != 0 ? cycleOf(d) : std::vector<OvHwnd>{}) {
        if (c != nb && modelFocusable(c) && focusOn(c)) {
            state().dirty = true;
            return;
        }
    }
    focusOn(nb);
    state().dirty = true;
}

void activateWindow(Fl_Window *w) {
    if (w == nullptr || !w->shown() || fl_display == nullptr) {
        return;
    }
    Window xid = fl_xid(w);
    if (state().ownTitleBars) {
        XRaiseWindow(fl_display, xid);
        XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
        return;
    }
    // A window manager decides: ask it as a pager would, which it obeys.
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    // Once it shows, the window takes the keyboard itself too, as a
    // client may with its own window; the manager may still be busy.
    XWindowAttributes a;
    if (XGetWindowAttributes(fl_display, xid, &a) != 0 && a.map_state == IsViewable) {
        XSetInputFocus(fl_display, xid, RevertToParent, CurrentTime);
    }
    XFlush(fl_display);
}

bool hasKeyboard(Fl_Window *w) {
    if (w == nullptr || !w->shown() || fl_display == nullptr) {
        return false;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    return focus == fl_xid(w);
}

void focusBack() {
    for (auto &[h, tw] : state().tops) {
        tw->focusGiven = false;
    }
    state().dirty = true;
}

}  // namespace ovx
