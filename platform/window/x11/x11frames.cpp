// Top-level windows of the X11 renderer: one X11 window per top-level frame
// of the model, its title bar (drawn by us when no window manager runs) and
// the keyboard, which goes to the innermost modal frame as the scripted
// user's key and typing calls.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "x11render.h"

namespace ovx {

namespace {

void closeFrame(OvHwnd frame) {
    if (takesInput(frame) && ovWinIsWindow(frame)) {
        ovWinSendMsg(frame, OV_MSG_CLOSE, 0, 0);
        state().dirty = true;
    }
}

void windowCallback(Fl_Widget *w, void *) {
    // The window manager's close button, or Escape seen by FLTK itself.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
        return;
    }
    closeFrame(static_cast<TopWin *>(w)->frame());
}

// The control of the frame's tree whose text marks `letter` with "~": a
// button, check box or radio button is clicked, a label hands the focus to
// the next control that takes it, a notebook tab selects its page.
bool mnemonic(OvHwnd frame, char letter) {
    letter = (char)tolower((unsigned char)letter);
    std::vector<OvHwnd> stack{frame};
    while (!stack.empty()) {
        OvHwnd p = stack.back();
        stack.pop_back();
        std::vector<OvHwnd> kids;
        for (OvHwnd c = ovWinFirstChild(p); c != 0; c = ovWinNextSibling(c)) {
            kids.push_back(c);
        }
        for (size_t i = 0; i < kids.size(); ++i) {
            OvHwnd c = kids[i];
            if (!ovWinIsVisible(c)) {
                continue;
            }
            uint32_t cls = ovWinQueryClass(c);
            if (cls == OV_CLASS_NOTEBOOK) {
                char buf[256];
                for (uint32_t k = 0; k < ovNbQueryPageCount(c); ++k) {
                    uint32_t id = ovNbQueryPageId(c, k);
                    ovNbQueryTabText(c, id, buf, sizeof buf);
                    if (tolower((unsigned char)mnemonicOf(buf)) == letter) {
                        return ovUserSelectPage(c, id);
                    }
                }
            }
            if (cls == OV_CLASS_FRAME || cls == OV_CLASS_NOTEBOOK) {
                stack.push_back(c);
                continue;
            }
            if (tolower((unsigned char)mnemonicOf(ovWinTextPtr(c))) != letter || !ovWinIsEnabled(c)) {
                continue;
            }
            if (cls == OV_CLASS_PUSHBUTTON || cls == OV_CLASS_CHECKBOX || cls == OV_CLASS_RADIO) {
                if (!(ovWinQueryStyle(c) & (OV_BS_NOFOCUS | OV_BS_HELP))) {
                    ovUserFocus(c);
                }
                return ovWinIsWindow(c) && ovUserClick(c);
            }
            if (cls == OV_CLASS_LABEL || cls == OV_CLASS_GROUPBOX) {
                for (size_t j = i + 1; j < kids.size(); ++j) {
                    if (ovUserFocus(kids[j])) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

// The radio button before (dir -1) or after (+1) h in its group, round the
// group; 0 when the group has no other enabled button.
OvHwnd radioNeighbour(OvHwnd h, int dir) {
    std::vector<OvHwnd> group;
    OvHwnd parent = ovWinQueryParent(h);
    size_t at = 0;
    bool seen = false;
    for (OvHwnd c = ovWinFirstChild(parent); c != 0; c = ovWinNextSibling(c)) {
        bool starts = (ovWinQueryStyle(c) & OV_WS_GROUP) != 0;
        if (starts && !seen) {
            group.clear();
        } else if (starts && seen) {
            break;
        }
        if (ovWinQueryClass(c) == OV_CLASS_RADIO) {
            if (c == h) {
                seen = true;
                at = group.size();
            }
            group.push_back(c);
        }
    }
    for (size_t step = 1; seen && step < group.size(); ++step) {
        OvHwnd c = group[(at + group.size() + (dir > 0 ? step : group.size() - step)) % group.size()];
        if (ovWinIsEnabled(c) && ovWinIsVisible(c)) {
            return c;
        }
    }
    return 0;
}

struct KeyMap {
    int flKey;
    uint32_t vk;
};
const KeyMap kKeys[] = {
    {FL_Enter, OV_VK_ENTER}, {FL_KP_Enter, OV_VK_ENTER}, {0xff0a /* line feed */, OV_VK_ENTER},
    {FL_Escape, OV_VK_ESC},
    {FL_BackSpace, OV_VK_BACKSPACE}, {FL_Delete, OV_VK_DELETE}, {FL_Up, OV_VK_UP},
    {FL_Down, OV_VK_DOWN}, {FL_Left, OV_VK_LEFT}, {FL_Right, OV_VK_RIGHT}, {FL_F + 1, OV_VK_F1},
};

}  // namespace

TopWin::TopWin(OvHwnd frame, int w, int h, const char *title)
    : Fl_Double_Window(w, h), frame_(frame) {
    copy_label(title);
    titleText = title != nullptr ? title : "";
    callback(windowCallback);
    end();
}

Rect TopWin::closeBox() const {
    int s = titleH - 6;
    return {w() - s - 4, 3, s, s};
}

void TopWin::draw() {
    Fl_Double_Window::draw();
    if (titleH <= 0) {
        return;
    }
    bool active = takesInput(frame_);
    fl_color(active ? fl_rgb_color(0x10, 0x30, 0x90) : fl_rgb_color(0x80, 0x80, 0x80));
    fl_rectf(0, 0, w(), titleH);
    int x = 4;
    OvHicon icon = ovWinQueryIcon(frame_);
    if (icon != 0) {
        drawIcon(icon, {x, 2, titleH - 4, titleH - 4});
        x += titleH;
    }
    fl_font(FL_HELVETICA_BOLD, units().fontSize);
    fl_color(FL_WHITE);
    fl_push_clip(x, 0, w() - x - titleH, titleH);
    fl_draw(titleText.c_str(), x + 2, titleH - (titleH - units().lineH) / 2 - units().descent);
    fl_pop_clip();
    uint32_t style = ovWinQueryStyle(frame_);
    if (style & (OV_FS_SYSMENU | OV_FS_TITLEBAR)) {
        Rect c = closeBox();
        drawRaised(c, FL_BACKGROUND_COLOR);
        fl_color(FL_BLACK);
        fl_line_style(FL_SOLID, 2);
        fl_line(c.x + 3, c.y + 3, c.x + c.w - 4, c.y + c.h - 4);
        fl_line(c.x + c.w - 4, c.y + 3, c.x + 3, c.y + c.h - 4);
        fl_line_style(0);
    }
    // A thin border, as the window manager would draw one.
    fl_color(FL_DARK3);
    fl_rect(0, 0, w(), h());
}

int TopWin::handle(int event) {
    switch (event) {
    case FL_FOCUS: case FL_UNFOCUS:
        // A window below a modal dialog that gets the keyboard (the window
        // manager activated it) hands it on to the dialog.
        if (event == FL_FOCUS && !takesInput(frame_)) {
            focusBack();
        }
        state().dirty = true;
        return 1;
    case FL_KEYBOARD: case FL_SHORTCUT:
        return handleKey(this);
    case FL_PASTE:
        takePaste(Fl::event_text(), Fl::event_length());
        return 1;
    case FL_PUSH:
        // Without a window manager a click hands the keyboard over, as a
        // click-to-focus manager would.
        if (state().ownTitleBars && takesInput(frame_) && !hasKeyboard(this)) {
            activateWindow(this);
        }
        if (titleH > 0 && Fl::event_y() < titleH) {
            if (closeBox().contains(Fl::event_x(), Fl::event_y())) {
                closeFrame(frame_);
            } else {
                dragX = Fl::event_x_root() - x();
                dragY = Fl::event_y_root() - y();
            }
            return 1;
        }
        break;
    case FL_DRAG:
        if (dragX >= 0) {
            position(Fl::event_x_root() - dragX, Fl::event_y_root() - dragY);
            state().dirty = true;
            return 1;
        }
        break;
    case FL_RELEASE:
        if (dragX >= 0) {
            dragX = -1;
            return 1;
        }
        break;
    default:
        break;
    }
    return Fl_Double_Window::handle(event);
}

namespace {

// The next (dir 1) or previous (-1) page of a notebook, round the pages.
void turnPage(OvHwnd nb, int dir) {
    uint32_t n = ovNbQueryPageCount(nb), sel = ovNbQuerySelected(nb);
    for (uint32_t i = 0; i < n; ++i) {
        if (ovNbQueryPageId(nb, i) == sel) {
            ovUserSelectPage(nb, ovNbQueryPageId(nb, dir > 0 ? (i + 1) % n : (i + n - 1) % n));
            return;
        }
    }
}

// The first notebook of the frame's tree; 0 when none.
OvHwnd firstNotebook(OvHwnd frame, int depth = 0) {
    for (OvHwnd c = ovWinFirstChild(frame); c != 0 && depth < 16; c = ovWinNextSibling(c)) {
        if (ovWinQueryClass(c) == OV_CLASS_NOTEBOOK) {
            return c;
        }
        if (OvHwnd nb = firstNotebook(c, depth + 1); nb != 0) {
            return nb;
        }
    }
    return 0;
}

// Keys with Ctrl, and Shift with Insert and Delete: the clipboard, the
// selection, and the pages of a notebook. Whether the key was one of them.
bool editingKey(OvHwnd frame, OvHwnd target, int key, int st) {
    bool ctrl = (st & FL_CTRL) != 0, shift = (st & FL_SHIFT) != 0;
    if (ctrl && (key == FL_Page_Up || key == FL_Page_Down)) {
        OvHwnd nb = notebookHolding(target);
        nb = nb != 0 ? nb : firstNotebook(frame);
        if (nb != 0) {
            turnPage(nb, key == FL_Page_Down ? 1 : -1);
        }
        return true;
    }
    bool text = isTextControl(target);
    if ((ctrl && key == 'v') || (shift && key == FL_Insert)) {
        if (text) {
            pasteInto(target, 1);
        }
        return true;
    }
    if ((ctrl && (key == 'c' || key == FL_Insert)) || (ctrl && key == 'x') || (shift && key == FL_Delete)) {
        if (text) {
            copySelection(target);
            if (key == 'x' || key == FL_Delete) {
                eraseSelection(target);
            }
        }
        return true;
    }
    if (ctrl && key == 'a') {
        if (text) {
            ovUserSetCaret(target, 0);
            selectTo(target, (uint32_t)ovWinQueryTextLength(target), true);
            offerSelection(target);
        }
        return true;
    }
    return ctrl || (st & FL_META) != 0;   // other Ctrl keys have no meaning here
}

// Keys that move in or change a text control; whether the key was one.
bool textKey(OvHwnd target, int key, int st) {
    if (!isTextControl(target)) {
        return false;
    }
    bool shift = (st & FL_SHIFT) != 0;
    switch (key) {
    case FL_BackSpace: case FL_Delete:
        eraseChar(target, key == FL_BackSpace);
        return true;
    case FL_Left: case FL_Right:
        stepCaret(target, key == FL_Left ? -1 : 1, shift);
        if (shift) {
            offerSelection(target);
        }
        return true;
    case FL_Home: case FL_End: {
        uint32_t to = key == FL_Home ? 0 : (uint32_t)ovWinQueryTextLength(target);
        if (shift) {
            selectTo(target, to, true);
            offerSelection(target);
        } else {
            clearSelection();
            ovUserSetCaret(target, to);
        }
        return true;
    }
    default:
        return false;
    }
}

// Whether Tab is a character for this control: an editor that takes it.
bool takesTab(OvHwnd h) {
    uint32_t st = ovWinQueryStyle(h);
    return ovWinQueryClass(h) == OV_CLASS_MLE && !(st & OV_MLS_IGNORETAB) && !(st & OV_MLS_READONLY);
}

// Typed text: mnemonics (with Alt, or on a control that takes no text),
// Space on buttons, and the characters themselves.
void typedText(OvHwnd frame, OvHwnd target, int st) {
    const char *text = Fl::event_text();
    int len = Fl::event_length();
    if (len <= 0 || (unsigned char)text[0] < 0x20 || (unsigned char)text[0] == 0x7f) {
        return;     // other keys have no meaning here
    }
    bool ascii = (unsigned char)text[0] < 0x80;
    if (ascii && ((st & FL_ALT) || (target != frame && !isTextControl(target) && text[0] != ' '))) {
        if (mnemonic(frame, text[0])) {
            return;
        }
    }
    if ((st & FL_ALT) || target == frame) {
        return;
    }
    if (text[0] == ' ' && len == 1 && !isTextControl(target)) {
        ovUserKey(target, OV_VK_SPACE);
        return;
    }
    typeText(target, text, (size_t)len, false);
}

}  // namespace

int handleKey(TopWin *from) {
    State &s = state();
    OvHwnd frame = !s.modal.empty() ? s.modal.back() : (from != nullptr ? from->frame() : 0);
    if (frame == 0 || !ovWinIsWindow(frame)) {
        return 0;
    }
    int key = Fl::event_key();
    int st = Fl::event_state();
    s.dirty = true;
    if ((st & FL_ALT) && key == FL_F + 4) {
        closeFrame(frame);
        return 1;
    }
    // A page turned by a key or click read in the same batch as this key
    // has not moved the focus yet (that waits for the loop's next turn):
    // move it now, so the key goes to the page shown, not the one hidden.
    followPage();
    // The control that has the focus inside this frame's tree, else the frame.
    OvHwnd focus = ovWinQueryFocus();
    OvHwnd target = (focus != 0 && focus != frame && inside(focus, frame)) ? focus : frame;
    if (key == FL_Tab) {
        if (!(st & (FL_CTRL | FL_SHIFT)) && takesTab(target)) {
            ovUserKey(target, OV_VK_TAB);
        } else {
            tabStep(frame, (st & FL_SHIFT) ? -1 : 1);
        }
        return 1;
    }
    // A notebook's pages keep Escape from their dialogs: it closes the
    // notebook's frame as its close box does.
    if (key == FL_Escape && notebookHolding(target) != 0) {
        ovUserKey(target, OV_VK_ESC);
        if (ovWinIsWindow(frame) && !ovDlgIsDismissed(frame)) {
            closeFrame(frame);
        }
        return 1;
    }
    if (editingKey(frame, target, key, st) || textKey(target, key, st)) {
        return 1;
    }
    // Enter in an editor that takes no text is for its dialog (its default
    // button), as in a field.
    if ((key == FL_Enter || key == FL_KP_Enter) && ovWinQueryClass(target) == OV_CLASS_MLE &&
        (ovWinQueryStyle(target) & OV_MLS_READONLY)) {
        ovWinSendMsg(ovWinQueryOwner(target), OV_MSG_CHAR, OV_KC_VIRTUALKEY, OV_MP(0, OV_VK_ENTER));
        return 1;
    }
    // Left and right on a notebook's tabs turn its pages, as on the system.
    if ((key == FL_Left || key == FL_Right) && ovWinQueryClass(target) == OV_CLASS_NOTEBOOK) {
        turnPage(target, key == FL_Right ? 1 : -1);
        return 1;
    }
    // Arrow keys in a radio group move to the next button of the group and
    // choose it, as a click on it would.
    if ((key == FL_Up || key == FL_Down || key == FL_Left || key == FL_Right) &&
        ovWinQueryClass(target) == OV_CLASS_RADIO) {
        ovUserKey(target, key == FL_Up ? OV_VK_UP : key == FL_Down ? OV_VK_DOWN
                          : key == FL_Left ? OV_VK_LEFT : OV_VK_RIGHT);
        OvHwnd next = radioNeighbour(target, key == FL_Up || key == FL_Left ? -1 : 1);
        if (next != 0 && ovUserFocus(next) && ovWinIsWindow(next)) {
            ovUserClick(next);
        }
        return 1;
    }
    // Alt+Down or F4 on a drop-down combination box opens its list.
    if (((key == FL_Down && (st & FL_ALT)) || key == FL_F + 4) && ovWinQueryClass(target) == OV_CLASS_COMBO &&
        !(ovWinQueryStyle(target) & OV_CBS_SIMPLE)) {
        auto it = s.ctls.find(target);
        if (it != s.ctls.end() && it->second->visible()) {
            it->second->openList();
        }
        return 1;
    }
    for (const KeyMap &k : kKeys) {
        if (k.flKey == key) {
            ovUserKey(target, k.vk);
            // Up and down in an editor go to the dialog as keys and move the
            // insertion point a line.
            if ((key == FL_Up || key == FL_Down) && ovWinQueryClass(target) == OV_CLASS_MLE) {
                auto it = s.ctls.find(target);
                long to = it != s.ctls.end() ? it->second->lineStep(key == FL_Up ? -1 : 1) : -1;
                if (to >= 0) {
                    clearSelection();
                    ovUserSetCaret(target, (uint32_t)to);
                }
            }
            return 1;
        }
    }
    typedText(frame, target, st);
    return 1;
}

}  // namespace ovx
