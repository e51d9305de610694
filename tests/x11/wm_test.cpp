// The dialogs under a real window manager (openbox): a modal dialog opens
// where its template puts it from its owner, stays above it, has the
// keyboard while it runs (also after the owner is activated), and closes
// from the manager's title bar (WM_DELETE_WINDOW); a notebook closes from
// its title bar and saves.
#include <cstdlib>
#include <sstream>
#include <string>

#include "lpdport.h"
#include "spbui.h"
#include "x11fix.h"

namespace {

const char kPort[] = "\\PIPE\\LPD0";

class WindowManagerX11 : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        startWindowManager();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        installPrintPort(kPort);
    }
    // The renderer finds the manager itself: no title bars of its own.
    std::vector<std::string> wmEnv() const { return {"ORVANE_X11_TITLEBAR", "ORVANE_HELP=" + ovSrc("print")}; }
    std::string xprop(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {"xprop"};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {"DISPLAY=" + display_}, 10).out;
    }
    // The numbers after "=" or "#" of an xprop line.
    static std::vector<unsigned long> numbers(const std::string &line) {
        std::vector<unsigned long> out;
        size_t at = line.find_first_of("=#");
        std::string rest = at == std::string::npos ? "" : line.substr(at + 1);
        for (char &c : rest) {
            c = c == ',' ? ' ' : c;
        }
        std::istringstream in(rest);
        std::string w;
        while (in >> w) {
            out.push_back(strtoul(w.c_str(), nullptr, 0));
        }
        return out;
    }
    // Clicks the close button at the right end of the manager's title bar
    // over window tmpl until the window is gone.
    bool closeFromTitleBar(unsigned tmpl) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Dump d = dump();
            const DumpWin *w = d.window(tmpl);
            if (w == nullptr) {
                return true;
            }
            std::vector<unsigned long> ext = numbers(xprop({"-id", std::to_string(w->xid), "_NET_FRAME_EXTENTS"}));
            if (ext.size() != 4 || ext[2] < 8) {
                return false;
            }
            int x = w->cx + w->cw + (int)ext[1] - (int)ext[2] / 2 - 1, y = w->cy - (int)ext[2] / 2;
            // The manager lights the button up on the way in, then takes the click.
            xdo({"mousemove", std::to_string(x - 1), std::to_string(y)});
            xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
            if (waitFor([tmpl](const Dump &n) { return n.window(tmpl) == nullptr; }, kRetryMs)) {
                return true;
            }
        }
        return false;
    }
    static auto hasKeyboard(unsigned tmpl) {
        return [tmpl](const Dump &d) {
            const DumpWin *w = d.window(tmpl);
            return w != nullptr && w->keyboard && w->top;
        };
    }
};

TEST_F(WindowManagerX11, ModalDialogOverItsOwnerHasTheKeyboardAndClosesFromTheTitleBar) {
    start({OV_X11_ERRDLG, kPort, "LPD0003: Cannot connect."}, wmEnv());
    ASSERT_TRUE(waitFor(hasKeyboard(IDD_ERROR))) << programErr();
    Dump d = dump();
    EXPECT_EQ(d.window(IDD_ERROR)->bh, 0) << "title bar drawn by the renderer under a window manager";

    ASSERT_TRUE(keyUntil("alt+s", hasKeyboard(IDD_SETTINGS)));
    d = dump();
    const DumpWin *err = d.window(IDD_ERROR), *set = d.window(IDD_SETTINGS);
    ASSERT_NE(err, nullptr);
    ASSERT_NE(set, nullptr);
    // Where the templates put them, the error dialog on the screen and the
    // settings over the error dialog. The manager's frame round a window
    // (left, right, top, bottom) moves it by its left and top edges unless
    // the window asked for static gravity, which keeps it where it asked.
    for (const DumpWin *w : {err, set}) {
        std::string id = std::to_string(w->xid);
        std::vector<unsigned long> ext = numbers(xprop({"-id", id, "_NET_FRAME_EXTENTS"}));
        ASSERT_EQ(ext.size(), 4u) << w->title;
        bool stays = xprop({"-id", id, "WM_NORMAL_HINTS"}).find("window gravity: Static") != std::string::npos;
        expectTemplatePlace(*w, *ovModFindDialog(SpbModule(), w->tmpl), w == set ? err : nullptr,
                            stays ? 0 : (int)ext[0], stays ? 0 : (int)ext[2]);
    }
    std::vector<unsigned long> owner = numbers(xprop({"-id", std::to_string(set->xid), "WM_TRANSIENT_FOR"}));
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0], err->xid);
    unsigned long errXid = err->xid, setXid = set->xid;

    // The owner activated: the dialog stays above it and keeps the keyboard.
    xdo({"windowactivate", std::to_string(errXid)});
    ASSERT_TRUE(waitFor(hasKeyboard(IDD_SETTINGS)));
    std::vector<unsigned long> stack = numbers(xprop({"-root", "_NET_CLIENT_LIST_STACKING"}));
    size_t ei = stack.size(), si = stack.size();
    for (size_t i = 0; i < stack.size(); ++i) {
        ei = stack[i] == errXid ? i : ei;
        si = stack[i] == setXid ? i : si;
    }
    ASSERT_LT(si, stack.size());
    ASSERT_LT(ei, stack.size());
    EXPECT_GT(si, ei) << "the dialog went below its owner";
    ASSERT_TRUE(xFocusOn(setXid)) << "the X input focus left the dialog";
    ASSERT_TRUE(typeKeys("wmhöst"));
    ASSERT_TRUE(waitFor(shows(IDD_SETTINGS, ID_SERVER, "wmhöst")));
    screenshot("wm_settings_over_error");

    // The title bar's close cancels the settings (nothing stored); the
    // error dialog has the keyboard again, and closes the same way.
    ASSERT_TRUE(closeFromTitleBar(IDD_SETTINGS));
    ASSERT_TRUE(waitFor(hasKeyboard(IDD_ERROR)));
    ASSERT_TRUE(closeFromTitleBar(IDD_ERROR));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(programOut(), "2\n");
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->Server, "");
    LpdFreePort(rec);
}

TEST_F(WindowManagerX11, NotebookTakesTheKeyboardAndSavesWhenClosedFromTheTitleBar) {
    auto dkshell = [&](const std::vector<std::string> &args) {
        std::vector<std::string> argv = {ovBin("dkshell")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {"ORVANE_DISPLAY=none"}, 30);
    };
    ASSERT_EQ(dkshell({"register", "Telnet", "HOSTLINK"}).exitCode, 0);
    OvRunResult made = dkshell({"create", "Telnet", "Under a manager"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::string id = made.out.substr(0, made.out.find('\n'));
    start({ovBin("dkshell"), "settings", id}, {"ORVANE_X11_TITLEBAR"});
    const unsigned kNotebookFrame = 10;
    ASSERT_TRUE(waitFor([](const Dump &n) {
        const DumpCtl *host = n.ctl(100, 103);
        return host != nullptr && host->focus && n.window(10) != nullptr && n.window(10)->keyboard;
    })) << programErr();
    ASSERT_TRUE(typeKeys("wmhost"));
    ASSERT_TRUE(waitFor(shows(100, 103, "wmhost")));
    ASSERT_TRUE(closeFromTitleBar(kNotebookFrame));
    ASSERT_EQ(finish(), 0) << programErr();
    OvRunResult shown = dkshell({"show", id});
    EXPECT_NE(shown.out.find("wmhost"), std::string::npos) << shown.out;
}

}  // namespace
