// Message boxes, icons and the beep. A message box is an ordinary frame of
// the model (text label, icon, one push button per answer) so that renderers
// draw it and the scripted user answers it like any dialog.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "model.h"

namespace ovw {
namespace {

// Builds message boxes out of ordinary windows, runs them modally and returns the id of the
// answer; it also hands out icon handles and passes beeps on. The style bits select a row of the
// button table, a system icon and the default button, and the frame keeps the style and the
// default for later queries. While the box runs, its window procedure turns a button's command
// into the dismissal that ends it. Loaded icons live in a map from handle to resource, while
// system icons are coded in the handle itself and have no entry there.
struct ButtonSet {
    uint32_t style;
    uint32_t ids[3];
    const char *texts[3];
};

const ButtonSet kButtonSets[] = {
    {OV_MB_OK, {OV_MBID_OK, 0, 0}, {"~OK", nullptr, nullptr}},
    {OV_MB_OKCANCEL, {OV_MBID_OK, OV_MBID_CANCEL, 0}, {"~OK", "~Cancel", nullptr}},
    {OV_MB_RETRYCANCEL, {OV_MBID_RETRY, OV_MBID_CANCEL, 0}, {"~Retry", "~Cancel", nullptr}},
    {OV_MB_YESNO, {OV_MBID_YES, OV_MBID_NO, 0}, {"~Yes", "~No", nullptr}},
    {OV_MB_YESNOCANCEL, {OV_MBID_YES, OV_MBID_NO, OV_MBID_CANCEL}, {"~Yes", "~No", "~Cancel"}},
    {OV_MB_ENTER, {OV_MBID_ENTER, 0, 0}, {"~Enter", nullptr, nullptr}},
};

// An unknown button style falls back to the first row, the lone OK button, so a box always has at
// least one button to answer with.
const ButtonSet &buttonsOf(uint32_t style) {
    for (const ButtonSet &b : kButtonSets) {
        if (b.style == (style & OV_MB_BUTTONMASK)) {
            return b;
        }
    }
    return kButtonSets[0];
}

uint32_t sysIconOf(uint32_t style) {
    switch (style & OV_MB_ICONMASK) {
    case OV_MB_ICONQUESTION: return OV_SYSICON_QUESTION;
    case OV_MB_ICONWARNING: return OV_SYSICON_WARNING;
    case OV_MB_ICONINFO: return OV_SYSICON_INFO;
    case OV_MB_ICONERROR: return OV_SYSICON_ERROR;
    default: return 0;
    }
}

OvMResult msgBoxProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    Win *f = findQuiet(h);
    if (f == nullptr) {
        return 0;
    }
    if (msg == OV_MSG_COMMAND) {
        // Escape (cancel) of a box without a Cancel button answers its
        // default button, as closing it would.
        uint32_t id = (uint32_t)p1;
        if (id == OV_MBID_CANCEL && ovWinFromId(h, OV_MBID_CANCEL) == 0) {
            id = f->defaultButton;
        }
        ovDlgDismiss(h, id);
        return 0;
    }
    return ovDefDlgProc(h, msg, p1, p2);
}

void answerDefault(OvHwnd h) {
    // The frame is looked up by handle again, so a box that is already gone is left alone.
    Win *f = findQuiet(h);
    if (f != nullptr) {
        ovDlgDismiss(h, f->defaultButton);
    }
}

struct IconEntry {
    const OvIconRes *res;
};
std::map<OvHicon, IconEntry> &icons() {
    static std::map<OvHicon, IconEntry> m;
    return m;
}
OvHicon g_nextIcon = 1;
// The top bit marks a system icon and the low bits carry its id, so id 2 would give 0x80000002,
// and masking the bit off gives 2 back.
const OvHicon kSysIconBase = 0x80000000u;

// Each line break character becomes one blank, and blanks at the end are dropped:
// "Full.\r\nRetry?\n" turns into "Full.", two blanks and "Retry?".
std::string oneLine(const std::string &s) {
    std::string out;
    for (char c : s) {
        out.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

}  // namespace
}  // namespace ovw

using namespace ovw;

extern "C" {

uint32_t ovMsgBox(OvHwnd parent, OvHwnd owner, const char *text, const char *title, uint32_t id,
                  uint32_t style) {
    OV_WIN_LOCK;
    Model &m = model();
    // A parent that is no window is replaced by the desktop and an unknown owner by none, so a
    // stale handle does not keep the message from being shown.
    if (parent == 0 || findQuiet(parent) == nullptr) {
        parent = OV_HWND_DESKTOP;
    }
    if (owner != 0 && findQuiet(owner) == nullptr) {
        owner = 0;
    }
    std::string t = text != nullptr ? text : "";
    std::string ti = title != nullptr ? title : "";
    // The box starts with the default window procedure. msgBoxProc takes over further down, once
    // the buttons and defaultButton it relies on exist.
    OvHwnd box = ovWinCreate(parent, OV_CLASS_FRAME, ti.c_str(), OV_FS_TITLEBAR | OV_FS_DLGBORDER,
                             60, 60, 200, 80, owner, id, ovDefWinProc, nullptr);
    if (box == 0) {
        return OV_MBID_ERROR;
    }
    uint32_t sys = sysIconOf(style);
    int textX = 8;
    if (sys != 0) {
        OvHwnd ic = ovWinCreate(box, OV_CLASS_ICON, nullptr, OV_SS_SYSICON, 8, 40, 20, 20, box,
                                OV_MBCTL_ICON, nullptr, nullptr);
        ovWinSetIcon(ic, ovIconSystem(sys));
        textX = 34;
    }
    // The label takes the width left beside the icon: 200 - 8 - 8 = 184 without one, 200 - 34 - 8
    // = 158 with one.
    ovWinCreate(box, OV_CLASS_LABEL, t.c_str(), 0, textX, 26, 200 - textX - 8, 48, box,
                OV_MBCTL_TEXT, nullptr, nullptr);
    const ButtonSet &bs = buttonsOf(style);
    uint32_t defIndex = (style & OV_MB_DEFBUTTON3) ? 2 : (style & OV_MB_DEFBUTTON2) ? 1 : 0;
    // A default that the button set does not have becomes the first button: OV_MB_YESNO with
    // OV_MB_DEFBUTTON3 gives index 2, whose id is 0, so Yes is the default.
    if (bs.ids[defIndex] == 0) {
        defIndex = 0;
    }
    for (int i = 0; i < 3 && bs.ids[i] != 0; ++i) {
        uint32_t bstyle = OV_WS_TABSTOP | (i == (int)defIndex ? (uint32_t)OV_BS_DEFAULT : 0u);
        // Buttons are 44 wide at x = 8, 56 and 104, so three of them end at 148, inside the 200 of
        // the frame. The box is their owner, which is where a click sends its command.
        ovWinCreate(box, OV_CLASS_PUSHBUTTON, bs.texts[i], bstyle, 8 + i * 48, 4, 44, 14, box,
                    bs.ids[i], nullptr, nullptr);
    }
    Win *f = findQuiet(box);
    f->msgBox = true;
    f->mbStyle = style;
    f->defaultButton = bs.ids[defIndex];
    f->lastFocus = ovWinFromId(box, bs.ids[defIndex]);
    f->proc = msgBoxProc;
    // The text goes to stderr only when neither a script, a script file nor a screen can present
    // it. haveScreen comes last because it may load a renderer, which the earlier tests make
    // needless.
    if (m.script == nullptr && getenv("ORVANE_USER_SCRIPT") == nullptr && !haveScreen()) {
        tell("%s: %s", ti.c_str(), oneLine(t).c_str());
    }
    uint32_t result = runModal(box, answerDefault);
    ovWinDestroy(box);
    return result;
}

bool ovMsgBoxQuery(OvHwnd frame, uint32_t *style) {
    OV_WIN_LOCK;
    Win *f = findQuiet(frame);
    if (f == nullptr || !f->msgBox) {
        return false;
    }
    // The style is optional, so a caller can pass null just to ask whether the frame is a message
    // box, as ovUserAnswer does.
    if (style != nullptr) {
        *style = f->mbStyle;
    }
    return true;
}

OvHicon ovIconLoad(OvHmod mod, uint32_t id) {
    OV_WIN_LOCK;
    const OvIconRes *r = ovModFindIcon(mod, id);
    if (r == nullptr) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The counter moves on with each load and ovIconDestroy does not turn it back, so loading the
    // same resource twice gives two handles that are destroyed separately.
    OvHicon h = g_nextIcon++;
    icons()[h] = {r};
    return h;
}

OvHicon ovIconSystem(uint32_t sysId) {
    if (sysId < OV_SYSICON_INFO || sysId > OV_SYSICON_ERROR) {
        return 0;
    }
    return kSysIconBase | sysId;
}

bool ovIconDestroy(OvHicon icon) {
    OV_WIN_LOCK;
    // System icons own no map entry, so destroying one succeeds and changes nothing.
    if (icon & kSysIconBase) {
        return true;
    }
    return icons().erase(icon) == 1;
}

const OvIconRes *ovIconQueryRes(OvHicon icon) {
    OV_WIN_LOCK;
    // A system icon is not found here and gives null; ovIconQuerySystemId is the call that
    // identifies it.
    auto it = icons().find(icon);
    return it != icons().end() ? it->second.res : nullptr;
}

uint32_t ovIconQuerySystemId(OvHicon icon) {
    return (icon & kSysIconBase) ? (icon & ~kSysIconBase) : 0;
}

bool ovWinSetIcon(OvHwnd hwnd, OvHicon icon) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    w->icon = icon;
    notifyChanged(hwnd, OV_CHANGE_ICON);
    return true;
}

OvHicon ovWinQueryIcon(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::icon);
}

void ovBeep(uint32_t frequencyHz, uint32_t durationMs) {
    OV_WIN_LOCK;
    Model &m = model();
    // Counted even when no renderer can sound it, so ovUserBeepCount works without a screen.
    ++m.beeps;
    if (m.renderer != nullptr && m.renderer->beep != nullptr) {
        m.renderer->beep(frequencyHz, durationMs);
    }
}

}  // extern "C"
