// The controls of the X11 renderer: one widget class that draws each control
// class of the model from the model's state, and turns the mouse into the
// scripted user's calls (focus, click, spin, pick, page selection), so that
// the dialog procedures see what they see in the tests.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "x11render.h"

namespace ovx {

namespace {

const int kScrollBar = 14;  // width of a scroll bar and a spin arrow column

Rect inset(const Rect &r, int d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

// What a text field shows: stars for a password field.
std::string shownText(const OvWinInfo &info, const char *text) {
    std::string t = text != nullptr ? text : "";
    if (info.cls == OV_CLASS_ENTRY && (info.style & OV_ES_UNREADABLE)) {
        t.assign(t.size(), '*');
    }
    return t;
}

// Index of the character boundary nearest to pixel offset dx in t.
uint32_t indexAt(const std::string &t, int dx) {
    for (size_t i = 0; i < t.size(); ++i) {
        double left = fl_width(t.c_str(), (int)i);
        double right = fl_width(t.c_str(), (int)i + 1);
        if (dx < (left + right) / 2) {
            return (uint32_t)i;
        }
    }
    return (uint32_t)t.size();
}

// One line of text in a box: the shown text, scrolled so that the caret is
// inside, with the caret when the control has the focus.
void drawTextLine(const Rect &box, const std::string &t, uint32_t caret, bool caretShown, bool enabled,
                  bool centre, int *scroll) {
    const Units &u = units();
    int tw = (int)fl_width(t.c_str());
    int cx = (int)fl_width(t.c_str(), (int)std::min<size_t>(caret, t.size()));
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
    if (tw <= room && centre) {
        x = box.x + (box.w - tw) / 2;
    }
    int base = box.y + (box.h - u.lineH) / 2 + u.lineH - u.descent;
    fl_push_clip(box.x, box.y, box.w, box.h);
    fl_color(enabled ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
    fl_draw(t.c_str(), x, base);
    if (caretShown) {
        fl_color(FL_BLACK);
        int px = x + cx;
        fl_yxline(px, base - u.lineH + u.descent + 1, base + 1);
    }
    fl_pop_clip();
}

// Visual lines of a multi-line editor: (start, length) into the text, wrapped
// at the width when the editor wraps words.
struct VLine {
    size_t start, len;
};

std::vector<VLine> layoutLines(const std::string &t, bool wrap, int width) {
    std::vector<VLine> out;
    size_t pos = 0;
    while (true) {
        size_t end = t.find('\n', pos);
        size_t lineEnd = end == std::string::npos ? t.size() : end;
        size_t s = pos;
        if (!wrap || width <= 0) {
            out.push_back({s, lineEnd - s});
        } else {
            do {
                size_t n = lineEnd - s;
                if (fl_width(t.c_str() + s, (int)n) > width) {
                    // The longest prefix that fits, broken after a blank when there is one.
                    size_t fit = 1;
                    while (fit < n && fl_width(t.c_str() + s, (int)fit + 1) <= width) {
                        ++fit;
                    }
                    size_t brk = fit;
                    for (size_t k = fit; k > 0; --k) {
                        if (t[s + k - 1] == ' ') {
                            brk = k;
                            break;
                        }
                    }
                    n = brk;
                }
                out.push_back({s, n});
                s += n;
            } while (s < lineEnd);
        }
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return out;
}

struct MleGeom {
    Rect text, vbar, hbar;
    bool hasV = false, hasH = false;
};

MleGeom mleGeom(const Rect &core, uint32_t style) {
    MleGeom g;
    g.hasV = (style & OV_MLS_VSCROLL) != 0;
    g.hasH = mleHasHBar(style);
    Rect in = inset(core, 2);
    g.text = in;
    if (g.hasV) {
        g.text.w -= kScrollBar;
        g.vbar = {in.x + in.w - kScrollBar, in.y, kScrollBar, in.h - (g.hasH ? kScrollBar : 0)};
    }
    if (g.hasH) {
        g.text.h -= kScrollBar;
        g.hbar = {in.x, in.y + in.h - kScrollBar, in.w - (g.hasV ? kScrollBar : 0), kScrollBar};
    }
    return g;
}

void drawScrollBar(const Rect &bar, bool vertical, int first, int shown, int total, bool active) {
    fl_color(fl_rgb_color(0xe0, 0xe0, 0xe0));
    fl_rectf(bar.x, bar.y, bar.w, bar.h);
    int a = vertical ? bar.w : bar.h;
    Rect one = vertical ? Rect{bar.x, bar.y, bar.w, a} : Rect{bar.x, bar.y, a, bar.h};
    Rect two = vertical ? Rect{bar.x, bar.y + bar.h - a, bar.w, a} : Rect{bar.x + bar.w - a, bar.y, a, bar.h};
    if (vertical) {
        drawArrow(one, true, active);
        drawArrow(two, false, active);
    } else {
        drawRaised(one, FL_BACKGROUND_COLOR);
        drawRaised(two, FL_BACKGROUND_COLOR);
        fl_color(active ? FL_BLACK : FL_INACTIVE_COLOR);
        int cy = bar.y + bar.h / 2, s = std::max(2, a / 4);
        fl_polygon(one.x + a / 2 - s / 2 - 1, cy, one.x + a / 2 + s / 2, cy - s, one.x + a / 2 + s / 2, cy + s);
        fl_polygon(two.x + a / 2 + s / 2 + 1, cy, two.x + a / 2 - s / 2, cy - s, two.x + a / 2 - s / 2, cy + s);
    }
    int track = (vertical ? bar.h : bar.w) - 2 * a;
    if (total <= 0 || shown >= total || track <= 4) {
        return;
    }
    int len = std::max(6, track * shown / total);
    int at = (track - len) * first / std::max(1, total - shown);
    Rect thumb = vertical ? Rect{bar.x, bar.y + a + at, bar.w, len} : Rect{bar.x + a + at, bar.y, len, bar.h};
    drawRaised(thumb, FL_BACKGROUND_COLOR);
}

}  // namespace

bool mleHasHBar(uint32_t style) {
    return (style & OV_MLS_HSCROLL) != 0 && (style & OV_MLS_WORDWRAP) == 0;
}

// A group box draws a two-pixel etched frame at the edges of its rect, its
// top line through the middle of the label's line.
const int kGroupFrame = 2;

Rect groupInside(const Rect &core) {
    int lineH = units().lineH;
    int gap = kGroupFrame + 1;
    return {core.x + gap, core.y + lineH, std::max(0, core.w - 2 * gap), std::max(0, core.h - lineH - gap)};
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

void CtlWidget::draw() {
    OvWinInfo info;
    if (!ovWinQueryInfo(h_, &info)) {
        return;
    }
    const Units &u = units();
    fl_font(FL_HELVETICA, u.fontSize);
    const char *text = ovWinTextPtr(h_);
    OvHwnd top = topFrameOf(h_);
    bool focus = info.focused && takesInput(top);
    bool en = info.enabled;
    Fl_Color fg = en ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR;
    switch (cls_) {
    case OV_CLASS_LABEL: {
        Fl_Align al = (info.style & OV_SS_RIGHT) ? FL_ALIGN_RIGHT
                      : (info.style & OV_SS_CENTER) ? FL_ALIGN_CENTER : FL_ALIGN_LEFT;
        std::string plain = stripMnemonic(text);
        bool oneLine = strchr(text, '\n') == nullptr && fl_width(plain.c_str()) <= core.w;
        if (oneLine || core.h < 2 * u.lineH) {
            drawMnemonic(text, core, al, fg);
        } else {
            fl_color(fg);
            fl_push_clip(core.x, core.y, core.w, core.h);
            fl_draw(plain.c_str(), core.x, core.y, core.w, core.h,
                    (Fl_Align)(FL_ALIGN_TOP | al | FL_ALIGN_WRAP | FL_ALIGN_INSIDE), nullptr, 0);
            fl_pop_clip();
        }
        break;
    }
    case OV_CLASS_GROUPBOX: {
        static_assert(kGroupFrame == 2, "the frame below is two lines");
        int top = core.y + u.lineH / 2;
        fl_color(FL_DARK3);
        fl_rect(core.x, top, core.w - 1, core.h - (top - core.y) - 1);
        fl_color(FL_WHITE);
        fl_rect(core.x + 1, top + 1, core.w - 1, core.h - (top - core.y) - 1);
        std::string plain = stripMnemonic(text);
        if (!plain.empty()) {
            int tw = (int)fl_width(plain.c_str()) + 6;
            fl_color(FL_BACKGROUND_COLOR);
            fl_rectf(core.x + 6, core.y, tw, u.lineH);
            drawMnemonic(text, {core.x + 9, core.y, tw, u.lineH}, FL_ALIGN_LEFT, fg);
        }
        break;
    }
    case OV_CLASS_ENTRY: {
        bool ro = (info.style & OV_ES_READONLY) != 0;
        drawSunken(drawn, (en && !ro) ? FL_WHITE : FL_BACKGROUND_COLOR);
        bool centre = (info.style & OV_ES_CENTER) != 0;
        drawTextLine(core, shownText(info, text), info.caret, focus && !ro, en, centre, &scrollCol);
        break;
    }
    case OV_CLASS_SPIN: {
        // Field and arrows inside the rect, the frame round the field.
        Rect ar = arrows();
        Rect box = {core.x, core.y, core.w - ar.w, core.h};
        bool ro = (info.style & OV_SPS_READONLY) != 0;
        drawSunken(box, en && !ro ? FL_WHITE : fl_rgb_color(0xf4, 0xf4, 0xf4));
        Rect textBox = inset(box, 2);
        drawTextLine(textBox, text, 0, false, en, false, &scrollCol);
        if (focus) {
            drawFocusRect(inset(textBox, 1));
        }
        drawArrow({ar.x, ar.y, ar.w, ar.h / 2}, true, en);
        drawArrow({ar.x, ar.y + ar.h / 2, ar.w, ar.h - ar.h / 2}, false, en);
        break;
    }
    case OV_CLASS_COMBO: {
        Rect ep = entryPart();
        bool simple = (info.style & OV_CBS_SIMPLE) != 0;
        bool pickOnly = (info.style & OV_CBS_DROPDOWNLIST) != 0;
        int bw = simple ? 0 : std::min(ep.h, kScrollBar + 2);
        Rect box = inset({ep.x, ep.y, ep.w - bw, ep.h}, 0);
        drawSunken(box, en && !pickOnly ? FL_WHITE : FL_BACKGROUND_COLOR);
        drawTextLine(inset(box, 2), text, info.caret, focus && !pickOnly, en, false, &scrollCol);
        if (focus && pickOnly) {
            drawFocusRect(inset(box, 2));
        }
        if (!simple) {
            drawArrow({ep.x + ep.w - bw, ep.y, bw, ep.h}, false, en);
        } else {
            Rect list = {core.x, ep.y + ep.h + 1, core.w, core.h - ep.h - 1};
            drawSunken(list, FL_WHITE);
            char buf[256];
            for (uint32_t i = 0; i < info.listCount; ++i) {
                Rect row = {list.x + 2, list.y + 2 + (int)i * u.lineH, list.w - 4, u.lineH};
                if (row.y + row.h > list.y + list.h) {
                    break;
                }
                ovListQueryItem(h_, i, buf, sizeof buf);
                if (i == info.selection) {
                    fl_color(FL_SELECTION_COLOR);
                    fl_rectf(row.x, row.y, row.w, row.h);
                }
                drawMnemonic(buf, {row.x + 2, row.y, row.w - 2, row.h}, FL_ALIGN_LEFT,
                             i == info.selection ? FL_WHITE : fg);
            }
        }
        break;
    }
    case OV_CLASS_CHECKBOX:
    case OV_CLASS_RADIO: {
        int s = std::min(core.h, u.lineH) - 2;
        Rect ind = {core.x + 1, core.y + (core.h - s) / 2, s, s};
        if (cls_ == OV_CLASS_CHECKBOX) {
            drawSunken(ind, en ? FL_WHITE : FL_BACKGROUND_COLOR);
            if (info.checked) {
                fl_color(fg);
                fl_line_style(FL_SOLID, 2);
                fl_line(ind.x + 3, ind.y + s / 2, ind.x + s / 2 - 1, ind.y + s - 4, ind.x + s - 3, ind.y + 3);
                fl_line_style(0);
            }
        } else {
            fl_color(en ? FL_WHITE : FL_BACKGROUND_COLOR);
            fl_pie(ind.x, ind.y, s, s, 0, 360);
            fl_color(FL_DARK3);
            fl_arc(ind.x, ind.y, s, s, 0, 360);
            if (info.checked) {
                fl_color(fg);
                fl_pie(ind.x + s / 4, ind.y + s / 4, s - 2 * (s / 4), s - 2 * (s / 4), 0, 360);
            }
        }
        Rect tr = {ind.x + s + 5, core.y, core.w - s - 6, core.h};
        drawMnemonic(text, tr, FL_ALIGN_LEFT, fg);
        if (focus) {
            int tw = std::min(tr.w, (int)fl_width(stripMnemonic(text).c_str()) + 4);
            drawFocusRect({tr.x - 2, core.y + (core.h - u.lineH) / 2, tw, u.lineH});
        }
        break;
    }
    case OV_CLASS_PUSHBUTTON: {
        Rect b = core;
        if (info.style & OV_BS_DEFAULT) {
            fl_color(FL_BLACK);
            fl_rect(b.x, b.y, b.w, b.h);
            b = inset(b, 1);
        }
        if (pressed) {
            drawSunken(b, FL_BACKGROUND_COLOR);
        } else {
            drawRaised(b, FL_BACKGROUND_COLOR);
        }
        Rect tr = inset(b, 2);
        if (pressed) {
            tr.x += 1;
            tr.y += 1;
        }
        drawMnemonic(text, tr, FL_ALIGN_CENTER, fg);
        if (focus) {
            drawFocusRect(inset(b, 3));
        }
        break;
    }
    case OV_CLASS_MLE:
        drawMle(info, text);
        break;
    case OV_CLASS_ICON:
        drawIcon(info.icon, core);
        break;
    case OV_CLASS_NOTEBOOK: {
        Rect pa = pageArea();
        drawRaised(inset(pa, -3), FL_BACKGROUND_COLOR);
        std::vector<Rect> ts = tabs();
        uint32_t sel = ovNbQuerySelected(h_);
        char buf[256];
        for (size_t i = 0; i < ts.size(); ++i) {
            uint32_t id = ovNbQueryPageId(h_, (uint32_t)i);
            ovNbQueryTabText(h_, id, buf, sizeof buf);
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
            drawMnemonic(buf, inset(t, 2), FL_ALIGN_CENTER, fg);
            if (on && focus) {
                drawFocusRect(inset(t, 3));
            }
        }
        break;
    }
    case OV_CLASS_FRAME: {
        // A dialog or message box inside another frame gets a panel of its
        // own; notebook pages and their holders show the notebook's.
        OvHwnd p = info.parent;
        bool inNotebook = ovWinQueryClass(p) == OV_CLASS_NOTEBOOK ||
                          ovWinQueryClass(ovWinQueryParent(p)) == OV_CLASS_NOTEBOOK;
        if (!inNotebook) {
            drawRaised(core, FL_BACKGROUND_COLOR);
            fl_color(FL_DARK3);
            fl_rect(core.x, core.y, core.w, core.h);
        }
        break;
    }
    default:
        break;
    }
}

void CtlWidget::drawMle(const OvWinInfo &info, const char *text) {
    const Units &u = units();
    bool ro = (info.style & OV_MLS_READONLY) != 0;
    bool en = info.enabled;
    OvHwnd top = topFrameOf(h_);
    bool focus = info.focused && takesInput(top);
    MleGeom g = mleGeom(core, info.style);
    drawSunken(core, en && !ro ? FL_WHITE : fl_rgb_color(0xf4, 0xf4, 0xf4));
    std::string t = text;
    bool wrap = (info.style & OV_MLS_WORDWRAP) != 0;
    std::vector<VLine> lines = layoutLines(t, wrap, g.text.w - 4);
    int visible = std::max(1, g.text.h / u.lineH);
    // The caret's line, kept in view when the text or the caret moved.
    size_t caret = std::min<size_t>(info.caret, t.size());
    size_t cl = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (caret >= lines[i].start) {
            cl = i;
        }
    }
    if (seenCaret != caret || seenLength != t.size()) {
        seenCaret = caret;
        seenLength = t.size();
        if ((int)cl < scrollLine) {
            scrollLine = (int)cl;
        } else if ((int)cl >= scrollLine + visible) {
            scrollLine = (int)cl - visible + 1;
        }
    }
    scrollLine = std::max(0, std::min(scrollLine, std::max(0, (int)lines.size() - visible)));
    int widest = 0;
    for (const VLine &l : lines) {
        widest = std::max(widest, (int)fl_width(t.c_str() + l.start, (int)l.len));
    }
    if (wrap) {
        scrollCol = 0;
    }
    scrollCol = std::max(0, std::min(scrollCol, std::max(0, widest - g.text.w + 6)));
    fl_push_clip(g.text.x, g.text.y, g.text.w, g.text.h);
    fl_color(en ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
    for (int i = 0; i < visible + 1 && scrollLine + i < (int)lines.size(); ++i) {
        const VLine &l = lines[(size_t)(scrollLine + i)];
        std::string s = t.substr(l.start, l.len);
        for (char &c : s) {
            if (c == '\t') {
                c = ' ';
            }
        }
        int base = g.text.y + 1 + i * u.lineH + u.lineH - u.descent;
        fl_draw(s.c_str(), g.text.x + 2 - scrollCol, base);
        if (focus && !ro && (size_t)(scrollLine + i) == cl) {
            int cx = g.text.x + 2 - scrollCol + (int)fl_width(t.c_str() + l.start, (int)(caret - l.start));
            fl_color(FL_BLACK);
            fl_yxline(cx, base - u.lineH + u.descent + 1, base + 1);
            fl_color(en ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
        }
    }
    fl_pop_clip();
    if (g.hasV) {
        drawScrollBar(g.vbar, true, scrollLine, visible, (int)lines.size(), en);
    }
    if (g.hasH) {
        drawScrollBar(g.hbar, false, scrollCol, g.text.w, std::max(widest + 6, g.text.w), en && !wrap);
    }
    if (g.hasV && g.hasH) {
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(g.vbar.x, g.hbar.y, kScrollBar, kScrollBar);
    }
}

long CtlWidget::lineStep(int dir) const {
    OvWinInfo info;
    if (cls_ != OV_CLASS_MLE || !ovWinQueryInfo(h_, &info)) {
        return -1;
    }
    fl_font(FL_HELVETICA, units().fontSize);
    MleGeom g = mleGeom(core, info.style);
    std::string t = ovWinTextPtr(h_);
    std::vector<VLine> lines = layoutLines(t, (info.style & OV_MLS_WORDWRAP) != 0, g.text.w - 4);
    size_t caret = std::min<size_t>(info.caret, t.size());
    size_t cl = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (caret >= lines[i].start) {
            cl = i;
        }
    }
    long target = (long)cl + dir;
    if (target < 0 || target >= (long)lines.size()) {
        return -1;
    }
    int px = (int)fl_width(t.c_str() + lines[cl].start, (int)(caret - lines[cl].start));
    const VLine &l = lines[(size_t)target];
    return (long)(l.start + indexAt(t.substr(l.start, l.len), px));
}

int CtlWidget::handleMle(int event) {
    OvWinInfo info;
    if (!ovWinQueryInfo(h_, &info)) {
        return 0;
    }
    MleGeom g = mleGeom(core, info.style);
    int ex = Fl::event_x(), ey = Fl::event_y();
    const Units &u = units();
    if (event == FL_MOUSEWHEEL) {
        scrollLine += Fl::event_dy() * 3;
        scrollCol += Fl::event_dx() * 3 * u.lineH;
        redraw();
        return 1;
    }
    if (g.hasV && g.vbar.contains(ex, ey)) {
        int a = g.vbar.w;
        int page = std::max(1, g.text.h / u.lineH - 1);
        if (ey < g.vbar.y + a) {
            scrollLine -= 1;
        } else if (ey >= g.vbar.y + g.vbar.h - a) {
            scrollLine += 1;
        } else {
            scrollLine += ey < g.vbar.y + g.vbar.h / 2 ? -page : page;
        }
        redraw();
        return 1;
    }
    if (g.hasH && g.hbar.contains(ex, ey)) {
        scrollCol += ex < g.hbar.x + g.hbar.w / 2 ? -g.text.w / 2 : g.text.w / 2;
        redraw();
        return 1;
    }
    OvHwnd h = h_;
    ovUserFocus(h);
    // The insertion point from the click: the visual line, then the column.
    fl_font(FL_HELVETICA, u.fontSize);
    std::string t = ovWinTextPtr(h);
    std::vector<VLine> lines = layoutLines(t, (info.style & OV_MLS_WORDWRAP) != 0, g.text.w - 4);
    int row = scrollLine + (ey - g.text.y - 1) / u.lineH;
    if (row >= 0 && row < (int)lines.size()) {
        const VLine &l = lines[(size_t)row];
        uint32_t col = indexAt(t.substr(l.start, l.len), ex - g.text.x - 2 + scrollCol);
        ovUserSetCaret(h, (uint32_t)l.start + col);
    } else if (row >= (int)lines.size()) {
        ovUserSetCaret(h, (uint32_t)t.size());
    }
    return 1;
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

int CtlWidget::handle(int event) {
    switch (cls_) {
    case OV_CLASS_ENTRY: case OV_CLASS_MLE: case OV_CLASS_COMBO: case OV_CLASS_SPIN:
    case OV_CLASS_CHECKBOX: case OV_CLASS_RADIO: case OV_CLASS_PUSHBUTTON: case OV_CLASS_NOTEBOOK:
        break;
    default:
        return 0;   // labels, group boxes, icons and frames take no input
    }
    if (event != FL_PUSH && event != FL_DRAG && event != FL_RELEASE && event != FL_MOUSEWHEEL &&
        event != FL_ENTER && event != FL_LEAVE && event != FL_MOVE) {
        return 0;
    }
    if (event == FL_ENTER || event == FL_LEAVE || event == FL_MOVE) {
        return 1;
    }
    OvHwnd h = h_;
    if (!takesInput(topFrameOf(h))) {
        return 1;   // another dialog is modal over this one
    }
    state().dirty = true;
    int ex = Fl::event_x(), ey = Fl::event_y();
    bool inside = drawn.contains(ex, ey);
    switch (cls_) {
    case OV_CLASS_PUSHBUTTON: case OV_CLASS_CHECKBOX: case OV_CLASS_RADIO: {
        if (event == FL_PUSH || event == FL_DRAG) {
            bool p = inside && ovWinIsEnabled(h);
            if (p != pressed) {
                pressed = p;
                redraw();
            }
            return 1;
        }
        if (event != FL_RELEASE || !pressed) {
            return 1;
        }
        pressed = false;
        redraw();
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
    case OV_CLASS_MLE:
        if (event == FL_PUSH || event == FL_MOUSEWHEEL) {
            return handleMle(event);
        }
        return 1;
    case OV_CLASS_SPIN:
        if (event == FL_MOUSEWHEEL && Fl::event_dy() != 0) {
            ovUserFocus(h);
            ovUserSpin(h, Fl::event_dy() < 0 ? 1 : -1);
            return 1;
        }
        break;
    default:
        break;
    }
    if (event != FL_PUSH) {
        return 1;
    }
    switch (cls_) {
    case OV_CLASS_ENTRY: {
        ovUserFocus(h);
        OvWinInfo info;
        if (ovWinQueryInfo(h, &info)) {
            fl_font(FL_HELVETICA, units().fontSize);
            std::string t = shownText(info, ovWinTextPtr(h));
            ovUserSetCaret(h, indexAt(t, ex - core.x - 2 + scrollCol));
        }
        return 1;
    }
    case OV_CLASS_SPIN: {
        Rect ar = arrows();
        ovUserFocus(h);
        if (ar.contains(ex, ey)) {
            ovUserSpin(h, ey < ar.y + ar.h / 2 ? 1 : -1);
        }
        return 1;
    }
    case OV_CLASS_COMBO: {
        uint32_t style = ovWinQueryStyle(h);
        Rect ep = entryPart();
        bool simple = (style & OV_CBS_SIMPLE) != 0;
        int bw = simple ? 0 : std::min(ep.h, kScrollBar + 2);
        bool onButton = !simple && ex >= ep.x + ep.w - bw && ep.contains(ex, ey);
        bool pickOnly = (style & OV_CBS_DROPDOWNLIST) != 0;
        ovUserFocus(h);
        if (!ovWinIsWindow(h)) {
            return 1;
        }
        uint32_t count = ovListQueryCount(h);
        if (simple && !ep.contains(ex, ey)) {
            int row = (ey - (ep.y + ep.h + 3)) / units().lineH;
            if (row >= 0 && (uint32_t)row < count) {
                ovUserSelect(h, (uint32_t)row);
            }
            return 1;
        }
        if (!(onButton || pickOnly)) {
            fl_font(FL_HELVETICA, units().fontSize);
            ovUserSetCaret(h, indexAt(ovWinTextPtr(h), ex - ep.x - 4 + scrollCol));
            return 1;
        }
        openList();
        return 1;
    }
    case OV_CLASS_NOTEBOOK: {
        std::vector<Rect> ts = tabs();
        for (size_t i = 0; i < ts.size(); ++i) {
            if (ts[i].contains(ex, ey)) {
                ovUserSelectPage(h, ovNbQueryPageId(h, (uint32_t)i));
                break;
            }
        }
        return 1;
    }
    default:
        return 1;
    }
}

}  // namespace ovx
