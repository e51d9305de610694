// The person at the screen: scripted-user actions (also what a renderer calls
// for real input), the renderer seam and fault injection.
#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "model.h"

namespace ovw {

namespace {

// Acts as the user of the windows: each action checks that the control can take input and then
// sends the messages or makes the calls that real input would cause. Typing and keys go through
// the window procedure as key messages, clicks become commands, help requests or notes to the
// owner, and paste and clear set the text directly. The same code picks and loads the screen
// renderer on first need and counts down the failures planned for named calls. Script, renderer,
// focus and beep count are shared through the model.
struct Fault {
    uint32_t count = 0;
    OvRc rc = OV_OK;
};
std::map<std::string, Fault> &faults() {
    static std::map<std::string, Fault> m;
    return m;
}

// Input goes only to enabled controls whose frame is running or shown.
Win *inputTarget(OvHwnd ctl) {
    Win *w = find(ctl);
    if (w == nullptr) {
        return nullptr;
    }
    if (!canTakeInput(ctl)) {
        setError(OV_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

bool isText(const Win &w) {
    return w.cls == OV_CLASS_ENTRY || w.cls == OV_CLASS_MLE || w.cls == OV_CLASS_COMBO;
}

void key(OvHwnd target, uint32_t flags, uint32_t ch, uint32_t vk) {
    ovWinSendMsg(target, OV_MSG_CHAR, flags, OV_MP(ch, vk));
    // The key press may have closed the frame and its controls, so the release is sent only if the
    // target still exists.
    if (findQuiet(target) != nullptr) {
        ovWinSendMsg(target, OV_MSG_CHAR, flags | OV_KC_KEYUP, OV_MP(ch, vk));
    }
}

}  // namespace

void tell(const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // Output longer than 1023 characters is cut, as vsnprintf keeps within the buffer and ends the
    // text with a null.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, text);
}

bool haveScreen() {
    Model &m = model();
    if (m.renderer == nullptr && !m.rendererChosen) {
        // Set before the attempt, so a renderer that fails to load is neither tried nor reported
        // again on each call. ovRendererSet with null clears it, and the next call here reads the
        // environment afresh.
        m.rendererChosen = true;
        const char *name = getenv("ORVANE_DISPLAY");
        // ORVANE_DISPLAY decides when it is set, and an empty value or "none" there means no
        // renderer. Only when it is unset does a non-empty DISPLAY select x11.
        if (name == nullptr) {
            const char *display = getenv("DISPLAY");
            name = (display != nullptr && display[0] != '\0') ? "x11" : "none";
        }
        if (name[0] != '\0' && strcmp(name, "none") != 0) {
            std::string file = std::string("liborvane_render_") + name + ".so";
            std::string beside;
            Dl_info info;
            // The renderer is looked for first in the directory of the object holding this
            // function: "/opt/app/libwin.so" and name "x11" give
            // "/opt/app/liborvane_render_x11.so". Without a slash in the path, or when that load
            // fails, the bare file name goes to the loader's own search.
            if (dladdr((const void *)&haveScreen, &info) != 0 && info.dli_fname != nullptr) {
                beside = info.dli_fname;
                size_t slash = beside.rfind('/');
                beside = slash == std::string::npos ? std::string() : beside.substr(0, slash + 1) + file;
            }
            void *lib = beside.empty() ? nullptr : dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL);
            if (lib == nullptr) {
                lib = dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL);
            }
            auto entry = lib != nullptr ? (OvRendererEntryFn)dlsym(lib, OV_RENDERER_ENTRY) : nullptr;
            const OvRenderer *r = entry != nullptr ? entry() : nullptr;
            if (r == nullptr) {
                tell("cannot load the %s screen renderer (%s); dialogs run without a screen", name,
                     lib == nullptr ? dlerror() : "it has no entry point");
            }
            m.renderer = r;
        }
    }
    // A renderer that leaves hasScreen null counts as having no screen.
    return m.renderer != nullptr && m.renderer->hasScreen != nullptr && m.renderer->hasScreen();
}

bool fault(const char *name, OvRc *rc) {
    // Each hit uses up one planned failure: after ovWinFailCall with count 2, the next two calls
    // for that name return true and the third returns false. rc is written only when true is
    // returned.
    auto it = faults().find(name);
    if (it == faults().end() || it->second.count == 0) {
        return false;
    }
    --it->second.count;
    *rc = it->second.rc;
    return true;
}

}  // namespace ovw

using namespace ovw;

extern "C" {

void ovScriptSet(OvScriptFn fn, void *ctx) {
    OV_WIN_LOCK;
    model().script = fn;
    // The context is dropped along with the function, so no pointer to it stays behind once the
    // script is removed.
    model().scriptCtx = fn != nullptr ? ctx : nullptr;
}

bool ovScriptActive(void) {
    OV_WIN_LOCK;
    return model().script != nullptr;
}

uint32_t ovUserType(OvHwnd ctl, const char *text) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || text == nullptr) {
        return 0;
    }
    // Characters are typed only into the focused control, so a control that cannot get the focus
    // takes none and the result is 0.
    if (model().focus != ctl && !ovWinSetFocus(ctl)) {
        return 0;
    }
    uint32_t changed = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        // Looked up again for each character, because a key can close the frame; the rest of the
        // text is then dropped.
        Win *c = findQuiet(ctl);
        if (c == nullptr) {
            break;
        }
        std::string before = c->text;
        // A line break is sent as the Enter key, so what it does is up to the control's handling
        // of that key.
        if (*p == '\n') {
            key(ctl, OV_KC_VIRTUALKEY, 0, OV_VK_ENTER);
        } else {
            // The cast keeps a byte such as 0xE4 at 0xE4; a signed char would be extended to
            // 0xFFFFFFE4.
            key(ctl, OV_KC_CHAR, (unsigned char)*p, 0);
        }
        c = findQuiet(ctl);
        // Counts the keystrokes that changed the text, not those sent: a character the control
        // refuses adds nothing.
        if (c != nullptr && c->text != before) {
            ++changed;
        }
    }
    return changed;
}

bool ovUserPaste(OvHwnd ctl, const char *text) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || !isText(*w) || text == nullptr) {
        return false;
    }
    // The read-only flags are looked at per class, because entry fields and multi-line fields have
    // separate style bits for it.
    if (w->cls == OV_CLASS_ENTRY && (w->style & OV_ES_READONLY)) {
        return false;
    }
    if (w->cls == OV_CLASS_MLE && (w->style & OV_MLS_READONLY)) {
        return false;
    }
    // The pasted text goes after the present text, wherever the caret is.
    return setTextCut(ctl, w->text + text, true);
}

bool ovUserClear(OvHwnd ctl) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || !isText(*w)) {
        return false;
    }
    if ((w->cls == OV_CLASS_ENTRY && (w->style & OV_ES_READONLY)) ||
        (w->cls == OV_CLASS_MLE && (w->style & OV_MLS_READONLY))) {
        return false;
    }
    return setTextCut(ctl, "", true);
}

bool ovUserSetCaret(OvHwnd ctl, uint32_t pos) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || !isText(*w)) {
        return false;
    }
    // A caret at or behind the end is stored as SIZE_MAX: in a text of 5 characters, 5 and 9 both
    // become SIZE_MAX, while 4 stays 4.
    w->caret = pos >= w->text.size() ? SIZE_MAX : pos;
    notifyChanged(ctl, OV_CHANGE_TEXT);
    return true;
}

bool ovUserKey(OvHwnd ctl, uint32_t vkey) {
    OV_WIN_LOCK;
    Win *w = find(ctl);
    if (w == nullptr) {
        return false;
    }
    // On a frame, the key goes to its focused control when it has one.
    OvHwnd target = ctl;
    if (w->cls == OV_CLASS_FRAME) {
        OvHwnd f = model().focus;
        if (f != 0 && frameOf(f) == ctl) {
            target = f;
        }
    } else if (!canTakeInput(ctl)) {
        setError(OV_ERROR_ACCESS_DENIED);
        return false;
    }
    // Space is sent as both a virtual key and a character; the other keys carry character 0.
    uint32_t ch = vkey == OV_VK_SPACE ? ' ' : 0;
    key(target, OV_KC_VIRTUALKEY | (ch ? OV_KC_CHAR : 0), ch, vkey);
    return true;
}

bool ovUserClick(OvHwnd ctl) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr) {
        return false;
    }
    OvHwnd owner = w->owner;
    switch (w->cls) {
    case OV_CLASS_PUSHBUTTON:
        if (w->style & OV_BS_HELP) {
            OvHwnd f = model().focus;
            OvHwnd frame = frameOf(ctl);
            // A help button asks about the control that has the focus, so that control's id goes
            // to the frame, or 0 when the focus is in another frame or nowhere. No command is sent
            // in this case.
            uint32_t id = (f != 0 && frameOf(f) == frame) ? ovWinQueryId(f) : 0;
            ovWinSendMsg(frame, OV_MSG_HELP, id, 0);
        } else if (owner != 0) {
            ovWinSendMsg(owner, OV_MSG_COMMAND, w->id, OV_CMDSRC_PUSHBUTTON);
        }
        return true;
    case OV_CLASS_CHECKBOX:
        // Without OV_BS_AUTOCHECK a click leaves the mark as it is and just notifies the owner,
        // which can set it itself.
        if (w->style & OV_BS_AUTOCHECK) {
            ovBtnSetCheck(ctl, !w->checked);
        }
        notifyOwner(ctl, OV_NOTE_CLICKED);
        return true;
    case OV_CLASS_RADIO:
        if (w->style & OV_BS_AUTOCHECK) {
            // A click on a radio button sets it even if it is set already; unlike a checkbox it is
            // not toggled.
            ovBtnSetCheck(ctl, true);
        }
        notifyOwner(ctl, OV_NOTE_CLICKED);
        return true;
    default:
        setError(OV_ERROR_INVALID_PARAMETER);
        return false;
    }
}

bool ovUserClickId(OvHwnd frame, uint32_t id) {
    OV_WIN_LOCK;
    OvHwnd c = ovWinFromId(frame, id);
    return c != 0 && ovUserClick(c);
}

bool ovUserFocus(OvHwnd ctl) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    return w != nullptr && focusable(*w) && ovWinSetFocus(ctl);
}

bool ovUserSpin(OvHwnd ctl, int32_t steps) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || w->cls != OV_CLASS_SPIN) {
        return false;
    }
    return userSpin(ctl, steps);
}

bool ovUserSetCheck(OvHwnd ctl, bool checked) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || w->cls != OV_CLASS_CHECKBOX) {
        return false;
    }
    // The change is made by a click, so the owner gets the same note as for real input. A box
    // already in the wanted state is not clicked.
    if (w->checked != checked && !ovUserClick(ctl)) {
        return false;
    }
    // The click may have closed the frame, or the mark may not have followed it, so the outcome is
    // read back from the control.
    w = findQuiet(ctl);
    return w != nullptr && w->checked == checked;
}

bool ovUserSpinTo(OvHwnd ctl, const char *text) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || w->cls != OV_CLASS_SPIN || text == nullptr) {
        return false;
    }
    // One round through the values at most: a value no step shows is
    // refused, with the spin button back where it started.
    uint32_t count = ovSpinQueryCount(ctl);
    for (uint32_t step = 0; step <= count; ++step) {
        w = findQuiet(ctl);
        if (w == nullptr) {
            return false;
        }
        if (w->text == text) {
            return true;
        }
        // The last pass only compares: with three values the text is tested four times and spun
        // three times.
        if (step == count || !userSpin(ctl, 1)) {
            break;
        }
    }
    return false;
}

bool ovUserSelect(OvHwnd ctl, uint32_t index) {
    OV_WIN_LOCK;
    Win *w = inputTarget(ctl);
    if (w == nullptr || w->cls != OV_CLASS_COMBO || index >= w->items.size()) {
        return false;
    }
    return ovListSelect(ctl, index);
}

bool ovUserSelectPage(OvHwnd nb, uint32_t pageId) {
    OV_WIN_LOCK;
    return inputTarget(nb) != nullptr && ovNbSelectPage(nb, pageId);
}

bool ovUserAnswer(OvHwnd box, uint32_t mbid) {
    OV_WIN_LOCK;
    // Only message boxes are answered this way, and by a click on the button with that id, so an
    // answer the box does not offer is refused.
    if (!ovMsgBoxQuery(box, nullptr)) {
        setError(OV_ERROR_INVALID_HANDLE);
        return false;
    }
    return ovUserClickId(box, mbid);
}

uint32_t ovUserBeepCount(void) {
    OV_WIN_LOCK;
    return model().beeps;
}

void ovRendererSet(const OvRenderer *r) {
    OV_WIN_LOCK;
    model().renderer = r;
    model().rendererChosen = r != nullptr;
}

const OvRenderer *ovRendererGet(void) {
    OV_WIN_LOCK;
    return model().renderer;
}

const char *ovRendererName(void) {
    OV_WIN_LOCK;
    const OvRenderer *r = model().renderer;
    // Gives "none" both without a renderer and for one that has no name, so the result is never
    // null.
    return (r != nullptr && r->name != nullptr) ? r->name : "none";
}

void ovWinFailCall(const char *name, uint32_t count, OvRc rc) {
    OV_WIN_LOCK;
    if (name == nullptr) {
        return;
    }
    // A count of 0 withdraws the planned failures, and any other count replaces what was left of
    // an earlier plan instead of adding to it.
    if (count == 0) {
        faults().erase(name);
    } else {
        faults()[name] = {count, rc};
    }
}

}  // extern "C"
