// Help panels of the X11 renderer: one window per help instance, titled
// with the instance's help window title, showing the panel's title and
// text. It takes input while a dialog is modal (the renderer's modality
// covers only the model's frames) and is hidden when the last modal dialog
// ends.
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

struct HelpWin {
    Fl_Double_Window *win = nullptr;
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
    state().dirty = true;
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
    hw.win = new Fl_Double_Window(w, h);
    hw.heading = new Fl_Box(8, 6, w - 16, u.lineH + 8);
    hw.heading->labelfont(FL_HELVETICA_BOLD);
    hw.heading->labelsize(u.fontSize + 2);
    hw.heading->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    hw.body = new Fl_Text_Display(8, u.lineH + 18, w - 16, h - 2 * u.lineH - 36);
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
    hw.headingText = ptitle;
    hw.heading->copy_label(hw.headingText.c_str());
    hw.buffer->text(ptext);
    hw.panel = panel;
    if (!hw.win->shown()) {
        // Beside the dialog that asked, at the right of the screen.
        hw.win->position(std::max(0, Fl::w() - hw.win->w() - 10), 10);
    }
    hw.win->show();
    hw.win->wait_for_expose();
    if (state().ownTitleBars) {
        XRaiseWindow(fl_display, fl_xid(hw.win));
    }
}

bool isHelpWindow(Fl_Window *w) {
    for (auto &[h, hw] : helpWins()) {
        if (hw.win == w) {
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
        snprintf(line, sizeof line, "help %u panel %u x %d y %d w %d h %d title ", h, hw.panel, hw.win->x(),
                 hw.win->y(), hw.win->w(), hw.win->h());
        out += line;
        out += hw.title + " | " + hw.headingText + "\n";
    }
}

}  // namespace ovx
