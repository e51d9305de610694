// Multi-line editors of the X11 renderer: their visual lines (wrapped at
// blanks when the editor wraps), scroll bars, drawing with the caret and
// the selection, and the mouse on them.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

#include "x11render.h"

namespace ovx {

namespace {

// Visual lines of a multi-line editor: (start, length) into the text, wrapped
// at the width when the editor wraps words.
struct VLine {
    // Octet offsets into the text, not characters. A newline belongs to no line: after one, the
    // next start is start + len + 1. After a wrap it is start + len, since the blank at the break
    // stays on the upper line.
    size_t start, len;
};

// Measures in whatever font FLTK has current, so editorLineStarts, lineStep and handleMle select
// theirs before calling. The result is never empty, as empty text still gives one line (0, 0);
// callers rely on that when they index the caret's line.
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
            // Runs at least once, so an empty line between two newlines still gets its entry.
            do {
                size_t n = lineEnd - s;
                if (fl_width(t.c_str() + s, (int)n) > width) {
                    // The longest prefix that fits, broken after a blank when there is one.
                    size_t fit = u8Next(t, s) - s;
                    // fit starts at one whole character and grows by whole characters. A width too
                    // narrow for even one still takes it, without which s would not advance and
                    // the loop would not end.
                    while (fit < n && fl_width(t.c_str() + s, (int)(u8Next(t, s + fit) - s)) <= width) {
                        fit = u8Next(t, s + fit) - s;
                    }
                    size_t brk = fit;
                    // Looks back from the longest fit for a break. In "hello world" with 8 octets
                    // fitting, k falls to 6, giving "hello " and "world". When no break is found
                    // brk stays at fit and the word is cut there.
                    for (size_t k = fit; k > 0; --k) {
                        if (breaksAt(t, s + k)) {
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
        // After a final newline pos equals t.size(), and the next pass adds an empty line: "ab\n"
        // gives (0, 2) and (3, 0). The caret behind that newline thus has a line of its own.
        pos = end + 1;
    }
    return out;
}

struct MleGeom {
    Rect text, vbar, hbar;
    bool hasV = false, hasH = false;
};

// Drawing, mouse hits and line stepping all take their rectangles from here, so they wrap at the
// same width. With both bars present each is shortened by kScrollBar, leaving a corner square that
// belongs to neither. A bar's rectangle is set only when its flag is.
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

// first, shown and total may be in any one unit: drawMle passes lines for the vertical bar and
// pixels for the horizontal one.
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
    // With a track of 100, 10 of 40 lines shown and first at 30, the thumb is 25 long and starts
    // at 75, so it ends exactly at the track's end.
    int len = std::max(6, track * shown / total);
    int at = (track - len) * first / std::max(1, total - shown);
    Rect thumb = vertical ? Rect{bar.x, bar.y + a + at, bar.w, len} : Rect{bar.x + a + at, bar.y, len, bar.h};
    drawRaised(thumb, FL_BACKGROUND_COLOR);
}

}  // namespace

// Word wrap wins over the scroll style, as wrapped lines are laid out to fit the width.
bool mleHasHBar(uint32_t style) {
    return (style & OV_MLS_HSCROLL) != 0 && (style & OV_MLS_WORDWRAP) == 0;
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
    // Takes the last line starting at or before the caret, so a caret on a wrap boundary belongs
    // to the lower line: with (0, 6) and (6, 5), caret 6 is on the second.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (caret >= lines[i].start) {
            cl = i;
        }
    }
    // Only a change brings the caret back into view; otherwise the wheel could not scroll away
    // from it. The length is compared too because Delete changes the text without moving the
    // caret.
    if (seenCaret != caret || seenLength != t.size()) {
        seenCaret = caret;
        seenLength = t.size();
        if ((int)cl < scrollLine) {
            scrollLine = (int)cl;
        } else if ((int)cl >= scrollLine + visible) {
            scrollLine = (int)cl - visible + 1;
        }
    }
    // handleMle adds to the scroll positions without checking them; they are brought into range
    // here and below, at each drawing.
    scrollLine = std::max(0, std::min(scrollLine, std::max(0, (int)lines.size() - visible)));
    int widest = 0;
    for (const VLine &l : lines) {
        widest = std::max(widest, (int)fl_width(t.c_str() + l.start, (int)l.len));
    }
    if (wrap) {
        scrollCol = 0;
    }
    // The 6 matches the total given to the horizontal bar, so the thumb reaches its end just when
    // scrollCol reaches its maximum.
    scrollCol = std::max(0, std::min(scrollCol, std::max(0, widest - g.text.w + 6)));
    uint32_t selFrom = 0, selTo = 0;
    bool haveSel = focus && selectionOf(h_, &selFrom, &selTo);
    fl_push_clip(g.text.x, g.text.y, g.text.w, g.text.h);
    fl_color(en ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
    // One line more than fits whole, so that a partly visible last line is drawn too; the clip
    // cuts it off.
    for (int i = 0; i < visible + 1 && scrollLine + i < (int)lines.size(); ++i) {
        const VLine &l = lines[(size_t)(scrollLine + i)];
        std::string s = t.substr(l.start, l.len);
        // One octet replaces one octet, so selection offsets into the line stay valid.
        for (char &c : s) {
            if (c == '\t') {
                c = ' ';
            }
        }
        int base = g.text.y + 1 + i * u.lineH + u.lineH - u.descent;
        fl_draw(s.c_str(), g.text.x + 2 - scrollCol, base);
        // Cuts the selection to this line and makes it relative to its start: 4 to 9 on the line
        // (6, 5) becomes 0 to 3.
        if (haveSel && selFrom < l.start + l.len && selTo > l.start) {
            drawSelected(s, std::max<size_t>(selFrom, l.start) - l.start, std::min<size_t>(selTo, l.start + l.len) - l.start,
                         g.text.x + 2 - scrollCol, base);
            fl_color(en ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
        }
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

// Empty for anything but a living multi-line editor. The offsets match the lines as drawn,
// including wrapped ones.
std::vector<size_t> editorLineStarts(const CtlWidget &w) {
    std::vector<size_t> out;
    OvWinInfo info;
    if (w.cls() != OV_CLASS_MLE || !ovWinQueryInfo(w.hwnd(), &info)) {
        return out;
    }
    fl_font(FL_HELVETICA, units().fontSize);
    MleGeom g = mleGeom(w.core, info.style);
    for (const VLine &l : layoutLines(ovWinTextPtr(w.hwnd()), (info.style & OV_MLS_WORDWRAP) != 0, g.text.w - 4)) {
        out.push_back(l.start);
    }
    return out;
}

// Returns the text offset dir visual lines away, or -1 when there is no such line; moving the
// caret is left to the caller. The column is kept in pixels, and is measured afresh from the caret
// each time, so passing through a short line loses the wider column.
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

// The bars react to a push alone, so a drag that strays over one goes on selecting text.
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
    if (event == FL_PUSH && g.hasV && g.vbar.contains(ex, ey)) {
        int a = g.vbar.w;
        // One line less than fits, so a page step keeps a line of the previous view.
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
    if (event == FL_PUSH && g.hasH && g.hbar.contains(ex, ey)) {
        // There is no separate case for the end arrows here: each half of the bar moves by half
        // the text width.
        scrollCol += ex < g.hbar.x + g.hbar.w / 2 ? -g.text.w / 2 : g.text.w / 2;
        redraw();
        return 1;
    }
    OvHwnd h = h_;
    // The insertion point at the mouse: the visual line, then the column.
    fl_font(FL_HELVETICA, u.fontSize);
    std::string t = ovWinTextPtr(h);
    std::vector<VLine> lines = layoutLines(t, (info.style & OV_MLS_WORDWRAP) != 0, g.text.w - 4);
    // With a line height of 16, scrollLine 5 and the mouse 50 pixels below the text's top, 49 / 16
    // is 3 and the row is 8. Above the text the position becomes 0, and below the last line it
    // stays at the text's end.
    int row = scrollLine + (ey - g.text.y - 1) / u.lineH;
    uint32_t pos = (uint32_t)t.size();
    if (ey < g.text.y) {
        pos = 0;
    } else if (row >= 0 && row < (int)lines.size()) {
        const VLine &l = lines[(size_t)row];
        // Undoes the offset drawMle draws with, text.x + 2 - scrollCol, to get a pixel column
        // within the line.
        pos = (uint32_t)l.start + indexAt(t.substr(l.start, l.len), ex - g.text.x - 2 + scrollCol);
    }
    return mouseOnText(h, event, pos);
}

}  // namespace ovx
