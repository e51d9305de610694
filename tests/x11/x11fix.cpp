// The X11 renderer tests' fixture: Xvfb, the program under test, the dump,
// xdotool steps and screenshots.
#include "x11fix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

// Runs a program under test on its own Xvfb display and judges it by the text dump that its
// renderer writes. SetUp starts the server and learns the display number, start launches the
// program with an environment naming that display and dump.txt, and dump turns the file into
// records that tests search by template and control id. Input goes through xdotool, which does not
// wait for the program to react, so steps poll fresh dumps until a predicate holds, and several
// send the input again if it does not. One program runs at a time, held in prog_, which is
// negative when there is none. TearDown ends the program, then the other clients, then the server
// they depend on.
extern char **environ;

namespace {

// The steady clock does not jump when the system time is set, so deadlines built on it stay true.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMs(int ms) { usleep((useconds_t)ms * 1000); }

// Tries each directory of PATH in turn for an executable of that name, and falls back to /usr/bin
// and /bin when PATH is unset.
bool onPath(const char *name) {
    const char *path = getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        if (access((d + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// One pass from left to right, so an escaped backslash cannot join the letter after it: backslash,
// backslash, n gives a backslash and an n, not a newline. Any escaped character other than n
// stands for itself, and a single backslash at the very end is kept.
std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out.push_back(c == 'n' ? '\n' : c);
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The words of a dump line up to the key that starts its free text.
std::vector<std::string> words(const std::string &line, const std::string &textKey, std::string *text) {
    std::vector<std::string> w;
    // The key counts only with a blank on both sides, and its first such place cuts the line, so
    // the free text may contain blanks or even the key again. Without the key the whole line is
    // split and *text stays as it was.
    size_t at = line.find(" " + textKey + " ");
    std::string head = at == std::string::npos ? line : line.substr(0, at);
    if (at != std::string::npos) {
        *text = unescape(line.substr(at + textKey.size() + 2));
    }
    std::istringstream in(head);
    std::string s;
    while (in >> s) {
        w.push_back(s);
    }
    return w;
}

// Gives the word nth places after the value that follows the first word equal to key: in "client
// 10 20 300 200", nth 0 is 10 and nth 2 is 300. A missing key gives 0, the same as a written 0.
int num(const std::vector<std::string> &w, const std::string &key, int nth = 0) {
    for (size_t i = 0; i + 1 + nth < w.size(); ++i) {
        if (w[i] == key) {
            return atoi(w[i + 1 + nth].c_str());
        }
    }
    return 0;
}

std::string str(const std::vector<std::string> &w, const std::string &key) {
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i] == key) {
            return w[i + 1];
        }
    }
    return "";
}

// The code points of UTF-8 text beyond ASCII; a broken sequence ends it.
std::vector<unsigned> wideChars(const std::string &text) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        // The lead byte tells how many bytes follow: 0xC3 (binary 110 00011) has one. A byte that
        // cannot start a sequence gives -1.
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // The negative case is tested first, since -1 cast to size_t would be a huge number. The
        // second test keeps the loop below from reading past the end of a cut-off sequence.
        if (more < 0 || i + (size_t)more >= text.size()) {
            break;
        }
        // The mask drops the length bits of the lead byte. For "ö", bytes C3 B6, more is 1 and the
        // mask 0x1F, leaving 3; the loop then makes (3 << 6) | 0x36 = 0xF6.
        unsigned cp = more == 0 ? c : c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            cp = (cp << 6) | ((unsigned char)text[i + (size_t)k] & 0x3F);
        }
        if (cp >= 0x80) {
            out.push_back(cp);
        }
        i += (size_t)more + 1;
    }
    return out;
}

// The key symbol of a code point: Latin-1 ones are their own, the rest
// are the code point in the Unicode range of key symbols.
KeySym keysymOf(unsigned cp) { return cp <= 0xFF ? (KeySym)cp : (KeySym)(0x01000000 + cp); }

// Rectangles that only share an edge do not overlap: with one at x 0, width 10, and the next at x
// 10, the test 10 < 10 fails.
bool overlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

}  // namespace

// The first word of a line chooses the record, and lines with any other first word are skipped.
// Fields are found by key, so their order in the line matters only for a key that occurs twice,
// where the first one counts.
Dump parseDump(const std::string &text) {
    Dump d;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t;
        if (line.rfind("window ", 0) == 0) {
            auto w = words(line, "title", &t);
            DumpWin x;
            // The word that names the record is also the key of its handle, so "window 5" yields 5
            // here. Controls, with their "control" word, work the same way.
            x.hwnd = (unsigned)num(w, "window");
            x.id = (unsigned)num(w, "id");
            x.tmpl = (unsigned)num(w, "template");
            x.modal = num(w, "modal") != 0;
            x.msgbox = num(w, "msgbox") != 0;
            x.top = num(w, "top") != 0;
            x.x = num(w, "x"), x.y = num(w, "y"), x.w = num(w, "w"), x.h = num(w, "h");
            x.cx = num(w, "client"), x.cy = num(w, "client", 1), x.cw = num(w, "client", 2), x.ch = num(w, "client", 3);
            x.bx = num(w, "close"), x.by = num(w, "close", 1), x.bw = num(w, "close", 2), x.bh = num(w, "close", 3);
            x.keyboard = num(w, "keyboard") != 0;
            x.xid = strtoul(str(w, "xid").c_str(), nullptr, 10);
            x.title = t;
            d.wins.push_back(x);
        } else if (line.rfind("control ", 0) == 0) {
            auto w = words(line, "text", &t);
            DumpCtl c;
            c.hwnd = (unsigned)num(w, "control");
            c.frame = (unsigned)num(w, "frame");
            c.dialog = (unsigned)num(w, "dialog");
            c.parent = (unsigned)num(w, "parent");
            c.id = (unsigned)num(w, "id");
            c.cls = str(w, "class");
            c.x = num(w, "x"), c.y = num(w, "y"), c.w = num(w, "w"), c.h = num(w, "h");
            for (int i = 0; i < 4; ++i) {
                c.du[i] = num(w, "du", i);
            }
            c.visible = num(w, "visible") != 0;
            c.enabled = num(w, "enabled") != 0;
            c.checked = num(w, "checked") != 0;
            c.focus = num(w, "focus") != 0;
            c.value = num(w, "value");
            for (int i = 0; i < 4; ++i) {
                c.drawn[i] = num(w, "drawn", i);
                c.inside[i] = num(w, "inside", i);
            }
            c.hbar = num(w, "bars") != 0;
            c.vbar = num(w, "bars", 1) != 0;
            // The list has no count: every word after "lines" up to the free text is taken as a
            // number, so "lines" has to be the last key before "text".
            for (size_t i = 0; i < w.size(); ++i) {
                if (w[i] == "lines") {
                    for (size_t j = i + 1; j < w.size(); ++j) {
                        c.lines.push_back((size_t)strtoul(w[j].c_str(), nullptr, 10));
                    }
                }
            }
            c.text = t;
            d.ctls.push_back(c);
        } else if (line.rfind("tab ", 0) == 0) {
            auto w = words(line, "text", &t);
            DumpTab b;
            b.nb = (unsigned)num(w, "tab");
            b.page = (unsigned)num(w, "page");
            b.selected = num(w, "selected") != 0;
            b.x = num(w, "x"), b.y = num(w, "y"), b.w = num(w, "w"), b.h = num(w, "h");
            b.text = t;
            d.tabs.push_back(b);
        } else if (line.rfind("popup ", 0) == 0) {
            auto w = words(line, "text", &t);
            // A dump holds one popup id; if several popup lines occur, the last one stays.
            d.popupId = (unsigned)num(w, "id");
        } else if (line.rfind("help ", 0) == 0) {
            auto w = words(line, "title", &t);
            d.help.push_back({(unsigned)num(w, "panel"), num(w, "keyboard") != 0, t});
        }
    }
    return d;
}

// The result points into this Dump's own vector, so the Dump must be kept in a variable for as
// long as the pointer is used. Null means that no entry matches. The same goes for the other
// lookups below.
const DumpWin *Dump::window(unsigned tmpl) const {
    for (const DumpWin &w : wins) {
        if (w.tmpl == tmpl) {
            return &w;
        }
    }
    return nullptr;
}

const DumpWin *Dump::topWindow() const {
    for (const DumpWin &w : wins) {
        if (w.top) {
            return &w;
        }
    }
    return nullptr;
}

// Hidden controls are passed over, so null can mean hidden as well as absent. Dialog 0 accepts the
// first visible control with that id in any dialog.
const DumpCtl *Dump::ctl(unsigned dialog, unsigned id) const {
    for (const DumpCtl &c : ctls) {
        if (c.visible && c.id == id && (dialog == 0 || c.dialog == dialog)) {
            return &c;
        }
    }
    return nullptr;
}

const DumpCtl *Dump::focused() const {
    for (const DumpCtl &c : ctls) {
        if (c.focus) {
            return &c;
        }
    }
    return nullptr;
}

const DumpTab *Dump::tab(const std::string &text) const {
    for (const DumpTab &t : tabs) {
        if (t.text == text) {
            return &t;
        }
    }
    return nullptr;
}

// A failed assertion returns from this function only, so a derived SetUp has to test IsSkipped and
// HasFatalFailure before it goes on, as WindowManagerX11 does.
void X11Fixture::SetUp() {
    OvTempEnv::SetUp();
    haveTools_ = onPath("Xvfb") && onPath("xdotool") && onPath("import") && onPath("convert") && onPath("xclip") &&
                 access(ovLib("liborvane_render_x11.so").c_str(), R_OK) == 0;
    OV_REQUIRE(haveTools_, "Xvfb, xdotool, ImageMagick or the renderer module");
    // Xvfb picks a free display and writes its number to our pipe.
    int p[2];
    // Plain pipe() leaves its ends open across exec, which the child needs: Xvfb is handed the
    // write end as a bare descriptor number.
    ASSERT_EQ(pipe(p), 0);
    xvfb_ = fork();
    if (xvfb_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // gone with a test that crashed
        close(p[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(p[1]);
        std::string screen = std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
        // With -noreset the server keeps its state when its last client disconnects. The clients
        // here are often short-lived, and a reset between two of them would lose, for instance,
        // the key mappings made by bindChars.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", (char *)nullptr);
        // Reached only if exec failed. _exit leaves without running the exit handlers and stream
        // flushes copied from the test process.
        _exit(127);
    }
    // The parent has to drop its copy of the write end, or the read below would never see the end
    // of the pipe when Xvfb dies early, and the loop would wait out its full 15 seconds.
    close(p[1]);
    std::string number;
    long long deadline = nowMs() + 15000;
    // The number may come in pieces, so the newline marks it as complete. Polling in slices of 200
    // ms lets the deadline be checked while nothing arrives.
    while (nowMs() < deadline && number.find('\n') == std::string::npos) {
        pollfd pf = {p[0], POLLIN, 0};
        if (poll(&pf, 1, 200) > 0) {
            char buf[32];
            ssize_t n = read(p[0], buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            number.append(buf, (size_t)n);
        }
    }
    close(p[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb gave no display number";
    // From "7" and a newline this makes ":7". Every tool started later gets this as its DISPLAY.
    display_ = ":" + number.substr(0, number.find('\n'));
    std::filesystem::create_directories(OV_X11_ARTIFACTS);
}

// Also runs after a test that stopped halfway, so each process is ended only if it was started and
// not yet reaped. The waitpid after each kill keeps zombies from piling up over the test run.
void X11Fixture::TearDown() {
    if (prog_ > 0) {
        kill(prog_, SIGKILL);
        waitpid(prog_, nullptr, 0);
        prog_ = -1;
    }
    for (pid_t p : clients_) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
    }
    clients_.clear();
    if (xvfb_ > 0) {
        // SIGTERM lets the server remove its lock file and socket. It gets about two seconds (100
        // rounds of 20 ms) before SIGKILL.
        kill(xvfb_, SIGTERM);
        int st;
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = waitpid(xvfb_, &st, WNOHANG) == xvfb_;
            if (!gone) {
                sleepMs(20);
            }
        }
        if (!gone) {
            kill(xvfb_, SIGKILL);
            waitpid(xvfb_, &st, 0);
        }
        xvfb_ = -1;
    }
    OvTempEnv::TearDown();
}

std::vector<std::string> X11Fixture::displayEnv() const {
    return {"DISPLAY=" + display_,
            "ORVANE_DISPLAY=x11",
            "ORVANE_X11_TITLEBAR=1",
            "ORVANE_X11_DUMP=" + path("dump.txt"),
            "ORVANE_USER_SCRIPT",
            "LSAN_OPTIONS=suppressions=" + ovSrc("tests/x11/lsan.supp") + ":print_suppressions=0"};
}

// Returns as soon as the process exists, before any window is up, so a test follows it with
// waitFor. prog_ must be negative, which it is again after a finish that saw the program end. The
// caller's env entries come after those of displayEnv.
void X11Fixture::start(const std::vector<std::string> &argv, const std::vector<std::string> &env) {
    ASSERT_LT(prog_, 0) << "a program is running already";
    std::vector<std::string> all = displayEnv();
    all.insert(all.end(), env.begin(), env.end());
    std::string out = path("prog.out"), err = path("prog.err");
    std::remove(path("dump.txt").c_str());  // not the windows of a program before
    prog_ = ovSpawn(argv, all, [&] {
        // As for Xvfb: the program does not outlive a test process that dies before TearDown.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
    });
    ASSERT_GT(prog_, 0);
}

// Polls for the end of the program and returns its exit code, or 128 plus the signal number if a
// signal ended it (SIGKILL, 9, gives 137). It returns -1 when no program runs or the time is up;
// in the latter case prog_ is kept, so finish can be called again and TearDown still kills the
// program.
int X11Fixture::finish(int timeoutMs) {
    if (prog_ < 0) {
        return -1;
    }
    long long deadline = nowMs() + timeoutMs;
    int st = 0;
    while (nowMs() < deadline) {
        if (waitpid(prog_, &st, WNOHANG) == prog_) {
            prog_ = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        sleepMs(20);
    }
    return -1;
}

std::string X11Fixture::programOut() const { return ovReadFile(path("prog.out")); }
std::string X11Fixture::programErr() const { return ovReadFile(path("prog.err")); }

Dump X11Fixture::dump() const {
    // The renderer leaves its last windows in the file when the program
    // ends; a program that has ended (reaped or not) shows none.
    siginfo_t info = {};
    // WNOWAIT only looks: the exit status stays there for finish to collect. While the child runs,
    // waitid with WNOHANG succeeds and leaves si_pid at 0, which is why info is zeroed first.
    // Because an ended program yields an empty Dump, a predicate such as "this window is gone"
    // also holds once the program has quit.
    bool running = prog_ > 0 && waitid(P_PID, (id_t)prog_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == 0;
    return running ? dumpFile() : Dump{};
}

Dump X11Fixture::dumpFile() const { return parseDump(ovReadFile(path("dump.txt"))); }

// The predicate is tried at least once, even with a timeout of 0. The Dump it receives is a
// temporary that ends with the call, so a predicate that keeps pointers must copy the Dump first,
// as in clickCtl.
bool X11Fixture::waitFor(const std::function<bool(const Dump &)> &pred, int timeoutMs) {
    long long deadline = nowMs() + timeoutMs;
    while (true) {
        if (pred(dump())) {
            return true;
        }
        if (nowMs() >= deadline) {
            return false;
        }
        sleepMs(40);
    }
}

// True means that xdotool ran and exited with 0, not that the program has handled the input.
// Callers find that out from a later dump.
bool X11Fixture::xdo(const std::vector<std::string> &args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    OvRunResult r = ovRun(argv, "", {"DISPLAY=" + display_}, 10);
    return r.exitCode == 0;
}

// Blanks separate keys that are pressed one after another, while a chord such as "alt+s" is one
// word and goes to xdotool as one argument.
bool X11Fixture::key(const std::string &keys) {
    std::vector<std::string> args = {"key", "--delay", "40"};
    std::istringstream in(keys);
    std::string k;
    while (in >> k) {
        args.push_back(k);
    }
    return xdo(args);
}

bool X11Fixture::clickAt(int x, int y) {
    return xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// Clicks up to three times until done holds, looking the control up afresh each time because it
// may have moved. A late reaction can lead to a second click, so done should describe a state that
// another click does not undo. False also comes back when the control never shows up.
bool X11Fixture::clickCtl(unsigned dialog, unsigned id, const std::function<bool(const Dump &)> &done, int dx,
                          int dy) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DumpCtl *c = nullptr;
        Dump d;
        if (!waitFor([&](const Dump &now) {
                // The copy has to come first: c then points into d, which outlives waitFor, and
                // not into the temporary now.
                d = now;
                c = d.ctl(dialog, id);
                return c != nullptr;
            }, kSettleMs)) {
            return false;
        }
        // An offset of -1 means the middle, other negative values count from the right edge, and
        // the rest from the left. For a control at x 100, 50 wide, -1 gives 125, -4 gives 146 and
        // 3 gives 103. The line below does the same from top and bottom.
        int x = dx < 0 ? (dx == -1 ? c->x + c->w / 2 : c->x + c->w + dx) : c->x + dx;
        int y = dy < 0 ? (dy == -1 ? c->y + c->h / 2 : c->y + c->h + dy) : c->y + dy;
        clickAt(x, y);
        if (waitFor(done, kRetryMs)) {
            return true;
        }
    }
    return false;
}

// Works like clickCtl, with the tab's own selected flag as the sign of success. Clicking a tab
// that is already selected is harmless to that test, so repeats are fine.
bool X11Fixture::clickTab(const std::string &text) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DumpTab *t = nullptr;
        Dump d;
        if (!waitFor([&](const Dump &now) {
                d = now;
                t = d.tab(text);
                return t != nullptr;
            }, kSettleMs)) {
            return false;
        }
        clickAt(t->x + t->w / 2, t->y + t->h / 2);
        if (waitFor([&](const Dump &now) {
                const DumpTab *n = now.tab(text);
                return n != nullptr && n->selected;
            }, kRetryMs)) {
            return true;
        }
    }
    return false;
}

// Clicks the control until it has the focus, empties it, types, and compares the result with
// expect, which is separate from text because a control may show something other than what was
// typed. Each of the three attempts starts over from an emptied field.
bool X11Fixture::typeInto(unsigned dialog, unsigned id, const std::string &text, const std::string &expect) {
    auto focused = [&](const Dump &d) {
        const DumpCtl *c = d.ctl(dialog, id);
        return c != nullptr && c->focus;
    };
    auto shows = [&](const Dump &d) {
        const DumpCtl *c = d.ctl(dialog, id);
        return c != nullptr && c->text == expect;
    };
    Dump before = dump();
    const DumpCtl *c0 = before.ctl(dialog, id);
    // An editor is clicked in its middle (its right side is a scroll bar),
    // a field at its right end, after its text.
    int dx = (c0 != nullptr && c0->cls == "mle") ? -1 : -4;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickCtl(dialog, id, focused, dx, -1)) {
            return false;
        }
        // What an earlier attempt left behind goes first.
        Dump now = dump();
        const DumpCtl *c = now.ctl(dialog, id);
        // This counts bytes, so text beyond ASCII gets more BackSpace presses than it has
        // characters: "wmhöst" is 7 bytes and 6 characters. There are never too few.
        size_t have = c != nullptr ? c->text.size() : 0;
        for (size_t i = 0; i < have; ++i) {
            key("BackSpace");
        }
        std::string line;
        // Runs one step past the end so that the last line is typed as well. Newlines are sent as
        // the Return key: "ab", newline, "cd" becomes ab, Return, cd. Empty lines send only the
        // Return.
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n') {
                if (!line.empty()) {
                    typeText(line, 25);
                }
                line.clear();
                if (i < text.size()) {
                    key("Return");
                }
            } else {
                line.push_back(text[i]);
            }
        }
        if (waitFor(shows, kRetryMs)) {
            return true;
        }
    }
    return false;
}

// Asks the X server which window has the input focus, independently of the keyboard flag that the
// renderer writes into its dump.
bool X11Fixture::xFocusOn(unsigned long xid) {
    return waitUntil([&] {
        OvRunResult r = ovRun({"xdotool", "getwindowfocus"}, "", {"DISPLAY=" + display_}, 10);
        return r.exitCode == 0 && strtoul(r.out.c_str(), nullptr, 10) == xid;
    }, kSettleMs);
}

bool X11Fixture::typeKeys(const std::string &text) { return typeText(text, 30); }

// The keys must be bound before xdotool looks at the mapping. If binding fails, nothing is typed
// and the result is false.
bool X11Fixture::typeText(const std::string &text, int delayMs) {
    return bindChars(text) && xdo({"type", "--delay", std::to_string(delayMs), text});
}

// xdotool types a character the keyboard lacks by mapping it to a spare
// key for the one press and taking it away again; a program on a busy
// machine that reads the press after that finds no character on the key
// and the character is lost. Each such character gets a key of its own
// here, once, for the rest of the display's life: xdotool then presses
// that key and the mapping never changes under the program's feet.
bool X11Fixture::bindChars(const std::string &text) {
    std::vector<unsigned> chars = wideChars(text);
    if (chars.empty()) {
        return true;
    }
    Display *dpy = XOpenDisplay(display_.c_str());
    if (dpy == nullptr) {
        return false;
    }
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy, &lo, &hi);
    int n = hi - lo + 1;
    // The table is flat: the symbols of keycode lo + k are the per entries starting at map[k *
    // per]. With keycodes 8 to 255, n is 248 and k = 0 stands for key 8.
    KeySym *map = XGetKeyboardMapping(dpy, (KeyCode)lo, n, &per);
    bool ok = map != nullptr && per > 0;
    // Whether key k carries sym (NoSymbol: carries nothing at all).
    auto holds = [&](int k, KeySym sym) {
        bool any = false, all = true;
        for (int j = 0; j < per; ++j) {
            any = any || map[k * per + j] == sym;
            all = all && map[k * per + j] == sym;
        }
        return sym == NoSymbol ? all : any;
    };
    for (size_t i = 0; ok && i < chars.size(); ++i) {
        KeySym sym = keysymOf(chars[i]);
        int spare = -1;
        bool mapped = false;
        // Spare keys from the top down: xdotool takes its own from the bottom.
        for (int k = n - 1; k >= 0 && !mapped; --k) {
            mapped = holds(k, sym);
            // Keeps the first empty key met, which is the highest. The scan goes on after that,
            // since a lower key may already carry the character.
            spare = spare < 0 && holds(k, NoSymbol) ? k : spare;
        }
        if (mapped) {
            continue;
        }
        // With no empty key left the loop ends and the text is not typed at all.
        ok = spare >= 0;
        if (ok) {
            // The same symbol with and without Shift, so the key gives this character in either
            // state.
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(dpy, lo + spare, 2, both, 1);
            // Keeps the local copy in step with the server. A character that occurs twice in the
            // text is then found as mapped, and the next new one does not take the same key.
            for (int j = 0; j < per; ++j) {
                map[spare * per + j] = j < 2 ? sym : NoSymbol;
            }
        }
    }
    // Waits until the server has carried out the changes, so that the xdotool started next already
    // sees them.
    XSync(dpy, False);
    if (map != nullptr) {
        XFree(map);
    }
    XCloseDisplay(dpy);
    return ok;
}

// Presses first and looks afterwards, so the keys are sent at least once even if pred holds
// already. Where a second press would do harm, as in tabCycle, the caller passes 1 for tries.
bool X11Fixture::keyUntil(const std::string &keys, const std::function<bool(const Dump &)> &pred, int tries) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        key(keys);
        if (waitFor(pred, kRetryMs)) {
            return true;
        }
    }
    return false;
}

// Returns the ids of the controls that the focus reaches, one press per step and without the
// starting control. It ends with stopId as the last entry, after `most` steps, or as soon as a
// press does not move the focus.
std::vector<unsigned> X11Fixture::tabCycle(unsigned stopId, int most, const std::string &keys) {
    std::vector<unsigned> seen;
    for (int i = 0; i < most; ++i) {
        Dump now = dump();
        // Handles are compared, not ids, because controls of different dialogs may share an id. 0
        // stands for no focus before the press.
        unsigned before = now.focused() != nullptr ? now.focused()->hwnd : 0;
        bool moved = keyUntil(keys, [&](const Dump &d) {
            return d.focused() != nullptr && d.focused()->hwnd != before;
        }, 1);
        if (!moved) {
            break;
        }
        now = dump();
        if (now.focused() == nullptr) {
            break;
        }
        seen.push_back(now.focused()->id);
        if (seen.back() == stopId) {
            break;
        }
    }
    return seen;
}

// The counterpart of waitFor for conditions that do not come from the dump, such as the X focus or
// a selection. The condition is tried before the deadline is looked at, so at least once.
bool X11Fixture::waitUntil(const std::function<bool()> &cond, int timeoutMs) {
    long long deadline = nowMs() + timeoutMs;
    while (!cond()) {
        if (nowMs() >= deadline) {
            return false;
        }
        sleepMs(40);
    }
    return true;
}

// Polls, because a program takes over a selection some time after the input that made it do so. An
// empty text also matches a failed read, since selectionGet returns "" for that.
bool X11Fixture::selectionIs(const std::string &which, const std::string &text) {
    return waitUntil([&] { return selectionGet(which) == text; }, kSettleMs);
}

// Captures by value, so the predicate can be stored or passed on after this call has returned. The
// control must be visible as well, because ctl finds no hidden ones.
std::function<bool(const Dump &)> X11Fixture::focusOn(unsigned dialog, unsigned id) {
    return [=](const Dump &d) {
        const DumpCtl *c = d.ctl(dialog, id);
        return c != nullptr && c->focus;
    };
}

std::function<bool(const Dump &)> X11Fixture::shows(unsigned dialog, unsigned id, const std::string &text) {
    return [=](const Dump &d) {
        const DumpCtl *c = d.ctl(dialog, id);
        return c != nullptr && c->text == text;
    };
}

bool X11Fixture::selectionSet(const std::string &which, const std::string &text) {
    // xclip goes on in the background, serving the selection until another
    // client takes it or the display ends; it keeps none of our pipes.
    std::string file = writeFile("selection-" + which + ".txt", text);
    OvRunResult r = ovRun({"sh", "-c", "xclip -selection " + which + " -i < '" + file + "' >/dev/null 2>&1"}, "",
                          {"DISPLAY=" + display_}, 10);
    // The text is read back before success is reported, so a test can paste right away.
    return r.exitCode == 0 && selectionIs(which, text);
}

std::string X11Fixture::selectionGet(const std::string &which) {
    OvRunResult r = ovRun({"xclip", "-selection", which, "-o"}, "", {"DISPLAY=" + display_}, 10);
    return r.exitCode == 0 ? r.out : "";
}

// Has to return before the program under test starts, so that its windows find a manager.
void X11Fixture::startWindowManager() {
    OV_REQUIRE(onPath("openbox") && onPath("xprop"), "openbox and xprop");
    ASSERT_GT(startClient({"openbox", "--sm-disable"}), 0);
    long long deadline = nowMs() + 15000;
    while (nowMs() < deadline) {
        OvRunResult r = ovRun({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, "", {"DISPLAY=" + display_}, 10);
        // A manager that follows the EWMH standard sets this property on the root window. Only
        // then does xprop print a window id, so a running openbox process alone is not taken as
        // ready.
        if (r.out.find("window id") != std::string::npos) {
            return;
        }
        sleepMs(50);
    }
    FAIL() << "openbox did not start: " << ovReadFile(path("client.log"));
}

// For helpers that run beside the program. A started one is recorded in clients_ for TearDown to
// kill; the log is opened for appending because all clients of a test share it.
pid_t X11Fixture::startClient(const std::vector<std::string> &argv) {
    std::string log = path("client.log");
    pid_t p = ovSpawn(argv, {"DISPLAY=" + display_}, [&] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int in = open("/dev/null", O_RDONLY);
        int o = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(o, 2);
    });
    if (p > 0) {
        clients_.push_back(p);
    }
    return p;
}

// The path is returned whether or not import succeeded.
std::string X11Fixture::screenshot(const std::string &name) {
    std::string file = std::string(OV_X11_ARTIFACTS) + "/" + name + ".png";
    // Let the last redraw reach the server first.
    sleepMs(200);
    ovRun({"import", "-window", "root", file}, "", {"DISPLAY=" + display_}, 20);
    return file;
}

// Crops the given rectangle and returns its mean brightness from 0 (black) to 1 (white). A failed
// convert gives -1, which no picture can have.
double X11Fixture::meanGrey(const std::string &png, int x, int y, int w, int h) {
    std::string geom = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
    OvRunResult r = ovRun({"convert", png, "-crop", geom, "+repage", "-colorspace", "Gray", "-format", "%[fx:mean]",
                           "info:"}, "", {}, 20);
    return r.exitCode == 0 ? atof(r.out.c_str()) : -1.0;
}

// Checks the shown controls of one window: each lies inside the client area and has a size, and
// two siblings overlap on the screen only if their template rects do too.
void X11Fixture::expectLayout(const Dump &d, unsigned frameTmpl) {
    const DumpWin *w = d.window(frameTmpl);
    ASSERT_NE(w, nullptr);
    std::vector<const DumpCtl *> shown;
    for (const DumpCtl &c : d.ctls) {
        if (c.frame == w->hwnd && c.visible && c.cls != "frame") {
            shown.push_back(&c);
        }
    }
    ASSERT_FALSE(shown.empty());
    for (const DumpCtl *c : shown) {
        EXPECT_TRUE(c->x >= w->cx && c->y >= w->cy && c->x + c->w <= w->cx + w->cw && c->y + c->h <= w->cy + w->ch)
            << "control " << c->id << " of dialog " << c->dialog << " leaves the window";
        EXPECT_GT(c->w, 0);
        EXPECT_GT(c->h, 0);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const DumpCtl *a = shown[i], *b = shown[j];
            // Only siblings are compared, so a control never counts as overlapping the one that
            // holds it.
            if (a->parent != b->parent) {
                continue;
            }
            if (overlap(a->x, a->y, a->w, a->h, b->x, b->y, b->w, b->h)) {
                EXPECT_TRUE(overlap(a->du[0], a->du[1], a->du[2], a->du[3], b->du[0], b->du[1], b->du[2], b->du[3]))
                    << "controls " << a->id << " and " << b->id << " of dialog " << a->dialog
                    << " overlap on the screen but not in the template";
            }
        }
    }
}

namespace {

// Holds either dialog units or screen pixels; each comparison below takes two boxes of the same
// kind.
struct Box {
    int x, y, w, h;
};

// Apart by at least one unit (du) or pixel: neither overlapping nor touching.
bool apart(const Box &a, const Box &b) {
    // The strict signs demand a gap: after a box at x 0, width 10, one at x 10 touches and one at
    // x 11 is apart.
    return a.x + a.w < b.x || b.x + b.w < a.x || a.y + a.h < b.y || b.y + b.h < a.y;
}

bool within(const Box &inner, const Box &outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The template rect a control draws in: an entry field's frame lies two
// units outside its rect; a drop-down combination box draws its entry part
// only, which the template does not give, so it is left out (w = 0).
Box templateFrame(const DumpCtl &c) {
    // An entry at 10, 20 with size 50 by 8 becomes 8, 18 with size 54 by 12.
    if (c.cls == "entry") {
        return {c.du[0] - 2, c.du[1] - 2, c.du[2] + 4, c.du[3] + 4};
    }
    // The corner is still good for two checks in expectPlacements, being inside a group box and
    // starting at a common column. The zero width takes it out of the check for gaps.
    if (c.cls == "combo") {
        return {c.du[0], c.du[1], 0, 0};
    }
    return {c.du[0], c.du[1], c.du[2], c.du[3]};
}

Box drawnOf(const DumpCtl &c) { return {c.drawn[0], c.drawn[1], c.drawn[2], c.drawn[3]}; }

}  // namespace

// Stricter than expectLayout, as it compares what controls draw and not just their rects. Controls
// that the template puts in a group box must stay clear of its frame and label, those apart in the
// template must not touch, and those starting at one column must start at the same pixel.
void X11Fixture::expectPlacements(const Dump &d, unsigned dialog) {
    std::vector<const DumpCtl *> ctls;
    for (const DumpCtl &c : d.ctls) {
        if (c.visible && c.dialog == dialog && c.cls != "frame") {
            ctls.push_back(&c);
        }
    }
    ASSERT_FALSE(ctls.empty()) << "dialog " << dialog << " is not shown";
    for (const DumpCtl *g : ctls) {
        if (g->cls != "group") {
            continue;
        }
        Box room = {g->inside[0], g->inside[1], g->inside[2], g->inside[3]};
        for (const DumpCtl *c : ctls) {
            // The template decides what belongs to a group box. A box lies within itself, hence
            // the test for c != g.
            if (c != g && c->parent == g->parent && within(templateFrame(*c), templateFrame(*g))) {
                EXPECT_TRUE(within(drawnOf(*c), room))
                    << "control " << c->id << " of dialog " << dialog << " lies on the frame or label of group box "
                    << g->id;
            }
        }
    }
    for (size_t i = 0; i < ctls.size(); ++i) {
        for (size_t j = i + 1; j < ctls.size(); ++j) {
            const DumpCtl *a = ctls[i], *b = ctls[j];
            Box ta = templateFrame(*a), tb = templateFrame(*b);
            if (a->parent != b->parent) {
                continue;
            }
            if (ta.w > 0 && tb.w > 0 && apart(ta, tb)) {
                EXPECT_TRUE(apart(drawnOf(*a), drawnOf(*b)))
                    << "controls " << a->id << " and " << b->id << " of dialog " << dialog
                    << " are apart in the template but touch on the screen";
            }
            // Compares the widened frames, so an entry at unit 12 shares its column with a text at
            // unit 10.
            if (ta.x == tb.x) {
                EXPECT_EQ(a->drawn[0], b->drawn[0])
                    << "controls " << a->id << " and " << b->id << " of dialog " << dialog
                    << " start at one column in the template";
            }
        }
    }
}

namespace {

// The pixels `du` dialog units may come to, lround(du * s), for every scale
// s that turns `units` into `pixels` the same way: [first, second].
std::pair<int, int> duPixels(int du, int pixels, int units) {
    // The pixel size was rounded, so the true scale lies within half a pixel either way. If 200
    // units became 300 pixels, the scale is between 1.4975 and 1.5025, and 300 units may be 449 to
    // 451 pixels. units must not be 0. For a negative du the larger scale gives the smaller
    // number, hence min and max.
    double lo = (pixels - 0.5) / units, hi = (pixels + 0.5) / units;
    long a = std::lround(du * lo), b = std::lround(du * hi);
    return {(int)std::min(a, b), (int)std::max(a, b)};
}

}  // namespace

// Template positions count from the lower left corner of the owner, or of the screen without one,
// and y grows upwards while screen y grows downwards. The client area's left and bottom edges are
// therefore checked. dx and dy add the shift that a window manager's frame causes.
void X11Fixture::expectTemplatePlace(const DumpWin &win, const OvDlgTemplate &tmpl, const DumpWin *owner, int dx,
                                     int dy) {
    int left = owner != nullptr ? owner->x : 0;
    int bottom = owner != nullptr ? owner->y + owner->h : kScreenH;
    // The scale across comes from the client width and the scale down from its height, as the two
    // may differ.
    std::pair<int, int> x = duPixels(tmpl.x, win.cw, tmpl.cx), y = duPixels(tmpl.y, win.ch, tmpl.cy);
    EXPECT_GE(win.cx, left + x.first + dx) << win.title;
    EXPECT_LE(win.cx, left + x.second + dx) << win.title;
    // The larger y lies higher on the screen, so it sets the lower limit: with bottom at 700 and y
    // between 50 and 51 pixels, the client's bottom edge must be at 649 to 650.
    EXPECT_GE(win.cy + win.ch, bottom - y.second + dy) << win.title;
    EXPECT_LE(win.cy + win.ch, bottom - y.first + dy) << win.title;
}

// The command must end with exit code 0, otherwise the test fails with the command's error output
// as the message.
void X11Fixture::installPrintPort(const char *port) {
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "install", port}, "", {"ORVANE_DISPLAY=none"}, 30);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}
