// Help of the settings dialog: the shipped help library, help on the focused
// control, and each way help can fail while the dialog keeps working.
#include <cstdlib>

#include "harness.h"

namespace {

using SettingsHelp = DialogTest;

// Checks help from both sides: the shipped library must cover the dialog's controls, and a library
// that cannot be loaded or tied must cost the user only one message box. The tests look at help
// from inside onSettings, because the help instance is reached through the open dialog's frame.
// The failure test then presses OK and reads the record back to show that storing does not depend
// on help.
TEST_F(SettingsHelp, ShippedLibraryHasEveryPanelAndHelpFollowsTheFocus) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    onSettings = [&](OvHwnd dlg) {
        OvHelp help = ovHelpQueryTied(dlg);
        ASSERT_NE(help, 0u);
        EXPECT_STREQ(ovHelpQueryTitle(help), "LPD Port Driver");
        const OvHelpSubtable *sub = ovModFindHelpSubtable(SpbModule(), IDH_SUBTABLE);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->count, 16u);
        for (uint32_t i = 0; i < sub->count; ++i) {
            // Panel numbers are the control's id plus 1000, so control 268 has panel 1268.
            EXPECT_EQ(sub->items[i].panel, sub->items[i].control + 1000);
            EXPECT_NE(ovHelpPanelText(help, sub->items[i].panel), nullptr) << sub->items[i].panel;
        }
        EXPECT_NE(ovHelpPanelText(help, IDH_EXTPANEL), nullptr);
        struct Case {
            uint32_t focus, panel;
        } cases[] = {{ID_SERVER, 1268}, {ID_CONTROL, 1292}, {ID_CHK_MAIL, 1281},
                     {ID_CHK_FILTER, IDH_EXTPANEL}};  // 300 has no panel of its own
        for (const Case &c : cases) {
            // Focus is set before Help is pressed, and the panel must match that field rather than
            // the Help button.
            ASSERT_TRUE(ovUserFocus(ovWinFromId(dlg, c.focus)));
            click(dlg, ID_HELP);
            EXPECT_EQ(ovHelpQueryLastPanel(help), c.panel) << c.focus;
        }
        click(dlg, ID_CANCEL);
    };
    EXPECT_EQ(settings(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsHelp, HelpFailuresAreShownAndTheDialogStillStores) {
    struct Case {
        const char *title;
        const char *library;  // content of SPOOLBRIDGE.HLP; null = no file
        const char *fault;    // model call made to fail, or null
        const char *message;
    } cases[] = {
        {"missing library", nullptr, nullptr, "Could not open SPOOLBRIDGE.HLP"},
        {"not a help library", "garbage\n", nullptr, "Invalid help file SPOOLBRIDGE.HLP"},
        {"other version", "OVHELP 9\n.panel 1 x\n", nullptr, "Invalid help file SPOOLBRIDGE.HLP"},
        {"broken panel line", "OVHELP 1\n.panel one\n", nullptr, "Invalid help file SPOOLBRIDGE.HLP"},
        {"no panels", "OVHELP 1\n", nullptr, "Invalid help file SPOOLBRIDGE.HLP"},
        {"creation fails", "OVHELP 1\n.panel 2257 x\n", "ovHelpCreate", "ovHelpCreate failed: rc=4097\n"},
        {"tying fails", "OVHELP 1\n.panel 2257 x\n", "ovHelpAssociate", "ovHelpAssociate failed!\n"},
    };
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    // Replaces the shipped help path set by the harness with a scratch directory, for the rest of
    // this test.
    setenv("ORVANE_HELP", path("help").c_str(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The library of the previous round must go, or the missing-file case would depend on the
        // order of the table.
        std::remove(path("help/SPOOLBRIDGE.HLP").c_str());
        // Puts another file in the directory, so only the library itself is missing in the first
        // case.
        writeFile("help/README", "");
        if (c.library != nullptr) {
            writeFile("help/SPOOLBRIDGE.HLP", c.library);
        }
        if (c.fault != nullptr) {
            // Index 6 is the first letter after "ovHelp": 'C' for ovHelpCreate and 'A' for
            // ovHelpAssociate. It picks the error code, and the one for creation appears in the
            // expected message as 4097.
            ovWinFailCall(c.fault, 1, c.fault[6] == 'C' ? (OvRc)OV_HERR_NO_MEMORY : (OvRc)OV_ERROR_INVALID_HANDLE);
        }
        // Boxes pile up across rounds, so they are cleared to let the count of one below apply to
        // this round.
        boxes.clear();
        onSettings = [&](OvHwnd dlg) {
            EXPECT_EQ(ovHelpQueryTied(dlg), 0u);
            click(dlg, ID_HELP);  // nothing to show, nothing breaks
            // The case title serves as the server name, so each round stores a different value and
            // an old record cannot pass for a new one.
            type(dlg, ID_SERVER, c.title);
            click(dlg, ID_OK);
        };
        EXPECT_EQ(settings(), 1u);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "InitHelp");
        EXPECT_EQ(boxes[0].text, c.message);
        PLPDPORT rec = get();
        EXPECT_STREQ(rec->Server, c.title);
        LpdFreePort(rec);
    }
}

}  // namespace
