// Dialogs: frames built from module templates, their modal runs and results,
// and the default dialog processing (keys, commands, help).
#include <cstdio>
#include <map>

#include "model.h"

namespace ovw {

namespace {

// Results of frames that were destroyed while running modally.
std::map<OvHwnd, uint32_t> &lostResults() {
    static std::map<OvHwnd, uint32_t> m;
    return m;
}

// Takes the first child in child order that is a push button with OV_BS_DEFAULT. Whether it is
// enabled is not looked at here; the Enter key handling checks that itself.
OvHwnd defaultButton(OvHwnd frame) {
    Win *f = findQuiet(frame);
    if (f == nullptr) {
        return 0;
    }
    for (OvHwnd c : f->children) {
        Win *w = findQuiet(c);
        if (w != nullptr && w->cls == OV_CLASS_PUSHBUTTON && (w->style & OV_BS_DEFAULT)) {
            return c;
        }
    }
    return 0;
}

// A dir above 0 moves forward and anything else moves back, with wrapping at both ends.
void moveFocus(OvHwnd frame, int dir) {
    std::vector<OvHwnd> order = tabOrder(frame, true);
    if (order.empty()) {
        return;
    }
    OvHwnd cur = model().focus;
    size_t at = order.size();
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == cur) {
            at = i;
        }
    }
    size_t next;
    // The focus is not on a tab stop of this frame, so going forward enters at the first one and
    // going back enters at the last.
    if (at == order.size()) {
        next = dir > 0 ? 0 : order.size() - 1;
    } else {
        // Going back adds size - 1 rather than subtracting 1, which keeps the unsigned sum from
        // wrapping below zero. With 3 stops, back from 0 gives (0 + 3 + 2) % 3 = 2, and forward
        // from 2 gives (2 + 3 + 1) % 3 = 0.
        next = (at + order.size() + (size_t)(dir > 0 ? 1 : order.size() - 1)) % order.size();
    }
    ovWinSetFocus(order[next]);
}

// The cancel travels as a command through the frame's own procedure, which may refuse it; runModal
// then forces the result.
void cancelFallback(OvHwnd frame) {
    ovWinSendMsg(frame, OV_MSG_COMMAND, OV_DID_CANCEL, OV_CMDSRC_KEY);
}

}  // namespace

uint32_t runModal(OvHwnd frame, void (*fallback)(OvHwnd)) {
    Model &m = model();
    Win *f = find(frame);
    if (f == nullptr) {
        return OV_DID_ERROR;
    }
    OvHwnd prevActive = m.active, prevFocus = m.focus;
    f->modal = true;
    // The procedure may already have dismissed the frame during OV_MSG_INITDIALOG; such a frame
    // stays hidden.
    f->visible = !f->dismissed;
    notifyChanged(frame, OV_CHANGE_STATE);
    ovWinSetActive(frame);
    // Activation can run window procedures, so the old pointer may be stale and the frame is
    // looked up again.
    f = findQuiet(frame);
    if (f == nullptr || f->dismissed) {
        // Dismissed while it was initialised: nobody gets to act.
    } else if (m.script != nullptr) {
        m.script(frame, m.scriptCtx);
    } else if (runFileScript(frame)) {
        // acted from the script file
    } else if (haveScreen() && m.renderer->runModal != nullptr) {
        m.renderer->runModal(frame);
    } else {
        if (!f->msgBox) {
            tell("no screen to show dialog %u \"%s\" (set DISPLAY or ORVANE_USER_SCRIPT); cancelled",
                 f->templateId != 0 ? f->templateId : f->id, f->text.c_str());
        }
    }
    // Whoever acted may have dismissed or even destroyed the frame. The fallback runs only if it
    // is still there and undecided.
    f = findQuiet(frame);
    if (f != nullptr && !f->dismissed) {
        fallback(frame);
        f = findQuiet(frame);
        if (f != nullptr && !f->dismissed) {
            // The procedure ignored the fallback too. Marking the frame here ensures that the
            // modal run ends with a definite result.
            f->dismissed = true;
            f->result = OV_DID_CANCEL;
        }
    }
    uint32_t result;
    if (f != nullptr) {
        result = f->result;
        f->modal = false;
    } else {
        // The Win record is gone, so the result comes from the entry kept by handle. A frame
        // destroyed without being dismissed has no entry and counts as cancelled.
        auto it = lostResults().find(frame);
        result = it != lostResults().end() ? it->second : (uint32_t)OV_DID_CANCEL;
        lostResults().erase(frame);
    }
    // The earlier active and focus windows are put back only if they still exist. The fields are
    // set directly, so this step sends no messages.
    if (findQuiet(prevActive) != nullptr) {
        m.active = prevActive;
    }
    if (findQuiet(prevFocus) != nullptr) {
        m.focus = prevFocus;
    }
    return result;
}

// Keyed by handle and kept outside the Win record, so it outlives the window. A later result for
// the same handle replaces the earlier one.
void rememberResult(OvHwnd frame, uint32_t result) { lostResults()[frame] = result; }

}  // namespace ovw

using namespace ovw;

extern "C" {

// Builds the frame hidden, adds its controls, installs the procedure and then sends
// OV_MSG_INITDIALOG. The frame is returned without being run; the caller runs it with ovDlgProcess
// and destroys it.
OvHwnd ovDlgLoad(OvHwnd parent, OvHwnd owner, OvWinProc proc, OvHmod mod, uint32_t id,
                 void *createParam) {
    OV_WIN_LOCK;
    const OvDlgTemplate *t = ovModFindDialog(mod, id);
    if (t == nullptr) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (parent == 0) {
        parent = OV_HWND_DESKTOP;
    }
    OvWinProc p = proc != nullptr ? proc : ovDefDlgProc;
    // The frame's procedure gets its messages only from INITDIALOG on; it is
    // installed after the controls exist.
    OvHwnd frame = ovWinCreate(parent, OV_CLASS_FRAME, t->title, t->style & ~OV_WS_VISIBLE,
                               t->x, t->y, t->cx, t->cy, owner, t->id, ovDefWinProc, nullptr);
    if (frame == 0) {
        return 0;
    }
    Win *f = findQuiet(frame);
    f->templateId = t->id;
    f->mod = mod;
    for (uint32_t i = 0; i < t->controlCount; ++i) {
        const OvCtlTemplate &c = t->controls[i];
        OvHwnd h = ovWinCreate(frame, c.cls, c.text, c.style, c.x, c.y, c.cx, c.cy, frame, c.id,
                               nullptr, nullptr);
        // A control that cannot be created is left out, and the rest of the dialog still loads.
        if (h == 0) {
            continue;
        }
        if (c.limit != 0) {
            ovEntrySetLimit(h, c.limit);
        }
        if (c.cls == OV_CLASS_ICON && c.iconId != 0) {
            ovWinSetIcon(h, (c.style & OV_SS_SYSICON) ? ovIconSystem(c.iconId) : ovIconLoad(mod, c.iconId));
        }
    }
    // Creating the controls may have run procedures, so the frame must be found again before its
    // record is written.
    f = findQuiet(frame);
    if (f == nullptr) {
        return 0;
    }
    f->proc = p;
    // OV_WS_VISIBLE was masked out at creation so that the frame would not show half built; it
    // takes effect now that the controls exist.
    if (t->style & OV_WS_VISIBLE) {
        f->visible = true;
    }
    std::vector<OvHwnd> order = tabOrder(frame, true);
    OvHwnd first = order.empty() ? 0 : order.front();
    // The procedure receives the first tab stop and the caller's createParam. A nonzero answer
    // means that it placed the focus itself.
    OvMResult took = ovWinSendMsg(frame, OV_MSG_INITDIALOG, first, (OvMParam)createParam);
    f = findQuiet(frame);
    if (f == nullptr) {
        return 0;
    }
    // When the procedure did not place the focus, the dialog remembers its
    // first tab stop, which gets the focus when the dialog is activated.
    if (!took && f->lastFocus == 0) {
        f->lastFocus = first;
    }
    return frame;
}

// Leaves the frame in existence, so the caller can still read its controls before destroying it.
uint32_t ovDlgProcess(OvHwnd frame) {
    OV_WIN_LOCK;
    Win *f = find(frame);
    if (f == nullptr || f->cls != OV_CLASS_FRAME) {
        setError(OV_ERROR_INVALID_HANDLE);
        return OV_DID_ERROR;
    }
    return runModal(frame, cancelFallback);
}

uint32_t ovDlgBox(OvHwnd parent, OvHwnd owner, OvWinProc proc, OvHmod mod, uint32_t id,
                  void *createParam) {
    OV_WIN_LOCK;
    OvHwnd frame = ovDlgLoad(parent, owner, proc, mod, id, createParam);
    if (frame == 0) {
        return OV_DID_ERROR;
    }
    uint32_t result = ovDlgProcess(frame);
    ovWinDestroy(frame);
    return result;
}

bool ovDlgDismiss(OvHwnd frame, uint32_t result) {
    OV_WIN_LOCK;
    Win *f = find(frame);
    if (f == nullptr || f->cls != OV_CLASS_FRAME) {
        return false;
    }
    // Dismissal only marks the frame; runModal picks up the result afterwards. Dismissing again
    // replaces the result.
    f->dismissed = true;
    f->result = result;
    // The second copy lets runModal return this result even if the frame is destroyed before the
    // modal run ends.
    rememberResult(frame, result);
    notifyChanged(frame, OV_CHANGE_STATE);
    // A dismissed frame is hidden at once, as the person would see it.
    f->visible = false;
    return true;
}

bool ovDlgIsDismissed(OvHwnd frame) {
    OV_WIN_LOCK;
    Win *f = findQuiet(frame);
    // A window that no longer exists counts as dismissed, so a caller waiting on it can stop.
    return f == nullptr || f->dismissed;
}

uint32_t ovDlgQueryTemplateId(OvHwnd frame) {
    return fieldOf(frame, &Win::templateId);
}

OvHmod ovDlgQueryModule(OvHwnd frame) {
    return fieldOf(frame, &Win::mod);
}

// Turns keys and close requests into messages sent back to the same window, so a custom procedure
// sees them before they arrive here as commands.
OvMResult ovDefDlgProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    OV_WIN_LOCK;
    Win *f = find(hwnd);
    if (f == nullptr) {
        return 0;
    }
    switch (msg) {
    case OV_MSG_COMMAND:
        // A command that gets this far ends the dialog with the command id as its result. Pressing
        // Enter with an enabled default button of id 5 therefore yields 5.
        ovDlgDismiss(hwnd, (uint32_t)p1);
        return 0;
    case OV_MSG_CLOSE:
        return ovWinSendMsg(hwnd, OV_MSG_COMMAND, OV_DID_CANCEL, OV_CMDSRC_OTHER);
    case OV_MSG_HELP:
        return ovHelpShowFor(hwnd, (uint32_t)p1);
    case OV_MSG_CHAR: {
        // Only presses of virtual keys are handled; releases and plain characters are reported as
        // unused.
        if ((p1 & OV_KC_KEYUP) || !(p1 & OV_KC_VIRTUALKEY)) {
            return 0;
        }
        switch (OV_MP_HI(p2)) {
        case OV_VK_ENTER:
            // Enter is consumed even when there is no default button or it is disabled; in that
            // case no command is sent.
            if (OvHwnd b = defaultButton(hwnd); b != 0 && ovWinIsEnabled(b)) {
                ovWinSendMsg(hwnd, OV_MSG_COMMAND, ovWinQueryId(b), OV_CMDSRC_PUSHBUTTON);
            }
            return 1;
        case OV_VK_ESC:
            ovWinSendMsg(hwnd, OV_MSG_COMMAND, OV_DID_CANCEL, OV_CMDSRC_KEY);
            return 1;
        case OV_VK_TAB:
            moveFocus(hwnd, 1);
            return 1;
        case OV_VK_BACKTAB:
            moveFocus(hwnd, -1);
            return 1;
        case OV_VK_F1: {
            OvHwnd fc = model().focus;
            // Focus outside this dialog gives id 0, which makes ovHelpShowFor choose the panel for
            // the window as a whole.
            uint32_t id = frameOf(fc) == hwnd ? ovWinQueryId(fc) : 0;
            ovWinSendMsg(hwnd, OV_MSG_HELP, id, 0);
            return 1;
        }
        default:
            return 0;
        }
    }
    default:
        return ovDefWinProc(hwnd, msg, p1, p2);
    }
}

}  // extern "C"

