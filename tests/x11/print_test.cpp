// The print driver's dialogs on a real screen: the settings dialog through
// `orvane-spooler settings`, and the job-error dialog with its Setup button, filled
// in with key presses and clicks; what OK stores is read back from the
// profile.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "lpdport.h"
#include "spbui.h"
#include "x11fix.h"

namespace {

const char kPort[] = "\\PIPE\\LPD0";

class PrintX11 : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        installPrintPort(kPort);
    }
    std::vector<std::string> helpEnv() const { return {"ORVANE_HELP=" + ovSrc("print")}; }
    static auto modalTop(unsigned tmpl) {
        return [tmpl](const Dump &d) {
            const DumpWin *w = d.topWindow();
            return w != nullptr && w->tmpl == tmpl;
        };
    }
    static auto enabled(unsigned dialog, unsigned id, bool on) {
        return [=](const Dump &d) {
            const DumpCtl *c = d.ctl(dialog, id);
            return c != nullptr && c->enabled == on;
        };
    }
    static auto helpPanel(unsigned panel) {
        return [panel](const Dump &d) {
            for (const DumpHelp &h : d.help) {
                if (h.panel == panel) {
                    return true;
                }
            }
            return false;
        };
    }
};

TEST_F(PrintX11, SettingsDialogFilledInAndStoredWithOk) {
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    Dump d = dump();
    EXPECT_EQ(d.window(IDD_SETTINGS)->title, std::string(kPort) + " - Settings");
    // A port never configured: dependent fields off, prefixes from the template.
    EXPECT_FALSE(d.ctl(IDD_SETTINGS, ID_CLASS)->enabled);
    EXPECT_EQ(d.ctl(IDD_SETTINGS, ID_SPREFIX)->text, "--S");
    expectLayout(d, IDD_SETTINGS);

    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_SERVER, "printhost"));
    // Tab goes through the dialog to the next field.
    key("Tab");
    EXPECT_TRUE(waitFor([](const Dump &n) {
        const DumpCtl *c = n.ctl(IDD_SETTINGS, ID_PRINTER);
        return c != nullptr && c->focus;
    }));
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_PRINTER, "lp0"));
    // The banner check box enables the class field and its label.
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_CHK_BANNER, enabled(IDD_SETTINGS, ID_CLASS, true), 6));
    EXPECT_TRUE(dump().ctl(IDD_SETTINGS, ID_TXT_CLASS)->enabled);
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_CLASS, "A"));
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_CONTROL, "Jjob one\nLbanner"));

    // Help on the focused editor (the Help button keeps the focus there),
    // then F1 on the server field.
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_HELP, helpPanel(1292)));
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_SERVER, [](const Dump &n) {
        const DumpCtl *c = n.ctl(IDD_SETTINGS, ID_SERVER);
        return c != nullptr && c->focus;
    }));
    key("F1");
    EXPECT_TRUE(waitFor(helpPanel(1268)));
    ASSERT_FALSE(dump().help.empty());
    EXPECT_EQ(dump().help[0].title.rfind(SPB_HELP_TITLE " | ", 0), 0u) << dump().help[0].title;

    std::string shot = screenshot("print_settings");
    d = dump();
    const DumpCtl *server = d.ctl(IDD_SETTINGS, ID_SERVER);
    const DumpCtl *user = d.ctl(IDD_SETTINGS, ID_USER);
    // Typed text is drawn: the filled field has dark pixels, the empty one is white.
    double filled = meanGrey(shot, server->x, server->y, server->w, server->h);
    double empty = meanGrey(shot, user->x, user->y, user->w, user->h);
    EXPECT_GT(empty, 0.97);
    EXPECT_LT(filled, empty - 0.03);

    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_OK, [](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_NE(programOut().find("SPLPDSETPORT"), std::string::npos);

    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->Server, "printhost");
    EXPECT_STREQ(rec->Printer, "lp0");
    EXPECT_STREQ(rec->Class, "A");
    EXPECT_EQ(rec->Flags, 0x02u);
    ASSERT_NE(rec->ControlFile, nullptr);
    EXPECT_STREQ(rec->ControlFile, "Jjob one\nLbanner\n");
    ASSERT_NE(rec->SpoolerParamPrefix, nullptr);
    EXPECT_STREQ(rec->SpoolerParamPrefix, "--S");
    LpdFreePort(rec);
}

TEST_F(PrintX11, ErrorDialogSetupStoresWhileItStaysOpenThenRetry) {
    start({OV_X11_ERRDLG, kPort, "LPD0123: Printer out of paper."}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_ERROR))) << programErr();
    Dump d = dump();
    EXPECT_EQ(d.window(IDD_ERROR)->title, std::string(kPort) + " - Error LPD0123");
    EXPECT_EQ(d.ctl(IDD_ERROR, ID_ERR_TEXT)->text, "Printer out of paper.");
    ASSERT_NE(d.ctl(IDD_ERROR, ID_ERR_ICON), nullptr);
    expectLayout(d, IDD_ERROR);
    std::string shot = screenshot("print_error");
    // The error icon is drawn: red pixels make its rect darker than the dialog.
    const DumpCtl *icon = d.ctl(IDD_ERROR, ID_ERR_ICON);
    EXPECT_LT(meanGrey(shot, icon->x, icon->y, icon->w, icon->h), 0.6);

    // Setup runs the settings dialog over the error dialog, which stays.
    ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_SETUP, modalTop(IDD_SETTINGS)));
    d = dump();
    const DumpWin *err = d.window(IDD_ERROR);
    const DumpWin *set = d.window(IDD_SETTINGS);
    ASSERT_NE(err, nullptr);
    ASSERT_NE(set, nullptr);
    // Where the templates put them: the error dialog on the screen, the
    // settings over the error dialog.
    expectTemplatePlace(*err, *ovModFindDialog(SpbModule(), IDD_ERROR), nullptr);
    expectTemplatePlace(*set, *ovModFindDialog(SpbModule(), IDD_SETTINGS), err);
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_SERVER, "retryhost"));
    screenshot("print_error_setup");
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_OK, modalTop(IDD_ERROR)));
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->Server, "retryhost");
    LpdFreePort(rec);

    ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_RETRY, [](const Dump &n) { return n.window(IDD_ERROR) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(programOut(), "102\n");
}

// The error box wraps its text, so it has no horizontal scroll bar; both
// dialogs keep their controls apart and in their columns as the templates do.
TEST_F(PrintX11, DialogsArePlacedAsTheirTemplates) {
    std::string text = "LPD0124: " + std::string(30, 'w') + " the server refused the job for a long reason";
    start({OV_X11_ERRDLG, kPort, text}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_ERROR))) << programErr();
    Dump d = dump();
    EXPECT_FALSE(d.ctl(IDD_ERROR, ID_ERR_TEXT)->hbar);
    EXPECT_TRUE(d.ctl(IDD_ERROR, ID_ERR_TEXT)->vbar);
    expectPlacements(d, IDD_ERROR);
    ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_SETUP, modalTop(IDD_SETTINGS)));
    d = dump();
    expectPlacements(d, IDD_SETTINGS);
    EXPECT_TRUE(d.ctl(IDD_SETTINGS, ID_CONTROL)->hbar);   // the control lines do not wrap
    key("Escape");
    ASSERT_TRUE(waitFor(modalTop(IDD_ERROR)));
    ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_CANCEL, [](const Dump &n) { return n.window(IDD_ERROR) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(programOut(), "2\n");
}

// At large fonts the settings dialog's template puts it past the screen's
// right edge from the error dialog (22), or past its top and wider than the
// screen (30): it is kept on the screen, against the edge it went past (the
// left one when it is too wide).
TEST_F(PrintX11, DialogPlacedPastTheScreenEdgeIsKeptOnIt) {
    const OvDlgTemplate *t = ovModFindDialog(SpbModule(), IDD_SETTINGS);
    for (const char *size : {"22", "30"}) {
        SCOPED_TRACE(size);
        std::vector<std::string> env = helpEnv();
        env.push_back(std::string("ORVANE_X11_FONTSIZE=") + size);
        start({OV_X11_ERRDLG, kPort, "LPD0125: Printer offline."}, env);
        ASSERT_TRUE(waitFor(modalTop(IDD_ERROR))) << programErr();
        ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_SETUP, modalTop(IDD_SETTINGS)));
        Dump d = dump();
        const DumpWin *err = d.window(IDD_ERROR), *set = d.window(IDD_SETTINGS);
        ASSERT_NE(err, nullptr);
        ASSERT_NE(set, nullptr);
        // Where the template puts it, give or take a pixel of rounding.
        int left = err->x + set->cw * t->x / t->cx;
        int top = err->y + err->h - set->ch * (t->y + t->cy) / t->cy - (set->cy - set->y);
        if (set->w > kScreenW) {
            EXPECT_EQ(set->x, 0);
        } else {
            ASSERT_GT(left + set->w, kScreenW + 1) << "the template puts it on the screen";
            EXPECT_EQ(set->x + set->w, kScreenW);
        }
        if (std::string(size) == "30") {
            ASSERT_LT(top, -1) << "the template puts it on the screen";
            EXPECT_EQ(set->y, 0);
        }
        key("Escape");
        ASSERT_TRUE(waitFor(modalTop(IDD_ERROR)));
        ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_CANCEL, [](const Dump &n) { return n.window(IDD_ERROR) == nullptr; }));
        ASSERT_EQ(finish(), 0) << programErr();
    }
}

TEST_F(PrintX11, EscapeCancelsAndStoresNothing) {
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_SERVER, "notstored"));
    key("Escape");
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }));
    EXPECT_GE(finish(), 0) << "spooler did not end";
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->Server, "");
    LpdFreePort(rec);
}

TEST_F(PrintX11, NoServerOnTheDisplayMeansNoScreen) {
    // A display nobody serves: one line, and the dialog ends with cancel.
    std::vector<std::string> env = displayEnv();
    env.push_back("DISPLAY=:59999");
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "settings", kPort}, "", env, 30);
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.err.find("cannot open display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no screen"), std::string::npos) << r.err;
}

// What a keyboard or an input method types is stored as typed (UTF-8); a
// character that does not fit under a limit is refused whole, and
// BackSpace and Delete take whole characters. Enter presses OK.
TEST_F(PrintX11, NonAsciiTextIsTypedStoredAndLimitedByWholeCharacters) {
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_SOURCE, "Zürich-Straße"));
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_USER, "jürgen"));
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_CHK_MAIL, enabled(IDD_SETTINGS, ID_MAILTO, true), 6));
    // 28 octets and "ü" fill 30 of the 31; "ß" would cut itself in half.
    std::string a28(28, 'a');
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_MAILTO, a28 + "üß", a28 + "ü"));
    ASSERT_TRUE(keyUntil("BackSpace", shows(IDD_SETTINGS, ID_MAILTO, a28)));
    ASSERT_TRUE(typeKeys("ö"));
    ASSERT_TRUE(waitFor(shows(IDD_SETTINGS, ID_MAILTO, a28 + "ö")));
    ASSERT_TRUE(keyUntil("Left", [&](const Dump &d) {
        const DumpCtl *c = d.ctl(IDD_SETTINGS, ID_MAILTO);
        return c != nullptr && c->focus;
    }, 1));
    ASSERT_TRUE(keyUntil("Delete", shows(IDD_SETTINGS, ID_MAILTO, a28)));
    // Left then Delete at the character before the end: "Zürich" loses "h".
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_PRINTER, "Zürich"));
    ASSERT_TRUE(keyUntil("Home Right Delete", shows(IDD_SETTINGS, ID_PRINTER, "Zrich")));
    screenshot("print_utf8");

    key("Return");      // in a field: the default button, OK
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->Source, "Zürich-Straße");
    EXPECT_STREQ(rec->User, "jürgen");
    EXPECT_EQ(std::string(rec->MailTo), a28);
    EXPECT_STREQ(rec->Printer, "Zrich");
    LpdFreePort(rec);
}

// Tab reaches every enabled push button, Help included; F1 opens help,
// which takes the keyboard until Escape closes it, and the dialog keeps
// what was typed; Escape there then cancels the dialog.
TEST_F(PrintX11, TabReachesHelpAndTheHelpWindowHoldsTheKeyboard) {
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    ASSERT_TRUE(waitFor(focusOn(IDD_SETTINGS, ID_SERVER)));
    std::vector<unsigned> seen = tabCycle(ID_SERVER, 20);
    for (unsigned id : {ID_PRINTER, ID_CONTROL, ID_OK, ID_CANCEL, ID_HELP, ID_SERVER}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << "Tab never reached " << id;
    }

    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_SERVER, "kept"));
    key("F1");
    ASSERT_TRUE(waitFor([](const Dump &d) {
        return d.help.size() == 1 && d.help[0].panel == 1268 && d.help[0].keyboard &&
               !d.window(IDD_SETTINGS)->keyboard;
    }));
    screenshot("print_help_keyboard");
    key("Escape");
    ASSERT_TRUE(waitFor([](const Dump &d) {
        return d.help.empty() && d.window(IDD_SETTINGS) != nullptr && d.window(IDD_SETTINGS)->keyboard;
    })) << "Escape in the help window";
    ASSERT_TRUE(typeKeys("ü"));
    ASSERT_TRUE(waitFor(shows(IDD_SETTINGS, ID_SERVER, "keptü")));
    key("Escape");
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }));
    EXPECT_EQ(finish(), 0);
}

// The clipboard (Ctrl+V, Shift+Insert, Ctrl+C, Ctrl+X) and the primary
// selection (selecting, middle click) with another client of the display.
TEST_F(PrintX11, ClipboardAndPrimarySelectionWorkBothWays) {
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    ASSERT_TRUE(waitFor(focusOn(IDD_SETTINGS, ID_SERVER)));
    ASSERT_TRUE(selectionSet("clipboard", "Grüße\nzweite Zeile"));
    // A field takes the first line of what is pasted.
    ASSERT_TRUE(keyUntil("ctrl+v", shows(IDD_SETTINGS, ID_SERVER, "Grüße")));
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_PRINTER, focusOn(IDD_SETTINGS, ID_PRINTER), -4));
    ASSERT_TRUE(keyUntil("shift+Insert", shows(IDD_SETTINGS, ID_PRINTER, "Grüße")));
    // The editor takes every line.
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_CONTROL, focusOn(IDD_SETTINGS, ID_CONTROL)));
    ASSERT_TRUE(keyUntil("ctrl+v", shows(IDD_SETTINGS, ID_CONTROL, "Grüße\nzweite Zeile")));
    // Pasted text keeps to the limit, by whole characters: 30 octets and "ß".
    ASSERT_TRUE(selectionSet("clipboard", std::string(30, 'x') + "ßyy"));
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_SOURCE, focusOn(IDD_SETTINGS, ID_SOURCE), -4));
    ASSERT_TRUE(keyUntil("ctrl+v", shows(IDD_SETTINGS, ID_SOURCE, std::string(30, 'x') + "y")));

    // Selected text is the primary selection; Ctrl+C puts it on the clipboard.
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_SERVER, focusOn(IDD_SETTINGS, ID_SERVER), -4));
    key("shift+Home ctrl+c");
    EXPECT_TRUE(selectionIs("clipboard", "Grüße")) << selectionGet("clipboard");
    EXPECT_TRUE(selectionIs("primary", "Grüße")) << selectionGet("primary");
    // Ctrl+X takes the selection out.
    key("ctrl+x");
    ASSERT_TRUE(waitFor(shows(IDD_SETTINGS, ID_SERVER, "")));
    EXPECT_TRUE(selectionIs("clipboard", "Grüße"));
    // A middle click pastes the primary selection where it is pressed.
    ASSERT_TRUE(selectionSet("primary", "mittel"));
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_USER, focusOn(IDD_SETTINGS, ID_USER), -4));
    Dump d = dump();
    const DumpCtl *user = d.ctl(IDD_SETTINGS, ID_USER);
    ASSERT_NE(user, nullptr);
    for (int attempt = 0; attempt < 3 && !waitFor(shows(IDD_SETTINGS, ID_USER, "mittel"), attempt == 0 ? 0 : 3000);
         ++attempt) {
        xdo({"mousemove", std::to_string(user->x + 4), std::to_string(user->y + user->h / 2), "click", "2"});
    }
    EXPECT_TRUE(waitFor(shows(IDD_SETTINGS, ID_USER, "mittel")));
    ASSERT_TRUE(clickCtl(IDD_SETTINGS, ID_OK, [](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    EXPECT_STREQ(rec->Server, "");
    EXPECT_STREQ(rec->Printer, "Grüße");
    EXPECT_STREQ(rec->User, "mittel");
    EXPECT_EQ(std::string(rec->Source), std::string(30, 'x') + "y");
    LpdFreePort(rec);
}

// Both ways with a terminal on the same display: a word selected in xterm
// pastes into a field with the middle button, and lines selected in the
// control-line editor paste into the terminal.
TEST_F(PrintX11, PrimarySelectionBothWaysWithAnXterm) {
    OV_REQUIRE(ovRun({"sh", "-c", "command -v xterm"}).exitCode == 0, "xterm");
    std::string got = path("xterm.txt");
    ASSERT_GT(startClient({"xterm", "-geometry", "60x8+0+0", "-fa", "Monospace", "-fs", "12", "-e", "sh", "-c",
                           "printf 'Straße_vom_xterm\\n'; exec cat > '" + got + "'"}), 0);
    ASSERT_TRUE(xdo({"search", "--sync", "--onlyvisible", "--class", "xterm"}));
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
        xdo({"mousemove", "30", "10", "click", "--repeat", "2", "1"});     // a double click takes the word
        selected = selectionIs("primary", "Straße_vom_xterm");
    }
    ASSERT_TRUE(selected) << selectionGet("primary");
    Dump d = dump();
    const DumpCtl *server = d.ctl(IDD_SETTINGS, ID_SERVER);
    ASSERT_NE(server, nullptr);
    for (int attempt = 0; attempt < 3 && !waitFor(shows(IDD_SETTINGS, ID_SERVER, "Straße_vom_xterm"), kRetryMs);
         ++attempt) {
        xdo({"mousemove", std::to_string(server->x + 4), std::to_string(server->y + server->h / 2), "click", "2"});
    }
    EXPECT_TRUE(waitFor(shows(IDD_SETTINGS, ID_SERVER, "Straße_vom_xterm")));

    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_CONTROL, "zurück\n", "zurück\n"));
    key("ctrl+a");
    ASSERT_TRUE(selectionIs("primary", "zurück\n"));
    bool pasted = false;
    for (int attempt = 0; attempt < 3 && !pasted; ++attempt) {
        xdo({"mousemove", "200", "80", "click", "2"});
        pasted = waitUntil([&] { return ovReadFile(got) == "zurück\n"; }, 2000);
    }
    EXPECT_EQ(ovReadFile(got), "zurück\n");
    key("Escape");
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }));
    EXPECT_EQ(finish(), 0);
}

// The error box: Enter presses its default button (Retry); Tab goes past
// its read-only editor to every button; its text wraps without parting a
// number from the word before it ("port 1:"), at both font sizes.
class PrintX11Font : public PrintX11, public ::testing::WithParamInterface<const char *> {};

TEST_P(PrintX11Font, ErrorBoxWrapsKeepsNumbersAndTakesEnter) {
    std::string text = "LPD0003: Cannot connect to LPD server 127.0.0.1 port 1: Connection refused.";
    std::vector<std::string> env = helpEnv();
    env.push_back(std::string("ORVANE_X11_FONTSIZE=") + GetParam());
    start({OV_X11_ERRDLG, kPort, text}, env);
    ASSERT_TRUE(waitFor(modalTop(IDD_ERROR))) << programErr();
    Dump d = dump();
    const DumpCtl *mle = d.ctl(IDD_ERROR, ID_ERR_TEXT);
    ASSERT_NE(mle, nullptr);
    ASSERT_GE(mle->lines.size(), 2u) << "the text fits one line at this size";
    for (size_t at : mle->lines) {
        EXPECT_FALSE(at > 0 && isdigit((unsigned char)mle->text[at]) && mle->text[at - 1] == ' ')
            << "a line starts with a number: " << mle->text.substr(at);
    }
    screenshot(std::string("print_error_wrap_") + GetParam());
    // From Retry round to Retry: the other buttons and the editor.
    std::vector<unsigned> seen = tabCycle(ID_ERR_RETRY, 8);
    for (unsigned id : {ID_ERR_SETUP, ID_ERR_CANCEL, ID_ERR_TEXT, ID_ERR_RETRY}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << "Tab never reached " << id;
    }
    ASSERT_FALSE(tabCycle(ID_ERR_TEXT, 8).empty());
    ASSERT_TRUE(waitFor(focusOn(IDD_ERROR, ID_ERR_TEXT)));
    key("Return");
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.window(IDD_ERROR) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(programOut(), "102\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PrintX11Font, ::testing::Values("12", "18"));

}  // namespace
