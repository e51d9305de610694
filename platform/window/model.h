// Private state of the window model, shared by its source files.
//
// One process-wide table maps handles to Win records. Every public call takes
// the recursive lock (OV_WIN_LOCK) and looks windows up again after sending
// any message, because a procedure may destroy windows under it.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orvane/window.h"
#include "orvane/windowuser.h"

namespace ovw {

struct Page {
    uint32_t id = 0;
    OvHwnd win = 0;
    std::string tab;
    uint32_t style = 0;
};

struct Win {
    OvHwnd h = 0;
    uint32_t cls = 0, id = 0, style = 0;
    OvHwnd parent = 0, owner = 0;
    std::vector<OvHwnd> children;
    std::string text;
    OvWinPos pos{};
    bool enabled = true, visible = true, checked = false;
    uint32_t limit = 0;
    size_t caret = SIZE_MAX;    // insertion point; SIZE_MAX = the end
    OvWinProc proc = nullptr;
    void *words[OV_QWL_COUNT] = {};
    // spin buttons and combination boxes
    bool numeric = false;
    int32_t lower = 0, upper = 0, value = 0;
    std::vector<std::string> items;
    uint32_t sel = OV_LIT_NONE;
    // notebooks
    std::vector<Page> pages;
    uint32_t nextPage = 1, selected = 0;
    // frames and dialogs
    uint32_t templateId = 0;
    OvHmod mod = 0;
    bool modal = false, dismissed = false, msgBox = false;
    uint32_t result = 0, mbStyle = 0, defaultButton = 0;
    OvHwnd lastFocus = 0;
    OvHicon icon = 0;
    OvHelp help = 0;
    bool destroying = false;
};

struct Model {
    std::recursive_mutex lock;
    std::map<OvHwnd, std::unique_ptr<Win>> wins;
    OvHwnd next = OV_HWND_DESKTOP + 1;
    OvHwnd focus = 0, active = 0;
    const OvRenderer *renderer = nullptr;
    OvScriptFn script = nullptr;
    void *scriptCtx = nullptr;
    uint32_t beeps = 0;
    bool rendererChosen = false;
};

Model &model();
#define OV_WIN_LOCK std::lock_guard<std::recursive_mutex> ovwGuard_(::ovw::model().lock)

// Window look-up; sets the last error to OV_ERROR_INVALID_HANDLE when absent.
Win *find(OvHwnd h);
Win *findQuiet(OvHwnd h);
void setError(OvRc rc);

// One field of a window, read under the lock; zero (and the last error set)
// when there is no such window.
template <class T>
T fieldOf(OvHwnd h, T Win::*field) {
    OV_WIN_LOCK;
    Win *w = find(h);
    return w != nullptr ? w->*field : T{};
}

// Renderer notifications (no-ops without a renderer).
void notifyCreated(OvHwnd h);
void notifyChanged(OvHwnd h, uint32_t what);
void notifyDestroyed(OvHwnd h);

// Sends OV_MSG_CONTROL(kind) from control h to its owner.
void notifyOwner(OvHwnd h, uint32_t kind);

// Class procedure of a control class (never NULL).
OvWinProc classProc(uint32_t cls);
// Whether the class can hold the focus, and whether it sends focus notes.
bool focusable(const Win &w);
bool sendsFocusNotes(uint32_t cls);
// Whether the window and all its ancestors are shown, and it is enabled.
bool canTakeInput(OvHwnd h);
// The nearest frame holding h (h itself when it is a frame).
OvHwnd frameOf(OvHwnd h);
// Focusable controls of a frame in tab order (tab stops only when
// tabStopsOnly and the frame has any).
std::vector<OvHwnd> tabOrder(OvHwnd frame, bool tabStopsOnly);

// Spins a spin button by steps, one notification per step (controls.cpp).
bool userSpin(OvHwnd h, int32_t steps);

// Text of entry-like controls with the limit applied; notifies change.
bool setTextCut(OvHwnd h, const std::string &text, bool notify);
// The controls of w's group in order: from the OV_WS_GROUP control at or
// before w to before the next OV_WS_GROUP control; empty without a parent.
std::vector<Win *> radioGroup(const Win &w);
// Applies a radio group rule after h was checked.
void uncheckGroupSiblings(OvHwnd h);

// Loads the renderer named by the environment once, when none is set and no
// script runs; true when a renderer with a screen is installed after it.
bool haveScreen();

// One line on standard error for the person running the program, after the
// program's name.
void tell(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Acts in frame from the file script of ORVANE_USER_SCRIPT; false when
// there is none.
bool runFileScript(OvHwnd frame);

// Fault injection: true (and *rc set) when the call `name` must fail now.
bool fault(const char *name, OvRc *rc);

// Help manager hook used when a window is destroyed.
void helpUntie(OvHwnd h);

// Runs a loaded frame modally; `fallback` is called when nobody acted.
uint32_t runModal(OvHwnd frame, void (*fallback)(OvHwnd));

}  // namespace ovw
