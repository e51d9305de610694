// Text editing of the X11 renderer: what the keyboard, an input method and
// the clipboard put into entry fields, combination boxes and editors.
//
// The model takes text one octet per key message; texts are UTF-8. So a
// character of several octets is sent octet by octet, and only when all of
// it fits under the field's limit; should a filter take part of it, what
// went in is taken out again. BackSpace and Delete send one key per octet
// of the character they remove. The selection (an anchor and the model's
// insertion point) lives here, as the model has none; it is offered as the
// X primary selection, and Ctrl+C / Ctrl+X put it on the clipboard.
#include <FL/Fl.H>

#include <algorithm>
#include <cstring>
#include <string>

#include "x11render.h"

namespace ovx {

namespace {

bool isReadOnly(const OvWinInfo &info) {
    switch (info.cls) {
    case OV_CLASS_ENTRY: return (info.style & OV_ES_READONLY) != 0;
    case OV_CLASS_MLE: return (info.style & OV_MLS_READONLY) != 0;
    case OV_CLASS_COMBO: return (info.style & OV_CBS_DROPDOWNLIST) != 0;
    default: return true;
    }
}

// Sends one octet as a typed key; whether the text changed.
bool typeOctet(OvHwnd h, char c) {
    std::string before = ovWinTextPtr(h);
    char one[2] = {c, '\0'};
    ovUserType(h, one);
    return ovWinIsWindow(h) && before != ovWinTextPtr(h);
}

// Sends `count` presses of a virtual key while each changes the text.
void pressWhileChanging(OvHwnd h, uint32_t vk, size_t count) {
    for (size_t i = 0; i < count && ovWinIsWindow(h); ++i) {
        std::string before = ovWinTextPtr(h);
        ovUserKey(h, vk);
        if (before == ovWinTextPtr(h)) {
            break;
        }
    }
}

}  // namespace

size_t u8Length(const std::string &t, size_t at) {
    if (at >= t.size()) {
        return 0;
    }
    unsigned char c = (unsigned char)t[at];
    size_t n = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 1;
    if (at + n > t.size()) {
        return 1;
    }
    for (size_t i = 1; i < n; ++i) {
        if (((unsigned char)t[at + i] & 0xc0) != 0x80) {
            return 1;   // a broken sequence: its octets count one by one
        }
    }
    return n;
}

size_t u8Next(const std::string &t, size_t at) {
    return at >= t.size() ? t.size() : at + u8Length(t, at);
}

size_t u8Prev(const std::string &t, size_t at) {
    at = std::min(at, t.size());
    if (at == 0) {
        return 0;
    }
    // Back over continuation octets to the lead whose sequence ends here.
    size_t lead = at - 1;
    while (lead > 0 && at - lead < 4 && ((unsigned char)t[lead] & 0xc0) == 0x80) {
        --lead;
    }
    return u8Length(t, lead) == at - lead ? lead : at - 1;
}

size_t u8Count(const std::string &t, size_t octets) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(octets, t.size()); i = u8Next(t, i)) {
        ++n;
    }
    return n;
}

size_t u8Skip(const std::string &t, size_t chars) {
    size_t at = 0;
    for (size_t i = 0; i < chars && at < t.size(); ++i) {
        at = u8Next(t, at);
    }
    return at;
}

bool isTextControl(OvHwnd h) {
    uint32_t c = ovWinQueryClass(h);
    return c == OV_CLASS_ENTRY || c == OV_CLASS_MLE || c == OV_CLASS_COMBO;
}

bool selectionOf(OvHwnd h, uint32_t *from, uint32_t *to) {
    const State &s = state();
    OvWinInfo info;
    if (h == 0 || s.selHwnd != h || !ovWinQueryInfo(h, &info)) {
        return false;
    }
    uint32_t len = (uint32_t)ovWinQueryTextLength(h);
    if (info.caret != s.selCaret || len != s.selLength) {
        return false;   // typed, erased or moved since: the selection is gone
    }
    uint32_t a = std::min(s.selAnchor, len), c = info.caret;
    *from = std::min(a, c);
    *to = std::max(a, c);
    return *from < *to;
}

void clearSelection() {
    state().selHwnd = 0;
}

void selectTo(OvHwnd h, uint32_t pos, bool extend) {
    State &s = state();
    OvWinInfo info;
    if (!ovWinQueryInfo(h, &info)) {
        return;
    }
    uint32_t from, to;
    if (!extend || (!selectionOf(h, &from, &to) && !(s.selHwnd == h && s.selCaret == info.caret))) {
        s.selAnchor = extend ? info.caret : pos;
    }
    s.selHwnd = h;
    ovUserSetCaret(h, pos);
    if (ovWinQueryInfo(h, &info)) {
        s.selCaret = info.caret;
        s.selLength = (uint32_t)ovWinQueryTextLength(h);
    }
    s.dirty = true;
}

void offerSelection(OvHwnd h) {
    uint32_t from, to;
    OvWinInfo info;
    if (!selectionOf(h, &from, &to) || !ovWinQueryInfo(h, &info)) {
        return;
    }
    if (info.cls == OV_CLASS_ENTRY && (info.style & OV_ES_UNREADABLE)) {
        return;     // a password is never handed out
    }
    std::string t = ovWinTextPtr(h);
    Fl::copy(t.c_str() + from, (int)(to - from), 0);
}

void copySelection(OvHwnd h) {
    uint32_t from, to;
    OvWinInfo info;
    if (!selectionOf(h, &from, &to) || !ovWinQueryInfo(h, &info) ||
        (info.cls == OV_CLASS_ENTRY && (info.style & OV_ES_UNREADABLE))) {
        return;
    }
    std::string t = ovWinTextPtr(h);
    Fl::copy(t.c_str() + from, (int)(to - from), 1);
}

bool eraseSelection(OvHwnd h) {
    uint32_t from, to;
    if (!selectionOf(h, &from, &to)) {
        return false;
    }
    clearSelection();
    ovUserSetCaret(h, to);
    pressWhileChanging(h, OV_VK_BACKSPACE, to - from);
    return true;
}

void eraseChar(OvHwnd h, bool before) {
    if (eraseSelection(h)) {
        return;
    }
    OvWinInfo info;
    if (!ovWinQueryInfo(h, &info)) {
        return;
    }
    std::string t = ovWinTextPtr(h);
    size_t at = std::min<size_t>(info.caret, t.size());
    if (before) {
        pressWhileChanging(h, OV_VK_BACKSPACE, at - u8Prev(t, at));
    } else if (at < t.size()) {
        pressWhileChanging(h, OV_VK_DELETE, u8Next(t, at) - at);
    } else {
        ovUserKey(h, OV_VK_DELETE);     // nothing to delete: the key as it is
    }
}

void stepCaret(OvHwnd h, int dir, bool extend) {
    OvWinInfo info;
    if (!ovWinQueryInfo(h, &info)) {
        return;
    }
    uint32_t from, to;
    if (!extend && selectionOf(h, &from, &to)) {
        clearSelection();
        ovUserSetCaret(h, dir < 0 ? from : to);
        return;
    }
    std::string t = ovWinTextPtr(h);
    size_t at = std::min<size_t>(info.caret, t.size());
    size_t next = dir < 0 ? u8Prev(t, at) : u8Next(t, at);
    if (extend) {
        selectTo(h, (uint32_t)next, true);
    } else {
        clearSelection();
        ovUserSetCaret(h, (uint32_t)next);
    }
}

bool typeChar(OvHwnd h, const char *c, size_t n) {
    if (n == 0) {
        return false;
    }
    OvWinInfo info;
    if (!ovWinQueryInfo(h, &info)) {
        return false;
    }
    // A character that does not fit whole is refused whole; a single octet
    // goes to the model, which refuses it at the limit itself.
    if (n > 1 && isTextControl(h) && ovWinQueryTextLength(h) + n > info.limit) {
        return false;
    }
    size_t in = 0;
    while (in < n && typeOctet(h, c[in])) {
        ++in;
    }
    if (in > 0 && in < n && ovWinIsWindow(h)) {
        pressWhileChanging(h, OV_VK_BACKSPACE, in);     // never half a character
        return false;
    }
    return in == n;
}

void typeText(OvHwnd h, const char *text, size_t len, bool pasted) {
    OvWinInfo info;
    if (!ovWinQueryInfo(h, &info)) {
        return;
    }
    bool text_ = isTextControl(h);
    if (text_ && isReadOnly(info)) {
        return;
    }
    if (text_) {
        eraseSelection(h);
    }
    std::string t(text, len);
    for (size_t at = 0; at < t.size() && ovWinIsWindow(h); at = u8Next(t, at)) {
        size_t n = u8Length(t, at);
        char c = t[at];
        if (pasted && c == '\r') {
            continue;
        }
        if (pasted && c == '\n') {
            if (info.cls != OV_CLASS_MLE) {
                break;      // a field takes the first line of what is pasted
            }
            ovUserType(h, "\n");
            continue;
        }
        if (pasted && c == '\t' && info.cls != OV_CLASS_MLE) {
            c = ' ';
        }
        if (n == 1 && (((unsigned char)c < 0x20 && c != '\t') || c == 0x7f)) {
            continue;
        }
        if (n == 1) {
            typeChar(h, &c, 1);
        } else {
            typeChar(h, t.c_str() + at, n);
        }
        // Once full, nothing more can go in: every character is an octet at least.
        if (pasted && text_ && ovWinIsWindow(h) && ovWinQueryTextLength(h) >= info.limit) {
            break;
        }
    }
    state().dirty = true;
}

int mouseOnText(OvHwnd h, int event, uint32_t pos) {
    if (event == FL_RELEASE) {
        offerSelection(h);
        return 1;
    }
    if (event == FL_PUSH) {
        ovUserFocus(h);
        if (!ovWinIsWindow(h)) {
            return 1;
        }
    }
    if (event == FL_PUSH && Fl::event_button() == FL_MIDDLE_MOUSE) {
        clearSelection();
        ovUserSetCaret(h, pos);
        pasteInto(h, 0);
    } else if (Fl::event_button() == FL_LEFT_MOUSE || event == FL_DRAG) {
        selectTo(h, pos, event == FL_DRAG || (Fl::event_state() & FL_SHIFT));
    }
    return 1;
}

void pasteInto(OvHwnd h, int source) {
    State &s = state();
    auto it = s.tops.find(topFrameOf(h));
    if (it == s.tops.end() || !isTextControl(h)) {
        return;
    }
    s.pasteTarget = h;
    Fl::paste(*it->second, source);
}

void takePaste(const char *text, int len) {
    State &s = state();
    OvHwnd h = s.pasteTarget;
    s.pasteTarget = 0;
    if (h == 0 || text == nullptr || len <= 0 || !ovWinIsWindow(h) || !takesInput(topFrameOf(h))) {
        return;
    }
    typeText(h, text, (size_t)len, true);
}

}  // namespace ovx
