// The settings dialog as the person sees and uses it, checked in the
// controls and in what lands in the profile.
#include <algorithm>
#include <cstring>

#include "harness.h"

namespace {

using SettingsDialog = DialogTest;

// Opens the settings dialog through settings(), acts in it from an onSettings handler, and then
// compares the controls, the result and the stored values. A result of 1 means the record was
// stored and 0 that it was not. Many tests run the dialog twice, because the second opening shows
// whether the stored values come back into the controls. The id lists here are shared, and
// kDependents holds the controls that are enabled only while their check box is set.
const uint32_t kDependents[] = {ID_FILTER, ID_TXT_FILTER, ID_MAILTO, ID_TXT_MAILTO, ID_CLASS,
                                ID_TXT_CLASS, ID_SPREFIX, ID_QPREFIX, ID_NPREFIX};
const uint32_t kChecks[] = {ID_CHK_SPARAMS, ID_CHK_QPARAMS, ID_CHK_NPARAMS, ID_CHK_SHOW,
                            ID_CHK_FILTER, ID_CHK_MAIL, ID_CHK_BANNER};
// The prefix fields are left out because they are not empty on a fresh port.
const uint32_t kTextFields[] = {ID_SERVER, ID_PRINTER, ID_SOURCE, ID_USER, ID_FILTER, ID_MAILTO,
                                ID_CLASS, ID_CONTROL};

TEST_F(SettingsDialog, FreshPortShowsDefaultsAndOkStoresThePrefixes) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    onSettings = [&](OvHwnd dlg) {
        EXPECT_EQ(text(dlg, 0), "\\PIPE\\LPD0 - Settings");
        EXPECT_NE(ovIconQueryRes(ovWinQueryIcon(dlg)), nullptr);
        for (uint32_t id : kTextFields) {
            EXPECT_EQ(text(dlg, id), "") << id;
        }
        for (uint32_t id : kChecks) {
            EXPECT_FALSE(checked(dlg, id)) << id;
        }
        // The prefix fields are disabled as well, although they already show their defaults.
        for (uint32_t id : kDependents) {
            EXPECT_FALSE(enabled(dlg, id)) << id;
        }
        EXPECT_EQ(text(dlg, ID_SPREFIX), "--S");
        EXPECT_EQ(text(dlg, ID_QPREFIX), "--Q");
        EXPECT_EQ(text(dlg, ID_NPREFIX), "--N");
        EXPECT_EQ(ovWinQueryFocus(), ovWinFromId(dlg, ID_SERVER));
        click(dlg, ID_OK);
    };
    EXPECT_EQ(settings(), 1u);
    EXPECT_TRUE(boxes.empty());  // the help library was found
    // The default prefixes are stored even though their boxes are unchecked and the flags stay 0.
    // Other tests use this: an absent SPARAMPREFIX shows that OK stored nothing.
    EXPECT_EQ(stored("SPARAMPREFIX"), "--S");
    EXPECT_EQ(stored("QPARAMPREFIX"), "--Q");
    EXPECT_EQ(stored("NPARAMPREFIX"), "--N");
    // An empty control editor leaves no value at all, not an empty one.
    EXPECT_EQ(stored("CONTROLFILE"), "<absent>");
    PLPDPORT rec = get();
    EXPECT_EQ(rec->Flags, 0u);
    EXPECT_STREQ(rec->Server, "");
    LpdFreePort(rec);
}

TEST_F(SettingsDialog, EachCheckBoxEnablesItsFieldsAndSetsItsFlag) {
    // One row for each check box, with its flag and the controls it governs. ID_CHK_SHOW governs
    // none, so its deps are empty and every dependent control must stay disabled.
    struct Row {
        uint32_t check, flag;
        std::vector<uint32_t> deps;
    } rows[] = {
        {ID_CHK_FILTER, FLAG_FILTER, {ID_FILTER, ID_TXT_FILTER}},
        {ID_CHK_MAIL, FLAG_MAIL, {ID_MAILTO, ID_TXT_MAILTO}},
        {ID_CHK_BANNER, FLAG_BANNER, {ID_CLASS, ID_TXT_CLASS}},
        {ID_CHK_SPARAMS, FLAG_SPOOLER_PARAMS, {ID_SPREFIX}},
        {ID_CHK_QPARAMS, FLAG_QUEUE_PARAMS, {ID_QPREFIX}},
        {ID_CHK_NPARAMS, FLAG_NETWORK_PARAMS, {ID_NPREFIX}},
        {ID_CHK_SHOW, FLAG_SHOW_SETTINGS, {}},
    };
    // The port is added once for all rows. Each row ends with its flag cleared, so the next one
    // starts with every box unchecked.
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.check);
        onSettings = [&](OvHwnd dlg) {
            click(dlg, r.check);
            EXPECT_TRUE(checked(dlg, r.check));
            for (uint32_t d : r.deps) {
                EXPECT_TRUE(enabled(dlg, d)) << d;
            }
            for (uint32_t other : kDependents) {
                if (std::find(r.deps.begin(), r.deps.end(), other) == r.deps.end()) {
                    EXPECT_FALSE(enabled(dlg, other)) << other;  // nothing else moved
                }
            }
            click(dlg, ID_OK);
        };
        ASSERT_EQ(settings(), 1u);
        PLPDPORT rec = get();
        // The whole flag word is compared, so a stray bit from another box would fail too.
        EXPECT_EQ(rec->Flags, r.flag);
        LpdFreePort(rec);
        // Reopened, the box is checked and its fields enabled; unchecking
        // disables them again and clears the flag.
        onSettings = [&](OvHwnd dlg) {
            EXPECT_TRUE(checked(dlg, r.check));
            for (uint32_t d : r.deps) {
                EXPECT_TRUE(enabled(dlg, d)) << d;
            }
            click(dlg, r.check);
            for (uint32_t d : r.deps) {
                EXPECT_FALSE(enabled(dlg, d)) << d;
            }
            click(dlg, ID_OK);
        };
        ASSERT_EQ(settings(), 1u);
        rec = get();
        EXPECT_EQ(rec->Flags, 0u);
        LpdFreePort(rec);
    }
}

TEST_F(SettingsDialog, TypedValuesRoundTripAndDisabledFieldsAreStoredToo) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    onSettings = [&](OvHwnd dlg) {
        type(dlg, ID_SERVER, "printhost");
        type(dlg, ID_PRINTER, "lp");
        type(dlg, ID_SOURCE, "me.example");
        type(dlg, ID_USER, "alice");
        // The class field takes typing only while its box is checked, so the box is set first and
        // cleared again afterwards.
        click(dlg, ID_CHK_BANNER);
        type(dlg, ID_CLASS, "Finance");
        click(dlg, ID_CHK_BANNER);  // unchecked again: the class field is disabled
        EXPECT_FALSE(enabled(dlg, ID_CLASS));
        EXPECT_FALSE(enabled(dlg, ID_TXT_CLASS));
        click(dlg, ID_CHK_SPARAMS);
        type(dlg, ID_SPREFIX, "++S");
        click(dlg, ID_OK);
    };
    ASSERT_EQ(settings(), 1u);
    PLPDPORT rec = get();
    EXPECT_STREQ(rec->Server, "printhost");
    EXPECT_STREQ(rec->Printer, "lp");
    EXPECT_STREQ(rec->Source, "me.example");
    EXPECT_STREQ(rec->User, "alice");
    // The class text survives although its box was unchecked; only the flag records that it is not
    // in use.
    EXPECT_STREQ(rec->Class, "Finance");
    EXPECT_EQ(rec->Flags, (uint32_t)FLAG_SPOOLER_PARAMS);
    EXPECT_STREQ(rec->SpoolerParamPrefix, "++S");
    LpdFreePort(rec);
    onSettings = [&](OvHwnd dlg) {
        EXPECT_EQ(text(dlg, ID_SERVER), "printhost");
        EXPECT_EQ(text(dlg, ID_CLASS), "Finance");
        EXPECT_EQ(text(dlg, ID_SPREFIX), "++S");
        EXPECT_TRUE(checked(dlg, ID_CHK_SPARAMS));
        EXPECT_TRUE(enabled(dlg, ID_SPREFIX));
        // A disabled field refuses the person; emptied while enabled, the
        // prefix is stored as none.
        EXPECT_FALSE(ovUserClear(ovWinFromId(dlg, ID_QPREFIX)));
        click(dlg, ID_CHK_QPARAMS);
        // Typing an empty string only clears the field. The box has to be checked around it, since
        // a disabled field cannot be cleared.
        type(dlg, ID_QPREFIX, "");
        click(dlg, ID_CHK_QPARAMS);
        click(dlg, ID_OK);
    };
    ASSERT_EQ(settings(), 1u);
    EXPECT_EQ(stored("QPARAMPREFIX"), "<absent>");
    EXPECT_EQ(stored("SPARAMPREFIX"), "++S");
}

TEST_F(SettingsDialog, ControlLinesGainOneFinalLineFeed) {
    // The editor hides one final line feed, and OK adds one only when the text does not already
    // end in it. So "H host\nP user" is stored with one line feed added, while a typed "Jjob\n\n"
    // stays as it is. Empty text stays empty and removes the value.
    struct Case {
        const char *title;
        const char *stored;     // before the dialog; null = none
        const char *shown;      // in the editor
        const char *typed;      // replaces the editor's text when set
        const char *after;      // CONTROLFILE after OK
    } cases[] = {
        {"two lines without final LF", "H host\nP user", "H host\nP user", nullptr, "H host\nP user\n"},
        {"two lines with final LF", "H host\nP user\n", "H host\nP user", nullptr, "H host\nP user\n"},
        {"typed lines", nullptr, "", "Jjob\nLlabel", "Jjob\nLlabel\n"},
        {"typed with an empty last line", nullptr, "", "Jjob\n\n", "Jjob\n\n"},
        {"emptied editor", "X\n", "X", "", "<absent>"},
        {"empty stored text", "", "", nullptr, "<absent>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        LPDPORT fields = {};
        // Each round calls LpdAddPort again through storePort, so adding a port that already
        // exists must still return 0. The record is overwritten, which keeps the rounds
        // independent.
        storePort(fields, c.stored, nullptr, nullptr, nullptr);
        onSettings = [&](OvHwnd dlg) {
            EXPECT_EQ(text(dlg, ID_CONTROL), c.shown);
            // A null typed text leaves the editor alone, while an empty one clears it.
            if (c.typed != nullptr) {
                type(dlg, ID_CONTROL, c.typed);
            }
            click(dlg, ID_OK);
        };
        ASSERT_EQ(settings(), 1u);
        EXPECT_EQ(stored("CONTROLFILE"), c.after);
    }
}

TEST_F(SettingsDialog, OverlongTextsAreCutAtTheFieldLimits) {
    std::string longPrefix(50, 'p'), longControl(5000, 'c');
    LPDPORT fields = {};
    // With every byte filled, a reader that trusts a NUL would run on into the next member. The
    // dialog must show LIM_FILTER characters and no more.
    memset(fields.DataFilter, 'f', sizeof fields.DataFilter);  // no NUL in the field
    storePort(fields, longControl.c_str(), longPrefix.c_str(), nullptr, nullptr);
    onSettings = [&](OvHwnd dlg) {
        // The overlong prefix went into the profile whole, so the cut seen here happens between
        // loading and showing it.
        EXPECT_EQ(text(dlg, ID_SPREFIX), std::string(LIM_PREFIX, 'p'));
        EXPECT_EQ(text(dlg, ID_CONTROL).size(), (size_t)LIM_CONTROL);
        EXPECT_EQ(text(dlg, ID_FILTER), std::string(LIM_FILTER, 'f'));
        type(dlg, ID_SERVER, std::string(200, 's'));
        type(dlg, ID_USER, std::string(40, 'u'));
        // 127 characters must come back uncut, unlike the server and user texts above.
        type(dlg, ID_PRINTER, std::string(127, 'q'));
        click(dlg, ID_OK);
    };
    ASSERT_EQ(settings(), 1u);
    PLPDPORT rec = get();
    EXPECT_EQ(std::string(rec->Server), std::string(LIM_SERVER, 's'));
    EXPECT_EQ(std::string(rec->User), std::string(LIM_USER, 'u'));
    EXPECT_EQ(std::string(rec->Printer), std::string(127, 'q'));
    // The filter was never edited, yet OK writes it back at its limit.
    EXPECT_EQ(std::string(rec->DataFilter), std::string(LIM_FILTER, 'f'));
    EXPECT_EQ(std::string(rec->SpoolerParamPrefix), std::string(LIM_PREFIX, 'p'));
    // The limit applies to the editor's text. The line feed is added afterwards, so the stored
    // text may be one longer.
    EXPECT_EQ(strlen(rec->ControlFile), (size_t)LIM_CONTROL + 1);  // cut, plus the final LF
    LpdFreePort(rec);
}

TEST_F(SettingsDialog, CancelEscapeAndNoScreenStoreNothing) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    onSettings = [&](OvHwnd dlg) {
        type(dlg, ID_SERVER, "lost");
        click(dlg, ID_CANCEL);
    };
    EXPECT_EQ(settings(), 0u);
    onSettings = [&](OvHwnd dlg) {
        type(dlg, ID_SERVER, "lost");
        ovUserKey(dlg, OV_VK_ESC);
    };
    EXPECT_EQ(settings(), 0u);
    // Removes the harness callback, so nobody can answer the dialog. It must return 0 and say
    // something on stderr rather than wait.
    ovScriptSet(nullptr, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings(), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // One check after all three attempts is enough, since an OK in any of them would have stored
    // the default prefix.
    EXPECT_EQ(stored("SPARAMPREFIX"), "<absent>");
    PLPDPORT rec = get();
    EXPECT_STREQ(rec->Server, "");
    LpdFreePort(rec);
    // Enter presses OK, the default button.
    ovScriptSet([](OvHwnd dlg, void *) {
        // This script stands in for the harness callback, so message boxes are no longer recorded
        // and no Cancel follows. The server field is still empty, so typing needs no clearing
        // first.
        ovUserType(ovWinFromId(dlg, ID_SERVER), "kept");
        // The key goes to the entry field, not to the frame, so the field must pass Enter on to
        // the default button.
        ovUserKey(ovWinFromId(dlg, ID_SERVER), OV_VK_ENTER);
    }, nullptr);
    EXPECT_EQ(settings(), 1u);
    rec = get();
    EXPECT_STREQ(rec->Server, "kept");
    LpdFreePort(rec);
}

TEST_F(SettingsDialog, FailureMessageBoxes) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    // The record cannot be kept: the dialog still opens, and OK then finds
    // no record and stores nothing.
    ovWinFailCall("ovWinSetPtr", 1, OV_ERROR_NOT_ENOUGH_MEMORY);
    onSettings = [&](OvHwnd dlg) {
        EXPECT_EQ(text(dlg, 0), "\\PIPE\\LPD0 - Settings");
        type(dlg, ID_SERVER, "x");
        click(dlg, ID_OK);
    };
    EXPECT_EQ(settings(), 0u);
    // One box comes from opening, where the record could not be kept, and one from OK, where it
    // could not be found.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "ovWinSetPtr: error=8");
    EXPECT_EQ(boxes[1].title, "Error");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the error number open.
    EXPECT_EQ(boxes[1].text.rfind("ovWinQueryPtr: error=", 0), 0u);
    for (const Box &b : boxes) {
        // On the desktop, no owner, just an OK button and no icon.
        EXPECT_EQ(b.style, (uint32_t)(OV_MB_OK | OV_MB_NOICON));
        EXPECT_EQ(b.parent, (OvHwnd)OV_HWND_DESKTOP);
        EXPECT_EQ(b.owner, 0u);
    }
    EXPECT_EQ(stored("SPARAMPREFIX"), "<absent>");
    // The record cannot be read back at OK.
    boxes.clear();
    onSettings = [&](OvHwnd dlg) {
        // The fault is set once the dialog is open, so it hits the read made by OK and not an
        // earlier one.
        ovWinFailCall("ovWinQueryPtr", 1, OV_ERROR_INVALID_HANDLE);
        click(dlg, ID_OK);
    };
    EXPECT_EQ(settings(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ovWinQueryPtr: error=6");
    EXPECT_EQ(stored("SPARAMPREFIX"), "<absent>");
    // The store cannot be written: not reported as stored.
    boxes.clear();
    std::string profile = path("system.prf");
    onSettings = [&](OvHwnd dlg) {
        // The path is switched only around the OK click. settings() has already loaded the record
        // by then, so only the store fails, and the old path is back before the handler returns.
        setenv("ORVANE_PROFILE", dir().c_str(), 1);  // a directory: no database
        click(dlg, ID_OK);
        setenv("ORVANE_PROFILE", profile.c_str(), 1);
    };
    // A failed store must give the same result as Cancel, so the caller does not take the new
    // values as saved.
    EXPECT_EQ(settings(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    // The message says what was not stored, where and why.
    EXPECT_EQ(boxes[0].text, "The settings of \\PIPE\\LPD0 were not stored: cannot change " + dir() + ": " +
                                 ovErrorText(OV_ERROR_OPEN_FAILED) + ".");
}

}  // namespace
