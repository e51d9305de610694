// The job-error dialog: its title and text from the daemon's error text, its
// results, and Setup storing new settings while it stays open.
#include <cstring>

#include "harness.h"

namespace {

using ErrorDialog = DialogTest;

// Drives the job-error dialog through handlers that the harness calls while SpbErrorDialog is
// running, then checks the returned result. A handler that leaves the dialog open gets Cancel from
// the harness. Pressing Setup opens the settings dialog inside the error dialog's handler, so
// onSettings finishes before that click returns and the stored record can be read at once.
TEST_F(ErrorDialog, TitleAndTextFromTheErrorMessage) {
    std::string longNumber(200, '9');
    std::string longTitle = std::string("\\PIPE\\LPD0 - Error ") + longNumber;
    // The expected title is cut to leave one byte of the title buffer for the NUL.
    longTitle.resize(SPB_TITLE_SIZE - 1);
    struct Case {
        // The first colon splits the message: what precedes it ends the title, and what follows,
        // less leading blanks, is the text. "E7:  two: colons" gives "Error E7" and "two: colons".
        // Without a colon the title stops at "Error"; with nothing before the colon it keeps the
        // blank after "Error".
        std::string msg, title, text;
    } cases[] = {
        {"1234: Printer out of paper.", "\\PIPE\\LPD0 - Error 1234", "Printer out of paper."},
        {"JOBRELAYD not running.", "\\PIPE\\LPD0 - Error", "JOBRELAYD not running."},
        {"E7:  two: colons", "\\PIPE\\LPD0 - Error E7", "two: colons"},
        {"E8: \tkept tab", "\\PIPE\\LPD0 - Error E8", "\tkept tab"},  // only blanks skipped
        {": no number", "\\PIPE\\LPD0 - Error ", "no number"},
        {"", "\\PIPE\\LPD0 - Error", ""},
        {longNumber + ": cut", longTitle, "cut"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg);
        onError = [&](OvHwnd dlg) {
            EXPECT_EQ(text(dlg, 0), c.title);
            EXPECT_EQ(text(dlg, ID_ERR_TEXT), c.text);
            EXPECT_EQ(ovIconQuerySystemId(ovWinQueryIcon(ovWinFromId(dlg, ID_ERR_ICON))),
                      (uint32_t)OV_SYSICON_ERROR);
            EXPECT_NE(ovIconQueryRes(ovWinQueryIcon(dlg)), nullptr);  // the driver's icon
            EXPECT_EQ(ovUserType(ovWinFromId(dlg, ID_ERR_TEXT), "x"), 0u);  // read-only
            click(dlg, ID_ERR_RETRY);
        };
        EXPECT_EQ(SpbErrorDialog(0, kPort, c.msg.c_str()), (uint32_t)ERRDLG_RETRY);
    }
    // The daemon's text belongs to the caller and is shown whole.
    std::string big(6000, 'e');
    // No button is pressed here, so the harness cancels and the result below is ERRDLG_CANCEL.
    onError = [&](OvHwnd dlg) { EXPECT_EQ(text(dlg, ID_ERR_TEXT), big); };
    EXPECT_EQ(SpbErrorDialog(0, kPort, big.c_str()), (uint32_t)ERRDLG_CANCEL);
}

TEST_F(ErrorDialog, Results) {
    struct Case {
        const char *title;
        std::function<void(OvHwnd)> act;
        uint32_t result;
    } cases[] = {
        {"Retry", [](OvHwnd d) { ovUserClickId(d, ID_ERR_RETRY); }, ERRDLG_RETRY},
        {"Cancel", [](OvHwnd d) { ovUserClickId(d, ID_ERR_CANCEL); }, ERRDLG_CANCEL},
        {"Enter presses Retry", [](OvHwnd d) { ovUserKey(d, OV_VK_ENTER); }, ERRDLG_RETRY},
        {"Escape", [](OvHwnd d) { ovUserKey(d, OV_VK_ESC); }, ERRDLG_CANCEL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        onError = c.act;
        EXPECT_EQ(SpbErrorDialog(0, kPort, "1: x"), c.result);
    }
    // With no script and no display nobody can answer, and the dialog must come back as Cancel.
    // Stderr is captured only to keep it out of the test output.
    ovScriptSet(nullptr, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpbErrorDialog(0, kPort, "1: x"), (uint32_t)ERRDLG_CANCEL);
    testing::internal::GetCapturedStderr();
}

TEST_F(ErrorDialog, SetupStoresWhileTheDialogStaysOpen) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    int setups = 0;
    onSettings = [&](OvHwnd dlg) {
        ++setups;
        if (setups == 1) {
            type(dlg, ID_SERVER, "newhost");
            // The box starts unchecked, so one click sets it, which is the flag checked in the
            // record below.
            click(dlg, ID_CHK_SHOW);
            click(dlg, ID_OK);
        } else {
            // The second Setup shows what the first one stored.
            EXPECT_EQ(text(dlg, ID_SERVER), "newhost");
            EXPECT_TRUE(checked(dlg, ID_CHK_SHOW));
            click(dlg, ID_CANCEL);
        }
    };
    onError = [&](OvHwnd dlg) {
        click(dlg, ID_ERR_SETUP);
        EXPECT_FALSE(ovDlgIsDismissed(dlg));
        PLPDPORT rec = get();  // in the profile before the user picks Retry
        EXPECT_STREQ(rec->Server, "newhost");
        EXPECT_EQ(rec->Flags, (uint32_t)FLAG_SHOW_SETTINGS);
        LpdFreePort(rec);
        // Setup can be pressed again because the first round left the error dialog open; this time
        // the handler cancels.
        click(dlg, ID_ERR_SETUP);
        click(dlg, ID_ERR_RETRY);
    };
    EXPECT_EQ(SpbErrorDialog(0, kPort, "JOBRELAYD not running."), (uint32_t)ERRDLG_RETRY);
    EXPECT_EQ(setups, 2);
}

TEST_F(ErrorDialog, SettingsDialogIsOwnedByTheErrorDialog) {
    OvHwnd errorFrame = 0;
    onError = [&](OvHwnd dlg) {
        // The frame must be saved before Setup is pressed, since the settings handler compares its
        // owner with it.
        errorFrame = dlg;
        click(dlg, ID_ERR_SETUP);
        click(dlg, ID_ERR_CANCEL);
    };
    onSettings = [&](OvHwnd dlg) {
        EXPECT_EQ(ovWinQueryOwner(dlg), errorFrame);
        EXPECT_EQ(text(dlg, 0), "\\PIPE\\LPD1 - Settings");
    };
    // No LpdAddPort call precedes this, yet Setup must still open settings titled with the given
    // port.
    EXPECT_EQ(SpbErrorDialog(0, "\\PIPE\\LPD1", "1: x"), (uint32_t)ERRDLG_CANCEL);
}

}  // namespace
