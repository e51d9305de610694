// Control classes of the model: their procedures (what a key does to an entry
// field, a multi-line editor, a spin button, a button) and the calls that set
// and read their state.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "model.h"

namespace ovw {

namespace {

// Guards insertChar and erase. The default answer is true, so a class that keeps no editable text
// refuses both. A drop-down list counts as read-only because its text is meant to follow the
// selection made in ovListSelect.
bool isReadOnly(const Win &w) {
    switch (w.cls) {
    case OV_CLASS_ENTRY: return (w.style & OV_ES_READONLY) != 0;
    case OV_CLASS_MLE: return (w.style & OV_MLS_READONLY) != 0;
    case OV_CLASS_COMBO: return (w.style & OV_CBS_DROPDOWNLIST) != 0;
    default: return true;
    }
}

// The insertion point: a position in the text, or the end.
size_t caretOf(const Win &w) {
    // SIZE_MAX is the stored form of "at the end", and min turns it into the real length. It also
    // covers a position left behind when ovEntrySetLimit shortens the text: caret 9 in a text cut
    // to 5 octets gives 5.
    return std::min(w.caret, w.text.size());
}

// Inserts one character at the insertion point; refused when read-only or
// full.
OvMResult insertChar(OvHwnd h, char c) {
    Win *w = findQuiet(h);
    if (w == nullptr || isReadOnly(*w)) {
        // A refused key still answers 1, so it counts as used and is not offered to the owner.
        return 1;
    }
    if (w->text.size() >= w->limit) {
        notifyOwner(h, OV_NOTE_OVERFLOW);
        return 1;
    }
    size_t at = caretOf(*w);
    w->text.insert(at, 1, c);
    // A caret at the end stays SIZE_MAX and so keeps following the text as it grows. Otherwise it
    // steps past the new character: "abc" with caret 1 and 'x' typed becomes "axbc" with caret 2.
    if (w->caret != SIZE_MAX) {
        w->caret = at + 1;
    }
    notifyChanged(h, OV_CHANGE_TEXT);
    notifyOwner(h, OV_NOTE_CHANGE);
    return 1;
}

// Deletes the character before (backspace) or at (delete) the insertion
// point.
OvMResult erase(OvHwnd h, bool before) {
    Win *w = findQuiet(h);
    if (w == nullptr || isReadOnly(*w)) {
        return 1;
    }
    size_t at = caretOf(*w);
    if (before) {
        // Nothing lies before the first character, so backspace ends here without any
        // notification, as delete does at the end of the text.
        if (at == 0) {
            return 1;
        }
        --at;
        if (w->caret != SIZE_MAX) {
            w->caret = at;
        }
    } else if (at >= w->text.size()) {
        return 1;
    }
    w->text.erase(at, 1);
    notifyChanged(h, OV_CHANGE_TEXT);
    notifyOwner(h, OV_NOTE_CHANGE);
    return 1;
}

// Moves the insertion point one character left or right. Read-only text allows this too, since
// only insertChar and erase ask isReadOnly.
OvMResult moveCaret(OvHwnd h, int dir) {
    Win *w = findQuiet(h);
    if (w == nullptr) {
        return 1;
    }
    size_t at = caretOf(*w);
    if (dir < 0 && at > 0) {
        w->caret = at - 1;
    } else if (dir > 0 && at < w->text.size()) {
        // Reaching the end stores SIZE_MAX instead of the number, so the caret stays at the end if
        // the text grows later. In "abc", moving right from 2 gives SIZE_MAX, and moving left from
        // there gives 2 again.
        w->caret = at + 1 == w->text.size() ? SIZE_MAX : at + 1;
    }
    notifyChanged(h, OV_CHANGE_TEXT);
    return 1;
}

// A spin button's text is derived from its value: the number itself, or the list item at that
// index. Code that changes value, items or limits must call this before notifying, or readers see
// the old text. An empty list gives empty text.
void spinTextUpdate(Win &w) {
    if (w.numeric) {
        w.text = std::to_string(w.value);
    } else if (w.value >= 0 && (size_t)w.value < w.items.size()) {
        w.text = w.items[(size_t)w.value];
    } else {
        w.text.clear();
    }
}

// Keys no control class uses go to the owner (the dialog).
OvMResult passUp(OvHwnd h, OvMParam p1, OvMParam p2) {
    Win *w = findQuiet(h);
    if (w == nullptr || w->owner == 0) {
        return 0;
    }
    return ovWinSendMsg(w->owner, OV_MSG_CHAR, p1, p2);
}

// Key handling shared by entry fields, multi-line editors and combos. Editing keys are used here
// and answered with 1; keys without a use go through passUp to the owner, whose answer is
// returned.
OvMResult textProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg != OV_MSG_CHAR) {
        return ovDefWinProc(h, msg, p1, p2);
    }
    // Releases are dropped, so one key stroke edits the text once.
    if (p1 & OV_KC_KEYUP) {
        return 0;
    }
    Win *w = findQuiet(h);
    if (w == nullptr) {
        return 0;
    }
    // Tested before OV_KC_CHAR, and every case returns, so a message carrying both flags is
    // handled once. A space, for example, is inserted only here and not again below.
    if (p1 & OV_KC_VIRTUALKEY) {
        switch (OV_MP_HI(p2)) {
        case OV_VK_BACKSPACE:
            return erase(h, true);
        case OV_VK_DELETE:
            return erase(h, false);
        case OV_VK_LEFT:
            return moveCaret(h, -1);
        case OV_VK_RIGHT:
            return moveCaret(h, 1);
        case OV_VK_ENTER:
            // A multi-line editor keeps Enter even when it is read-only, because insertChar then
            // answers 1 without changing the text. In the other classes Enter belongs to the
            // owner.
            if (w->cls == OV_CLASS_MLE) {
                return insertChar(h, '\n');
            }
            return passUp(h, p1, p2);
        case OV_VK_TAB:
            if (w->cls == OV_CLASS_MLE && (w->style & OV_MLS_IGNORETAB) == 0) {
                return insertChar(h, '\t');
            }
            return passUp(h, p1, p2);
        case OV_VK_SPACE:
            return insertChar(h, ' ');
        default:
            return passUp(h, p1, p2);
        }
    }
    if (p1 & OV_KC_CHAR) {
        char c = (char)OV_MP_LO(p2);
        // The cast matters where char is signed: octet 0xE4 would otherwise compare as -28 and be
        // passed up as a control character instead of being inserted.
        if ((unsigned char)c < 0x20 && c != '\t') {
            return passUp(h, p1, p2);
        }
        return insertChar(h, c);
    }
    return 0;
}

// Moves the value by one step and wraps at either end. Returns false, with no notification, when
// there is no window or nothing to step through.
bool spinStep(OvHwnd h, int32_t dir) {
    Win *w = findQuiet(h);
    if (w == nullptr) {
        return false;
    }
    if (w->numeric) {
        if (w->upper < w->lower) {
            return false;
        }
        // The sum is made in 64 bits, so a value at the top of the int32_t range can step without
        // overflowing. With limits 1 to 5, a step up from 5 gives 6, which is above upper and
        // wraps to 1.
        int64_t v = (int64_t)w->value + dir;
        if (v > w->upper) {
            v = w->lower;
        } else if (v < w->lower) {
            v = w->upper;
        }
        w->value = (int32_t)v;
    } else {
        if (w->items.empty()) {
            return false;
        }
        int64_t n = (int64_t)w->items.size();
        // Adding n before the second remainder is needed because % keeps the sign in C++. With 3
        // items, a step down from 0 gives -1 % 3 = -1, then 2, the last item; a step up from 2
        // gives 3 % 3 = 0.
        w->value = (int32_t)((((int64_t)w->value + dir) % n + n) % n);
    }
    // The text is brought up to date first, so an owner that asks for it on OV_NOTE_SPINCHANGE
    // gets the new one.
    spinTextUpdate(*w);
    notifyChanged(h, OV_CHANGE_TEXT | OV_CHANGE_STATE);
    notifyOwner(h, OV_NOTE_SPINCHANGE);
    return true;
}

OvMResult spinProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg != OV_MSG_CHAR || (p1 & OV_KC_KEYUP)) {
        return ovDefWinProc(h, msg, p1, p2);
    }
    if (p1 & OV_KC_VIRTUALKEY) {
        uint32_t vk = OV_MP_HI(p2);
        if (vk == OV_VK_UP || vk == OV_VK_DOWN) {
            // The result is ignored: an arrow key counts as used even when the button has nothing
            // to spin.
            spinStep(h, vk == OV_VK_UP ? 1 : -1);
            return 1;
        }
        return passUp(h, p1, p2);
    }
    // Spin buttons take no typed text in the model: the value changes only by
    // spinning or by the program.
    char c = (char)OV_MP_LO(p2);
    if ((unsigned char)c < 0x20) {
        return passUp(h, p1, p2);
    }
    return 1;
}

OvMResult buttonProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_CHAR && !(p1 & OV_KC_KEYUP)) {
        // Space can arrive as a virtual key or as a character. The character form is accepted only
        // without the virtual-key flag, so a message with both flags is judged by its key code
        // alone.
        bool space = ((p1 & OV_KC_VIRTUALKEY) && OV_MP_HI(p2) == OV_VK_SPACE) ||
                     ((p1 & OV_KC_CHAR) && !(p1 & OV_KC_VIRTUALKEY) && OV_MP_LO(p2) == ' ');
        if (space) {
            ovUserClick(h);
            return 1;
        }
        return passUp(h, p1, p2);
    }
    return ovDefWinProc(h, msg, p1, p2);
}

OvMResult plainProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    return ovDefWinProc(h, msg, p1, p2);
}

// Finds a window and checks that its class suits the call. Callers get nullptr both for a missing
// window and for a wrong class, and the latter also sets OV_ERROR_INVALID_PARAMETER.
Win *findOf(OvHwnd h, std::initializer_list<uint32_t> classes) {
    Win *w = find(h);
    if (w == nullptr) {
        return nullptr;
    }
    if (std::find(classes.begin(), classes.end(), w->cls) == classes.end()) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w;
}

// Returns the full length without the terminator, however much was copied, so a caller can detect
// a cut or ask for the length with a null buffer. "hello" into 4 octets stores "hel" and returns
// 5.
size_t copyOut(const std::string &t, char *buf, size_t size) {
    if (buf != nullptr && size > 0) {
        size_t n = std::min(t.size(), size - 1);
        memcpy(buf, t.data(), n);
        buf[n] = '\0';
    }
    return t.size();
}

}  // namespace

OvWinProc classProc(uint32_t cls) {
    switch (cls) {
    case OV_CLASS_ENTRY: case OV_CLASS_MLE: case OV_CLASS_COMBO:
        return textProc;
    case OV_CLASS_SPIN:
        return spinProc;
    case OV_CLASS_PUSHBUTTON: case OV_CLASS_CHECKBOX: case OV_CLASS_RADIO:
        return buttonProc;
    default:
        return plainProc;
    }
}

// Spins as a user would, one spinStep at a time, so the owner is notified for each step. i runs
// from 0 towards steps in either direction; 0 steps returns true without looking at the window.
// The first failing step ends the loop.
bool userSpin(OvHwnd h, int32_t steps) {
    bool ok = true;
    int32_t dir = steps >= 0 ? 1 : -1;
    for (int32_t i = 0; i != steps && ok; i += dir) {
        ok = spinStep(h, dir);
    }
    return ok;
}

}  // namespace ovw

using namespace ovw;

extern "C" {

bool ovEntrySetLimit(OvHwnd hwnd, uint32_t limit) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_ENTRY, OV_CLASS_MLE, OV_CLASS_COMBO});
    if (w == nullptr) {
        return false;
    }
    w->limit = limit;
    // The caret is left alone, since caretOf brings it back into the shortened text.
    if (w->text.size() > limit) {
        w->text.resize(limit);
        notifyChanged(hwnd, OV_CHANGE_TEXT);
    }
    return true;
}

uint32_t ovEntryQueryLimit(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_ENTRY, OV_CLASS_MLE, OV_CLASS_COMBO});
    return w != nullptr ? w->limit : 0;
}

// Combos are not accepted: their read-only state is the OV_CBS_DROPDOWNLIST style, which this call
// does not change.
bool ovEntrySetReadOnly(OvHwnd hwnd, bool readOnly) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_ENTRY, OV_CLASS_MLE});
    if (w == nullptr) {
        return false;
    }
    uint32_t bit = w->cls == OV_CLASS_ENTRY ? (uint32_t)OV_ES_READONLY : (uint32_t)OV_MLS_READONLY;
    w->style = readOnly ? (w->style | bit) : (w->style & ~bit);
    notifyChanged(hwnd, OV_CHANGE_STATE);
    return true;
}

bool ovBtnSetCheck(OvHwnd hwnd, bool checked) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_CHECKBOX, OV_CLASS_RADIO});
    if (w == nullptr) {
        return false;
    }
    if (w->checked != checked) {
        w->checked = checked;
        notifyChanged(hwnd, OV_CHANGE_STATE);
    }
    // Runs even when the button was already checked. Unchecking leaves the siblings as they are,
    // so a group can end up with none checked, for which ovBtnQueryCheckedRadio returns 0.
    if (checked) {
        uncheckGroupSiblings(hwnd);
    }
    return true;
}

bool ovBtnQueryCheck(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_CHECKBOX, OV_CLASS_RADIO});
    return w != nullptr && w->checked;
}

OvHwnd ovBtnQueryCheckedRadio(OvHwnd anyInGroup) {
    OV_WIN_LOCK;
    Win *w = findOf(anyInGroup, {OV_CLASS_RADIO});
    if (w == nullptr) {
        return 0;
    }
    for (Win *c : radioGroup(*w)) {
        if (c->cls == OV_CLASS_RADIO && c->checked) {
            return c->h;
        }
    }
    return 0;
}

bool ovSpinSetLimits(OvHwnd hwnd, int32_t lower, int32_t upper) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_SPIN});
    if (w == nullptr) {
        return false;
    }
    // Must come before std::clamp below, whose behaviour is undefined when the lower bound exceeds
    // the upper.
    if (lower > upper) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return false;
    }
    w->numeric = true;
    w->items.clear();
    w->lower = lower;
    w->upper = upper;
    // The old value is kept as far as it fits, even if it was a list index: index 0 with new
    // limits 5 to 10 becomes 5.
    w->value = std::clamp(w->value, lower, upper);
    spinTextUpdate(*w);
    notifyChanged(hwnd, OV_CHANGE_TEXT | OV_CHANGE_LIST);
    return true;
}

bool ovSpinSetList(OvHwnd hwnd, const char *const *items, uint32_t count) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_SPIN});
    // A null array is accepted with a count of 0, which leaves an empty list and empty text.
    if (w == nullptr || (items == nullptr && count > 0)) {
        return false;
    }
    w->numeric = false;
    w->items.clear();
    for (uint32_t i = 0; i < count; ++i) {
        w->items.emplace_back(items[i] != nullptr ? items[i] : "");
    }
    w->value = 0;
    spinTextUpdate(*w);
    notifyChanged(hwnd, OV_CHANGE_TEXT | OV_CHANGE_LIST);
    return true;
}

bool ovSpinSetValue(OvHwnd hwnd, int32_t value) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_SPIN});
    if (w == nullptr) {
        return false;
    }
    // The value is a number within the limits or an index into the list. Unlike spinStep, this
    // refuses what is out of range instead of wrapping, and it sends the owner no
    // OV_NOTE_SPINCHANGE.
    bool ok = w->numeric ? (value >= w->lower && value <= w->upper)
                         : (value >= 0 && (size_t)value < w->items.size());
    if (!ok) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return false;
    }
    w->value = value;
    spinTextUpdate(*w);
    notifyChanged(hwnd, OV_CHANGE_TEXT | OV_CHANGE_STATE);
    return true;
}

int32_t ovSpinQueryValue(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_SPIN});
    return w != nullptr ? w->value : 0;
}

uint32_t ovSpinQueryCount(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_SPIN});
    if (w == nullptr) {
        return 0;
    }
    // Both limits are included, so 1 to 5 counts 5. The 64-bit difference avoids signed overflow
    // for limits far apart, such as -2000000000 and 2000000000.
    return w->numeric ? (uint32_t)((int64_t)w->upper - w->lower + 1) : (uint32_t)w->items.size();
}

size_t ovSpinQueryText(OvHwnd hwnd, char *buf, size_t size) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_SPIN});
    return copyOut(w != nullptr ? w->text : std::string(), buf, size);
}

uint32_t ovListInsert(OvHwnd hwnd, uint32_t index, const char *text) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    if (w == nullptr) {
        return OV_LIT_NONE;
    }
    size_t at = index == OV_LIT_END || index > w->items.size() ? w->items.size() : index;
    w->items.insert(w->items.begin() + (long)at, text != nullptr ? text : "");
    // Keeps the selection on the same item: with item 2 selected, an insertion at 1 or at 2 moves
    // it to 3.
    if (w->sel != OV_LIT_NONE && w->sel >= at) {
        ++w->sel;
    }
    notifyChanged(hwnd, OV_CHANGE_LIST);
    return (uint32_t)at;
}

bool ovListDelete(OvHwnd hwnd, uint32_t index) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    if (w == nullptr || index >= w->items.size()) {
        return false;
    }
    w->items.erase(w->items.begin() + index);
    // Deleting the selected item leaves nothing selected, while the combo's text is not touched
    // here. With item 3 selected, deleting item 1 moves the selection to 2.
    if (w->sel == index) {
        w->sel = OV_LIT_NONE;
    } else if (w->sel != OV_LIT_NONE && w->sel > index) {
        --w->sel;
    }
    notifyChanged(hwnd, OV_CHANGE_LIST);
    return true;
}

bool ovListDeleteAll(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    if (w == nullptr) {
        return false;
    }
    w->items.clear();
    w->sel = OV_LIT_NONE;
    notifyChanged(hwnd, OV_CHANGE_LIST);
    return true;
}

uint32_t ovListQueryCount(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    return w != nullptr ? (uint32_t)w->items.size() : 0;
}

size_t ovListQueryItem(OvHwnd hwnd, uint32_t index, char *buf, size_t size) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    // A bad index reads like an empty item: an empty string and length 0.
    if (w == nullptr || index >= w->items.size()) {
        return copyOut(std::string(), buf, size);
    }
    return copyOut(w->items[index], buf, size);
}

bool ovListSelect(OvHwnd hwnd, uint32_t index) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    if (w == nullptr) {
        return false;
    }
    // Clearing the selection leaves the text as it is and sends the owner no OV_NOTE_SELECT.
    if (index == OV_LIT_NONE) {
        w->sel = OV_LIT_NONE;
        notifyChanged(hwnd, OV_CHANGE_LIST);
        return true;
    }
    if (index >= w->items.size()) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return false;
    }
    w->sel = index;
    // Copied before the notifications, so the text set below does not depend on the list staying
    // unchanged while the owner is told.
    std::string t = w->items[index];
    notifyChanged(hwnd, OV_CHANGE_LIST);
    notifyOwner(hwnd, OV_NOTE_SELECT);
    setTextCut(hwnd, t, true);
    return true;
}

uint32_t ovListQuerySelection(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_COMBO});
    return w != nullptr ? w->sel : OV_LIT_NONE;
}

bool ovMleSetLimit(OvHwnd hwnd, uint32_t limit) {
    return ovEntrySetLimit(hwnd, limit);
}

size_t ovMleQueryLength(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_MLE});
    return w != nullptr ? w->text.size() : 0;
}

size_t ovMleExport(OvHwnd hwnd, char *buf, size_t size) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_MLE});
    return copyOut(w != nullptr ? w->text : std::string(), buf, size);
}

bool ovMleImport(OvHwnd hwnd, const char *text) {
    OV_WIN_LOCK;
    Win *w = findOf(hwnd, {OV_CLASS_MLE});
    if (w == nullptr) {
        return false;
    }
    std::string t;
    // "\r\n" pairs become the editor's own "\n".
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // Only the '\r' of a pair is skipped; the '\n' is added on the next round. A lone '\r'
        // stays, so "a\r\nb\rc" becomes "a\nb\rc". Reading p[1] stays within the string, as p[0]
        // is not the terminator.
        if (p[0] == '\r' && p[1] == '\n') {
            continue;
        }
        t.push_back(*p);
    }
    return setTextCut(hwnd, t, true);
}

}  // extern "C"
