// The three Telnet pages, driven through the window model's scripted user
// inside the shell's settings notebook.
#include <string.h>

#include "desktop_fixture.h"
#include "hostlink_internal.h"
#include "orvane/windowhelp.h"
#include "orvane/windowuser.h"

namespace {

// Tests with a stored parameter string start at withStored, which restores the object and hands it
// to withNotebook; a test that makes its object another way calls withNotebook itself.
class TelnetPages : public DesktopTest {
protected:
    // Opens the notebook of an object, runs act inside it, closes it, and
    // returns the stored row.
    StoredRow withNotebook(DkObject *obj, const std::function<void(OvHwnd, OvHwnd)> &act) {
        bool ran = false;
        uint32_t rc = runSettings(obj, act, &ran);
        // The expectations of a test sit inside act; if it never ran, they would all pass
        // unnoticed.
        EXPECT_TRUE(ran);
        EXPECT_NE(rc, static_cast<uint32_t>(OV_DID_ERROR));
        // The number has to be read before the object is freed. The row is then fetched by number,
        // so it shows what was stored and not what the object held in memory.
        int64_t id = dkShellObjectId(obj);
        dkShellFreeObject(obj);
        return row(id);
    }
    // Writes a row and restores an object from it, so the pages start from parsed parameters. An
    // object that cannot be restored gives an empty row, which fails the caller's comparisons.
    StoredRow withStored(const char *exe, uint32_t category, const char *params,
                         const std::function<void(OvHwnd, OvHwnd)> &act, uint32_t style = 0) {
        DkObject *obj = restore(makeObject(probeClass(), exe, category, params, style));
        // Reset after the restore, so the counters show only what the notebook does.
        gProbe = ProbeCounters();
        return obj != nullptr ? withNotebook(obj, act) : StoredRow();
    }
};

TEST_F(TelnetPages, NewObjectShowsDefaultsAndEachCreatedPageSaves) {
    DkObject *obj = dkShellCreateObject(probeClass(), "Fresh", 0);
    ASSERT_NE(obj, nullptr);
    StoredRow r = withNotebook(obj, [](OvHwnd, OvHwnd nb) {
        const char *tabs[] = {"~Telnet", "~Session", "~Environment", "~General"};
        // Three pages of the Telnet class and the General page, which comes last here.
        ASSERT_EQ(ovNbQueryPageCount(nb), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            char tab[32];
            ovNbQueryTabText(nb, ovNbQueryPageId(nb, i), tab, sizeof tab);
            EXPECT_STREQ(tab, tabs[i]);
        }
        // Turning to a page creates it, so the three visits in this test decide how often the
        // details are written below.
        OvHwnd p1 = page(nb, 0);
        ASSERT_NE(p1, 0u);
        EXPECT_EQ(textOf(p1, TN_ID_HOST), "");
        EXPECT_EQ(spinTextOf(p1, TN_ID_TERMTYPE), "default");
        EXPECT_EQ(spinTextOf(p1, TN_ID_KEYBOARD), "United States");
        EXPECT_EQ(spinCount(p1, TN_ID_KEYBOARD), 15u);
        EXPECT_EQ(ovListQueryCount(at(p1, TN_ID_CODEPAGE)), 3u);
        EXPECT_FALSE(enabled(p1, TN_ID_UNDO));
        // Each page puts the focus on its first entry field when it is shown.
        EXPECT_EQ(ovWinQueryFocus(), at(p1, TN_ID_HOST));
        OvHwnd p2 = page(nb, 1);
        ASSERT_NE(p2, 0u);
        EXPECT_TRUE(checked(p2, TN_ID_PANORA));
        EXPECT_TRUE(checked(p2, TN_ID_25X80));
        // Rows and columns can be set only under "Other"; a fixed size keeps both spin buttons
        // off.
        EXPECT_FALSE(enabled(p2, TN_ID_ROWS));
        EXPECT_FALSE(enabled(p2, TN_ID_COLS));
        EXPECT_EQ(ovWinQueryActive(), p2);     // shown, so made active
        OvHwnd p3 = page(nb, 2);
        ASSERT_NE(p3, 0u);
        EXPECT_EQ(textOf(p3, TN_ID_ENVIRONMENT), "");
        EXPECT_EQ(ovWinQueryFocus(), at(p3, TN_ID_ENVIRONMENT));
    });
    // Three pages created: the details are written three times.
    EXPECT_EQ(gProbe.setDetails, 3);
    EXPECT_EQ(r.executable, "HOSTTERMW.EXE");
    EXPECT_EQ(r.category, 3u);
    // The string begins with a blank because the windowed program leaves the place of "-s" empty.
    EXPECT_EQ(r.parameters, " -k 1");   // "United States" is stored as 1
}

TEST_F(TelnetPages, OnlyCreatedPagesApply) {
    // Nothing is visited here, yet the notebook opens on its first page and so creates it: one
    // write, one save. That page also adds the default keyboard to the stored string.
    StoredRow r = withStored("HOSTTERMW.EXE", 3, " h", [](OvHwnd, OvHwnd) {});
    EXPECT_EQ(gProbe.setDetails, 1);
    EXPECT_EQ(gProbe.saves, 1);
    EXPECT_EQ(r.parameters, " -k 1 h");
}

TEST_F(TelnetPages, HostKeepsItsFirstWordAndThePortNeedsAHost) {
    // Blanks before the first word are skipped and the rest is cut, so "  two words" becomes "two"
    // and "23 x" becomes "23". An empty or blank host drops the port as well, leaving only the
    // keyboard.
    struct Case {
        const char *host, *port, *params;
    } cases[] = {
        {"  two words", "23 x", " -k 1 -p 23 two"},
        {"", "23", " -k 1"},
        {"   ", "23", " -k 1"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.host);
        StoredRow r = withStored("HOSTTERMW.EXE", 3, "", [&](OvHwnd, OvHwnd nb) {
            OvHwnd p1 = page(nb, 0);
            ovUserType(at(p1, TN_ID_HOST), k.host);
            ovUserType(at(p1, TN_ID_PORT), k.port);
            EXPECT_TRUE(enabled(p1, TN_ID_UNDO));
        });
        EXPECT_EQ(r.parameters, k.params);
    }
}

TEST_F(TelnetPages, StoredKeyboardAndTerminalTypeShown) {
    // The list has 15 keyboards, so 15 is the last valid number and 16 falls back to the first, as
    // does a missing one. The terminal type is found whatever its case, and one not in the list
    // (xterm) shows as "default".
    struct Case {
        const char *params, *keyboard, *termType;
    } cases[] = {
        {"h", "United States", "default"},     {"-k 1 h", "United States", "default"},
        {"-k 16 h", "United States", "default"}, {"-k 5 -t VT100 h", "Danish", "vt100"},
        {"-k 15 -t xterm h", "Spanish", "default"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.params);
        withStored("HOSTTERMW.EXE", 3, k.params, [&](OvHwnd, OvHwnd nb) {
            OvHwnd p1 = page(nb, 0);
            EXPECT_EQ(spinTextOf(p1, TN_ID_KEYBOARD), k.keyboard);
            EXPECT_EQ(spinTextOf(p1, TN_ID_TERMTYPE), k.termType);
        });
    }
}

TEST_F(TelnetPages, UndoAndDefaultsOnTheTelnetPage) {
    // Every field gets a stored value, so that Undo has something different from the defaults to
    // bring back.
    withStored("HOSTTERMW.EXE", 3, "-k 3 -c XLT8859 -f CFG -l L.LOG -d T.TRC -p 23 -t ansi h",
               [](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        // The same table serves three passes: the stored text, the text after Undo and the empty
        // fields after Defaults.
        const struct {
            uint32_t id;
            const char *was;
        } fields[] = {{TN_ID_HOST, "h"},           {TN_ID_PORT, "23"},       {TN_ID_CODEPAGE, "XLT8859"},
                       {TN_ID_CONFIGFILE, "CFG"}, {TN_ID_LOGFILE, "L.LOG"}, {TN_ID_TRACEFILE, "T.TRC"}};
        for (const auto &f : fields) {
            EXPECT_EQ(textOf(p1, f.id), f.was);
            ovUserClear(at(p1, f.id));
            ovUserType(at(p1, f.id), "X");
        }
        // One step moves the terminal type from "ansi" to "hft" and the keyboard off number 3,
        // "Flemish", so Undo must restore the spin buttons too.
        ovUserSpin(at(p1, TN_ID_TERMTYPE), 1);
        ovUserSpin(at(p1, TN_ID_KEYBOARD), 1);
        EXPECT_EQ(spinTextOf(p1, TN_ID_TERMTYPE), "hft");
        EXPECT_TRUE(enabled(p1, TN_ID_UNDO));
        // Undo goes back to the values the page opened with and then switches itself off, as
        // nothing is left to undo.
        ovUserClickId(p1, TN_ID_UNDO);
        for (const auto &f : fields) {
            EXPECT_EQ(textOf(p1, f.id), f.was);
        }
        EXPECT_EQ(spinTextOf(p1, TN_ID_TERMTYPE), "ansi");
        EXPECT_EQ(spinTextOf(p1, TN_ID_KEYBOARD), "Flemish");
        EXPECT_FALSE(enabled(p1, TN_ID_UNDO));
        // Defaults counts as a change on this page and enables Undo; on the Session page it does
        // not.
        ovUserClickId(p1, TN_ID_DEFAULTS);
        for (const auto &f : fields) {
            EXPECT_EQ(textOf(p1, f.id), "");
        }
        EXPECT_EQ(spinTextOf(p1, TN_ID_TERMTYPE), "default");
        EXPECT_EQ(spinTextOf(p1, TN_ID_KEYBOARD), "United States");
        EXPECT_TRUE(enabled(p1, TN_ID_UNDO));
    });
}

TEST_F(TelnetPages, EnterAndEscapeDoNotCloseAPage) {
    withStored("HOSTTERMW.EXE", 3, "h", [](OvHwnd frame, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        // Enter and Escape usually end a dialog, but a page belongs to the notebook and has to
        // stay until that closes.
        ovUserKey(at(p1, TN_ID_HOST), OV_VK_ENTER);
        ovUserKey(at(p1, TN_ID_HOST), OV_VK_ESC);
        EXPECT_FALSE(ovDlgIsDismissed(p1));
        EXPECT_TRUE(ovWinIsWindow(p1));
        (void)frame;
    });
}

TEST_F(TelnetPages, TextWindowTakesAwayOneHundredThirtyTwoColumns) {
    StoredRow r = withStored("HOSTTERMW.EXE", 3, "-w 132 -h 43 h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, TN_ID_43X132));
        EXPECT_FALSE(enabled(p2, TN_ID_UNDO));
        // A text window offers only 80 columns: the 43 x 132 choice goes off, the selection falls
        // back to 25 x 80 and the column list shrinks to one entry.
        ovUserClickId(p2, TN_ID_OVWINDOW);
        EXPECT_TRUE(checked(p2, TN_ID_25X80));
        EXPECT_FALSE(enabled(p2, TN_ID_43X132));
        EXPECT_EQ(spinCount(p2, TN_ID_COLS), 1u);
        EXPECT_TRUE(enabled(p2, TN_ID_UNDO));
        // Full screen brings the wide choices back but does not select 43 x 132 again, so the
        // stored string below has no size.
        ovUserClickId(p2, TN_ID_OVFULL);
        EXPECT_TRUE(enabled(p2, TN_ID_43X132));
        EXPECT_EQ(spinCount(p2, TN_ID_COLS), 2u);
    });
    // The last click decides: full screen means the other program, category 1 and a leading "-s".
    EXPECT_EQ(r.executable, "HOSTTERM.EXE");
    EXPECT_EQ(r.category, 1u);
    EXPECT_EQ(r.parameters, "-s -k 1 h");
}

TEST_F(TelnetPages, StoredTextWindowForcesEightyColumns) {
    // Category 2 is the text window, which cannot show the stored 132 columns. Opening the page
    // already corrects this, keeping the 43 rows.
    StoredRow r = withStored("HOSTTERM.EXE", 2, "-s -w 132 -h 43 h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, TN_ID_OVWINDOW));
        EXPECT_FALSE(enabled(p2, TN_ID_43X132));
        EXPECT_TRUE(checked(p2, TN_ID_43X80));
        EXPECT_EQ(ovWinQueryFocus(), at(p2, TN_ID_OVWINDOW));
    });
    EXPECT_EQ(r.category, 2u);
    // Only the width changed, yet both numbers are written, since 43 x 80 is not the default size.
    EXPECT_EQ(r.parameters, "-s -k 1 -w 80 -h 43 h");
}

TEST_F(TelnetPages, OddStoredSizeIsClampedAndShownAsOther) {
    // 200 columns come down to 132 and 20 rows go up to 24. As 24 x 132 is none of the fixed
    // sizes, "Other" is selected and its spin buttons are on.
    StoredRow r = withStored("HOSTTERMW.EXE", 3, "-w 200 -h 20 h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, TN_ID_OTHER));
        EXPECT_TRUE(enabled(p2, TN_ID_ROWS));
        EXPECT_TRUE(enabled(p2, TN_ID_COLS));
        EXPECT_EQ(spinValue(p2, TN_ID_ROWS), 24);
        EXPECT_EQ(spinTextOf(p2, TN_ID_COLS), "132");
        // Only button clicks enable Undo, not a spin button taking the focus.
        ovUserFocus(at(p2, TN_ID_ROWS));
        ovUserFocus(at(p2, TN_ID_COLS));
        EXPECT_FALSE(enabled(p2, TN_ID_UNDO));
        // Choosing a fixed size turns the spin buttons off again.
        ovUserClickId(p2, TN_ID_50X80);
        EXPECT_FALSE(enabled(p2, TN_ID_ROWS));
        ovUserClickId(p2, TN_ID_OTHER);
        EXPECT_TRUE(enabled(p2, TN_ID_ROWS));
    });
    // Going through 50 x 80 and back to "Other" keeps the spin values, so 132 x 24 is stored and
    // not the size clicked in between.
    EXPECT_EQ(r.parameters, " -k 1 -w 132 -h 24 h");
}

TEST_F(TelnetPages, UnsetSizeOpensAsTwentyFiveByEighty) {
    // No size piece restores rows and columns 0, which stand for 25 x 80:
    // opening the page must not turn them into a 24-row "Other:" size.
    StoredRow r = withStored("HOSTTERMW.EXE", 3, " h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, TN_ID_25X80));
        EXPECT_FALSE(checked(p2, TN_ID_OTHER));
        EXPECT_FALSE(enabled(p2, TN_ID_ROWS));
    });
    // The default size is left out of the string, so an object without one stays without one.
    EXPECT_EQ(r.parameters, " -k 1 h");
}

TEST_F(TelnetPages, UndoAndDefaultsOnTheSessionPage) {
    withStored("HOSTTERMW.EXE", 3, "-w 132 -h 43 h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        // Changes one button in each group, size and window, so that Undo has to bring back both.
        ovUserClickId(p2, TN_ID_25X80);
        ovUserClickId(p2, TN_ID_OVFULL);
        ovUserClickId(p2, TN_ID_UNDO);
        EXPECT_TRUE(checked(p2, TN_ID_43X132));
        EXPECT_TRUE(checked(p2, TN_ID_PANORA));
        EXPECT_FALSE(enabled(p2, TN_ID_UNDO));
        // Undo has just switched itself off, so this shows that Defaults does not enable it again.
        ovUserClickId(p2, TN_ID_DEFAULTS);
        EXPECT_TRUE(checked(p2, TN_ID_PANORA));
        EXPECT_TRUE(checked(p2, TN_ID_25X80));
        EXPECT_FALSE(enabled(p2, TN_ID_UNDO));    // Defaults leaves Undo as it was
    });
}

TEST_F(TelnetPages, EnvironmentLinesBecomeSettings) {
    // The stored string separates settings with semicolons and the field shows one on each line.
    StoredRow r = withStored("HOSTTERMW.EXE", 3, "-e A=1;B=2 h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p3 = page(nb, 2);
        EXPECT_EQ(textOf(p3, TN_ID_ENVIRONMENT), "A=1\nB=2");
        ovUserClear(at(p3, TN_ID_ENVIRONMENT));
        // Pasted in one go because the text holds a line break. On saving, the break turns into a
        // semicolon and the blanks around "=" go, so "A = 1" becomes "A=1".
        ovUserPaste(at(p3, TN_ID_ENVIRONMENT), "TERM=vt100\nA = 1");
        EXPECT_TRUE(enabled(p3, TN_ID_UNDO));
    });
    EXPECT_EQ(r.parameters, " -k 1 -e TERM=vt100;A=1 h");
}

TEST_F(TelnetPages, EnvironmentDefaultsAndUndo) {
    // The default text depends on the stored terminal type: with "-t vt220" it is a TERM line,
    // without one it is empty.
    struct Case {
        const char *params, *defaults;
    } cases[] = {{"-t vt220 -e X=1 h", "TERM=vt220"}, {"-e X=1 h", ""}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.params);
        withStored("HOSTTERMW.EXE", 3, k.params, [&](OvHwnd, OvHwnd nb) {
            OvHwnd p3 = page(nb, 2);
            ovUserClickId(p3, TN_ID_DEFAULTS);
            EXPECT_EQ(textOf(p3, TN_ID_ENVIRONMENT), k.defaults);
            EXPECT_TRUE(enabled(p3, TN_ID_UNDO));
            ovUserClickId(p3, TN_ID_UNDO);
            // Undo returns to the "-e" part alone; the TERM line made by Defaults must be gone.
            EXPECT_EQ(textOf(p3, TN_ID_ENVIRONMENT), "X=1");
            EXPECT_FALSE(enabled(p3, TN_ID_UNDO));
        });
    }
}

TEST_F(TelnetPages, TemplatePagesWriteNothing) {
    StoredRow r = withStored("HOSTTERMW.EXE", 3, " h", [](OvHwnd, OvHwnd nb) {
        // A real change and a second page make sure there is something to save, so the zero counts
        // below come from the template style.
        ovUserType(at(page(nb, 0), TN_ID_HOST), "x");
        page(nb, 1);
    }, DK_STYLE_TEMPLATE);
    EXPECT_EQ(gProbe.setDetails, 0);
    EXPECT_EQ(gProbe.saves, 0);
    // Not even the default keyboard is added, which opening a normal object would do.
    EXPECT_EQ(r.parameters, " h");
}

TEST_F(TelnetPages, HelpSubtablesMapControlsToPanels) {
    // All three windows stay valid together: turning to another page does not destroy the earlier
    // ones.
    withStored("HOSTTERMW.EXE", 3, "h", [](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        OvHwnd p2 = page(nb, 1);
        OvHwnd p3 = page(nb, 2);
        // Controls with help of their own give their own panel. Labels and the group box have none
        // and give 2004, the default help panel of the class.
        const struct {
            OvHwnd page;
            uint32_t control, panel;
        } cases[] = {
            {p1, TN_ID_HOST, 103},          {p1, TN_ID_CODEPAGE, 116},      {p1, TN_ID_DEFAULTS, 119},
            {p1, TN_ID_HOST_LABEL, 2004},   {p2, TN_ID_OVWINDOW, 2014},     {p2, TN_ID_ROWS, 2017},
            {p2, TN_ID_UNDO, 128},          {p2, TN_ID_SESSION_GROUP, 2004}, {p3, TN_ID_ENVIRONMENT, 200},
            {p3, TN_ID_ENVIRONMENT_LABEL, 2004},
        };
        for (const auto &k : cases) {
            EXPECT_EQ(ovHelpShowFor(k.page, k.control), k.panel) << k.control;
        }
    });
}

}  // namespace

namespace {

// The program class's own pages edit title, executable, parameters and
// session category of a plain program object.
TEST_F(TelnetPages, ProgramClassPagesEditTheDetails) {
    // A plain program object, not one of the probe class, so gProbe has no part in this test.
    DkObject *obj = dkShellCreateObject(DkProgramClassData.classObject, "Plain", 0);
    ASSERT_NE(obj, nullptr);
    StoredRow r = withNotebook(obj, [](OvHwnd, OvHwnd nb) {
        // General comes first here, while the Telnet notebook has it last.
        const char *tabs[] = {"~General", "~Program", "~Session", "~Association"};
        ASSERT_EQ(ovNbQueryPageCount(nb), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            char tab[32];
            ovNbQueryTabText(nb, ovNbQueryPageId(nb, i), tab, sizeof tab);
            EXPECT_STREQ(tab, tabs[i]);
        }
        OvHwnd general = page(nb, 0);
        EXPECT_EQ(textOf(general, 21), "Plain");
        // The field already holds "Plain" and typing adds to it, so it is cleared first; the two
        // program fields start empty.
        ovUserClear(at(general, 21));
        ovUserType(at(general, 21), "Renamed");
        OvHwnd program = page(nb, 1);
        ovUserType(at(program, 31), "echo");
        ovUserType(at(program, 32), "a b");
        OvHwnd session = page(nb, 2);
        // This button stands for session category 2, as the stored row shows.
        ovUserClickId(session, 42);
    });
    EXPECT_EQ(r.title, "Renamed");
    EXPECT_EQ(r.executable, "echo");
    EXPECT_EQ(r.parameters, "a b");
    EXPECT_EQ(r.category, 2u);
}

}  // namespace

namespace {

TEST_F(TelnetPages, KeyboardListEndsWhereMemoryRunsOut) {
    // Built by hand and not with withStored, which resets gProbe just before opening the notebook
    // and would wipe the allocation limit.
    int64_t id = makeObject(probeClass(), "HOSTTERMW.EXE", 3, "-k 9 h");
    DkObject *obj = restore(id);
    ASSERT_NE(obj, nullptr);
    gProbe = ProbeCounters();
    // Set after the restore, so that all four allocations are left for the pages; each keyboard in
    // the list uses one.
    gProbe.allocsLeft = 4;
    withNotebook(obj, [](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        // The fifth allocation fails and the list simply ends there. Stored keyboard 9 then has no
        // entry, so the first one is shown, as for a number out of range.
        EXPECT_EQ(spinCount(p1, TN_ID_KEYBOARD), 4u);
        EXPECT_EQ(spinTextOf(p1, TN_ID_KEYBOARD), "United States");   // keyboard 9 is past the end
    });
}

}  // namespace
