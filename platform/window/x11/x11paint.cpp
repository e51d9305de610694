// Drawing helpers of the X11 renderer: mnemonic texts, boxes, arrows, the
// system icons and module icon resources.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "x11render.h"

namespace ovx {

// Drops every "~", so "Save ~as" gives "Save as"; there is no way to show a tilde itself. Null
// gives an empty string.
std::string stripMnemonic(const char *text) {
    std::string out;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '~') {
            continue;
        }
        out.push_back(*p);
    }
    return out;
}

// Returns the byte after the first "~" with its case unchanged, so callers fold case before
// comparing. The result is 0 for null text, no tilde, or a tilde at the very end.
char mnemonicOf(const char *text) {
    const char *t = text != nullptr ? strchr(text, '~') : nullptr;
    return (t != nullptr && t[1] != '\0') ? t[1] : 0;
}

// Measures and draws in the current fl_font, which the caller must have set; only the height and
// descent come from units(). Text wider than the rectangle is clipped.
void drawMnemonic(const char *text, const Rect &r, Fl_Align align, Fl_Color color) {
    std::string plain = stripMnemonic(text);
    const char *tilde = text != nullptr ? strchr(text, '~') : nullptr;
    // Nothing is removed before the first tilde, so its offset in the raw text is the marked
    // letter's index in the stripped one: 5 in "Save ~as", the "a" of "Save as".
    size_t at = tilde != nullptr ? (size_t)(tilde - text) : std::string::npos;
    fl_color(color);
    int tw = (int)fl_width(plain.c_str());
    int x = r.x;
    if (align & FL_ALIGN_RIGHT) {
        x = r.x + r.w - tw;
    } else if (!(align & FL_ALIGN_LEFT)) {
        x = r.x + (r.w - tw) / 2;
    }
    const Units &u = units();
    // Centres a line of text in the rectangle, then goes up from its bottom by the descent: with
    // r.h 24, lineH 16 and descent 4 the baseline is r.y + 16.
    int base = r.y + (r.h - u.lineH) / 2 + u.lineH - u.descent;
    fl_push_clip(r.x, r.y, r.w, r.h);
    fl_draw(plain.c_str(), x, base);
    // A tilde at the end gives an index equal to the length, with no letter to underline.
    if (at != std::string::npos && at < plain.size()) {
        int ux = x + (int)fl_width(plain.c_str(), (int)at);
        int uw = (int)fl_width(plain.c_str() + at, 1);
        fl_line(ux, base + 1, ux + uw - 1, base + 1);
    }
    fl_pop_clip();
}

void drawFocusRect(const Rect &r) {
    fl_color(FL_BLACK);
    fl_line_style(FL_DOT);
    fl_rect(r.x, r.y, r.w, r.h);
    // The line style outlasts this call, so without the reset later lines would be dotted too.
    fl_line_style(0);
}

namespace {
// A filled box with one colour along its top and left edges and another
// along its bottom and right ones.
void drawBevel(const Rect &r, Fl_Color fill, Fl_Color topLeft, Fl_Color bottomRight) {
    fl_color(fill);
    fl_rectf(r.x, r.y, r.w, r.h);
    fl_color(topLeft);
    fl_xyline(r.x, r.y, r.x + r.w - 1);
    fl_yxline(r.x, r.y, r.y + r.h - 1);
    // Drawn last, so the top right and bottom left corners, which both pairs of edges share, take
    // this colour.
    fl_color(bottomRight);
    fl_xyline(r.x, r.y + r.h - 1, r.x + r.w - 1);
    fl_yxline(r.x + r.w - 1, r.y, r.y + r.h - 1);
}
}  // namespace

void drawSunken(const Rect &r, Fl_Color fill) {
    drawBevel(r, fill, FL_DARK3, FL_WHITE);
    // A second dark line one pixel inside the top and left edges deepens the box; it lies over the
    // fill.
    fl_color(FL_BLACK);
    fl_xyline(r.x + 1, r.y + 1, r.x + r.w - 2);
    fl_yxline(r.x + 1, r.y + 1, r.y + r.h - 2);
}

void drawRaised(const Rect &r, Fl_Color fill) {
    drawBevel(r, fill, FL_WHITE, FL_DARK3);
}

void drawArrow(const Rect &r, bool up, bool active) {
    drawRaised(r, FL_BACKGROUND_COLOR);
    fl_color(active ? FL_BLACK : FL_INACTIVE_COLOR);
    int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    // A quarter of the shorter side, at least 2 so that the arrow survives in tiny boxes. A 16 by
    // 16 box gives s = 4: the base is 8 wide and the tip 3 above the centre.
    int s = std::max(2, std::min(r.w, r.h) / 4);
    if (up) {
        fl_polygon(cx - s, cy + s / 2, cx + s, cy + s / 2, cx, cy - s / 2 - 1);
    } else {
        fl_polygon(cx - s, cy - s / 2, cx + s, cy - s / 2, cx, cy + s / 2 + 1);
    }
}

// The four system icons, drawn as the system draws them: a round sign with
// a letter, a warning triangle.
void drawSystemIcon(uint32_t sysId, const Rect &r) {
    int s = std::min(r.w, r.h);
    int x = r.x + (r.w - s) / 2, y = r.y + (r.h - s) / 2;
    // Any id without a case below keeps this letter and the blue fill.
    const char *glyph = "i";
    Fl_Color fill = fl_rgb_color(0x20, 0x50, 0xc0);
    switch (sysId) {
    case OV_SYSICON_QUESTION: glyph = "?"; fill = fl_rgb_color(0x20, 0x80, 0x40); break;
    case OV_SYSICON_WARNING: glyph = "!"; fill = fl_rgb_color(0xf0, 0xc0, 0x00); break;
    case OV_SYSICON_ERROR: glyph = "X"; fill = fl_rgb_color(0xc0, 0x10, 0x10); break;
    default: break;
    }
    if (sysId == OV_SYSICON_WARNING) {
        fl_color(fill);
        fl_polygon(x + s / 2, y, x + s - 1, y + s - 1, x, y + s - 1);
        fl_color(FL_BLACK);
        fl_loop(x + s / 2, y, x + s - 1, y + s - 1, x, y + s - 1);
    } else {
        fl_color(fill);
        fl_pie(x, y, s, s, 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x, y, s, s, 0, 360);
    }
    // The caller may go on to draw text in its own font, so it is put back at the end.
    Fl_Font oldFont = fl_font();
    Fl_Fontsize oldSize = fl_size();
    fl_font(FL_HELVETICA_BOLD, std::max(8, s * 3 / 5));
    fl_color(sysId == OV_SYSICON_WARNING ? FL_BLACK : FL_WHITE);
    // The triangle is narrow at the top, so its letter sits s / 6 lower than centre, 5 pixels for
    // a side of 32.
    fl_draw(glyph, x, y + (sysId == OV_SYSICON_WARNING ? s / 6 : 0), s, s, FL_ALIGN_CENTER);
    fl_font(oldFont, oldSize);
}

namespace {

// "k=#000000 w=#ffffff" -> character -> colour.
std::map<char, uint32_t> parsePalette(const char *palette) {
    std::map<char, uint32_t> m;
    for (const char *p = palette != nullptr ? palette : ""; *p != '\0';) {
        // The tests run left to right and stop at the terminator, so a text ending after the key
        // is not read past its end.
        if (p[0] != ' ' && p[1] == '=' && p[2] == '#') {
            char key = p[0];
            char hex[7] = {};
            int n = 0;
            for (const char *q = p + 3; n < 6 && *q != '\0' && *q != ' '; ++q) {
                hex[n++] = *q;
            }
            // An entry with fewer than six characters after "#" is dropped; a repeated key keeps
            // its last colour.
            if (n == 6) {
                m[key] = (uint32_t)strtoul(hex, nullptr, 16);
            }
            p += 3 + n;
        } else {
            ++p;
        }
    }
    return m;
}

// Fl_RGB_Image points into rgba without copying it, so the vector must not be resized while the
// image lives. Declared second, the image is destroyed first.
struct IconPixels {
    std::vector<unsigned char> rgba;
    std::unique_ptr<Fl_RGB_Image> image;
};

// Builds the pixels once per resource address and keeps them, so a later change to the resource's
// contents would not show. The cache owns the result.
IconPixels *pixelsOf(const OvIconRes *res) {
    static std::map<const OvIconRes *, std::unique_ptr<IconPixels>> cache;
    auto it = cache.find(res);
    if (it != cache.end()) {
        return it->second.get();
    }
    auto px = std::make_unique<IconPixels>();
    std::map<char, uint32_t> pal = parsePalette(res->palette);
    // All zero means fully transparent: cells skipped below, short rows and missing rows stay that
    // way.
    px->rgba.assign((size_t)res->width * res->height * 4, 0);
    for (uint16_t row = 0; row < res->height && res->rows != nullptr; ++row) {
        const char *line = res->rows[row] != nullptr ? res->rows[row] : "";
        size_t len = strlen(line);
        for (uint16_t col = 0; col < res->width && col < len; ++col) {
            auto c = pal.find(line[col]);
            if (line[col] == ' ' || c == pal.end()) {
                continue;
            }
            // Four bytes a pixel, row by row: row 2, column 3 of a 32 wide icon starts at byte
            // 268.
            unsigned char *d = &px->rgba[((size_t)row * res->width + col) * 4];
            d[0] = (unsigned char)(c->second >> 16);
            d[1] = (unsigned char)(c->second >> 8);
            d[2] = (unsigned char)c->second;
            d[3] = 255;
        }
    }
    px->image = std::make_unique<Fl_RGB_Image>(px->rgba.data(), res->width, res->height, 4);
    // Taken before the move, which leaves px null.
    IconPixels *p = px.get();
    cache[res] = std::move(px);
    return p;
}

}  // namespace

void drawIconRes(const OvIconRes *res, const Rect &r) {
    if (res == nullptr || res->width == 0 || res->height == 0) {
        return;
    }
    IconPixels *px = pixelsOf(res);
    int s = std::min(r.w, r.h);
    if (s <= 0) {
        return;
    }
    // The cached image keeps its own size; this scaled copy is freed on return. It is always
    // square, so an icon of other proportions is stretched.
    std::unique_ptr<Fl_Image> scaled(px->image->copy(s, s));
    scaled->draw(r.x + (r.w - s) / 2, r.y + (r.h - s) / 2);
}

void drawIcon(OvHicon icon, const Rect &r) {
    if (icon == 0) {
        return;
    }
    // A nonzero system id selects the painted signs; 0 means the icon comes from a resource.
    if (uint32_t sys = ovIconQuerySystemId(icon)) {
        drawSystemIcon(sys, r);
    } else {
        drawIconRes(ovIconQueryRes(icon), r);
    }
}

// Returns the cached image at the resource's own size, or null without a usable resource. The
// cache still owns it, so the caller must not delete it.
Fl_RGB_Image *iconImage(OvHicon icon) {
    const OvIconRes *res = ovIconQueryRes(icon);
    if (res == nullptr || res->width == 0 || res->height == 0) {
        return nullptr;
    }
    return pixelsOf(res)->image.get();
}

}  // namespace ovx
