// Settings notebooks on a real screen: `dkshell settings` for a Telnet and a
// TN3270 object, pages filled in with key presses and clicks, the notebook
// closed from its title bar, and the program details read back with
// `dkshell show`.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "x11fix.h"

namespace {

// The shell's notebook frame.
const unsigned kNotebookFrame = 10;

class NotebookX11 : public X11Fixture {
protected:
    OvRunResult dkshell(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {ovBin("dkshell")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {"ORVANE_DISPLAY=none"}, 30);
    }
    // Registers the class and makes one object; its id.
    std::string makeObject(const std::string &cls, const std::string &module, const std::string &title) {
        OvRunResult r = dkshell({"register", cls, module});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        r = dkshell({"create", cls, title});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out.substr(0, r.out.find('\n'));
    }
    std::string parameters(const std::string &id) {
        OvRunResult r = dkshell({"show", id});
        size_t at = r.out.find("parameters: ");
        return at == std::string::npos ? "" : r.out.substr(at + 12, r.out.find('\n', at) - at - 12);
    }
    // Makes an object of the class and opens its settings notebook with the
    // class's help; the object's id, empty when it could not be made.
    std::string openSettings(const std::string &cls, const std::string &module, const std::string &title,
                             const std::string &help) {
        std::string id = makeObject(cls, module, title);
        if (!id.empty()) {
            start({ovBin("dkshell"), "settings", id}, {"ORVANE_HELP=" + ovSrc(help)});
        }
        return id;
    }
    // The object's program details hold every one of parts.
    void expectParameters(const std::string &id, const std::vector<std::string> &parts) {
        std::string params = parameters(id);
        for (const std::string &part : parts) {
            EXPECT_NE(params.find(part), std::string::npos) << part << " in " << params;
        }
    }
    bool closeNotebook() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Dump d = dump();
            const DumpWin *w = d.window(kNotebookFrame);
            if (w == nullptr) {
                return true;
            }
            clickAt(w->bx + w->bw / 2, w->by + w->bh / 2);
            if (waitFor([](const Dump &n) { return n.window(kNotebookFrame) == nullptr; }, kRetryMs)) {
                return true;
            }
        }
        return false;
    }
    static auto checked(unsigned dialog, unsigned id, bool on = true) {
        return [=](const Dump &d) {
            const DumpCtl *c = d.ctl(dialog, id);
            return c != nullptr && c->checked == on;
        };
    }
    std::string title(const std::string &id) {
        OvRunResult r = dkshell({"show", id});
        size_t at = r.out.find("title: ");
        return at == std::string::npos ? "" : r.out.substr(at + 7, r.out.find('\n', at) - at - 7);
    }
    // The notebook's control with the focus shown: its dialog and id (the
    // tab strip is dialog 0, id of the notebook).
    static auto focusIs(unsigned dialog, unsigned id) {
        return [=](const Dump &d) {
            const DumpCtl *c = d.focused();
            return c != nullptr && c->visible && c->dialog == dialog && c->id == id;
        };
    }
    // The notebook's window has the keyboard and control id of dialog has the focus.
    static auto ready(unsigned dialog, unsigned id) {
        return [=](const Dump &d) {
            const DumpWin *w = d.window(kNotebookFrame);
            return w != nullptr && w->keyboard && focusIs(dialog, id)(d);
        };
    }
    static bool onTabs(const Dump &d) {
        const DumpCtl *c = d.focused();
        return c != nullptr && c->cls == "notebook";
    }
    bool closedWith(const std::string &keys) {
        return keyUntil(keys, [](const Dump &n) { return n.window(kNotebookFrame) == nullptr; });
    }
    static auto value(unsigned dialog, unsigned id, const std::string &text) {
        return [=](const Dump &d) {
            const DumpCtl *c = d.ctl(dialog, id);
            return c != nullptr && c->text == text;
        };
    }
};

TEST_F(NotebookX11, TelnetPagesFilledInReachTheProgramDetails) {
    std::string id = openSettings("Telnet", "HOSTLINK", "Main host", "desktop/hostlink");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(100, 103) != nullptr && d.topWindow() != nullptr; }))
        << programErr();
    Dump d = dump();
    EXPECT_EQ(d.window(kNotebookFrame)->title, "Main host - Settings");
    ASSERT_NE(d.tab("~Telnet"), nullptr);
    EXPECT_TRUE(d.tab("~Telnet")->selected);
    EXPECT_EQ(d.ctl(100, 105)->text, "default");
    EXPECT_EQ(d.ctl(100, 106)->text, "United States");
    expectLayout(d, kNotebookFrame);

    ASSERT_TRUE(typeInto(100, 103, "hostA"));
    ASSERT_TRUE(typeInto(100, 127, "2323"));
    // Two clicks on the up arrow of the terminal types: "ansi", then "hft".
    ASSERT_TRUE(clickCtl(100, 105, value(100, 105, "ansi"), -3, 4));
    ASSERT_TRUE(clickCtl(100, 105, value(100, 105, "hft"), -3, 4));
    // The code page from the drop-down list: the second entry.
    for (int attempt = 0; attempt < 3 && dump().ctl(100, 116)->text != "XLT8859"; ++attempt) {
        if (clickCtl(100, 116, [](const Dump &n) { return n.popupId == 116; }, -4)) {
            key("Down Down Return");
        }
        waitFor(value(100, 116, "XLT8859"), kRetryMs);
    }
    ASSERT_EQ(dump().ctl(100, 116)->text, "XLT8859");
    screenshot("telnet_page1");

    ASSERT_TRUE(clickTab("~Session"));
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.ctl(300, 108) != nullptr; }));
    ASSERT_TRUE(clickCtl(300, 108, checked(300, 108), 6));
    EXPECT_FALSE(dump().ctl(300, 113)->enabled);   // no 132 columns in a text window
    expectLayout(dump(), kNotebookFrame);

    ASSERT_TRUE(clickTab("~Environment"));
    ASSERT_TRUE(typeInto(200, 201, "TERM=vt100\nA = 1"));
    std::string shot = screenshot("telnet_environment");
    expectLayout(dump(), kNotebookFrame);

    ASSERT_TRUE(closeNotebook());
    ASSERT_EQ(finish(), 0) << programErr();
    expectParameters(id, {"hostA", "2323", "XLT8859", "TERM=vt100;A=1"});
}

TEST_F(NotebookX11, Tn3270PagesWithPortFilterWarningAndHelp) {
    std::string id = openSettings("TN3270", "BLOCKLINK", "Main frame A", "desktop/blocklink");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(100, 102) != nullptr && d.topWindow() != nullptr; }))
        << programErr();
    auto boxOnTop = [](const Dump &n) { return n.topWindow() != nullptr && n.topWindow()->msgbox; };
    auto noBox = [](const Dump &n) { return n.topWindow() != nullptr && !n.topWindow()->msgbox; };
    // Should the notebook take the focus from the empty host field as it
    // opens, the warning comes at once; it is answered here.
    if (waitFor(boxOnTop, 800)) {
        key("Return");
        ASSERT_TRUE(waitFor(noBox));
    }
    // Leaving the empty host field for the port field brings the warning
    // box up over the notebook; its OK button answers it.
    ASSERT_TRUE(clickCtl(100, 102, [](const Dump &n) {
        const DumpCtl *c = n.ctl(100, 102);
        return c != nullptr && c->focus;
    }));
    ASSERT_TRUE(clickCtl(100, 110, boxOnTop));
    Dump d = dump();
    EXPECT_EQ(d.topWindow()->title, "3270 Telnet");
    EXPECT_EQ(d.topWindow()->id, 1119u);
    const DumpCtl *text = d.ctl(0, 0xFF00);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text.rfind("You cannot start a 3270 telnet session", 0), 0u) << text->text;
    EXPECT_NE(d.ctl(0, 0xFF01), nullptr);   // the warning icon
    expectLayout(d, 0);
    screenshot("tn3270_warning");
    ASSERT_TRUE(clickCtl(0, 1, noBox));

    ASSERT_TRUE(typeInto(100, 102, "hostB"));
    // Letters are refused by the port field's filter; digits stay.
    ASSERT_TRUE(typeInto(100, 110, "2x3", "23"));
    ASSERT_TRUE(clickCtl(100, 104, checked(100, 104), 6));
    expectLayout(dump(), kNotebookFrame);
    screenshot("tn3270_page1");

    // The tab's mnemonic letter selects the page.
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
        key("alt+s");
        selected = waitFor([](const Dump &n) {
            const DumpTab *t = n.tab("~Session");
            return t != nullptr && t->selected && n.ctl(200, 211) != nullptr;
        }, kRetryMs);
    }
    ASSERT_TRUE(selected);
    ASSERT_TRUE(clickCtl(200, 211, [](const Dump &n) {
        const DumpCtl *rows = n.ctl(200, 214);
        return rows != nullptr && rows->enabled;
    }, 6));
    ASSERT_TRUE(clickCtl(200, 214, value(200, 214, "25"), -3, 4));
    // F1 on the rows spin shows its panel.
    key("F1");
    EXPECT_TRUE(waitFor([](const Dump &n) {
        for (const DumpHelp &h : n.help) {
            if (h.panel == 2001) {
                return true;
            }
        }
        return false;
    }));
    expectLayout(dump(), kNotebookFrame);
    screenshot("tn3270_session");

    ASSERT_TRUE(closeNotebook());
    ASSERT_EQ(finish(), 0) << programErr();
    expectParameters(id, {"-t Main_frame_A", " -nb", " -cols 80 -rows 25", " -p 23 hostB"});
}

// The pages against their templates: the TN3270 size spin buttons clear of
// their group box, the Telnet fields in one column (the host field, wider,
// where its template puts it), the environment editor without a horizontal
// scroll bar it cannot use; the dump keeps the last windows after the end.
TEST_F(NotebookX11, PagesArePlacedAsTheirTemplates) {
    std::string tn = makeObject("TN3270", "BLOCKLINK", "Placed 3270");
    std::string script = writeFile("host.txt", "type 102 hostA\n");   // no blank-host warning on screen
    ASSERT_EQ(dkshell({"settings", tn, script}).exitCode, 0);
    start({ovBin("dkshell"), "settings", tn});
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(100, 102) != nullptr; })) << programErr();
    expectPlacements(dump(), 100);
    ASSERT_TRUE(clickTab("~Session"));
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(200, 214) != nullptr; }));
    Dump d = dump();
    expectPlacements(d, 200);
    const DumpCtl *box = d.ctl(200, 205), *undo = d.ctl(200, 111);
    EXPECT_GT(undo->drawn[1], box->drawn[1] + box->drawn[3]) << "the button row touches the box";
    ASSERT_TRUE(closeNotebook());
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_NE(dumpFile().window(kNotebookFrame), nullptr) << "the dump lost the last windows";

    std::string tel = makeObject("Telnet", "HOSTLINK", "Placed Telnet");
    start({ovBin("dkshell"), "settings", tel});
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.ctl(100, 103) != nullptr; })) << programErr();
    d = dump();
    expectPlacements(d, 100);
    for (unsigned id : {105u, 116u, 106u, 118u, 121u, 125u}) {
        EXPECT_EQ(d.ctl(100, id)->drawn[0], d.ctl(100, 127)->drawn[0]) << "control " << id;
    }
    EXPECT_LT(d.ctl(100, 103)->drawn[0], d.ctl(100, 127)->drawn[0]);
    EXPECT_EQ(d.ctl(100, 103)->drawn[0] + d.ctl(100, 103)->drawn[2],
              d.ctl(100, 127)->drawn[0] + d.ctl(100, 127)->drawn[2]);
    ASSERT_TRUE(clickTab("~Session"));
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.ctl(300, 304) != nullptr; }));
    expectPlacements(dump(), 300);
    ASSERT_TRUE(clickTab("~Environment"));
    ASSERT_TRUE(waitFor([](const Dump &n) { return n.ctl(200, 201) != nullptr; }));
    d = dump();
    expectPlacements(d, 200);
    EXPECT_FALSE(d.ctl(200, 201)->hbar);
    EXPECT_TRUE(d.ctl(200, 201)->vbar);
    ASSERT_TRUE(closeNotebook());
    ASSERT_EQ(finish(), 0) << programErr();
}

// A windowed Telnet object opened on a real screen: HOSTTERMW.EXE runs the
// client in a real terminal window (xterm); the client here records its
// arguments and the terminal window's own variables.
TEST_F(NotebookX11, OpenedTelnetObjectRunsItsClientInATerminalWindow) {
    OV_REQUIRE(ovRun({"sh", "-c", "command -v xterm"}).exitCode == 0, "xterm");
    std::string id = makeObject("Telnet", "HOSTLINK", "Windowed");
    ASSERT_EQ(dkshell({"settings", id, writeFile("host.txt", "type 103 hostW\ntype 127 2323\n")}).exitCode, 0);
    std::string record = path("client.txt");
    std::string rec = writeFile("rec.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" \"WINDOWID=${WINDOWID:+set}\" > '" +
                                              record + "'\n");
    chmod(rec.c_str(), 0755);
    start({ovBin("dkshell"), "open", id}, {"PATH=" + ovBin("dkshell").substr(0, ovBin("dkshell").rfind('/')) + ":" +
                                                   std::string(getenv("PATH") != nullptr ? getenv("PATH") : ""),
                                           "HOSTTERM_CLIENT=" + rec, "HOSTTERM_XTERM"});
    EXPECT_EQ(finish(30000), 0) << programErr();
    // No word from the launcher: the window opened (xterm may warn of fonts).
    EXPECT_EQ(programErr().find("HOSTTERMW.EXE"), std::string::npos) << programErr();
    EXPECT_EQ(ovReadFile(record), "hostW\n2323\nWINDOWID=set\n");
}

// The General page gets the keyboard however it is shown: by its tab, by
// Alt+G, by Ctrl+PageUp/PageDown; Tab goes round its field and the tab
// strip; what is typed lands on the page shown. Escape closes the notebook
// as its close box does, and the non-ASCII text typed is stored as typed.
TEST_F(NotebookX11, TelnetPagesTakeTheKeyboardByEveryMeansAndEscapeCloses) {
    std::string id = openSettings("Telnet", "HOSTLINK", "Main host", "desktop/hostlink");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor(ready(100, 103))) << programErr();
    ASSERT_TRUE(typeKeys("hôst"));
    ASSERT_TRUE(waitFor(value(100, 103, "hôst")));

    ASSERT_TRUE(keyUntil("alt+g", focusIs(20, 21))) << "Alt+G";
    ASSERT_TRUE(typeKeys(" für"));
    ASSERT_TRUE(waitFor(value(20, 21, "Main host für")));
    // Tab: the field, the notebook's tabs, the field again.
    ASSERT_TRUE(keyUntil("Tab", onTabs, 1));
    ASSERT_TRUE(keyUntil("Tab", focusIs(20, 21), 1));

    ASSERT_TRUE(keyUntil("ctrl+Prior", focusIs(200, 201))) << "Ctrl+PageUp to the environment page";
    ASSERT_TRUE(typeKeys("LANG=de"));
    ASSERT_TRUE(waitFor(value(200, 201, "LANG=de")));
    // Ctrl+PageDown to the general page with a key right behind it, read
    // in one go with the page turn: it goes to the page now shown.
    ASSERT_TRUE(xdo({"key", "--delay", "0", "ctrl+Next", "x"}));
    ASSERT_TRUE(waitFor(value(20, 21, "Main host fürx"))) << "Ctrl+PageDown to the general page";
    ASSERT_TRUE(waitFor(focusIs(20, 21)));
    ASSERT_TRUE(keyUntil("BackSpace", value(20, 21, "Main host für"), 1));
    ASSERT_TRUE(keyUntil("ctrl+Next", focusIs(100, 103))) << "Ctrl+PageDown round to the first page";
    ASSERT_TRUE(clickTab("~General"));
    ASSERT_TRUE(waitFor(focusIs(20, 21))) << "a click on the tab";
    ASSERT_TRUE(typeKeys("ß"));
    ASSERT_TRUE(waitFor(value(20, 21, "Main host fürß")));
    screenshot("telnet_general_keyboard");

    ASSERT_TRUE(closedWith("Escape"));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(title(id), "Main host fürß");
    expectParameters(id, {"hôst", "LANG=de"});
}

// TN3270: the host typed with an umlaut, the port filter refusing a
// character of two octets whole and filtering pasted text as typed text,
// the General page by its tab, and Escape closing the notebook.
TEST_F(NotebookX11, Tn3270FiltersTypedAndPastedTextAndEscapeCloses) {
    std::string id = openSettings("TN3270", "BLOCKLINK", "Main frame", "desktop/blocklink");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(waitFor(ready(100, 102))) << programErr();
    ASSERT_TRUE(typeKeys("hostä"));   // (xdotool types capitals beyond ASCII as small letters)
    ASSERT_TRUE(waitFor(value(100, 102, "hostä")));
    ASSERT_TRUE(keyUntil("Tab", focusIs(100, 110)));
    ASSERT_TRUE(typeKeys("2ü3x"));
    ASSERT_TRUE(waitFor(value(100, 110, "23")));
    ASSERT_TRUE(selectionSet("clipboard", "4x56"));
    ASSERT_TRUE(keyUntil("ctrl+v", value(100, 110, "2345")));   // the filter, then the limit of 4
    ASSERT_TRUE(clickTab("~General"));
    ASSERT_TRUE(waitFor(focusIs(20, 21)));
    ASSERT_TRUE(typeKeys("é"));
    ASSERT_TRUE(waitFor(value(20, 21, "Main frameé")));
    ASSERT_TRUE(closedWith("Escape"));
    ASSERT_EQ(finish(), 0) << programErr();
    EXPECT_EQ(title(id), "Main frameé");
    expectParameters(id, {" -p 2345 hostä"});
}

// Page layout at the default font and a large one: every control of a page
// keeps off the page area's border; the TN3270 size spin buttons stay off
// their group box's bottom line and the buttons below keep apart from it.
class NotebookX11Font : public NotebookX11, public ::testing::WithParamInterface<const char *> {
protected:
    static void expectInsidePage(const Dump &d, unsigned dialog) {
        for (const DumpCtl &c : d.ctls) {
            if (!c.visible || c.dialog != dialog || c.cls == "frame") {
                continue;
            }
            const DumpCtl *page = nullptr, *area = nullptr;
            for (const DumpCtl &p : d.ctls) {
                page = p.hwnd == c.parent ? &p : page;
            }
            for (const DumpCtl &p : d.ctls) {
                area = page != nullptr && p.hwnd == page->parent ? &p : area;
            }
            ASSERT_NE(area, nullptr);
            const int m = 2;
            EXPECT_TRUE(c.drawn[0] >= area->x + m && c.drawn[1] >= area->y + m &&
                        c.drawn[0] + c.drawn[2] <= area->x + area->w - m &&
                        c.drawn[1] + c.drawn[3] <= area->y + area->h - m)
                << "control " << c.id << " of dialog " << dialog << " touches the page border";
        }
    }
};

TEST_P(NotebookX11Font, PagesKeepOffBordersAndFrames) {
    std::vector<std::string> env = {std::string("ORVANE_X11_FONTSIZE=") + GetParam()};
    std::string tel = makeObject("Telnet", "HOSTLINK", "Layout");
    start({ovBin("dkshell"), "settings", tel}, env);
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(100, 103) != nullptr; })) << programErr();
    expectInsidePage(dump(), 100);
    ASSERT_TRUE(clickTab("~General"));
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(20, 21) != nullptr; }));
    expectInsidePage(dump(), 20);
    screenshot(std::string("telnet_general_") + GetParam());
    ASSERT_TRUE(closedWith("Escape"));
    ASSERT_EQ(finish(), 0) << programErr();

    std::string tn = makeObject("TN3270", "BLOCKLINK", "Layout 3270");
    ASSERT_EQ(dkshell({"settings", tn, writeFile("host.txt", "type 102 hostA\n")}).exitCode, 0);
    start({ovBin("dkshell"), "settings", tn}, env);
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(100, 102) != nullptr; })) << programErr();
    expectInsidePage(dump(), 100);
    ASSERT_TRUE(clickTab("~Session"));
    ASSERT_TRUE(waitFor([](const Dump &d) { return d.ctl(200, 214) != nullptr; }));
    Dump d = dump();
    expectInsidePage(d, 200);
    const DumpCtl *box = d.ctl(200, 205);
    int boxBottom = box->drawn[1] + box->drawn[3];
    for (unsigned spin : {214u, 215u}) {
        const DumpCtl *s = d.ctl(200, spin);
        EXPECT_LE(s->drawn[1] + s->drawn[3], box->inside[1] + box->inside[3]) << "spin " << spin;
        EXPECT_GE(boxBottom - (s->drawn[1] + s->drawn[3]), 4) << "spin " << spin << " sits on the box's line";
    }
    for (unsigned button : {111u, 107u, 210u}) {
        EXPECT_GE(d.ctl(200, button)->drawn[1] - boxBottom, 5) << "button " << button << " crowds the box";
    }
    screenshot(std::string("tn3270_session_") + GetParam());
    ASSERT_TRUE(closedWith("Escape"));
    ASSERT_EQ(finish(), 0) << programErr();
}

INSTANTIATE_TEST_SUITE_P(Sizes, NotebookX11Font, ::testing::Values("12", "18"));

}  // namespace
