// Fixture of the X11 renderer tests: a private Xvfb server, the program
// under test started in the background on it, the renderer's geometry dump
// read back, xdotool for the person's keys and clicks, and ImageMagick for
// screenshots kept in the build directory.
//
// Every wait is bounded; every mouse or key step that must change the dump
// is retried a bounded number of times.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "orvane/windowres.h"
#include "ovtest.h"

// Bounds of the waits: one that decides a verdict returns as soon as the
// state is reached, so it is generous for a machine busy with other work;
// one after which a step is tried again (a click or key the server or the
// program may have missed) must not repeat a step that was only slow.
const int kSettleMs = 30000, kRetryMs = 8000;

// The private screen's size in pixels.
const int kScreenW = 1280, kScreenH = 1024;

// One line of the dump: a window, a control, a notebook tab or a help panel.
struct DumpWin {
    unsigned hwnd = 0, id = 0, tmpl = 0;
    bool modal = false, msgbox = false, top = false;
    int x = 0, y = 0, w = 0, h = 0;
    int cx = 0, cy = 0, cw = 0, ch = 0;      // client area
    int bx = 0, by = 0, bw = 0, bh = 0;      // close box
    bool keyboard = false;                   // has the X input focus
    unsigned long xid = 0;
    std::string title;
};
struct DumpCtl {
    unsigned hwnd = 0, frame = 0, dialog = 0, parent = 0, id = 0;
    std::string cls;
    int x = 0, y = 0, w = 0, h = 0;
    int du[4] = {};
    bool visible = false, enabled = false, checked = false, focus = false;
    int value = 0;
    int drawn[4] = {};      // the pixels it paints (x, y, w, h)
    int inside[4] = {};     // group boxes: room for what they hold
    bool hbar = false, vbar = false;    // editors' scroll bars
    std::vector<size_t> lines;          // editors: where each visual line starts
    std::string text;
};
struct DumpTab {
    unsigned nb = 0, page = 0;
    bool selected = false;
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;
};
struct DumpHelp {
    unsigned panel = 0;
    bool keyboard = false;
    std::string title;
};
struct Dump {
    std::vector<DumpWin> wins;
    std::vector<DumpCtl> ctls;
    std::vector<DumpTab> tabs;
    std::vector<DumpHelp> help;
    unsigned popupId = 0;      // control whose drop-down list is open
    const DumpWin *window(unsigned tmpl) const;        // shown window of a template
    const DumpWin *topWindow() const;                  // innermost modal window
    // Visible control `id` of dialog template `dialog` (0: any dialog).
    const DumpCtl *ctl(unsigned dialog, unsigned id) const;
    const DumpTab *tab(const std::string &text) const;
    const DumpCtl *focused() const;                    // the control with the focus
};
Dump parseDump(const std::string &text);

class X11Fixture : public OvTempEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts argv in the background on the private display with the
    // renderer chosen; extra "NAME=value" entries are added.
    void start(const std::vector<std::string> &argv, const std::vector<std::string> &env = {});
    // Waits for the started program to end; its exit code, -1 on time-out.
    int finish(int timeoutMs = 15000);
    std::string programOut() const;
    std::string programErr() const;

    // What the started program shows now: its dump while it runs, nothing
    // once it has ended.
    Dump dump() const;
    // The dump file as it is, also after the program ended.
    Dump dumpFile() const;
    // Waits until pred holds for the dump; false on time-out.
    bool waitFor(const std::function<bool(const Dump &)> &pred, int timeoutMs = kSettleMs);
    // Waits until cond holds; false on time-out.
    static bool waitUntil(const std::function<bool()> &cond, int timeoutMs);

    // xdotool with the display set; true when it ran.
    bool xdo(const std::vector<std::string> &args);
    // Presses keys named by xdotool (blank-separated, e.g. "Down Return").
    bool key(const std::string &keys);
    bool clickAt(int x, int y);
    // Clicks at (dx, dy) inside control `id` of dialog `dialog` (negative:
    // from the right or bottom edge) until done holds; bounded retries.
    bool clickCtl(unsigned dialog, unsigned id, const std::function<bool(const Dump &)> &done,
                  int dx = -1, int dy = -1);
    bool clickTab(const std::string &text);
    // Clicks into a text control at its right end, waits for the focus, and
    // types text as key presses until the control shows `expect`.
    bool typeInto(unsigned dialog, unsigned id, const std::string &text, const std::string &expect);
    bool typeInto(unsigned dialog, unsigned id, const std::string &text) { return typeInto(dialog, id, text, text); }
    // Waits until the X server's input focus is on window xid.
    bool xFocusOn(unsigned long xid);
    // Types text with xdotool into whatever has the keyboard.
    bool typeKeys(const std::string &text);
    // Types text with xdotool, delayMs between keys, its characters beyond
    // ASCII first given keys of their own (bindChars).
    bool typeText(const std::string &text, int delayMs);
    // Maps every character of text the keyboard lacks to a spare key; false
    // when the display or the spare keys gave out.
    bool bindChars(const std::string &text);
    // Presses keys until pred holds for the dump, at most `tries` times.
    bool keyUntil(const std::string &keys, const std::function<bool(const Dump &)> &pred, int tries = 3);
    // Presses keys (Tab) one press at a time, each waiting for the focus to
    // move, until control stopId has it or `most` presses; the ids focused.
    std::vector<unsigned> tabCycle(unsigned stopId, int most, const std::string &keys = "Tab");
    // Control `id` of dialog `dialog` has the focus / shows text.
    static std::function<bool(const Dump &)> focusOn(unsigned dialog, unsigned id);
    static std::function<bool(const Dump &)> shows(unsigned dialog, unsigned id, const std::string &text);

    // The X selections through xclip: "clipboard" or "primary".
    bool selectionSet(const std::string &which, const std::string &text);
    std::string selectionGet(const std::string &which);
    // Waits until the selection holds text; false on time-out.
    bool selectionIs(const std::string &which, const std::string &text);

    // Installs print port `port` through the spooler command; a failed
    // install fails the test.
    void installPrintPort(const char *port);

    // A window manager (openbox) on the display; waits until it runs.
    void startWindowManager();
    // Starts another client of the display, ended with the test.
    pid_t startClient(const std::vector<std::string> &argv);

    // Screenshot of the whole screen into the artifacts directory; its path.
    std::string screenshot(const std::string &name);
    // Mean grey level (0 black .. 1 white) of a rect of a screenshot.
    double meanGrey(const std::string &png, int x, int y, int w, int h);
    // Every visible control of window `frame` inside its client area, and no
    // two controls of one dialog overlap unless their template rects do.
    void expectLayout(const Dump &d, unsigned frameTmpl);
    // The places of dialog `dialog`'s controls against its template: what a
    // group box holds stays clear of its frame and label line; controls
    // apart in the template (entry fields with their frame) are apart on the
    // screen, neither overlapping nor touching; controls whose template
    // frames start at one column start at one pixel column.
    void expectPlacements(const Dump &d, unsigned dialog);

    // Window win (not a message box) sits where its template tmpl puts it:
    // the client area's lower-left corner tmpl.x, tmpl.y dialog units from
    // the bottom-left corner of window owner (the screen's when NULL), then
    // moved by (dx, dy), the decorations a window manager adds. The scale
    // is the one that made the window's own size from the template.
    void expectTemplatePlace(const DumpWin &win, const OvDlgTemplate &tmpl, const DumpWin *owner, int dx = 0,
                             int dy = 0);

    std::vector<std::string> displayEnv() const;
    bool haveTools_ = false;
    std::string display_;

private:
    pid_t xvfb_ = -1;
    pid_t prog_ = -1;
    std::vector<pid_t> clients_;    // window manager, terminals
};
