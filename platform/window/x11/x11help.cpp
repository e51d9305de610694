// Help panels of the X11 renderer: one window per help instance, titled
// with the instance's help window title, showing the panel's title and
// text. It takes input while a dialog is modal (the renderer's modality
// covers only the model's frames), has the keyboard while it is shown
// (Escape closes it), gives the keyboard back to the dialog when it closes,
// and is hidden when the last modal dialog ends.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/x.H>

#include <cstdio>
#include <map>
#include <string>

#include "x11render.h"

namespace ovx {

namespace {

void closeHelp(Fl_Widget *w, void *);

// A help window: Escape closes it; a click gives it the keyboard when no
// window manager does.
class HelpWindow : public Fl_Double_Window {
public:
    HelpWindow(int w, int h) : Fl_Double_Window(w, h) {}
    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
            closeHelp(this, nullptr);
            return 1;
        }
        if (event == FL_PUSH && state().ownTitleBars && !hasKeyboard(this)) {
            activateWindow(this);
        }
        if (event == FL_FOCUS || event == FL_UNFOCUS) {
            state().dirty = true;
        }
        return Fl_Double_Window::handle(event);
    }
};

struct HelpWin {
    Fl_Double_Window *win = nullptr;
    Fl_Box *titleBar = nullptr;
    Fl_Box *heading = nullptr;
    Fl_Text_Display *body = nullptr;
    Fl_Text_Buffer *buffer = nullptr;
    uint32_t panel = 0;
    std::string title, headingText;
};

std::map<OvHelp, HelpWin> &helpWins() {
    static auto *m = new std::map<OvHelp, HelpWin>;
    return *m;
}

void closeHelp(Fl_Widget *w, void *) {
    Fl_Window *win = w->as_window() != nullptr ? w->as_window() : w->window();
    if (win != nullptr) {
        win->hide();
    }
    focusBack();
}

HelpWin &helpWindow(OvHelp help) {
    HelpWin &hw = helpWins()[help];
    if (hw.win != nullptr) {
        return hw;
    }
    const Units &u = units();
    int w = 60 * u.lineH / 2, h = 40 * u.lineH / 2;
    Fl_Group *saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    hw.win = new HelpWindow(w, h);
    // Without a window manager the help window's title is drawn inside it.
    int top = 0;
    if (state().ownTitleBars) {
        top = u.lineH + 8;
        hw.titleBar = new Fl_Box(0, 0, w, top);
        hw.titleBar->box(FL_FLAT_BOX);
        hw.titleBar->color(fl_rgb_color(0x10, 0x30, 0x90));
        hw.titleBar->labelcolor(FL_WHITE);
        hw.titleBar->labelfont(FL_HELVETICA_BOLD);
        hw.titleBar->labelsize(u.fontSize);
        hw.titleBar->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        h += top;
        hw.win->size(w, h);
    }
    hw.heading = new Fl_Box(8, top + 6, w - 16, u.lineH + 8);
    hw.heading->labelfont(FL_HELVETICA_BOLD);
    hw.heading->labelsize(u.fontSize + 2);
    hw.heading->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    hw.body = new Fl_Text_Display(8, top + u.lineH + 18, w - 16, h - top - 2 * u.lineH - 36);
    hw.buffer = new Fl_Text_Buffer();
    hw.body->buffer(hw.buffer);
    hw.body->textsize(u.fontSize);
    hw.body->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    auto *close = new Fl_Button(w - 88, h - u.lineH - 14, 80, u.lineH + 8, "Close");
    close->labelsize(u.fontSize);
    close->callback(closeHelp);
    hw.win->resizable(hw.body);
    hw.win->callback(closeHelp);
    hw.win->end();
    Fl_Group::current(saved);
    return hw;
}

// Panel texts are kept as lines; shown, the lines of one paragraph (up to
// a blank line) run together and wrap at the window's width.
std::string reflow(const char *text) {
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        bool joins = *p == '\n' && p[1] != '\0' && p[1] != '\n' && p != text && p[-1] != '\n';
        out.push_back(joins ? ' ' : *p);
    }
    return out;
}

}  // namespace

void showHelpPanel(OvHelp help, uint32_t panel) {
    const char *ptitle = ovHelpPanelTitle(help, panel);
    const char *ptext = ovHelpPanelText(help, panel);
    if (ptitle == nullptr || ptext == nullptr) {
        return;
    }
    HelpWin &hw = helpWindow(help);
    const char *title = ovHelpQueryTitle(help);
    hw.title = (title != nullptr && title[0] != '\0') ? title : "Help";
    hw.win->copy_label(hw.title.c_str());
    if (hw.titleBar != nullptr) {
        hw.titleBar->copy_label(("  " + hw.title).c_str());
    }
    hw.headingText = ptitle;
    hw.heading->copy_label(hw.headingText.c_str());
    hw.buffer->text(reflow(ptext).c_str());
    hw.panel = panel;
    if (!hw.win->shown()) {
        // Beside the dialog that asked, so that it covers none of it: on
        // the wider side, narrowed to fit; below or above it when neither
        // side has room.
        int w = hw.win->w(), h = hw.win->h();
        int x = Fl::w() - w - 10, y = 10;
        const State &s = state();
        auto it = s.modal.empty() ? s.tops.end() : s.tops.find(modalTop());
        if (it != s.tops.end()) {
            const TopWin *d = it->second;
            int right = Fl::w() - (d->x() + d->w()) - 20, left = d->x() - 20;
            const int kNarrowest = 240;
            if (std::max(right, left) >= kNarrowest) {
                w = std::min(w, std::max(right, left));
                x = right >= left ? d->x() + d->w() + 10 : d->x() - 10 - w;
                y = std::max(0, std::min(d->y(), Fl::h() - h));
            } else if (d->y() + d->h() + 10 + h <= Fl::h()) {
                y = d->y() + d->h() + 10;
            } else {
                y = std::max(0, d->y() - 10 - h);
            }
        }
        hw.win->resize(std::max(0, x), y, w, h);
    }
    hw.win->show();
    hw.win->wait_for_expose();
    for (auto &[h, tw] : state().tops) {
        tw->focusAsks = kFocusAsks;     // the dialog leaves the keyboard to help
    }
    activateWindow(hw.win);
}

bool isHelpWindow(Fl_Window *w) {
    for (auto &[h, hw] : helpWins()) {
        if (hw.win == w) {
            return true;
        }
    }
    return false;
}

bool helpHasKeyboard() {
    for (auto &[h, hw] : helpWins()) {
        if (hw.win != nullptr && hw.win->shown() && hasKeyboard(hw.win)) {
            return true;
        }
    }
    return false;
}

void hideHelpWindows() {
    for (auto &[h, hw] : helpWins()) {
        if (hw.win != nullptr) {
            hw.win->hide();
        }
    }
}

void dumpHelp(std::string &out) {
    char line[256];
    for (auto &[h, hw] : helpWins()) {
        if (hw.win == nullptr || !hw.win->shown() || !hw.win->visible()) {
            continue;
        }
        snprintf(line, sizeof line, "help %u panel %u x %d y %d w %d h %d keyboard %d title ", h, hw.panel,
                 hw.win->x(), hw.win->y(), hw.win->w(), hw.win->h(), hasKeyboard(hw.win) ? 1 : 0);
        out += line;
        out += hw.title + " | " + hw.headingText + "\n";
    }
}

}  // namespace ovx
