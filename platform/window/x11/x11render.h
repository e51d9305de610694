// Private pieces of the X11 renderer of the window model.
//
// The renderer is a view: every control of the model is one FLTK widget that
// draws the model's state and turns mouse and keyboard input into the same
// ovUser* calls the scripted user of the tests makes. Each top-level frame of
// the model is one X11 window (TopWin); every window below it, page dialogs
// of notebooks included, is a flat child widget of that window, placed by
// the layout from the model's dialog units (origin bottom left).
//
// Everything runs on the thread that runs the modal dialog, inside the
// model's lock; drawing reads the model directly.
#pragma once
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Widget.H>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "orvane/window.h"
#include "orvane/windowuser.h"

namespace ovx {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};
inline Rect inset(const Rect &r, int d) { return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d}; }

const int kScrollBar = 14;  // width of a scroll bar and a spin arrow column

// Dialog units from the system font: a horizontal unit is a quarter of the
// average character width, a vertical unit an eighth of the line height.
struct Units {
    int fontSize = 12;
    int lineH = 14;         // fl_height() of the system font
    int descent = 3;
    double sx = 1.5, sy = 1.75;
};
const Units &units();
void initUnits();
int duX(int du);
int duY(int du);

// Layout of the model's position rect pos inside a parent area (pixels,
// top-left origin), with the model's bottom-left origin.
Rect placeBottomLeft(const Rect &parent, const OvWinPos &pos);

class TopWin;
class CtlWidget;

// The page area of a notebook whose own rect is core (below its tabs).
Rect notebookPageArea(const Rect &core);
// The inside of a group box whose rect is core: clear of its frame and of
// the line its label is written on.
Rect groupInside(const Rect &core);
// A line of text drawn in the system font: the character boundary nearest
// to pixel offset dx, and the selection [from, to) drawn over the line
// drawn at x on baseline base.
uint32_t indexAt(const std::string &t, int dx);
void drawSelected(const std::string &t, size_t from, size_t to, int x, int base);
// Whether a wrapped line may break before t[k]: after a blank, except
// before a number, which stays with the word before it ("port 1:").
bool breaksAt(const std::string &t, size_t k);
// A label's text in lines that fit the width, broken where breaksAt allows
// (a word wider than the width has a line of its own); "\n" ends a line.
std::vector<std::string> wrapWords(const std::string &t, int width);
// Start offsets of the visual lines of an editor's text.
std::vector<size_t> editorLineStarts(const CtlWidget &w);
// Whether a multi-line editor of this style shows a horizontal scroll bar:
// one that wraps its lines never needs it.
bool mleHasHBar(uint32_t style);

// One control (or nested frame) drawn inside a top-level window.
class CtlWidget : public Fl_Widget {
public:
    CtlWidget(OvHwnd h, uint32_t cls);
    void draw() override;
    int handle(int event) override;
    OvHwnd hwnd() const { return h_; }
    uint32_t cls() const { return cls_; }
    // The control's own rect from the template, in window pixels, and the
    // pixels it draws (larger by the frame of an entry field; cut to the
    // inside of a group box that holds it). The widget covers `drawn`.
    Rect core, drawn;
    // Multi-line editors keep their own scroll position.
    int scrollLine = 0, scrollCol = 0;
    bool pressed = false;   // a button held down by the mouse
    size_t seenCaret = SIZE_MAX, seenLength = SIZE_MAX;  // editor state last drawn
    // Combination boxes: the entry part (the drop-down list is a pop-up).
    Rect entryPart() const;
    // Drop-down combination boxes: pops the list up under the entry part
    // and picks what the person chose.
    void openList();
    // Multi-line editors: the insertion point one visual line up (dir -1)
    // or down (+1) at about the same column; -1 when there is none.
    long lineStep(int dir) const;
    // Spin buttons: the arrow column. Combination boxes: the width of the
    // drop-down button (0 for a simple one).
    Rect arrows() const;
    int comboButtonW() const;
    // Notebooks: the tab of each page in tab order, and the page area.
    std::vector<Rect> tabs() const;
    Rect pageArea() const;
    // Multi-line editors: drawing, and the mouse on them.
    void drawMle(const OvWinInfo &info, const char *text);
    int handleMle(int event);
private:
    OvHwnd h_;
    uint32_t cls_;
};

// How often a modal window asks for the keyboard until it has it.
const int kFocusAsks = 10;

// One top-level frame of the model.
class TopWin : public Fl_Double_Window {
public:
    TopWin(OvHwnd frame, int w, int h, const char *title);
    int handle(int event) override;
    void draw() override;
    OvHwnd frame() const { return frame_; }
    int titleH = 0;             // height of the drawn title bar (0: the window manager's)
    int extraH = 0;             // message boxes grown to fit their text
    std::string titleText;
    Rect closeBox() const;
    bool placed = false;        // given a screen position once
    // Gives it its screen position, also when that is (0, 0), where a new
    // window starts, so that the window manager is told of it too.
    void placeAt(int x, int y) {
        position(x, y);
        force_position(1);
        placed = true;
    }
    int dragX = -1, dragY = 0;  // our title bar held by the mouse
    bool focusGiven = false;    // X input focus handed to it while it is on top
    int focusAsks = 0;          // times it asked for the X input focus (at most kFocusAsks)
    std::chrono::steady_clock::time_point focusAskedAt;
private:
    OvHwnd frame_;
};

// Renderer state of the process.
struct State {
    std::map<OvHwnd, TopWin *> tops;
    std::map<OvHwnd, CtlWidget *> ctls;
    std::vector<OvHwnd> modal;      // frames in a modal run, innermost last
    bool dirty = true;
    bool ownTitleBars = false;      // no window manager: titles drawn by us
    OvHwnd popup = 0;               // combination box whose list is popped up
    OvHwnd selHwnd = 0;             // text control with a selection (x11edit.cpp)
    uint32_t selAnchor = 0;         // its fixed end; the insertion point is the other
    uint32_t selCaret = 0, selLength = 0;   // insertion point and length it was made at
    OvHwnd pasteTarget = 0;         // text control waiting for pasted text
    std::string dumpPath;           // ORVANE_X11_DUMP
    std::string lastDump;           // what the dump file holds
    std::string lastShown;          // the last dump with a window in it
};
State &state();

// Top-level frame holding h (h itself for a top-level frame); 0 when none.
OvHwnd topFrameOf(OvHwnd h);
// Whether input may reach the top-level frame now: it holds the innermost
// modal frame, or no modal run is going on.
bool takesInput(OvHwnd top);
// The top-level frame holding the innermost modal frame; 0 when none runs.
OvHwnd modalTop();
// Whether h is frame or lies inside it.
bool inside(OvHwnd h, OvHwnd frame);
// Re-reads the model: windows shown or hidden, widgets made, placed and
// removed, then redrawn; writes the geometry dump.
void sync();
// Writes the geometry dump now (before a nested loop that keeps sync away).
void dumpNow();
// The person's keyboard: one key event of FLTK for the innermost modal frame.
int handleKey(TopWin *from);
// Moves the keyboard focus off controls that a notebook page change hid,
// onto the page now shown.
void followPage();
// Tab (dir 1) and Shift+Tab (-1) in frame: the focus to the next control
// of its dialog's cycle; false when there is none.
bool tabStep(OvHwnd frame, int dir);
// The notebook whose page holds h (h itself when it is one); 0 when none.
OvHwnd notebookHolding(OvHwnd h);
// Gives the X input focus to a window of ours, raising it.
void activateWindow(Fl_Window *w);
// Whether the window has the X input focus.
bool hasKeyboard(Fl_Window *w);
// The innermost modal window takes the keyboard back at the next sync.
void focusBack();

// Help panels shown in windows of their own.
void showHelpPanel(OvHelp help, uint32_t panel);
bool isHelpWindow(Fl_Window *w);
bool helpHasKeyboard();
void hideHelpWindows();
void dumpHelp(std::string &out);

// Text editing (x11edit.cpp). Texts are UTF-8; positions are octets.
// The octets of the character at `at` (1 for a broken sequence, 0 at the end).
size_t u8Length(const std::string &t, size_t at);
// The start of the character after / before the one at `at`.
size_t u8Next(const std::string &t, size_t at);
size_t u8Prev(const std::string &t, size_t at);
// Characters in the first `octets` octets; octets of the first `chars` characters.
size_t u8Count(const std::string &t, size_t octets);
size_t u8Skip(const std::string &t, size_t chars);
bool isTextControl(OvHwnd h);
// Types one character of n octets whole, or not at all; whether it went in.
bool typeChar(OvHwnd h, const char *c, size_t n);
// Types text character by character over the selection. Pasted text keeps
// to the first line in a field, and ends where the field is full.
void typeText(OvHwnd h, const char *text, size_t len, bool pasted);
// BackSpace (before) and Delete: the selection, else one whole character.
void eraseChar(OvHwnd h, bool before);
// Left (dir -1) and right (+1) by a whole character; extend: with Shift.
void stepCaret(OvHwnd h, int dir, bool extend);
// The selection of h as octets [from, to); false when it has none.
bool selectionOf(OvHwnd h, uint32_t *from, uint32_t *to);
// Moves the insertion point to pos; extend keeps (or starts) the selection.
void selectTo(OvHwnd h, uint32_t pos, bool extend);
void clearSelection();
bool eraseSelection(OvHwnd h);
// The selection as the X primary selection, or on the clipboard.
void offerSelection(OvHwnd h);
void copySelection(OvHwnd h);
// The mouse on a text control at octet pos: the left button places the
// insertion point (Shift: extends the selection), dragging selects,
// releasing offers the selection, the middle button pastes the primary
// selection there. Returns 1 (the event is used).
int mouseOnText(OvHwnd h, int event, uint32_t pos);
// Asks for the clipboard (source 1) or the primary selection (0) for h;
// the text arrives as FL_PASTE at h's window and goes to takePaste.
void pasteInto(OvHwnd h, int source);
void takePaste(const char *text, int len);

// Drawing helpers (x11paint.cpp).
// Text with "~" marking the mnemonic letter, drawn left-aligned (align
// FL_ALIGN_LEFT), centred or right-aligned inside r, vertically centred.
void drawMnemonic(const char *text, const Rect &r, Fl_Align align, Fl_Color color);
// Text without its "~", and the mnemonic letter (0 when none).
std::string stripMnemonic(const char *text);
char mnemonicOf(const char *text);
void drawSystemIcon(uint32_t sysId, const Rect &r);
void drawIconRes(const OvIconRes *res, const Rect &r);
void drawIcon(OvHicon icon, const Rect &r);
// An image of the icon for the window manager (NULL for system icons).
Fl_RGB_Image *iconImage(OvHicon icon);
void drawFocusRect(const Rect &r);
void drawSunken(const Rect &r, Fl_Color fill);
void drawRaised(const Rect &r, Fl_Color fill);
void drawArrow(const Rect &r, bool up, bool active);

}  // namespace ovx
