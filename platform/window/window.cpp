// Windows of the model: creation, destruction, messages, text, state,
// position, window words, focus and enumeration.
#include <algorithm>
#include <cstring>

#include "model.h"

namespace ovw {

namespace {
// Each thread has its own last error. Successful calls in this file leave it alone, so it is worth
// reading only right after a call that reported failure.
thread_local OvRc t_lastError = OV_OK;

// Puts the desktop straight into the map, because ovWinCreate needs a parent that already exists.
// The returned pointer stays good after the move, since only the unique_ptr moves and not the Win.
Win *makeDesktop(Model &m) {
    auto w = std::make_unique<Win>();
    w->h = OV_HWND_DESKTOP;
    w->cls = OV_CLASS_DESKTOP;
    w->proc = ovDefWinProc;
    w->pos = {0, 0, 1024, 768};
    Win *p = w.get();
    m.wins[OV_HWND_DESKTOP] = std::move(w);
    return p;
}
}  // namespace

// The static initialiser runs once, even with several threads, so no caller sees a model without
// its desktop. makeDesktop is handed the new model, as calling model() from inside the initialiser
// would re-enter it.
Model &model() {
    static Model *m = [] {
        auto *mm = new Model;  // lives for the process: modules may use it at exit
        makeDesktop(*mm);
        return mm;
    }();
    return *m;
}

void setError(OvRc rc) { t_lastError = rc; }

// Leaves the last error untouched, for lookups where a missing window is normal. The pointer is
// good only until the window is erased, so code that has sent a message must look the handle up
// again.
Win *findQuiet(OvHwnd h) {
    auto &m = model();
    auto it = m.wins.find(h);
    return it == m.wins.end() ? nullptr : it->second.get();
}

Win *find(OvHwnd h) {
    Win *w = findQuiet(h);
    if (w == nullptr) {
        setError(OV_ERROR_INVALID_HANDLE);
    }
    return w;
}

// Both the renderer and each of its hooks are optional; without them the model changes silently.
void notifyCreated(OvHwnd h) {
    const OvRenderer *r = model().renderer;
    if (r != nullptr && r->created != nullptr) {
        r->created(h);
    }
}

void notifyChanged(OvHwnd h, uint32_t what) {
    const OvRenderer *r = model().renderer;
    if (r != nullptr && r->changed != nullptr) {
        r->changed(h, what);
    }
}

void notifyDestroyed(OvHwnd h) {
    const OvRenderer *r = model().renderer;
    if (r != nullptr && r->destroyed != nullptr) {
        r->destroyed(h);
    }
}

// Goes to the owner, not the parent, and runs the owner's procedure before returning. That
// procedure may destroy h, so callers must not use an earlier Win pointer afterwards.
void notifyOwner(OvHwnd h, uint32_t kind) {
    Win *w = findQuiet(h);
    if (w == nullptr || w->owner == 0) {
        return;
    }
    ovWinSendMsg(w->owner, OV_MSG_CONTROL, OV_MP(w->id, kind), h);
}

bool sendsFocusNotes(uint32_t cls) {
    return cls == OV_CLASS_ENTRY || cls == OV_CLASS_MLE || cls == OV_CLASS_COMBO ||
           cls == OV_CLASS_SPIN;
}

// Judges by class and, for buttons, by style only. Whether the window is enabled and shown right
// now is for canTakeInput.
bool focusable(const Win &w) {
    switch (w.cls) {
    case OV_CLASS_ENTRY: case OV_CLASS_MLE: case OV_CLASS_COMBO: case OV_CLASS_SPIN:
    case OV_CLASS_NOTEBOOK:
        return true;
    case OV_CLASS_CHECKBOX: case OV_CLASS_RADIO: case OV_CLASS_PUSHBUTTON:
        return (w.style & OV_BS_NOFOCUS) == 0;
    default:
        return false;
    }
}

// The enabled flag counts only on the window itself, but visibility counts on every parent below
// the desktop. An enabled control on a hidden frame gives false; one on a shown but disabled frame
// gives true.
bool canTakeInput(OvHwnd h) {
    Win *w = findQuiet(h);
    if (w == nullptr || !w->enabled) {
        return false;
    }
    for (Win *p = w; p != nullptr && p->h != OV_HWND_DESKTOP; p = findQuiet(p->parent)) {
        if (!p->visible) {
            return false;
        }
    }
    return true;
}

// A frame is its own answer, so a search for the next frame outwards must start at its parent.
OvHwnd frameOf(OvHwnd h) {
    for (Win *w = findQuiet(h); w != nullptr; w = findQuiet(w->parent)) {
        if (w->cls == OV_CLASS_FRAME) {
            return w->h;
        }
    }
    return 0;
}

// Takes direct children only, in creation order; controls inside a nested frame are left out. If
// tab stops are asked for but no usable child has the style, all usable children are returned
// instead.
std::vector<OvHwnd> tabOrder(OvHwnd frame, bool tabStopsOnly) {
    std::vector<OvHwnd> all, stops;
    Win *f = findQuiet(frame);
    if (f == nullptr) {
        return all;
    }
    for (OvHwnd c : f->children) {
        Win *w = findQuiet(c);
        if (w != nullptr && focusable(*w) && canTakeInput(c)) {
            all.push_back(c);
            if (w->style & OV_WS_TABSTOP) {
                stops.push_back(c);
            }
        }
    }
    return (tabStopsOnly && !stops.empty()) ? stops : all;
}

// A group runs from a sibling with OV_WS_GROUP up to the next one that has it. With children
// A(group), B, C, D(group), E and w = C, the walk back ends at A and the walk forward gives A, B,
// C. Controls of other classes are included, so callers filter by class.
std::vector<Win *> radioGroup(const Win &w) {
    std::vector<Win *> group;
    Win *p = findQuiet(w.parent);
    if (p == nullptr) {
        return group;
    }
    auto &kids = p->children;
    long at = std::find(kids.begin(), kids.end(), w.h) - kids.begin();
    long first = at;
    // Index 0 needs no test: the first child starts a group with or without the style.
    while (first > 0) {
        Win *c = findQuiet(kids[first]);
        if (c != nullptr && (c->style & OV_WS_GROUP)) {
            break;
        }
        --first;
    }
    for (long i = first; i < (long)kids.size(); ++i) {
        Win *c = findQuiet(kids[i]);
        if (c == nullptr) {
            continue;
        }
        // The child that opens the group carries the style itself, so only a later one may end it.
        if (i > first && (c->style & OV_WS_GROUP)) {
            break;
        }
        group.push_back(c);
    }
    return group;
}

// Clears the other radio buttons of the group and leaves h as it is; checking h is up to the
// caller.
void uncheckGroupSiblings(OvHwnd h) {
    Win *w = findQuiet(h);
    if (w == nullptr || w->cls != OV_CLASS_RADIO) {
        return;
    }
    for (Win *c : radioGroup(*w)) {
        if (c->h != h && c->cls == OV_CLASS_RADIO && c->checked) {
            c->checked = false;
            notifyChanged(c->h, OV_CHANGE_STATE);
        }
    }
}

// The limit counts bytes and applies to entries, MLEs and combos: with a limit of 5, "abcdefg" is
// stored as "abcde" and the call still succeeds. With notify false the owner is not told, but the
// renderer is.
bool setTextCut(OvHwnd h, const std::string &text, bool notify) {
    Win *w = find(h);
    if (w == nullptr) {
        return false;
    }
    std::string t = text;
    bool limited = w->cls == OV_CLASS_ENTRY || w->cls == OV_CLASS_MLE || w->cls == OV_CLASS_COMBO;
    if (limited && t.size() > w->limit) {
        t.resize(w->limit);
    }
    // Compared after the cut, so a long text that shortens to the present one causes no
    // notification and leaves the caret in place.
    if (t == w->text) {
        return true;
    }
    w->text = t;
    // SIZE_MAX stands for the end of the text; ovWinQueryInfo brings it down to the real length.
    w->caret = SIZE_MAX;
    notifyChanged(h, OV_CHANGE_TEXT);
    if (notify && limited) {
        notifyOwner(h, OV_NOTE_CHANGE);
    }
    return true;
}

}  // namespace ovw

using namespace ovw;

extern "C" {

OvRc ovWinLastError(void) { return t_lastError; }

// Returns 0 on failure, and also when the window did not survive its own OV_MSG_CREATE.
OvHwnd ovWinCreate(OvHwnd parent, uint32_t cls, const char *text, uint32_t style,
                   int32_t x, int32_t y, int32_t cx, int32_t cy,
                   OvHwnd owner, uint32_t id, OvWinProc proc, void *createParam) {
    OV_WIN_LOCK;
    Model &m = model();
    Win *p = find(parent);
    if (p == nullptr) {
        return 0;
    }
    // Uses the quiet lookup so that a bad owner is reported as an invalid parameter, not as an
    // invalid handle.
    if (cls <= OV_CLASS_DESKTOP || cls >= OV_CLASS_COUNT || (owner != 0 && findQuiet(owner) == nullptr)) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto w = std::make_unique<Win>();
    // The counter only goes up here and destruction gives nothing back, so an old handle does not
    // turn into a newer window's.
    OvHwnd h = m.next++;
    w->h = h;
    w->cls = cls;
    w->id = id;
    w->style = style;
    w->parent = parent;
    w->owner = owner;
    w->pos = {x, y, cx, cy};
    w->enabled = (style & OV_WS_DISABLED) == 0;
    // Frames stay hidden unless the style asks otherwise, while controls start shown even without
    // OV_WS_VISIBLE.
    w->visible = (style & OV_WS_VISIBLE) != 0 || cls != OV_CLASS_FRAME;
    w->limit = cls == OV_CLASS_MLE ? OV_MLE_DEFAULT_LIMIT : OV_ENTRY_DEFAULT_LIMIT;
    w->numeric = cls == OV_CLASS_SPIN && (style & OV_SPS_NUMERIC) != 0;
    w->upper = w->numeric ? 100 : 0;
    // A procedure passed in takes the place of the class procedure altogether; it is not chained
    // in front of it.
    w->proc = proc != nullptr ? proc : (cls == OV_CLASS_FRAME ? ovDefWinProc : classProc(cls));
    w->text = text != nullptr ? text : "";
    // A numeric spin shows its value, so the caller's text is dropped.
    if (w->numeric) {
        w->text = "0";
    }
    // The window must be in the map and in its parent's list before anyone is told, because the
    // renderer and the procedure get only the handle.
    m.wins[h] = std::move(w);
    p->children.push_back(h);
    notifyCreated(h);
    ovWinSendMsg(h, OV_MSG_CREATE, (OvMParam)createParam, 0);
    return findQuiet(h) != nullptr ? h : 0;
}

bool ovWinIsWindow(OvHwnd hwnd) {
    OV_WIN_LOCK;
    return findQuiet(hwnd) != nullptr;
}

// Returns true if the window is gone or already on its way out. Messages sent here can run code
// that destroys more windows, so the handle is looked up again after them.
bool ovWinDestroy(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Model &m = model();
    Win *w = find(hwnd);
    if (w == nullptr || hwnd == OV_HWND_DESKTOP) {
        return false;
    }
    // Stops the recursion when a handler of OV_MSG_DESTROY, or a window further down, asks for the
    // same destruction again.
    if (w->destroying) {
        return true;
    }
    w->destroying = true;
    // The window hears of its end first, while its controls and owned
    // windows still exist (a dialog reads its fields then); then its
    // children go (in reverse creation order), then the windows it owns.
    ovWinSendMsg(hwnd, OV_MSG_DESTROY, 0, 0);
    w = findQuiet(hwnd);
    if (w == nullptr) {
        return true;
    }
    // Works on a copy, since each child removes itself from the parent's list as it goes.
    std::vector<OvHwnd> kids = w->children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        ovWinDestroy(*it);
    }
    // Handles are gathered first because destroying a window erases from the map being walked.
    // Owned windows that are also children were dealt with by the loop above.
    std::vector<OvHwnd> owned;
    for (auto &[h, ow] : m.wins) {
        if (ow->owner == hwnd && ow->parent != hwnd) {
            owned.push_back(h);
        }
    }
    for (OvHwnd o : owned) {
        ovWinDestroy(o);
    }
    w = findQuiet(hwnd);
    if (w == nullptr) {
        return true;
    }
    // The renderer is told while the window can still be looked up, but after its children have
    // gone.
    notifyDestroyed(hwnd);
    helpUntie(hwnd);
    if (Win *p = findQuiet(w->parent)) {
        auto &c = p->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    // Frames must not go on remembering a control that no longer exists.
    for (auto &[h, ow] : m.wins) {
        if (ow->lastFocus == hwnd) {
            ow->lastFocus = 0;
        }
    }
    // The focus and the active frame become empty; neither passes to another window here.
    if (m.focus == hwnd) {
        m.focus = 0;
    }
    if (m.active == hwnd) {
        m.active = 0;
    }
    // Frees the Win, so this has to come last: w dangles from here on.
    m.wins.erase(hwnd);
    return true;
}

// Runs the procedure directly, with the lock held. Procedures call back into these functions, so
// the lock must allow the same thread to take it again. A result of 0 may also mean that the
// window does not exist.
OvMResult ovWinSendMsg(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return 0;
    }
    return w->proc(hwnd, msg, p1, p2);
}

// Returns the previous procedure so that the new one can pass on what it does not handle.
OvWinProc ovWinSubclass(OvHwnd hwnd, OvWinProc proc) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr || proc == nullptr) {
        return nullptr;
    }
    OvWinProc old = w->proc;
    w->proc = proc;
    return old;
}

OvMResult ovDefWinProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (msg) {
    case OV_MSG_HELP:
        return ovHelpShowFor(frameOf(hwnd), (uint32_t)p1);
    case OV_MSG_CHAR:
        // Unused keys of a child go on up to its owner.
        if (w->cls != OV_CLASS_FRAME && w->cls != OV_CLASS_DESKTOP && w->owner != 0) {
            return ovWinSendMsg(w->owner, msg, p1, p2);
        }
        return 0;
    default:
        return 0;
    }
}

uint32_t ovWinQueryClass(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::cls);
}

uint32_t ovWinQueryId(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::id);
}

// The stored style keeps the bits given at creation, so the two that change later are rebuilt from
// the live flags. A label created with style 0 reports OV_WS_VISIBLE.
uint32_t ovWinQueryStyle(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    uint32_t s = w->style & ~(OV_WS_VISIBLE | OV_WS_DISABLED);
    return s | (w->visible ? (uint32_t)OV_WS_VISIBLE : 0u) | (w->enabled ? 0u : (uint32_t)OV_WS_DISABLED);
}

OvHwnd ovWinQueryParent(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::parent);
}

OvHwnd ovWinQueryOwner(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::owner);
}

// Owner 0 means none. If A is owned by B, making A the owner of B walks from A to B, meets the
// window itself and is refused; a window owning itself is caught at the first step.
bool ovWinSetOwner(OvHwnd hwnd, OvHwnd owner) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr || (owner != 0 && find(owner) == nullptr)) {
        return false;
    }
    // Keys and notifications travel up the owners: refuse a cycle.
    for (Win *o = findQuiet(owner); o != nullptr; o = findQuiet(o->owner)) {
        if (o->h == hwnd) {
            setError(OV_ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    w->owner = owner;
    return true;
}

// Searches direct children only; with duplicate ids the one created first wins.
OvHwnd ovWinFromId(OvHwnd parent, uint32_t id) {
    OV_WIN_LOCK;
    Win *p = find(parent);
    if (p == nullptr) {
        return 0;
    }
    for (OvHwnd c : p->children) {
        Win *w = findQuiet(c);
        if (w != nullptr && w->id == id) {
            return c;
        }
    }
    setError(OV_ERROR_INVALID_PARAMETER);
    return 0;
}

OvHwnd ovWinFirstChild(OvHwnd parent) {
    OV_WIN_LOCK;
    Win *p = find(parent);
    return (p != nullptr && !p->children.empty()) ? p->children.front() : 0;
}

OvHwnd ovWinNextSibling(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    Win *p = w != nullptr ? findQuiet(w->parent) : nullptr;
    if (p == nullptr) {
        return 0;
    }
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    // The end test comes first, so the iterator is never advanced past the end. The last sibling
    // gives 0 without setting an error.
    if (it == p->children.end() || ++it == p->children.end()) {
        return 0;
    }
    return *it;
}

bool ovWinSetText(OvHwnd hwnd, const char *text) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->cls == OV_CLASS_SPIN) {
        setError(OV_ERROR_NOT_SUPPORTED);  // a spin shows its value
        return false;
    }
    return setTextCut(hwnd, text != nullptr ? text : "", true);
}

// Returns the full length even when the copy is cut, so a result of size or more means truncation:
// "hello" into 4 bytes stores "hel" and returns 5. A null buffer just asks for the length.
size_t ovWinQueryText(OvHwnd hwnd, char *buf, size_t size) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    // Done before the handle is checked, so the caller has a terminated string even on failure.
    if (buf != nullptr && size > 0) {
        buf[0] = '\0';
    }
    if (w == nullptr) {
        return 0;
    }
    const std::string &t = w->text;
    if (buf != nullptr && size > 0) {
        size_t n = std::min(t.size(), size - 1);
        memcpy(buf, t.data(), n);
        buf[n] = '\0';
    }
    return t.size();
}

size_t ovWinQueryTextLength(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    return w != nullptr ? w->text.size() : 0;
}

// Points into the window's own string: it must not be used after the text changes or the window is
// destroyed. The lock no longer protects it once this returns.
const char *ovWinTextPtr(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    return w != nullptr ? w->text.c_str() : "";
}

bool ovWinEnable(OvHwnd hwnd, bool enable) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->enabled != enable) {
        w->enabled = enable;
        notifyChanged(hwnd, OV_CHANGE_STATE);
    }
    return true;
}

bool ovWinIsEnabled(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::enabled);
}

bool ovWinShow(OvHwnd hwnd, bool show) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->visible != show) {
        w->visible = show;
        notifyChanged(hwnd, OV_CHANGE_STATE);
    }
    return true;
}

bool ovWinIsVisible(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::visible);
}

// The flags decide which arguments count. With both OV_SWP_SHOW and OV_SWP_HIDE the window ends up
// hidden, as hiding is applied last.
bool ovWinSetPos(OvHwnd hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (flags & OV_SWP_MOVE) {
        w->pos.x = x;
        w->pos.y = y;
    }
    if (flags & OV_SWP_SIZE) {
        w->pos.cx = cx;
        w->pos.cy = cy;
    }
    if (flags & OV_SWP_SHOW) {
        w->visible = true;
    }
    if (flags & OV_SWP_HIDE) {
        w->visible = false;
    }
    // The message carries the address of this copy, which stays valid even if the handler destroys
    // the window; writing to it does not move the window.
    OvWinPos now = w->pos;
    notifyChanged(hwnd, OV_CHANGE_POS | OV_CHANGE_STATE);
    ovWinSendMsg(hwnd, OV_MSG_POSCHANGED, (OvMParam)&now, flags);
    if ((flags & OV_SWP_ACTIVATE) && findQuiet(hwnd) != nullptr) {
        ovWinSetActive(hwnd);
    }
    return true;
}

bool ovWinQueryPos(OvHwnd hwnd, OvWinPos *out) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr || out == nullptr) {
        return false;
    }
    *out = w->pos;
    return true;
}

// Stores the pointer only; what it points to remains the caller's concern.
bool ovWinSetPtr(OvHwnd hwnd, uint32_t index, void *value) {
    OV_WIN_LOCK;
    OvRc rc;
    if (fault("ovWinSetPtr", &rc)) {
        setError(rc);
        return false;
    }
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (index >= OV_QWL_COUNT) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return false;
    }
    w->words[index] = value;
    return true;
}

// A null result can be a stored null as well as a failure.
void *ovWinQueryPtr(OvHwnd hwnd, uint32_t index) {
    OV_WIN_LOCK;
    OvRc rc;
    if (fault("ovWinQueryPtr", &rc)) {
        setError(rc);
        return nullptr;
    }
    Win *w = find(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (index >= OV_QWL_COUNT) {
        setError(OV_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w->words[index];
}

bool ovWinSetFocus(OvHwnd hwnd) {
    OV_WIN_LOCK;
    Model &m = model();
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    Win *f = findQuiet(frameOf(hwnd));
    // The control's own state is tested first, so a failure of canTakeInput below can only come
    // from a hidden parent.
    if (!w->enabled || !w->visible) {
        setError(OV_ERROR_ACCESS_DENIED);
        return false;
    }
    if (!canTakeInput(hwnd)) {
        if (f != nullptr && f->h != hwnd) {
            // A frame not shown yet (a dialog being initialised, a page not
            // selected) remembers the control; it gets the focus when the
            // frame is activated.
            f->lastFocus = hwnd;
            return true;
        }
        setError(OV_ERROR_ACCESS_DENIED);
        return false;
    }
    if (m.focus == hwnd) {
        return true;
    }
    OvHwnd old = m.focus;
    // Set before any notification, so that handlers asking for the focus already see the new
    // control.
    m.focus = hwnd;
    // Every frame around the control remembers it, so activating an outer
    // frame (the frame of a notebook whose page holds the control) leaves
    // the focus where it is, and gives it back there later.
    for (Win *fr = f; fr != nullptr; fr = findQuiet(frameOf(fr->parent))) {
        if (fr->h != hwnd) {
            fr->lastFocus = hwnd;
        }
    }
    if (Win *o = findQuiet(old)) {
        notifyChanged(old, OV_CHANGE_FOCUS);
        if (sendsFocusNotes(o->cls)) {
            notifyOwner(old, OV_NOTE_KILLFOCUS);
        }
    }
    // The old control's owner may have destroyed this window or moved the focus on; then the gain
    // is not announced.
    if (Win *n = findQuiet(hwnd); n != nullptr && m.focus == hwnd) {
        notifyChanged(hwnd, OV_CHANGE_FOCUS);
        if (sendsFocusNotes(n->cls)) {
            notifyOwner(hwnd, OV_NOTE_SETFOCUS);
        }
    }
    return true;
}

OvHwnd ovWinQueryFocus(void) {
    OV_WIN_LOCK;
    return model().focus;
}

// Activating the frame that is already active sends no messages but still restores the focus. The
// old frame hears of its loss before the new one hears of its gain.
bool ovWinSetActive(OvHwnd frame) {
    OV_WIN_LOCK;
    Model &m = model();
    Win *f = find(frame);
    if (f == nullptr) {
        return false;
    }
    OvHwnd old = m.active;
    m.active = frame;
    if (old != frame) {
        if (findQuiet(old) != nullptr) {
            ovWinSendMsg(old, OV_MSG_ACTIVATE, 0, 0);
        }
        ovWinSendMsg(frame, OV_MSG_ACTIVATE, 1, 0);
    }
    // Either handler may have destroyed the frame.
    f = findQuiet(frame);
    if (f == nullptr) {
        return true;
    }
    OvHwnd target = f->lastFocus;
    // Without a usable remembered control the first tab stop is taken, and with no candidate at
    // all the focus stays where it was.
    if (target == 0 || !canTakeInput(target)) {
        std::vector<OvHwnd> order = tabOrder(frame, true);
        target = order.empty() ? 0 : order.front();
    }
    if (target != 0) {
        ovWinSetFocus(target);
    }
    return true;
}

OvHwnd ovWinQueryActive(void) {
    OV_WIN_LOCK;
    return model().active;
}

bool ovWinQueryInfo(OvHwnd hwnd, OvWinInfo *out) {
    OV_WIN_LOCK;
    Win *w = find(hwnd);
    if (w == nullptr || out == nullptr) {
        return false;
    }
    *out = OvWinInfo{};
    out->cls = w->cls;
    out->id = w->id;
    out->style = ovWinQueryStyle(hwnd);
    out->parent = w->parent;
    out->owner = w->owner;
    out->pos = w->pos;
    out->enabled = w->enabled;
    out->visible = w->visible;
    out->checked = w->checked;
    out->focused = model().focus == hwnd;
    out->modal = w->modal && !w->dismissed;
    // After a text change the caret is SIZE_MAX, so for "abc" this reports 3.
    out->caret = (uint32_t)std::min(w->caret, w->text.size());
    out->msgBox = w->msgBox;
    out->limit = w->limit;
    out->spinValue = w->value;
    out->listCount = (uint32_t)w->items.size();
    out->selection = w->sel;
    out->icon = w->icon;
    return true;
}

}  // extern "C"
