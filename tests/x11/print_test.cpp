// The print driver's dialogs on a real screen: the settings dialog through
// `orvane-spooler settings`, and the job-error dialog with its Setup button, filled
// in with key presses and clicks; what OK stores is read back from the
// profile.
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
        OvRunResult r = ovRun({ovBin("orvane-spooler"), "install", kPort}, "", {"ORVANE_DISPLAY=none"}, 30);
        ASSERT_EQ(r.exitCode, 0) << r.err;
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
    }, 3000));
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
    EXPECT_TRUE(waitFor(helpPanel(1268), 3000));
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
    EXPECT_NEAR(set->x + set->w / 2, err->x + err->w / 2, 2);   // centred over its owner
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
    ASSERT_TRUE(waitFor(modalTop(IDD_ERROR), 5000));
    ASSERT_TRUE(clickCtl(IDD_ERROR, ID_ERR_CANCEL, [](const Dump &n) { return n.window(IDD_ERROR) == nullptr; }));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(programOut(), "2\n");
}

TEST_F(PrintX11, EscapeCancelsAndStoresNothing) {
    start({ovBin("orvane-spooler"), "settings", kPort}, helpEnv());
    ASSERT_TRUE(waitFor(modalTop(IDD_SETTINGS))) << programErr();
    ASSERT_TRUE(typeInto(IDD_SETTINGS, ID_SERVER, "notstored"));
    key("Escape");
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.window(IDD_SETTINGS) == nullptr; }, 5000));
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

}  // namespace
