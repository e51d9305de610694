// The controls of the X11 renderer: one widget class that draws each control
// class of the model from the model's state, and turns the mouse into the
// scripted user's calls (focus, click, spin, pick, page selection), so that
// the dialog procedures see what they see in the tests.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "x11render.h"

namespace ovx {

namespace {

// A text control's line as shown: stars for a password field, one per
// character; positions in it map to and from the model's octets.
struct ShownLine {
    std::string text;
    bool stars = false;
    const std::string *model = nullptr;
    uint32_t toShown(uint32_t octet) const { return stars ? (uint32_t)u8Count(*model, octet) : octet; }
    uint32_t toModel(uint32_t at) const { return stars ? (uint32_t)u8Skip(*model, at) : at; }
};

ShownLine shownLine(const OvWinInfo &info, const std::string &text) {
    ShownLine l;
    l.model = &text;
    l.stars = info.cls == OV_CLASS_ENTRY && (info.style & OV_ES_UNREADABLE);
    l.text = l.stars ? std::string(u8Count(text, text.size()), '*') : text;
    return l;
}

// One line of text in a box: the shown text, scrolled so that the caret is
// inside, with the selection, and the caret when the control has the focus.
struct LineLook {
    uint32_t caret = 0;
    bool caretShown = false, enabled = true, centre = false;
    uint32_t selFrom = 0, selTo = 0;
};

void drawTextLine(const Rect &box, const std::string &t, const LineLook &look, int *scroll) {
    const Units &u = units();
    int tw = (int)fl_width(t.c_str());
    int cx = (int)fl_width(t.c_str(), (int)std::min<size_t>(look.caret, t.size()));
    int room = box.w - 4;
    int off = *scroll;
    if (cx - off > room) {
        off = cx - room;
    }
    if (cx - off < 0) {
        off = cx;
    }
    if (tw - off < room) {
        off = std::max(0, tw - room);
    }
    *scroll = off;
    int x = box.x + 2 - off;
    if (tw <= room && look.centre) {
        x = box.x + (box.w - tw) / 2;
    }
    int base = box.y + (box.h - u.lineH) / 2 + u.lineH - u.descent;
    fl_push_clip(box.x, box.y, box.w, box.h);
    fl_color(look.enabled ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
    fl_draw(t.c_str(), x, base);
    drawSelected(t, look.selFrom, look.selTo, x, base);
    if (look.caretShown) {
        fl_color(FL_BLACK);
        int px = x + cx;
        fl_yxline(px, base - u.lineH + u.descent + 1, base + 1);
    }
    fl_pop_clip();
}

}  // namespace

// The character boundary nearest to pixel offset dx in t.
uint32_t indexAt(const std::string &t, int dx) {
    for (size_t i = 0; i < t.size(); i = u8Next(t, i)) {
        double left = fl_width(t.c_str(), (int)i);
        double right = fl_width(t.c_str(), (int)u8Next(t, i));
        if (dx < (left + right) / 2) {
            return (uint32_t)i;
        }
    }
    return (uint32_t)t.size();
}

// The selection [from, to) of one line of text drawn at x on baseline base:
// a filled band behind it, the text over it in the selection's colours.
void drawSelected(const std::string &t, size_t from, size_t to, int x, int base) {
    from = std::min(from, t.size());
    to = std::min(to, t.size());
    if (from >= to) {
        return;
    }
    const Units &u = units();
    int x0 = x + (int)fl_width(t.c_str(), (int)from);
    int x1 = x + (int)fl_width(t.c_str(), (int)to);
    fl_color(FL_SELECTION_COLOR);
    fl_rectf(x0, base - u.lineH + u.descent, std::max(1, x1 - x0), u.lineH);
    fl_color(FL_WHITE);
    fl_draw(t.c_str() + from, (int)(to - from), x0, base);
}

bool breaksAt(const std::string &t, size_t k) {
    if (k == 0 || k >= t.size() || t[k - 1] != ' ') {
        return k > 0 && k <= t.size() && t[k - 1] == '\n';
    }
    return !isdigit((unsigned char)t[k]);   // "port 1:" stays on one line
}

// A label's text in lines that fit the width, broken at blanks only (a
// word wider than the width has a line of its own); "\n" ends a line.
std::vector<std::string> wrapWords(const std::string &t, int width) {
    std::vector<std::string> out;
    std::string line;
    size_t at = 0;
    while (at <= t.size()) {
        size_t end = t.find_first_of(" \n", at);
        while (end != std::string::npos && !breaksAt(t, end + 1)) {
            end = t.find_first_of(" \n", end + 1);
        }
        std::string word = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string joined = line.empty() ? word : line + " " + word;
        if (!line.empty() && fl_width(joined.c_str()) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = joined;
        }
        if (end == std::string::npos || t[end] == '\n') {
            out.push_back(line);
            line.clear();
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return out;
}

// A group box draws a two-pixel etched frame at the edges of its rect, its
// top line through the middle of the label's line.
const int kGroupFrame = 2;

Rect groupInside(const Rect &core) {
    int lineH = units().lineH;
    int gap = kGroupFrame + 1;
    int bottom = kGroupFrame + 3;   // clear of the bottom line by more than a pixel
    return {core.x + gap, core.y + lineH, std::max(0, core.w - 2 * gap), std::max(0, core.h - lineH - bottom)};
}

Rect notebookPageArea(const Rect &core) {
    int tabH = units().lineH + 8;
    return {core.x + 3, core.y + tabH + 3, core.w - 6, core.h - tabH - 6};
}

CtlWidget::CtlWidget(OvHwnd h, uint32_t cls) : Fl_Widget(0, 0, 1, 1), h_(h), cls_(cls) {
    box(FL_NO_BOX);
    clear_visible_focus();
}

Rect CtlWidget::entryPart() const {
    int eh = std::min(core.h, units().lineH + 6);
    return {core.x, core.y, core.w, eh};
}

Rect CtlWidget::arrows() const {
    int aw = std::min(kScrollBar, core.w / 2);
    return {core.x + core.w - aw, core.y, aw, core.h};
}

std::vector<Rect> CtlWidget::tabs() const {
    std::vector<Rect> out;
    int tabH = units().lineH + 8;
    int x = core.x + 2;
    uint32_t n = ovNbQueryPageCount(h_);
    char buf[256];
    for (uint32_t i = 0; i < n; ++i) {
        ovNbQueryTabText(h_, ovNbQueryPageId(h_, i), buf, sizeof buf);
        int w = (int)fl_width(stripMnemonic(buf).c_str()) + 16;
        out.push_back({x, core.y + 2, w, tabH});
        x += w + 2;
    }
    return out;
}

Rect CtlWidget::pageArea() const { return notebookPageArea(core); }

namespace {

// What a control's drawing needs of the model, read once per draw.
struct Look {
    const OvWinInfo &info;
    const char *text;
    bool focus;     // has the focus, in the window that takes input
    bool en;
    Fl_Color fg;
};

void drawLabel(CtlWidget &w, const Look &k) {
    const Units &u = units();
    Fl_Align al = (k.info.style & OV_SS_RIGHT) ? FL_ALIGN_RIGHT
                  : (k.info.style & OV_SS_CENTER) ? FL_ALIGN_CENTER : FL_ALIGN_LEFT;
    std::string plain = stripMnemonic(k.text);
    bool oneLine = strchr(k.text, '\n') == nullptr && fl_width(plain.c_str()) <= w.core.w;
    if (oneLine || w.core.h < 2 * u.lineH) {
        drawMnemonic(k.text, w.core, al, k.fg);
        return;
    }
    // Wrapped at blanks only, never inside a word ("port" stays with its number).
    fl_color(k.fg);
    fl_push_clip(w.core.x, w.core.y, w.core.w, w.core.h);
    int y = w.core.y;
    for (const std::string &line : wrapWords(plain, w.core.w)) {
        drawMnemonic(line.c_str(), {w.core.x, y, w.core.w, u.lineH}, al, k.fg);
        y += u.lineH;
    }
    fl_pop_clip();
}

void drawGroup(CtlWidget &w, const Look &k) {
    static_assert(kGroupFrame == 2, "the frame below is two lines");
    const Units &u = units();
    const Rect &c = w.core;
    int top = c.y + u.lineH / 2;
    fl_color(FL_DARK3);
    fl_rect(c.x, top, c.w - 1, c.h - (top - c.y) - 1);
    fl_color(FL_WHITE);
    fl_rect(c.x + 1, top + 1, c.w - 1, c.h - (top - c.y) - 1);
    std::string plain = stripMnemonic(k.text);
    if (!plain.empty()) {
        int tw = (int)fl_width(plain.c_str()) + 6;
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(c.x + 6, c.y, tw, u.lineH);
        drawMnemonic(k.text, {c.x + 9, c.y, tw, u.lineH}, FL_ALIGN_LEFT, k.fg);
    }
}

// The look of a text line with the control's caret and selection.
LineLook textLook(CtlWidget &w, const Look &k, const ShownLine &l, bool editable) {
    LineLook look;
    look.caret = l.toShown(k.info.caret);
    look.caretShown = k.focus && editable;
    look.enabled = k.en;
    uint32_t from, to;
    if (k.focus && selectionOf(w.hwnd(), &from, &to)) {
        look.selFrom = l.toShown(from);
        look.selTo = l.toShown(to);
    }
    return look;
}

void drawEntry(CtlWidget &w, const Look &k) {
    bool ro = (k.info.style & OV_ES_READONLY) != 0;
    drawSunken(w.drawn, (k.en && !ro) ? FL_WHITE : FL_BACKGROUND_COLOR);
    std::string text = k.text;
    ShownLine l = shownLine(k.info, text);
    LineLook look = textLook(w, k, l, !ro);
    look.centre = (k.info.style & OV_ES_CENTER) != 0;
    drawTextLine(w.core, l.text, look, &w.scrollCol);
}

void drawSpin(CtlWidget &w, const Look &k) {
    // Field and arrows inside the rect, the frame round the field.
    Rect ar = w.arrows();
    Rect box = {w.core.x, w.core.y, w.core.w - ar.w, w.core.h};
    bool ro = (k.info.style & OV_SPS_READONLY) != 0;
    drawSunken(box, k.en && !ro ? FL_WHITE : fl_rgb_color(0xf4, 0xf4, 0xf4));
    Rect textBox = inset(box, 2);
    LineLook look;
    look.enabled = k.en;
    drawTextLine(textBox, k.text, look, &w.scrollCol);
    if (k.focus) {
        drawFocusRect(inset(textBox, 1));
    }
    drawArrow({ar.x, ar.y, ar.w, ar.h / 2}, true, k.en);
    drawArrow({ar.x, ar.y + ar.h / 2, ar.w, ar.h - ar.h / 2}, false, k.en);
}

void drawComboList(CtlWidget &w, const Look &k, const Rect &ep) {
    const Units &u = units();
    Rect list = {w.core.x, ep.y + ep.h + 1, w.core.w, w.core.h - ep.h - 1};
    drawSunken(list, FL_WHITE);
    char buf[256];
    for (uint32_t i = 0; i < k.info.listCount; ++i) {
        Rect row = {list.x + 2, list.y + 2 + (int)i * u.lineH, list.w - 4, u.lineH};
        if (row.y + row.h > list.y + list.h) {
            break;
        }
        ovListQueryItem(w.hwnd(), i, buf, sizeof buf);
        if (i == k.info.selection) {
            fl_color(FL_SELECTION_COLOR);
            fl_rectf(row.x, row.y, row.w, row.h);
        }
        drawMnemonic(buf, {row.x + 2, row.y, row.w - 2, row.h}, FL_ALIGN_LEFT,
                     i == k.info.selection ? FL_WHITE : k.fg);
    }
}

void drawCombo(CtlWidget &w, const Look &k) {
    Rect ep = w.entryPart();
    bool simple = (k.info.style & OV_CBS_SIMPLE) != 0;
    bool pickOnly = (k.info.style & OV_CBS_DROPDOWNLIST) != 0;
    int bw = w.comboButtonW();
    Rect box = {ep.x, ep.y, ep.w - bw, ep.h};
    drawSunken(box, k.en && !pickOnly ? FL_WHITE : FL_BACKGROUND_COLOR);
    std::string text = k.text;
    ShownLine l = shownLine(k.info, text);
    drawTextLine(inset(box, 2), l.text, textLook(w, k, l, !pickOnly), &w.scrollCol);
    if (k.focus && pickOnly) {
        drawFocusRect(inset(box, 2));
    }
    if (simple) {
        drawComboList(w, k, ep);
    } else {
        drawArrow({ep.x + ep.w - bw, ep.y, bw, ep.h}, false, k.en);
    }
}

void drawCheck(CtlWidget &w, const Look &k) {
    const Units &u = units();
    const Rect &c = w.core;
    int s = std::min(c.h, u.lineH) - 2;
    Rect ind = {c.x + 1, c.y + (c.h - s) / 2, s, s};
    if (w.cls() == OV_CLASS_CHECKBOX) {
        drawSunken(ind, k.en ? FL_WHITE : FL_BACKGROUND_COLOR);
        if (k.info.checked) {
            fl_color(k.fg);
            fl_line_style(FL_SOLID, 2);
            fl_line(ind.x + 3, ind.y + s / 2, ind.x + s / 2 - 1, ind.y + s - 4, ind.x + s - 3, ind.y + 3);
            fl_line_style(0);
        }
    } else {
        fl_color(k.en ? FL_WHITE : FL_BACKGROUND_COLOR);
        fl_pie(ind.x, ind.y, s, s, 0, 360);
        fl_color(FL_DARK3);
        fl_arc(ind.x, ind.y, s, s, 0, 360);
        if (k.info.checked) {
            fl_color(k.fg);
            fl_pie(ind.x + s / 4, ind.y + s / 4, s - 2 * (s / 4), s - 2 * (s / 4), 0, 360);
        }
    }
    Rect tr = {ind.x + s + 5, c.y, c.w - s - 6, c.h};
    drawMnemonic(k.text, tr, FL_ALIGN_LEFT, k.fg);
    if (k.focus) {
        int tw = std::min(tr.w, (int)fl_width(stripMnemonic(k.text).c_str()) + 4);
        drawFocusRect({tr.x - 2, c.y + (c.h - u.lineH) / 2, tw, u.lineH});
    }
}

void drawButton(CtlWidget &w, const Look &k) {
    Rect b = w.core;
    if (k.info.style & OV_BS_DEFAULT) {
        fl_color(FL_BLACK);
        fl_rect(b.x, b.y, b.w, b.h);
        b = inset(b, 1);
    }
    if (w.pressed) {
        drawSunken(b, FL_BACKGROUND_COLOR);
    } else {
        drawRaised(b, FL_BACKGROUND_COLOR);
    }
    Rect tr = inset(b, 2);
    if (w.pressed) {
        tr.x += 1;
        tr.y += 1;
    }
    drawMnemonic(k.text, tr, FL_ALIGN_CENTER, k.fg);
    if (k.focus) {
        drawFocusRect(inset(b, 3));
    }
}

void drawEditor(CtlWidget &w, const Look &k) { w.drawMle(k.info, k.text); }

void drawIconCtl(CtlWidget &w, const Look &k) { drawIcon(k.info.icon, w.core); }

void drawNotebook(CtlWidget &w, const Look &k) {
    Rect pa = w.pageArea();
    drawRaised(inset(pa, -3), FL_BACKGROUND_COLOR);
    std::vector<Rect> ts = w.tabs();
    uint32_t sel = ovNbQuerySelected(w.hwnd());
    char buf[256];
    for (size_t i = 0; i < ts.size(); ++i) {
        uint32_t id = ovNbQueryPageId(w.hwnd(), (uint32_t)i);
        ovNbQueryTabText(w.hwnd(), id, buf, sizeof buf);
        Rect t = ts[i];
        bool on = id == sel;
        if (!on) {
            t.y += 2;
            t.h -= 2;
        }
        fl_color(on ? FL_BACKGROUND_COLOR : fl_rgb_color(0xb8, 0xb8, 0xb8));
        fl_rectf(t.x, t.y, t.w, t.h + (on ? 2 : 0));
        fl_color(FL_WHITE);
        fl_yxline(t.x, t.y + t.h, t.y);
        fl_xyline(t.x, t.y, t.x + t.w - 1);
        fl_color(FL_DARK3);
        fl_yxline(t.x + t.w - 1, t.y, t.y + t.h);
        drawMnemonic(buf, inset(t, 2), FL_ALIGN_CENTER, k.fg);
        if (on && k.focus) {
            drawFocusRect(inset(t, 3));
        }
    }
}

void drawFrameCtl(CtlWidget &w, const Look &k) {
    // A dialog or message box inside another frame gets a panel of its
    // own; notebook pages and their holders show the notebook's.
    OvHwnd p = k.info.parent;
    bool inNotebook = ovWinQueryClass(p) == OV_CLASS_NOTEBOOK ||
                      ovWinQueryClass(ovWinQueryParent(p)) == OV_CLASS_NOTEBOOK;
    if (!inNotebook) {
        drawRaised(w.core, FL_BACKGROUND_COLOR);
        fl_color(FL_DARK3);
        fl_rect(w.core.x, w.core.y, w.core.w, w.core.h);
    }
}

// ---- The mouse, per control class -------------------------------------------

int mouseButton(CtlWidget &w, int event) {
    OvHwnd h = w.hwnd();
    bool inside = w.drawn.contains(Fl::event_x(), Fl::event_y());
    if (event == FL_PUSH || event == FL_DRAG) {
        bool p = inside && ovWinIsEnabled(h) && Fl::event_button() == FL_LEFT_MOUSE;
        if (p != w.pressed) {
            w.pressed = p;
            w.redraw();
        }
        return 1;
    }
    if (event != FL_RELEASE || !w.pressed) {
        return 1;
    }
    w.pressed = false;
    w.redraw();
    if (!inside || Fl::event_button() != FL_LEFT_MOUSE) {
        return 1;
    }
    // A click moves the focus as on the system, except for help buttons
    // and buttons that never take it; nothing of this widget is used
    // after the click, which may run a dialog or destroy the control.
    uint32_t style = ovWinQueryStyle(h);
    if (!(style & (OV_BS_NOFOCUS | OV_BS_HELP))) {
        ovUserFocus(h);
    }
    if (ovWinIsWindow(h)) {
        ovUserClick(h);
    }
    state().dirty = true;
    return 1;
}

// The mouse in a line of text whose first character starts at pixel x0
// (mouseOnText says what it does).
int mouseTextLine(CtlWidget &w, int event, int x0) {
    OvHwnd h = w.hwnd();
    OvWinInfo info;
    if (!ovWinQueryInfo(h, &info)) {
        return 1;
    }
    fl_font(FL_HELVETICA, units().fontSize);
    std::string text = ovWinTextPtr(h);
    ShownLine l = shownLine(info, text);
    return mouseOnText(h, event, l.toModel(indexAt(l.text, Fl::event_x() - x0)));
}

int mouseEntry(CtlWidget &w, int event) {
    if (event != FL_PUSH && event != FL_DRAG && event != FL_RELEASE) {
        return 1;
    }
    return mouseTextLine(w, event, w.core.x + 2 - w.scrollCol);
}

int mouseEditor(CtlWidget &w, int event) { return w.handleMle(event); }

int mouseSpin(CtlWidget &w, int event) {
    OvHwnd h = w.hwnd();
    if (event == FL_MOUSEWHEEL && Fl::event_dy() != 0) {
        ovUserFocus(h);
        ovUserSpin(h, Fl::event_dy() < 0 ? 1 : -1);
        return 1;
    }
    if (event != FL_PUSH) {
        return 1;
    }
    Rect ar = w.arrows();
    ovUserFocus(h);
    if (ar.contains(Fl::event_x(), Fl::event_y())) {
        ovUserSpin(h, Fl::event_y() < ar.y + ar.h / 2 ? 1 : -1);
    }
    return 1;
}

int mouseCombo(CtlWidget &w, int event) {
    OvHwnd h = w.hwnd();
    uint32_t style = ovWinQueryStyle(h);
    Rect ep = w.entryPart();
    bool simple = (style & OV_CBS_SIMPLE) != 0;
    bool pickOnly = (style & OV_CBS_DROPDOWNLIST) != 0;
    int ex = Fl::event_x(), ey = Fl::event_y();
    bool onButton = !simple && ex >= ep.x + ep.w - w.comboButtonW() && ep.contains(ex, ey);
    bool inText = ep.contains(ex, ey) && !onButton && !pickOnly;
    if (event != FL_PUSH) {
        // Selecting in the entry part goes on where it started.
        return (event == FL_DRAG || event == FL_RELEASE) && !pickOnly ? mouseTextLine(w, event, ep.x + 4 - w.scrollCol)
                                                                      : 1;
    }
    if (inText) {
        return mouseTextLine(w, event, ep.x + 4 - w.scrollCol);
    }
    ovUserFocus(h);
    if (!ovWinIsWindow(h)) {
        return 1;
    }
    if (simple && !ep.contains(ex, ey)) {
        int row = (ey - (ep.y + ep.h + 3)) / units().lineH;
        if (row >= 0 && (uint32_t)row < ovListQueryCount(h)) {
            ovUserSelect(h, (uint32_t)row);
        }
        return 1;
    }
    if (Fl::event_button() == FL_LEFT_MOUSE) {
        w.openList();
    }
    return 1;
}

int mouseNotebook(CtlWidget &w, int event) {
    if (event != FL_PUSH) {
        return 1;
    }
    std::vector<Rect> ts = w.tabs();
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].contains(Fl::event_x(), Fl::event_y())) {
            ovUserSelectPage(w.hwnd(), ovNbQueryPageId(w.hwnd(), (uint32_t)i));
            break;
        }
    }
    return 1;
}

// Each control class: how it is drawn and what the mouse does to it (none:
// it takes no input).
struct ClassView {
    uint32_t cls;
    void (*draw)(CtlWidget &, const Look &);
    int (*mouse)(CtlWidget &, int event);
};
const ClassView kViews[] = {
    {OV_CLASS_LABEL, drawLabel, nullptr},
    {OV_CLASS_GROUPBOX, drawGroup, nullptr},
    {OV_CLASS_ENTRY, drawEntry, mouseEntry},
    {OV_CLASS_SPIN, drawSpin, mouseSpin},
    {OV_CLASS_COMBO, drawCombo, mouseCombo},
    {OV_CLASS_CHECKBOX, drawCheck, mouseButton},
    {OV_CLASS_RADIO, drawCheck, mouseButton},
    {OV_CLASS_PUSHBUTTON, drawButton, mouseButton},
    {OV_CLASS_MLE, drawEditor, mouseEditor},
    {OV_CLASS_ICON, drawIconCtl, nullptr},
    {OV_CLASS_NOTEBOOK, drawNotebook, mouseNotebook},
    {OV_CLASS_FRAME, drawFrameCtl, nullptr},
};

const ClassView *viewOf(uint32_t cls) {
    for (const ClassView &v : kViews) {
        if (v.cls == cls) {
            return &v;
        }
    }
    return nullptr;
}

}  // namespace

int CtlWidget::comboButtonW() const {
    if (ovWinQueryStyle(h_) & OV_CBS_SIMPLE) {
        return 0;
    }
    return std::min(entryPart().h, kScrollBar + 2);
}

void CtlWidget::draw() {
    OvWinInfo info;
    const ClassView *v = viewOf(cls_);
    if (v == nullptr || !ovWinQueryInfo(h_, &info)) {
        return;
    }
    fl_font(FL_HELVETICA, units().fontSize);
    bool focus = info.focused && takesInput(topFrameOf(h_));
    Look k = {info, ovWinTextPtr(h_), focus, info.enabled, info.enabled ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR};
    v->draw(*this, k);
}

int CtlWidget::handle(int event) {
    const ClassView *v = viewOf(cls_);
    if (v == nullptr || v->mouse == nullptr) {
        return 0;   // labels, group boxes, icons and frames take no input
    }
    switch (event) {
    case FL_ENTER: case FL_LEAVE: case FL_MOVE:
        return 1;
    case FL_PUSH: case FL_DRAG: case FL_RELEASE: case FL_MOUSEWHEEL:
        break;
    default:
        return 0;
    }
    if (!takesInput(topFrameOf(h_))) {
        return 1;   // another dialog is modal over this one
    }
    state().dirty = true;
    return v->mouse(*this, event);
}

void CtlWidget::openList() {
    OvHwnd h = h_;
    uint32_t count = ovListQueryCount(h);
    if (count == 0 || window() == nullptr) {
        return;
    }
    std::vector<std::string> items(count);
    std::vector<Fl_Menu_Item> menu(count + 1);
    char buf[256];
    for (uint32_t i = 0; i < count; ++i) {
        ovListQueryItem(h, i, buf, sizeof buf);
        items[i] = buf;
    }
    for (uint32_t i = 0; i <= count; ++i) {
        memset(&menu[i], 0, sizeof menu[i]);
        if (i < count) {
            menu[i].text = items[i].c_str();
            menu[i].labelsize_ = (Fl_Fontsize)units().fontSize;
        }
    }
    // The toolkit places the list relative to the window of the current
    // event, which is not this one for a key pressed over another window.
    Rect ep = entryPart();
    int dx = window()->x() - (Fl::event_x_root() - Fl::event_x());
    int dy = window()->y() - (Fl::event_y_root() - Fl::event_y());
    state().popup = h;
    dumpNow();
    const Fl_Menu_Item *picked = menu[0].pulldown(ep.x + dx, ep.y + dy, ep.w, ep.h, nullptr, nullptr);
    state().popup = 0;
    if (picked != nullptr && ovWinIsWindow(h)) {
        ovUserSelect(h, (uint32_t)(picked - menu.data()));
    }
    state().dirty = true;
}

}  // namespace ovx
