// The help manager: the return codes of instance creation for each kind of
// bad help library, finding the library along ORVANE_HELP, and help on the
// focused control through a help button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvane/window.h"
#include "orvane/windowuser.h"
#include "ovtest.h"

namespace {

// Exercises the help manager through a small resource module compiled into the test and help
// libraries written to the scratch directory. The resources link a dialog and its controls to
// panel numbers, and the library text supplies the panels with those numbers, so the two must be
// changed together. One test creates instances from good and bad libraries and checks the return
// codes; the other runs the dialog under a script that moves the focus, asks for help and reads
// which panel was shown.
const OvCtlTemplate kCtls[] = {
    {OV_CLASS_ENTRY, 10, nullptr, 4, 40, 80, 8, OV_WS_TABSTOP, 0, 0},
    {OV_CLASS_ENTRY, 11, nullptr, 4, 30, 80, 8, OV_WS_TABSTOP, 0, 0},
    {OV_CLASS_PUSHBUTTON, 99, "~Help", 4, 4, 40, 12, OV_BS_HELP | OV_BS_NOFOCUS, 0, 0},
};
const OvDlgTemplate kDlg = {700, "Help test", 0, 0, 100, 60, 0, kCtls, 3};
const OvDlgTemplate *const kDialogs[] = {&kDlg};
// Control 10 leads to panel 1010. Control 11 is left out on purpose, so that help on it falls back
// to the dialog's panel.
const OvHelpSubItem kSub[] = {{10, 1010}};
const OvHelpSubtable kSubtables[] = {{1700, kSub, 1}};
// Dialog 700 uses subtable 1700 for its controls and panel 2700 for itself.
const OvHelpTableEntry kEntries[] = {{700, 1700, 2700}};
const OvHelpTable kTables[] = {{1000, kEntries, 1}};
const OvModuleResources kRes = {"HELPTEST", kDialogs, 1, nullptr, 0, nullptr, 0,
                                kTables, 1, kSubtables, 1};
OV_MODULE_RESOURCES(kRes);

// Panel 1010 has CRLF line ends and panel 2700 plain LF; the expected text "What to type.\n" shows
// that the CR is dropped. The comment line before the first panel must be accepted, unlike stray
// text there.
const char kGood[] =
    "OVHELP 1\n# panels of the test\n.panel 2700 Dialog\nAbout the dialog.\n"
    ".panel 1010 First field\r\nWhat to type.\r\n";

class HelpManager : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        // The directory "none" is not created, so a library is found only if the search goes on to
        // the second entry.
        setenv("ORVANE_HELP", (dir() + "/none;" + dir() + "/help").c_str(), 1);
        ASSERT_EQ(ovModQueryHandle("HELPTEST", &mod_), OV_OK);
    }
    void TearDown() override {
        // OvTempEnv does not handle ORVANE_HELP, so it is removed here, and the script is cleared
        // so that it cannot act in a later test.
        unsetenv("ORVANE_HELP");
        ovScriptSet(nullptr, nullptr);
        OvTempEnv::TearDown();
    }
    OvRc create(const char *lib, uint32_t table, OvHelp *h) {
        OvHelpInit init = {mod_, table, lib, "Test Help", 0};
        return ovHelpCreate(&init, h);
    }
    OvHmod mod_ = 0;
};

TEST_F(HelpManager, CreationReturnCodes) {
    struct Case {
        const char *title, *content;
        OvRc rc;
    } cases[] = {
        {"good", kGood, OV_OK},
        {"not a help library", "Hello\n.panel 1 x\n", OV_HERR_LIB_FORMAT},
        {"empty file", "", OV_HERR_LIB_FORMAT},
        {"other version", "OVHELP 2\n.panel 1 x\n", OV_HERR_LIB_VERSION},
        {"panel number missing", "OVHELP 1\n.panel x\n", OV_HERR_LIB_CORRUPT},
        {"panel number too big", "OVHELP 1\n.panel 65536 x\n", OV_HERR_LIB_CORRUPT},
        {"duplicate panel", "OVHELP 1\n.panel 5 a\n.panel 5 b\n", OV_HERR_LIB_CORRUPT},
        {"text before panels", "OVHELP 1\nstray\n.panel 5 a\n", OV_HERR_LIB_CORRUPT},
        {"unknown directive", "OVHELP 1\n.panel 5 a\n.image x\n", OV_HERR_LIB_CORRUPT},
        {"no panel", "OVHELP 1\n# nothing\n", OV_HERR_LIB_EMPTY},
    };
    // Each round overwrites the same T.HLP, so every case differs only in content.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        writeFile("help/T.HLP", c.content);
        // Starts nonzero so that the check for 0 after a failure proves the call cleared the
        // handle.
        OvHelp h = 99;
        EXPECT_EQ(create("T.HLP", 1000, &h), c.rc);
        EXPECT_EQ(h != 0, c.rc == OV_OK);
        if (h != 0) {
            EXPECT_STREQ(ovHelpPanelText(h, 1010), "What to type.\n");
            EXPECT_STREQ(ovHelpPanelTitle(h, 2700), "Dialog");
            EXPECT_TRUE(ovHelpDestroy(h));
        }
    }
    OvHelp h;
    EXPECT_EQ(create("MISSING.HLP", 1000, &h), (OvRc)OV_HERR_LIB_OPEN);
    writeFile("help/T.HLP", kGood);
    // The library is good again here, so the error can only come from table 1001, which kTables
    // lacks.
    EXPECT_EQ(create("T.HLP", 1001, &h), (OvRc)OV_HERR_BAD_TABLE);
    OvHelpInit init = {0, 1000, "T.HLP", nullptr, 0};
    EXPECT_EQ(ovHelpCreate(&init, &h), (OvRc)OV_HERR_BAD_MODULE);
    // A directory in place of the file cannot be opened as a library.
    writeFile("help/D.HLP/x", "");
    EXPECT_EQ(create("D.HLP", 1000, &h), (OvRc)OV_HERR_LIB_OPEN);
}

TEST_F(HelpManager, HelpButtonShowsThePanelOfTheFocusedControl) {
    writeFile("help/T.HLP", kGood);
    // Static, so the lambda below can use it without a capture.
    static OvHelp help = 0;
    ASSERT_EQ(create("T.HLP", 1000, &help), OV_OK);
    // Only sets the script; it runs while ovDlgBox below has the dialog open, and must dismiss it
    // for that call to return.
    ovScriptSet([](OvHwnd dlg, void *) {
        ASSERT_TRUE(ovHelpAssociate(help, dlg));
        EXPECT_EQ(ovHelpQueryInstance(ovWinFromId(dlg, 11)), help);  // through the owner
        ovUserFocus(ovWinFromId(dlg, 10));
        // The button must act on the control focused before the click: 10 gives 1010. Had the
        // click moved the focus to 99, which has no entry, the panel would differ.
        ovUserClickId(dlg, 99);
        EXPECT_EQ(ovHelpQueryLastPanel(help), 1010u);
        EXPECT_EQ(ovWinQueryFocus(), ovWinFromId(dlg, 10));  // the help button takes no focus
        ovUserFocus(ovWinFromId(dlg, 11));  // no panel of its own: the dialog's panel
        ovUserKey(ovWinFromId(dlg, 11), OV_VK_F1);
        EXPECT_EQ(ovHelpQueryLastPanel(help), 2700u);
        ovDlgDismiss(dlg, 1);
    }, nullptr);
    // The result 1 is the value the script passed to ovDlgDismiss, which shows that the script ran
    // to its end.
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, nullptr, mod_, 700, nullptr), 1u);
    EXPECT_TRUE(ovHelpDestroy(help));
    // A handle already destroyed is refused with false.
    EXPECT_FALSE(ovHelpDestroy(help));
}

}  // namespace
