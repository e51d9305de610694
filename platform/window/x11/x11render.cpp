// The X11 renderer module of the window model (liborvane_render_x11.so):
// the renderer table the model loads by ORVANE_DISPLAY, the modal event loop,
// and the layout that keeps one X11 window per top-level frame in step with
// the model.
//
// Layout: a control's template rect (dialog units, lower-left corner, y
// upwards) is placed in its parent's pixel area from the parent's bottom
// edge. Frames inside a notebook fill its page area (the shell's page
// holders) or sit at its top-left corner (the page dialogs). Message boxes
// grow downwards when their text needs more lines than the box has. A
// top-level frame's rect is placed the same way, from its owner's window
// (else the screen), when its window first opens.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "x11render.h"

namespace ovx {

namespace {

Units g_units;

// Entry fields draw their frame outside the template rect, two dialog units
// on every side, as the system does: a field and a spin button or
// combination box whose templates are 2 units wider on each side line up.
// Every other control draws inside its rect.
const int kEntryMarginDu = 2;

// Room between a notebook's page area and the page dialog in it.
const int kPageMarginDu = 4;

// A push button is at most a text line high with this much room above and
// below it, centred in its rect: a row of buttons under a group box keeps
// apart from the box's frame.
const int kButtonPad = 4;

// Whether a window manager runs: it names itself on the root window.
bool windowManagerRuns() {
    Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    int rc = XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), check, 0, 1, False,
                                XA_WINDOW, &type, &format, &n, &after, &data);
    bool found = rc == Success && data != nullptr && n == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

void keepLastDump();

bool openScreen() {
    static int opened = -1;
    if (opened >= 0) {
        return opened == 1;
    }
    Display *d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        const char *name = getenv("DISPLAY");
        fprintf(stderr, "ovRenderer x11: cannot open display \"%s\": no screen\n", name != nullptr ? name : "");
        opened = 0;
        return false;
    }
    fl_open_display(d);
    opened = 1;
    initUnits();
    State &s = state();
    const char *tb = getenv("ORVANE_X11_TITLEBAR");
    s.ownTitleBars = tb != nullptr && tb[0] != '\0' ? strcmp(tb, "0") != 0 : !windowManagerRuns();
    const char *dump = getenv("ORVANE_X11_DUMP");
    s.dumpPath = dump != nullptr ? dump : "";
    if (!s.dumpPath.empty()) {
        atexit(keepLastDump);
    }
    Fl::visual(FL_DOUBLE | FL_INDEX);
    return true;
}

bool isFrame(OvHwnd h) { return ovWinQueryClass(h) == OV_CLASS_FRAME; }

// Whether h and every ancestor up to (not including) top are shown.
bool shownUpTo(OvHwnd h, OvHwnd top) {
    for (int guard = 0; h != 0 && h != top && guard < 64; ++guard) {
        if (!ovWinIsVisible(h)) {
            return false;
        }
        h = ovWinQueryParent(h);
    }
    return true;
}

// Where the window's top-left pixel is on the root window.
void rootOf(TopWin *tw, int *x, int *y) {
    *x = tw->x();
    *y = tw->y();
    if (tw->shown()) {
        Window child;
        XTranslateCoordinates(fl_display, fl_xid(tw), RootWindow(fl_display, fl_screen), 0, 0, x, y, &child);
    }
}

Rect clientOf(const TopWin *tw) { return {0, tw->titleH, tw->w(), tw->h() - tw->titleH}; }

// The pixel area of h inside the window of top (its template rect), and
// the pixels it draws (the area with the frame of an entry field).
bool areaOf(OvHwnd h, OvHwnd top, const TopWin *tw, Rect *out, Rect *drawn = nullptr, int depth = 0) {
    Rect scratch;
    if (drawn == nullptr) {
        drawn = &scratch;
    }
    if (h == top) {
        *out = *drawn = clientOf(tw);
        return true;
    }
    OvWinInfo info;
    if (depth > 32 || !ovWinQueryInfo(h, &info)) {
        return false;
    }
    Rect parent;
    if (!areaOf(info.parent, top, tw, &parent, nullptr, depth + 1)) {
        return false;
    }
    uint32_t pcls = ovWinQueryClass(info.parent);
    if (info.cls == OV_CLASS_FRAME && pcls == OV_CLASS_NOTEBOOK) {
        *out = *drawn = notebookPageArea(parent);
        return true;
    }
    if (info.cls == OV_CLASS_FRAME && pcls == OV_CLASS_FRAME &&
        ovWinQueryClass(ovWinQueryParent(info.parent)) == OV_CLASS_NOTEBOOK) {
        // A page dialog sits a margin inside the page area, as far as the
        // area has room, so that its top and left controls keep off the
        // page's border.
        int w = duX(info.pos.cx), h = duY(info.pos.cy);
        int mx = std::min(duX(kPageMarginDu), std::max(0, parent.w - w));
        int my = std::min(duY(kPageMarginDu), std::max(0, parent.h - h));
        *out = {parent.x + duX(info.pos.x) + mx, parent.y + my, w, h};
        *drawn = *out;
        return true;
    }
    *out = placeBottomLeft(parent, info.pos);
    if (info.parent == top && tw->extraH > 0) {
        if (info.id == OV_MBCTL_TEXT && info.cls == OV_CLASS_LABEL) {
            out->y -= tw->extraH;
            out->h += tw->extraH;
        } else if (info.id == OV_MBCTL_ICON) {
            out->y -= tw->extraH;
        }
    }
    if (info.cls == OV_CLASS_PUSHBUTTON && out->h > g_units.lineH + 2 * kButtonPad) {
        int h = g_units.lineH + 2 * kButtonPad;
        out->y += (out->h - h) / 2;
        out->h = h;
    }
    *drawn = *out;
    if (info.cls == OV_CLASS_ENTRY) {
        const int m = kEntryMarginDu;
        OvWinPos grown = {info.pos.x - m, info.pos.y - m, info.pos.cx + 2 * m, info.pos.cy + 2 * m};
        *drawn = placeBottomLeft(parent, grown);
    }
    return true;
}

Rect intersect(const Rect &a, const Rect &b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool holds(const OvWinPos &outer, const OvWinPos &inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

// Keeps the controls that a group box holds in its template clear of the
// box's frame and label line: dialog units rounded to pixels can put a
// control one unit inside the box onto its two-pixel frame. Such a control
// is cut (never moved) to the box's inside; a control that crosses the box
// in the template itself is left where the template puts it.
void clearGroupFrames(const std::vector<OvHwnd> &order) {
    State &s = state();
    for (OvHwnd g : order) {
        auto gi = s.ctls.find(g);
        OvWinPos gpos;
        if (gi == s.ctls.end() || gi->second->cls() != OV_CLASS_GROUPBOX || !ovWinQueryPos(g, &gpos)) {
            continue;
        }
        Rect in = groupInside(gi->second->core);
        OvHwnd parent = ovWinQueryParent(g);
        for (OvHwnd c = ovWinFirstChild(parent); c != 0; c = ovWinNextSibling(c)) {
            auto ci = s.ctls.find(c);
            OvWinPos pos;
            if (c == g || ci == s.ctls.end() || !ovWinQueryPos(c, &pos) || !holds(gpos, pos)) {
                continue;
            }
            CtlWidget *w = ci->second;
            w->drawn = intersect(w->drawn, in);
            w->core = intersect(w->core, w->drawn);
        }
    }
}

// Pixels a message box needs beyond its template height for its text.
int messageExtra(OvHwnd box) {
    OvHwnd label = ovWinFromId(box, OV_MBCTL_TEXT);
    OvWinPos pos;
    if (label == 0 || !ovWinQueryPos(label, &pos)) {
        return 0;
    }
    fl_font(FL_HELVETICA, g_units.fontSize);
    std::string t = stripMnemonic(ovWinTextPtr(label));
    int h = (int)wrapWords(t, duX(pos.cx)).size() * g_units.lineH;
    return std::max(0, h - duY(pos.cy));
}

void preorder(OvHwnd h, std::vector<OvHwnd> &out, int depth = 0) {
    if (depth > 32) {
        return;
    }
    for (OvHwnd c = ovWinFirstChild(h); c != 0; c = ovWinNextSibling(c)) {
        out.push_back(c);
        preorder(c, out, depth + 1);
    }
}

void dropCtl(OvHwnd h) {
    State &s = state();
    auto it = s.ctls.find(h);
    if (it == s.ctls.end()) {
        return;
    }
    CtlWidget *w = it->second;
    s.ctls.erase(it);
    if (w->parent() != nullptr) {
        w->parent()->remove(w);
    }
    Fl::delete_widget(w);
}

void dropTop(OvHwnd h) {
    State &s = state();
    auto it = s.tops.find(h);
    if (it == s.tops.end()) {
        return;
    }
    TopWin *tw = it->second;
    s.tops.erase(it);
    for (auto c = s.ctls.begin(); c != s.ctls.end();) {
        if (c->second->parent() == tw) {
            tw->remove(c->second);
            Fl::delete_widget(c->second);
            c = s.ctls.erase(c);
        } else {
            ++c;
        }
    }
    tw->hide();
    Fl::delete_widget(tw);
}

// Where a new window goes: its frame's model position, in its own dialog
// units, from the bottom-left corner of its owner's window (the screen's
// when the owner has none shown). The template's corner is the client
// area's bottom-left before a message box grows downwards; a title bar of
// ours goes above it. Kept on the screen.
void place(TopWin *tw) {
    Rect ref = {0, 0, Fl::w(), Fl::h()};
    OvHwnd owner = topFrameOf(ovWinQueryOwner(tw->frame()));
    auto it = state().tops.find(owner);
    if (owner != 0 && owner != tw->frame() && it != state().tops.end() && it->second->shown()) {
        rootOf(it->second, &ref.x, &ref.y);
        ref.w = it->second->w();
        ref.h = it->second->h();
    }
    OvWinPos pos = {};
    ovWinQueryPos(tw->frame(), &pos);
    Rect corner = placeBottomLeft(ref, {pos.x, pos.y, 0, 0});
    int x = corner.x, y = corner.y - (tw->h() - tw->extraH);
    x = std::max(0, std::min(x, Fl::w() - tw->w()));
    y = std::max(0, std::min(y, Fl::h() - tw->h()));
    tw->placeAt(x, y);
}

// The window the frame belongs over: its owner's, else the frame modal
// before it; a window manager keeps it above that one.
TopWin *ownerWindow(const TopWin *tw) {
    State &s = state();
    OvHwnd owner = topFrameOf(ovWinQueryOwner(tw->frame()));
    for (size_t i = s.modal.size(); owner == 0 && i > 0; --i) {
        OvHwnd m = topFrameOf(s.modal[i - 1]);
        owner = m != tw->frame() ? m : 0;
    }
    auto it = s.tops.find(owner);
    return owner != tw->frame() && it != s.tops.end() && it->second->shown() ? it->second : nullptr;
}

void keepAboveOwner(TopWin *tw) {
    TopWin *o = ownerWindow(tw);
    if (o != nullptr) {
        XSetTransientForHint(fl_display, fl_xid(tw), fl_xid(o));
    }
}

void syncTop(OvHwnd frame) {
    State &s = state();
    OvWinInfo fi;
    ovWinQueryInfo(frame, &fi);
    const char *title = ovWinTextPtr(frame);
    TopWin *tw;
    auto it = s.tops.find(frame);
    if (it == s.tops.end()) {
        tw = new TopWin(frame, std::max(1, duX(fi.pos.cx)), std::max(1, duY(fi.pos.cy)), title);
        s.tops[frame] = tw;
        if (!s.modal.empty() || fi.owner != 0) {
            tw->set_non_modal();    // the window manager keeps it above the dialog it came from
        }
        if (s.ownTitleBars) {
            // Our title bar and border: none from a manager, and the toolkit
            // keeps no room for one at the screen's edges.
            tw->border(0);
        }
        if (Fl_RGB_Image *img = iconImage(ovWinQueryIcon(frame))) {
            tw->icon(img);
        }
    } else {
        tw = it->second;
    }
    if (tw->titleText != title) {
        tw->titleText = title;
        tw->copy_label(title);
    }
    tw->titleH = s.ownTitleBars && (fi.style & (OV_FS_TITLEBAR | OV_FS_SYSMENU)) ? g_units.lineH + 8 : 0;
    tw->extraH = fi.msgBox ? messageExtra(frame) : 0;
    int w = std::max(1, duX(fi.pos.cx)), h = std::max(1, duY(fi.pos.cy) + tw->titleH + tw->extraH);
    if (tw->w() != w || tw->h() != h) {
        tw->size(w, h);
    }
    // Widgets for every window of the tree, in the model's order, so that a
    // parent is drawn before its children.
    std::vector<OvHwnd> order;
    preorder(frame, order);
    std::set<OvHwnd> live(order.begin(), order.end());
    std::vector<OvHwnd> gone;
    for (auto &[h, w] : s.ctls) {
        if (w->parent() == tw && live.count(h) == 0) {
            gone.push_back(h);
        }
    }
    for (OvHwnd h : gone) {
        dropCtl(h);
    }
    bool sameOrder = tw->children() == (int)order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        auto c = s.ctls.find(order[i]);
        if (c == s.ctls.end()) {
            CtlWidget *w = new CtlWidget(order[i], ovWinQueryClass(order[i]));
            s.ctls[order[i]] = w;
            sameOrder = false;
        } else if (sameOrder && tw->child((int)i) != c->second) {
            sameOrder = false;
        }
    }
    if (!sameOrder) {
        for (OvHwnd h : order) {
            CtlWidget *w = s.ctls[h];
            if (w->parent() != nullptr) {
                w->parent()->remove(w);
            }
            tw->add(w);
        }
    }
    std::vector<bool> placed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        CtlWidget *w = s.ctls[order[i]];
        placed[i] = areaOf(order[i], frame, tw, &w->core, &w->drawn);
    }
    clearGroupFrames(order);
    for (size_t i = 0; i < order.size(); ++i) {
        CtlWidget *w = s.ctls[order[i]];
        w->resize(w->drawn.x, w->drawn.y, std::max(1, w->drawn.w), std::max(1, w->drawn.h));
        if (placed[i] && shownUpTo(order[i], frame)) {
            w->show();
        } else {
            w->hide();
        }
    }
    tw->redraw();
    if (!tw->shown()) {
        if (!tw->placed) {
            place(tw);
        }
        tw->show();
        keepAboveOwner(tw);
        tw->wait_for_expose();
        tw->focusGiven = false;
    }
}

// The innermost modal window gets the keyboard. Without a window manager
// nobody else would hand it the X input focus; a manager may lose the
// request to a window going away at the same time, so a window that has
// not got the keyboard asks again a few times, and never after that (the
// person may have gone to another program).
void giveFocus() {
    State &s = state();
    if (s.modal.empty()) {
        return;
    }
    auto it = s.tops.find(modalTop());
    if (it == s.tops.end() || !it->second->shown()) {
        return;
    }
    TopWin *tw = it->second;
    auto now = std::chrono::steady_clock::now();
    if (!tw->focusGiven) {
        tw->focusGiven = true;
        tw->focusAsks = 0;
        for (auto &[h, other] : s.tops) {
            if (other != tw) {
                other->focusGiven = false;
            }
        }
        Fl::focus(tw);
    } else if (tw->focusAsks >= kFocusAsks || now - tw->focusAskedAt < std::chrono::milliseconds(300)) {
        return;
    } else if (helpHasKeyboard() || hasKeyboard(tw)) {
        tw->focusAsks = kFocusAsks;     // got it (or help has it): no more asking
        return;
    }
    ++tw->focusAsks;
    tw->focusAskedAt = now;
    activateWindow(tw);
}

void writeDump();

}  // namespace

const Units &units() { return g_units; }

void initUnits() {
    const char *fs = getenv("ORVANE_X11_FONTSIZE");
    int size = fs != nullptr ? atoi(fs) : 0;
    g_units.fontSize = size >= 6 && size <= 48 ? size : 12;
    fl_font(FL_HELVETICA, g_units.fontSize);
    g_units.lineH = fl_height();
    g_units.descent = fl_descent();
    const char sample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    double avg = fl_width(sample) / (double)(sizeof sample - 1);
    g_units.sx = avg / 4.0;
    g_units.sy = g_units.lineH / 8.0;
}

int duX(int du) { return (int)std::lround(du * g_units.sx); }
int duY(int du) { return (int)std::lround(du * g_units.sy); }

Rect placeBottomLeft(const Rect &parent, const OvWinPos &pos) {
    // Edges are converted, not sizes, so that controls that meet in the
    // template meet on the screen.
    int bottom = parent.y + parent.h;
    int left = parent.x + duX(pos.x), right = parent.x + duX(pos.x + pos.cx);
    int lower = bottom - duY(pos.y), upper = bottom - duY(pos.y + pos.cy);
    return {left, upper, right - left, lower - upper};
}

State &state() {
    static State *s = new State;  // used by FLTK's own exit-time handlers too
    return *s;
}

OvHwnd topFrameOf(OvHwnd h) {
    OvHwnd top = 0;
    for (int guard = 0; h != 0 && h != OV_HWND_DESKTOP && guard < 64; ++guard) {
        OvHwnd p = ovWinQueryParent(h);
        if (p == OV_HWND_DESKTOP) {
            top = h;
            break;
        }
        h = p;
    }
    return top;
}

OvHwnd modalTop() {
    const State &s = state();
    return s.modal.empty() ? 0 : topFrameOf(s.modal.back());
}

bool takesInput(OvHwnd top) {
    return state().modal.empty() || modalTop() == top;
}

bool inside(OvHwnd h, OvHwnd frame) {
    for (int guard = 0; h != 0 && guard < 64; ++guard) {
        if (h == frame) {
            return true;
        }
        h = ovWinQueryParent(h);
    }
    return false;
}

void sync() {
    State &s = state();
    if (!s.dirty) {
        return;
    }
    s.dirty = false;
    std::set<OvHwnd> shown;
    for (OvHwnd f = ovWinFirstChild(OV_HWND_DESKTOP); f != 0; f = ovWinNextSibling(f)) {
        if (isFrame(f) && ovWinIsVisible(f)) {
            shown.insert(f);
            syncTop(f);
        }
    }
    std::vector<OvHwnd> gone;
    for (auto &[h, tw] : s.tops) {
        if (!ovWinIsWindow(h)) {
            gone.push_back(h);
        } else if (shown.count(h) == 0 && tw->shown()) {
            tw->hide();
        }
    }
    for (OvHwnd h : gone) {
        dropTop(h);
    }
    giveFocus();
    Fl::flush();
    writeDump();
}

namespace {

// ---- Geometry dump ---------------------------------------------------------

const char *className(uint32_t cls) {
    static const char *const names[] = {"?", "desktop", "frame", "label", "entry", "checkbox",
                                        "radio", "button", "group", "spin", "combo", "mle",
                                        "icon", "notebook"};
    return cls < sizeof names / sizeof names[0] ? names[cls] : "?";
}

std::string oneLine(const char *t) {
    std::string out;
    for (const char *p = t; *p != '\0'; ++p) {
        if (*p == '\n') {
            out += "\\n";
        } else if (*p == '\\') {
            out += "\\\\";
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// Puts text in the dump file whole: readers see the old or the new state,
// never a part.
void replaceDump(const std::string &text) {
    const std::string &path = state().dumpPath;
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (f == nullptr) {
        return;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        remove(tmp.c_str());
    }
}

// The state of every shown window, one line per window and control, root
// window pixels, for tests and for looking at the layout. Written whole
// through a temporary file, only when it changed.
void writeDump() {
    State &s = state();
    if (s.dumpPath.empty()) {
        return;
    }
    std::string out;
    char line[512];
    for (auto &[frame, tw] : s.tops) {
        if (!tw->shown() || !tw->visible()) {
            continue;
        }
        int rx, ry;
        rootOf(tw, &rx, &ry);
        OvWinInfo fi;
        ovWinQueryInfo(frame, &fi);
        Rect c = clientOf(tw);
        Rect cb = tw->titleH > 0 ? tw->closeBox() : Rect{};
        snprintf(line, sizeof line,
                 "window %u id %u template %u modal %d msgbox %d top %d x %d y %d w %d h %d "
                 "client %d %d %d %d close %d %d %d %d keyboard %d xid %lu title ",
                 frame, fi.id, ovDlgQueryTemplateId(frame), fi.modal ? 1 : 0, fi.msgBox ? 1 : 0,
                 takesInput(frame) && !s.modal.empty() ? 1 : 0, rx, ry, tw->w(), tw->h(), rx + c.x,
                 ry + c.y, c.w, c.h, rx + cb.x, ry + cb.y, cb.w, cb.h, hasKeyboard(tw) ? 1 : 0,
                 tw->shown() ? (unsigned long)fl_xid(tw) : 0ul);
        out += line;
        out += oneLine(ovWinTextPtr(frame));
        out += "\n";
        std::vector<OvHwnd> order;
        preorder(frame, order);
        for (OvHwnd h : order) {
            auto it = s.ctls.find(h);
            OvWinInfo info;
            if (it == s.ctls.end() || !ovWinQueryInfo(h, &info)) {
                continue;
            }
            CtlWidget *w = it->second;
            Rect r = w->core;
            if (info.cls == OV_CLASS_COMBO) {
                r = w->entryPart();
            }
            OvHwnd dlg = ovWinQueryParent(h);
            // drawn: the pixels it paints; inside: a group box's room for
            // what it holds; bars: the scroll bars of an editor (h, v).
            Rect dr = r;
            if (info.cls != OV_CLASS_COMBO) {
                dr = w->drawn;
            }
            Rect in = {};   // all 0 for other controls
            if (info.cls == OV_CLASS_GROUPBOX) {
                in = groupInside(w->core);
                in.x += rx;
                in.y += ry;
            }
            bool mle = info.cls == OV_CLASS_MLE;
            snprintf(line, sizeof line,
                     "control %u frame %u dialog %u parent %u id %u class %s x %d y %d w %d h %d "
                     "du %d %d %d %d visible %d enabled %d checked %d focus %d value %d "
                     "drawn %d %d %d %d inside %d %d %d %d bars %d %d %s",
                     h, frame, ovDlgQueryTemplateId(dlg), dlg, info.id, className(info.cls), rx + r.x,
                     ry + r.y, r.w, r.h, info.pos.x, info.pos.y, info.pos.cx, info.pos.cy,
                     w->visible() ? 1 : 0, info.enabled ? 1 : 0, info.checked ? 1 : 0,
                     info.focused ? 1 : 0, info.spinValue, rx + dr.x, ry + dr.y, dr.w, dr.h,
                     in.x, in.y, in.w, in.h, mle && mleHasHBar(info.style) ? 1 : 0,
                     mle && (info.style & OV_MLS_VSCROLL) ? 1 : 0, mle ? "" : "text ");
            out += line;
            if (mle) {
                // Where the editor's visual lines start, before the text.
                out += "lines";
                for (size_t at : editorLineStarts(*w)) {
                    out += " " + std::to_string(at);
                }
                out += " text ";
            }
            out += oneLine(ovWinTextPtr(h));
            out += "\n";
            if (info.cls == OV_CLASS_NOTEBOOK) {
                std::vector<Rect> ts = w->tabs();
                char buf[256];
                for (size_t i = 0; i < ts.size(); ++i) {
                    uint32_t id = ovNbQueryPageId(h, (uint32_t)i);
                    ovNbQueryTabText(h, id, buf, sizeof buf);
                    snprintf(line, sizeof line, "tab %u page %u selected %d x %d y %d w %d h %d text ", h, id,
                             ovNbQuerySelected(h) == id ? 1 : 0, rx + ts[i].x, ry + ts[i].y, ts[i].w,
                             ts[i].h);
                    out += line;
                    out += oneLine(buf);
                    out += "\n";
                }
            }
        }
    }
    dumpHelp(out);
    if (s.popup != 0) {
        snprintf(line, sizeof line, "popup %u id %u\n", s.popup, ovWinQueryId(s.popup));
        out += line;
    }
    if (out == s.lastDump) {
        return;
    }
    s.lastDump = out;
    if (!out.empty()) {
        s.lastShown = out;
    }
    replaceDump(out);
}

// At the end of the program the dump shows the last windows that were on
// the screen, not the empty screen left after they closed.
void keepLastDump() {
    State &s = state();
    if (!s.dumpPath.empty() && s.lastDump.empty() && !s.lastShown.empty()) {
        replaceDump(s.lastShown);
    }
}

}  // namespace

void dumpNow() { writeDump(); }

namespace {

// ---- The renderer table ----------------------------------------------------

bool hasScreen() { return openScreen(); }

void created(OvHwnd) { state().dirty = true; }

void changed(OvHwnd h, uint32_t what) {
    State &s = state();
    s.dirty = true;
    if (what & OV_CHANGE_ICON) {
        auto it = s.tops.find(h);
        if (it != s.tops.end()) {
            if (Fl_RGB_Image *img = iconImage(ovWinQueryIcon(h))) {
                it->second->icon(img);
            }
        }
    }
}

void destroyed(OvHwnd h) {
    state().dirty = true;
    dropCtl(h);
    dropTop(h);
    if (fl_display != nullptr) {
        XFlush(fl_display);     // gone from the screen now, not at the next event loop
    }
}

void runModal(OvHwnd frame) {
    if (!openScreen()) {
        return;
    }
    State &s = state();
    s.modal.push_back(frame);
    s.dirty = true;
    sync();
    // A broken connection to the display ends the process in the toolkit's
    // error handler; a signal only wakes the wait early.
    while (!ovDlgIsDismissed(frame)) {
        Fl::wait(0.25);
        followPage();
        sync();
        giveFocus();
    }
    s.modal.pop_back();
    s.dirty = true;
    sync();
    if (s.modal.empty()) {
        hideHelpWindows();
        s.dirty = true;
        sync();
    }
    XSync(fl_display, False);
}

void showHelp(OvHelp help, uint32_t panel) {
    if (openScreen()) {
        showHelpPanel(help, panel);
        state().dirty = true;
        sync();
    }
}

void beep(uint32_t, uint32_t) {
    if (openScreen()) {
        fl_beep(FL_BEEP_DEFAULT);
    }
}

const OvRenderer kRenderer = {"x11", hasScreen, created, changed, destroyed, runModal, showHelp, beep};

}  // namespace

}  // namespace ovx

extern "C" __attribute__((visibility("default"))) const OvRenderer *ovRendererModule(void) {
    return &ovx::kRenderer;
}
