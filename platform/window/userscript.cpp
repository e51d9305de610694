// A scripted user read from a file, for programs run as child processes
// (command-line tools, demonstrations) where a test cannot register a script
// in-process. The file named by ORVANE_USER_SCRIPT holds one section per
// modal frame, taken in order as frames open; see windowuser.h.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"

namespace ovw {
namespace {

// Plays a text file as the user of modal frames. The file named by the environment is read once
// into sections, each opened by a dialog or msgbox line and holding the commands below it. Every
// frame that asks takes the next section; if its kind and template fit, the commands run one by
// one against the frame through the user actions, with refusals reported by file line. The place
// in the file is kept in one static object, so sections have to stand in the order in which the
// frames open.
struct Section {
    bool msgBox = false;
    uint32_t templateId = 0;        // 0 = any dialog
    std::vector<std::pair<int, std::string>> lines;  // (line number, command)
    int lineNo = 0;
};

struct FileScript {
    std::string path;   // the file loaded; another path loads again
    std::vector<Section> sections;
    size_t next = 0;
};

FileScript &fileScript() {
    static FileScript s;
    return s;
}

// "\n", "\t" and "\\" in typed texts.
std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Any other escaped character stands for itself, and a lone backslash at the end of the
        // text is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void load(FileScript &fs, const char *path) {
    fs = FileScript{};
    // The path is recorded before the file is opened, so an unreadable file is reported once and
    // not opened again for each frame; its list of sections just stays empty.
    fs.path = path;
    std::ifstream in(path);
    if (!in) {
        tell("cannot read the user script %s: %s", path, strerror(errno));
        return;
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line) && n < 100000) {
        // Blank lines and comments are counted too, so that the numbers in messages match the
        // file.
        ++n;
        // Drops the carriage return of files with CR LF line ends, which would otherwise become
        // part of the last word or typed text.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        line = line.substr(start);
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "dialog" || verb == "msgbox") {
            Section s;
            s.msgBox = verb == "msgbox";
            s.lineNo = n;
            if (!s.msgBox) {
                // A dialog line without a number leaves 0 here, which fits any dialog.
                words >> s.templateId;
            }
            fs.sections.push_back(s);
        } else if (!fs.sections.empty()) {
            // Stored as text and parsed only when it runs. Blanks at the end are kept, as they may
            // belong to a text to type.
            fs.sections.back().lines.push_back({n, line});
        } else {
            tell("%s:%d: line before the first dialog or msgbox line, skipped", path, n);
        }
    }
}

const char *className(uint32_t cls) {
    // Indexed by class number, so the names have to stand in the order of the class constants.
    // Numbers past the end give "?".
    static const char *const names[] = {"?", "desktop", "frame", "label", "entry", "checkbox",
                                        "radio", "button", "group", "spin", "combo", "mle",
                                        "icon", "notebook"};
    return cls < sizeof names / sizeof names[0] ? names[cls] : "?";
}

// The windows a window holds for the script: its children, except that a
// notebook holds only its selected page.
std::vector<OvHwnd> heldBy(OvHwnd w) {
    std::vector<OvHwnd> held;
    if (ovWinQueryClass(w) == OV_CLASS_NOTEBOOK) {
        OvHwnd page = ovNbQueryPageWindow(w, ovNbQuerySelected(w));
        if (page != 0) {
            held.push_back(page);
        }
        return held;
    }
    for (OvHwnd c = ovWinFirstChild(w); c != 0; c = ovWinNextSibling(c)) {
        held.push_back(c);
    }
    return held;
}

// The control `id` in frame, depth first: each window before what it holds,
// so a control of the selected notebook page is found too.
OvHwnd findControl(OvHwnd in, uint32_t id, int depth = 0) {
    // Bounds the recursion: children of the frame are searched at depth 0, and levels beyond 16
    // are not entered.
    if (depth > 16) {
        return 0;
    }
    for (OvHwnd c : heldBy(in)) {
        if (ovWinQueryId(c) == id) {
            return c;
        }
        if (OvHwnd found = findControl(c, id, depth + 1); found != 0) {
            return found;
        }
    }
    return 0;
}

// One line per control: id, class, state and text, for demonstrations;
// what a control holds (a notebook's selected page) indented below it.
void dumpHeld(OvHwnd in, int depth) {
    if (depth > 16) {
        return;
    }
    for (OvHwnd c : heldBy(in)) {
        OvWinInfo info;
        ovWinQueryInfo(c, &info);
        std::string t = ovWinTextPtr(c);
        // A line break in the text is printed as a bar, so that each control stays on one line.
        for (char &ch : t) {
            if (ch == '\n') {
                ch = '|';
            }
        }
        // The first width pads by 2 + 2 * depth: controls of the frame are indented by 2, those on
        // a notebook page in it by 4.
        printf("%*s%5u %-8s %s%s%s \"%s\"\n", 2 + 2 * depth, "", info.id, className(info.cls),
               info.enabled ? "on " : "off", info.checked ? " checked" : "",
               info.focused ? " focus" : "", t.c_str());
        dumpHeld(c, depth + 1);
    }
}

void dump(OvHwnd frame) {
    printf("frame %u \"%s\"\n", ovWinQueryId(frame), ovWinTextPtr(frame));
    dumpHeld(frame, 0);
    // Output to a pipe is held in a buffer, so without the flush a parent process might see the
    // dump only much later.
    fflush(stdout);
}

const struct {
    const char *name;
    uint32_t vk;
} kKeys[] = {
    {"enter", OV_VK_ENTER}, {"esc", OV_VK_ESC}, {"tab", OV_VK_TAB}, {"backtab", OV_VK_BACKTAB},
    {"backspace", OV_VK_BACKSPACE}, {"delete", OV_VK_DELETE}, {"up", OV_VK_UP},
    {"down", OV_VK_DOWN}, {"left", OV_VK_LEFT}, {"right", OV_VK_RIGHT}, {"space", OV_VK_SPACE},
    {"f1", OV_VK_F1},
};

// Runs line n of the script file against frame; false when it is malformed
// or refused.
bool runLine(OvHwnd frame, const std::string &path, int n, const std::string &line) {
    std::istringstream words(line);
    std::string verb, arg;
    words >> verb;
    uint32_t id = 0;
    OvHwnd ctl = 0;
    // Reads the next word as an id and finds its control. On success ctl is set and words stands
    // just behind the id, where rest or the next argument goes on reading.
    auto control = [&]() {
        if (!(words >> id)) {
            return false;
        }
        ctl = findControl(frame, id);
        return ctl != 0;
    };
    auto rest = [&]() {
        std::string r;
        std::getline(words, r);
        // Only the one blank that separates the text is removed; further blanks belong to it, so
        // "type 101" followed by two blanks and "ab" types a blank and then "ab".
        if (!r.empty() && r[0] == ' ') {
            r.erase(0, 1);
        }
        return unescape(r);
    };
    // dump, answer and key are handled before control() is called, because a control id does not
    // have to follow them.
    if (verb == "dump") {
        dump(frame);
        return true;
    }
    if (verb == "answer") {
        uint32_t mbid = 0;
        return (words >> mbid) && ovUserAnswer(frame, mbid);
    }
    if (verb == "key") {
        words >> arg;
        OvHwnd target = frame;
        // A leading digit means that a control id stands before the key name: "key 101 f1" goes to
        // control 101, "key f1" to the frame. No key name in the table starts with a digit.
        if (!arg.empty() && arg[0] >= '0' && arg[0] <= '9') {
            target = findControl(frame, (uint32_t)strtoul(arg.c_str(), nullptr, 10));
            words >> arg;
        }
        for (auto &k : kKeys) {
            if (arg == k.name) {
                return target != 0 && ovUserKey(target, k.vk);
            }
        }
        return false;
    }
    if (!control()) {
        return false;
    }
    if (verb == "type") {
        std::string t = rest();
        ovUserType(ctl, t.c_str());
        // Counts as done even if the control took none of the characters; an expect line can check
        // what it shows.
        return true;
    }
    if (verb == "paste") {
        std::string t = rest();
        return ovUserPaste(ctl, t.c_str());
    }
    if (verb == "clear") {
        return ovUserClear(ctl);
    }
    if (verb == "click") {
        return ovUserClick(ctl);
    }
    if (verb == "focus") {
        return ovUserFocus(ctl);
    }
    if (verb == "check") {
        words >> arg;
        return (arg == "on" || arg == "off") && ovUserSetCheck(ctl, arg == "on");
    }
    if (verb == "spinto") {
        std::string t = rest();
        return ovUserSpinTo(ctl, t.c_str());
    }
    if (verb == "spin") {
        int32_t steps = 0;
        return (words >> steps) && ovUserSpin(ctl, steps);
    }
    if (verb == "select") {
        uint32_t index = 0;
        return (words >> index) && ovUserSelect(ctl, index);
    }
    if (verb == "page") {
        uint32_t page = 0;
        return (words >> page) && ovUserSelectPage(ctl, page);
    }
    if (verb == "expect") {
        std::string want = rest();
        // Compares the whole text exactly, after the escapes in the wanted text have been
        // resolved.
        if (want != ovWinTextPtr(ctl)) {
            tell("%s:%d: control %u shows \"%s\", not \"%s\"", path.c_str(), n, id, ovWinTextPtr(ctl),
                 want.c_str());
            return false;
        }
        return true;
    }
    return false;
}

// What a person would call the frame: "dialog 257 "Title"" or "message box
// "Title"".
std::string describe(OvHwnd frame) {
    std::string title = std::string(" \"") + ovWinTextPtr(frame) + "\"";
    if (ovMsgBoxQuery(frame, nullptr)) {
        return "message box" + title;
    }
    uint32_t tid = ovDlgQueryTemplateId(frame);
    // A frame without a template id is named by its window id instead.
    return "dialog " + std::to_string(tid != 0 ? tid : ovWinQueryId(frame)) + title;
}

}  // namespace

bool runFileScript(OvHwnd frame) {
    const char *path = getenv("ORVANE_USER_SCRIPT");
    if (path == nullptr || path[0] == '\0') {
        // False means that no script file is named; once one is, the result is true even when the
        // file cannot be read or its section does not fit.
        return false;
    }
    FileScript &fs = fileScript();
    // A different path loads that file and starts at its first section again.
    if (fs.path != path) {
        load(fs, path);
    }
    if (fs.next >= fs.sections.size()) {
        tell("%s: no section left for %s; cancelled", path, describe(frame).c_str());
        return true;  // the frame is cancelled
    }
    // The position moves on before the section is checked or run. A section that does not fit is
    // therefore used up, and a frame opened by one of these lines would take the section after it.
    const Section &s = fs.sections[fs.next++];
    bool isBox = ovMsgBoxQuery(frame, nullptr);
    uint32_t tid = ovDlgQueryTemplateId(frame);
    // The kind must match, and for a dialog the template id too, unless the section gave none.
    if (s.msgBox != isBox || (!s.msgBox && s.templateId != 0 && s.templateId != tid)) {
        tell("%s:%d: this section is not for %s; cancelled", path, s.lineNo, describe(frame).c_str());
        return true;
    }
    for (const auto &[n, line] : s.lines) {
        // Tested before each line, since the one before may have closed the frame; the lines left
        // over are dropped without a message.
        if (!ovWinIsWindow(frame) || ovDlgIsDismissed(frame)) {
            break;
        }
        // A refused line is reported and the next one still runs, so one slip does not end the
        // section.
        if (!runLine(frame, fs.path, n, line)) {
            tell("%s:%d: refused: %s", path, n, line.c_str());
        }
    }
    return true;
}

}  // namespace ovw
