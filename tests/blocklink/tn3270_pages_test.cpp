// The "~3270 Telnet" and "~Session" pages of a TN3270 object, driven by the
// scripted user inside a real settings notebook; what the pages apply is
// read back from the desktop store.
#include <string.h>

#include "blocklink_fixture.h"
#include "blocklink_internal.h"

// Plays a user's actions on the two settings pages and checks both the controls and the program
// details that end up in the store. Most tests make a stored object and pass its id with a script
// to settings(), which restores the object, runs the notebook and frees the object again. Checks
// inside a script see the pages while the notebook is open; checks on row() come after settings()
// has returned, when the pages have been applied. A page takes part only once it has been shown,
// so a script must call page() for each page it wants applied.
class TN3270Pages : public BlockTest {
protected:
    // Restores object id, runs the notebook with script, frees the object.
    void settings(int64_t id, const std::function<void(OvHwnd, OvHwnd)> &script) {
        DkObject *obj = restore(id);
        // A failed assertion returns from this helper only. The script is then not run, and the
        // calling test goes on to its own checks.
        ASSERT_NE(obj, nullptr);
        runSettings(obj, script);
        // The object is freed after each run, so a second call with the same id starts from what
        // the first one stored.
        dkShellFreeObject(obj);
    }
};

TEST_F(TN3270Pages, NewObjectShowsEmptyPagesInTabOrder) {
    DkObject *obj = dkShellCreateObject(cls(), "Fresh", 0);
    ASSERT_NE(obj, nullptr);
    int64_t id = dkShellObjectId(obj);
    // The checks in the script count only if the script runs; this flag makes a notebook that
    // never called it fail the test.
    bool ran = false;
    runSettings(obj, [&](OvHwnd, OvHwnd nb) {
        ran = true;
        char tab[64];
        ovNbQueryTabText(nb, ovNbQueryPageId(nb, 0), tab, sizeof tab);
        EXPECT_STREQ(tab, "~3270 Telnet");
        ovNbQueryTabText(nb, ovNbQueryPageId(nb, 1), tab, sizeof tab);
        EXPECT_STREQ(tab, "~Session");
        OvHwnd p1 = page(nb, 0);
        ASSERT_NE(p1, 0u);
        EXPECT_EQ(ovDlgQueryTemplateId(p1), 100u);
        // This id is a control id and hides the object id of the enclosing scope.
        for (uint32_t id : {BK_ID_HOST, BK_ID_PORT, BK_ID_TRANSLATION}) {
            EXPECT_EQ(textOf(p1, id), "");
        }
        // The entry limits are not all the same as what is kept of a stored parameter string: the
        // host has 99 characters in both, but the port takes 4 here against 19 there, and the
        // translation 12 against 13.
        EXPECT_EQ(ovEntryQueryLimit(at(p1, BK_ID_HOST)), 99u);
        EXPECT_EQ(ovEntryQueryLimit(at(p1, BK_ID_PORT)), 4u);
        EXPECT_EQ(ovEntryQueryLimit(at(p1, BK_ID_TRANSLATION)), 12u);
        EXPECT_EQ(ovWinQueryFocus(), at(p1, BK_ID_HOST));
        // The focus the page gives its host field is not an edit; an entry
        // field the user moves to is.
        EXPECT_FALSE(enabled(p1, BK_ID_UNDO));
        ovUserFocus(at(p1, BK_ID_TRANSLATION));
        EXPECT_TRUE(enabled(p1, BK_ID_UNDO));
        // Undo clears the modified state, so the next lines test the host field afresh: the field
        // whose first focus did not count as an edit does count when the user moves to it.
        ovUserClick(at(p1, BK_ID_UNDO));
        ovUserFocus(at(p1, BK_ID_HOST));
        EXPECT_TRUE(enabled(p1, BK_ID_UNDO));
        OvHwnd p2 = page(nb, 1);
        ASSERT_NE(p2, 0u);
        EXPECT_EQ(ovDlgQueryTemplateId(p2), 200u);
        EXPECT_TRUE(checked(p2, BK_ID_PANORA));
        EXPECT_TRUE(checked(p2, BK_ID_24X80));
        EXPECT_FALSE(enabled(p2, BK_ID_UNDO));
        EXPECT_FALSE(enabled(p2, BK_ID_ROWS));
        EXPECT_FALSE(enabled(p2, BK_ID_COLS));
        // The two widths are 80 and 132 columns.
        EXPECT_EQ(spinCount(p2, BK_ID_COLS), 2u);
        EXPECT_EQ(ovWinQueryFocus(), at(p2, BK_ID_PANORA));
        // Coming back to a page makes it the active window again.
        page(nb, 0);
        EXPECT_EQ(ovWinQueryActive(), p1);
        ovUserType(at(p1, BK_ID_HOST), "mvs");
    });
    EXPECT_TRUE(ran);
    dkShellFreeObject(obj);
    StoredRow r = row(id);
    // The page's default session is the windowed one, which gives this program and a string that
    // starts with the title. The empty port and the default size of 24 by 80 add no options,
    // leaving only the host after "-t Fresh".
    EXPECT_EQ(r.executable, "BLOCKTERMW.EXE");
    EXPECT_EQ(r.parameters, "-t Fresh mvs");
}

TEST_F(TN3270Pages, PortFieldTakesDigitsOnlyAndFourAtMost) {
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "hostA");
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        OvHwnd port = at(p1, BK_ID_PORT);
        uint32_t beeps = ovUserBeepCount();
        // ovUserType returns how many characters the field took: "2" and "3" pass, "a" is refused
        // with one beep.
        EXPECT_EQ(ovUserType(port, "2a3"), 2u);
        EXPECT_EQ(ovUserBeepCount(), beeps + 1);
        EXPECT_EQ(textOf(p1, BK_ID_PORT), "23");
        // The field holds "23" and has room for two more characters, so "4" and "5" go in and "6"
        // is dropped.
        ovUserType(port, "456");
        EXPECT_EQ(textOf(p1, BK_ID_PORT), "2345");
        // Virtual keys pass the filter.
        ovUserKey(port, OV_VK_BACKSPACE);
        EXPECT_EQ(textOf(p1, BK_ID_PORT), "234");
        // Completes the stored port: "234" and "7" give 2347.
        ovUserType(port, "7");
    });
    EXPECT_EQ(row(id).parameters, "-t Host_A -p 2347 hostA");
    // Pasted text is not filtered.
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        ovUserClear(at(p1, BK_ID_PORT));
        uint32_t beeps = ovUserBeepCount();
        ovUserPaste(at(p1, BK_ID_PORT), "x9");
        EXPECT_EQ(ovUserBeepCount(), beeps);
        EXPECT_EQ(textOf(p1, BK_ID_PORT), "x9");
    });
    EXPECT_EQ(row(id).parameters, "-t Host_A -p x9 hostA");
}

TEST_F(TN3270Pages, BlankHostWarnsEachTimeItLosesTheFocus) {
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "");
    // The counts are taken inside the script but compared after it, because the number of boxes
    // has to be caught at each stage.
    size_t base = 0, afterBlank = 0, afterWord = 0;
    settings(id, [&](OvHwnd, OvHwnd nb) {
        // Opened: the first page's host field holds the focus, and no
        // warning came up although the host is empty.
        OvHwnd first = dkShellPageDialog(nb, ovNbQueryPageId(nb, 0));
        ASSERT_NE(first, 0u);
        EXPECT_EQ(ovWinQueryFocus(), at(first, BK_ID_HOST));
        EXPECT_TRUE(boxes_.empty());
        OvHwnd p1 = page(nb, 0);
        EXPECT_EQ(p1, first);
        base = boxes_.size();
        // Three losses of focus follow with no host given: to the port, to the translation, and to
        // the port again after three blanks were typed. Blanks count as no host, so each of the
        // three brings up a box.
        ovUserFocus(at(p1, BK_ID_HOST));
        ovUserFocus(at(p1, BK_ID_PORT));
        ovUserType(at(p1, BK_ID_PORT), "23");
        ovUserFocus(at(p1, BK_ID_HOST));
        ovUserFocus(at(p1, BK_ID_TRANSLATION));
        ovUserType(at(p1, BK_ID_HOST), "   ");
        ovUserFocus(at(p1, BK_ID_PORT));
        afterBlank = boxes_.size();
        // Typing adds to the blanks already there. The field now contains a word, so leaving it
        // brings up no further box.
        ovUserType(at(p1, BK_ID_HOST), "a b");
        ovUserFocus(at(p1, BK_ID_PORT));
        afterWord = boxes_.size();
        // Empties the host again, so that the stored string shows what is written without one.
        ovUserClear(at(p1, BK_ID_HOST));
    });
    EXPECT_EQ(base, 0u);
    EXPECT_EQ(afterBlank, base + 3);
    EXPECT_EQ(afterWord, afterBlank);
    ASSERT_FALSE(boxes_.empty());
    const MsgBoxSeen &b = boxes_[0];
    EXPECT_EQ(b.text, "You cannot start a 3270 telnet session without specifying the host name or address.");
    EXPECT_EQ(b.title, "3270 Telnet");
    EXPECT_EQ(b.id, 1119u);
    // The masks pick the button and icon bits out of the style, so other flags cannot disturb the
    // comparison.
    EXPECT_EQ(b.style & OV_MB_BUTTONMASK, static_cast<uint32_t>(OV_MB_OK));
    EXPECT_EQ(b.style & OV_MB_ICONMASK, static_cast<uint32_t>(OV_MB_ICONWARNING));
    EXPECT_NE(b.style & OV_MB_MOVEABLE, 0u);
    EXPECT_EQ(b.style & OV_MB_SYSTEMMODAL, 0u);
    // The empty host is stored, and the port typed without a host is dropped.
    EXPECT_EQ(row(id).parameters, "-t Host_A");
}

TEST_F(TN3270Pages, HostAndTranslationKeepTheirFirstWord) {
    int64_t id = makeObject("BLOCKTERM.EXE", 2, "");
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        // Leading blanks are skipped and everything from the next blank on is dropped: "  hostA
        // hostB" is stored as "hostA", "CP037 x" as "CP037".
        ovUserType(at(p1, BK_ID_HOST), "  hostA hostB");
        ovUserType(at(p1, BK_ID_TRANSLATION), "CP037 x");
        ovUserClick(at(p1, BK_ID_KEEPSIZE));
        ovUserClick(at(p1, BK_ID_BRACKETS));
    });
    // "Maintain screen size" is not written for a text session.
    EXPECT_EQ(row(id).parameters, " -b -tx CP037 hostA");
}

TEST_F(TN3270Pages, StoredSizesOpenClampedAsNonstandard) {
    // Rows are held within 24 to 50, so 20 opens as 24 and 99 as 50. The width becomes one of the
    // two offered values: 100 and 200 open as 132, 60 as 80. None of the results matches a fixed
    // size button, which is why the nonstandard button is the one checked.
    const struct {
        const char *params;
        int32_t rows;
        const char *colsText;
        const char *stored;
    } cases[] = {
        {"-cols 100 -rows 30 h", 30, "132", "-t Host_A -cols 132 -rows 30 h"},
        {"-cols 200 -rows 20 h", 24, "132", "-t Host_A -cols 132 -rows 24 h"},
        {"-cols 60 -rows 99 h", 50, "80", "-t Host_A -cols 80 -rows 50 h"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.params);
        int64_t id = makeObject("BLOCKTERMW.EXE", 3, c.params);
        settings(id, [&](OvHwnd, OvHwnd nb) {
            OvHwnd p2 = page(nb, 1);
            EXPECT_TRUE(checked(p2, BK_ID_NONSTANDARD));
            EXPECT_TRUE(enabled(p2, BK_ID_ROWS));
            EXPECT_TRUE(enabled(p2, BK_ID_COLS));
            EXPECT_EQ(spinValue(p2, BK_ID_ROWS), c.rows);
            char buf[16];
            // The width is read as the text shown in the button, the rows as a number.
            ovSpinQueryText(at(p2, BK_ID_COLS), buf, sizeof buf);
            EXPECT_STREQ(buf, c.colsText);
        });
        // The script changed nothing, yet the corrected size is stored: showing the session page
        // is enough for its values to be applied.
        EXPECT_EQ(row(id).parameters, c.stored);
    }
}

TEST_F(TN3270Pages, OrvaneWindowAllowsEightyColumnsOnly) {
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "-cols 132 -rows 27 h");
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, BK_ID_27X132));
        // 132 columns cannot stay selected in a text window, so the choice falls back to 24 by 80,
        // the 27 by 132 button is disabled and the width list shrinks to one entry.
        ovUserClick(at(p2, BK_ID_OVWINDOW));
        EXPECT_TRUE(checked(p2, BK_ID_24X80));
        EXPECT_FALSE(enabled(p2, BK_ID_27X132));
        EXPECT_EQ(spinCount(p2, BK_ID_COLS), 1u);
        EXPECT_TRUE(enabled(p2, BK_ID_UNDO));
        // Going back to full screen offers 132 columns again; the next click returns to the window
        // for the rest of the script.
        ovUserClick(at(p2, BK_ID_OVFULL));
        EXPECT_TRUE(enabled(p2, BK_ID_27X132));
        EXPECT_EQ(spinCount(p2, BK_ID_COLS), 2u);
        ovUserClick(at(p2, BK_ID_OVWINDOW));
        // A nonstandard size from the spin buttons.
        ovUserClick(at(p2, BK_ID_NONSTANDARD));
        EXPECT_TRUE(enabled(p2, BK_ID_ROWS));
        // Six steps up from 24 rows give the 30 that is stored at the end.
        ovUserSpin(at(p2, BK_ID_ROWS), 6);
        // Choosing a fixed size only disables the spin buttons. Their value survives, so returning
        // to the nonstandard button stores 30 rows and not 32.
        ovUserClick(at(p2, BK_ID_32X80));
        EXPECT_FALSE(enabled(p2, BK_ID_ROWS));
        ovUserClick(at(p2, BK_ID_NONSTANDARD));
    });
    StoredRow r = row(id);
    // The choice of session decides program and category together: a text window is BLOCKTERM.EXE
    // with category 2, where the object began as BLOCKTERMW.EXE with category 3.
    EXPECT_EQ(r.executable, "BLOCKTERM.EXE");
    EXPECT_EQ(r.category, 2u);
    EXPECT_EQ(r.parameters, " -cols 80 -rows 30 h");
    // Restored as a text window: 132 columns are not offered and the
    // stored width is cut to 80.
    int64_t id2 = makeObject("BLOCKTERM.EXE", 2, "-cols 132 -rows 27 h");
    settings(id2, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, BK_ID_OVWINDOW));
        EXPECT_FALSE(enabled(p2, BK_ID_27X132));
        // 27 rows with the width cut to 80 matches no fixed size, so the page opens on the
        // nonstandard button.
        EXPECT_TRUE(checked(p2, BK_ID_NONSTANDARD));
        EXPECT_EQ(spinCount(p2, BK_ID_COLS), 1u);
        EXPECT_EQ(ovWinQueryFocus(), at(p2, BK_ID_OVWINDOW));
    });
    EXPECT_EQ(row(id2).parameters, " -cols 80 -rows 27 h");
}

TEST_F(TN3270Pages, UndoReturnsToTheStoredValues) {
    const char *params = "-t X -ext -tx CP037 -cols 80 -rows 43 -p 23 hostA";
    int64_t id = makeObject("BLOCKTERM.EXE", 1, params);
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        // Each text is replaced by "9", a value that differs from all three stored ones, so an
        // Undo that misses a field is noticed.
        for (uint32_t f : {BK_ID_HOST, BK_ID_PORT, BK_ID_TRANSLATION}) {
            ovUserClear(at(p1, f));
            ovUserType(at(p1, f), "9");
        }
        ovUserClick(at(p1, BK_ID_EXTENDED));
        ovUserClick(at(p1, BK_ID_NOBELL));
        EXPECT_TRUE(enabled(p1, BK_ID_UNDO));
        ovUserClick(at(p1, BK_ID_UNDO));
        EXPECT_FALSE(enabled(p1, BK_ID_UNDO));
        EXPECT_EQ(textOf(p1, BK_ID_HOST), "hostA");
        EXPECT_EQ(textOf(p1, BK_ID_PORT), "23");
        EXPECT_EQ(textOf(p1, BK_ID_TRANSLATION), "CP037");
        EXPECT_TRUE(checked(p1, BK_ID_EXTENDED));
        EXPECT_FALSE(checked(p1, BK_ID_NOBELL));

        OvHwnd p2 = page(nb, 1);
        EXPECT_TRUE(checked(p2, BK_ID_OVFULL));
        EXPECT_TRUE(checked(p2, BK_ID_43X80));
        // Each page has an Undo of its own. This one must bring back the session and the size
        // together, including the rows changed by the spin button.
        ovUserClick(at(p2, BK_ID_PANORA));
        ovUserClick(at(p2, BK_ID_NONSTANDARD));
        ovUserSpin(at(p2, BK_ID_ROWS), 3);
        ovUserClick(at(p2, BK_ID_UNDO));
        EXPECT_FALSE(enabled(p2, BK_ID_UNDO));
        EXPECT_TRUE(checked(p2, BK_ID_OVFULL));
        EXPECT_TRUE(checked(p2, BK_ID_43X80));
    });
    // The "-t X" of the original is gone because the title is written only for the windowed
    // client. Each option is written with a blank in front, so the string of a text session starts
    // with one.
    EXPECT_EQ(row(id).parameters, " -ext -tx CP037 -cols 80 -rows 43 -p 23 hostA");
}

TEST_F(TN3270Pages, DefaultsEmptyTheTextsAndPickTheFirstButtons) {
    int64_t id = makeObject("BLOCKTERM.EXE", 1, "-ext -tx CP037 -cols 132 -rows 27 -p 23 hostA");
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        // Puts Undo into its disabled state first, so that its being enabled below can only come
        // from the Defaults button.
        ovUserClick(at(p1, BK_ID_UNDO));
        EXPECT_FALSE(enabled(p1, BK_ID_UNDO));
        ovUserClick(at(p1, BK_ID_DEFAULTS));
        EXPECT_TRUE(enabled(p1, BK_ID_UNDO));
        for (uint32_t f : {BK_ID_HOST, BK_ID_PORT, BK_ID_TRANSLATION}) {
            EXPECT_EQ(textOf(p1, f), "");
        }
        // The stored string already had "-ext", so this shows that Defaults leaves the box
        // checked, not that it checks an empty one.
        EXPECT_TRUE(checked(p1, BK_ID_EXTENDED));
        OvHwnd p2 = page(nb, 1);
        ovUserClick(at(p2, BK_ID_DEFAULTS));
        EXPECT_TRUE(checked(p2, BK_ID_PANORA));
        EXPECT_TRUE(checked(p2, BK_ID_24X80));
        EXPECT_TRUE(enabled(p2, BK_ID_UNDO));
    });
    // Defaults also moved the object from a full-screen text session to the windowed client, so
    // the title now appears. The size is back at 24 by 80, which is not written.
    EXPECT_EQ(row(id).parameters, "-t Host_A -ext");
}

TEST_F(TN3270Pages, EnterAndEscapeKeepThePageOpen) {
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "hostA");
    settings(id, [&](OvHwnd frame, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        ovUserKey(at(p1, BK_ID_HOST), OV_VK_ENTER);
        ovUserKey(at(p1, BK_ID_HOST), OV_VK_ESC);
        // Neither key, sent to a field of the page, may close the page or the frame around it.
        EXPECT_TRUE(ovWinIsWindow(p1));
        EXPECT_FALSE(ovDlgIsDismissed(p1));
        EXPECT_FALSE(ovDlgIsDismissed(frame));
    });
}

TEST_F(TN3270Pages, HelpPanelsOfThePageControls) {
    int64_t id = makeObject("BLOCKTERMW.EXE", 3, "hostA");
    settings(id, [&](OvHwnd, OvHwnd nb) {
        OvHwnd p1 = page(nb, 0);
        const struct {
            uint32_t ctl, panel;
        } page1[] = {{BK_ID_HOST, 102}, {BK_ID_PORT, 110}, {BK_ID_TRANSLATION, 113}, {BK_ID_EXTENDED, 103},
                     {BK_ID_NOBELL, 104}, {BK_ID_BRACKETS, 105}, {BK_ID_KEEPSIZE, 106}, {BK_ID_UNDO, 111},
                     {BK_ID_DEFAULTS, 107}, {BK_ID_HOST_LABEL, 2000}};
        // 2000 is the panel for controls without one of their own, such as the labels, and is also
        // the default help panel of the class.
        for (const auto &h : page1) {
            EXPECT_EQ(ovHelpShowFor(p1, h.ctl), h.panel) << h.ctl;
        }
        // The Help button asks for the focused control's panel.
        ovUserFocus(at(p1, BK_ID_PORT));
        // The click on Help must not make the button itself the subject: the panel is still that
        // of the port field, 110.
        ovUserClick(at(p1, BK_ID_HELP1));
        EXPECT_EQ(ovHelpQueryLastPanel(ovHelpQueryInstance(p1)), 110u);
        OvHwnd p2 = page(nb, 1);
        // Controls of one group share a panel: the session buttons use 2002, the size buttons and
        // both spin buttons 2001.
        const struct {
            uint32_t ctl, panel;
        } page2[] = {{BK_ID_PANORA, 2002}, {BK_ID_OVFULL, 2002}, {BK_ID_27X132, 2001}, {BK_ID_NONSTANDARD, 2001},
                     {BK_ID_ROWS, 2001}, {BK_ID_COLS, 2001}, {BK_ID_UNDO, 111}, {BK_ID_DEFAULTS, 107},
                     {BK_ID_X_LABEL, 2000}};
        for (const auto &h : page2) {
            EXPECT_EQ(ovHelpShowFor(p2, h.ctl), h.panel) << h.ctl;
        }
        // A title is found only if the help library has the panel, so this checks that 2001 leads
        // somewhere.
        EXPECT_NE(ovHelpPanelTitle(ovHelpQueryInstance(p2), 2001), nullptr);
    });
}

TEST_F(TN3270Pages, PagesNeverShownAreNotApplied) {
    // The session page would cut 132 columns to 80 for a text window.
    int64_t id = makeObject("BLOCKTERM.EXE", 2, " -cols 132 -rows 27 h");
    settings(id, [&](OvHwnd, OvHwnd nb) {
        // A page has no dialog until it is first shown, hence the zero handle here.
        EXPECT_EQ(dkShellPageDialog(nb, ovNbQueryPageId(nb, 1)), 0u);
        ovUserType(at(page(nb, 0), BK_ID_PORT), "992");
    });
    // The typed port is added before the host while the 132 columns stay, although a text window
    // offers only 80 once its session page is opened.
    EXPECT_EQ(row(id).parameters, " -cols 132 -rows 27 -p 992 h");
}
