// The window model as dialog code and the person at the screen see it:
// templates, messages, focus, key filters, spin/list/editor behaviour, modal
// runs with and without a scripted user, message boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "orvane/window.h"
#include "orvane/windowuser.h"

namespace {

// These numbers are also written out as text in the script files further down ("dialog 500", "type
// 11", "check 20", "page 80", "click 1"), so a change here must be made there too. kOk and kCancel
// double as the command values testProc compares with p1.
enum : uint32_t {
    kDlg = 500, kEntry = 10, kShort = 11, kRead = 12, kCheck = 20, kRadioA = 30, kRadioB = 31,
    kRadioC = 32, kRadioD = 33, kSpinNum = 40, kSpinList = 41, kCombo = 50, kDropList = 51,
    kMle = 60, kOk = 1, kCancel = 2, kHelp = 99, kLabel = 70, kPageDlg = 600, kNbDlg = 700, kNotebook = 80
};

// The order is part of what the tests check: the sibling walk compares child n with entry n,
// kEntry must stay the first tab stop, and kOk must stay the next tab stop after kMle. OV_WS_GROUP
// on kRadioA and kRadioC splits the radios into the groups A/B and C/D. The last number but one is
// the text limit: 4 for kShort, 8 for kCombo, 10 for kMle, and 0 gives an entry field its default
// limit.
const OvCtlTemplate kCtls[] = {
    {OV_CLASS_LABEL, kLabel, "Name", 4, 100, 40, 8, 0, 0, 0},
    {OV_CLASS_ENTRY, kEntry, "start", 50, 100, 80, 8, OV_WS_TABSTOP, 0, 0},
    {OV_CLASS_ENTRY, kShort, nullptr, 50, 90, 80, 8, OV_WS_TABSTOP, 4, 0},
    {OV_CLASS_ENTRY, kRead, "fixed", 50, 80, 80, 8, OV_WS_TABSTOP | OV_ES_READONLY, 0, 0},
    {OV_CLASS_CHECKBOX, kCheck, "~Check", 4, 70, 60, 10, OV_WS_TABSTOP | OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_RADIO, kRadioA, "A", 4, 60, 30, 10, OV_WS_GROUP | OV_WS_TABSTOP | OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_RADIO, kRadioB, "B", 40, 60, 30, 10, OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_RADIO, kRadioC, "C", 4, 50, 30, 10, OV_WS_GROUP | OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_RADIO, kRadioD, "D", 40, 50, 30, 10, OV_BS_AUTOCHECK, 0, 0},
    {OV_CLASS_SPIN, kSpinNum, nullptr, 4, 40, 30, 12, OV_SPS_NUMERIC | OV_SPS_READONLY, 0, 0},
    {OV_CLASS_SPIN, kSpinList, nullptr, 40, 40, 30, 12, OV_SPS_READONLY, 0, 0},
    {OV_CLASS_COMBO, kCombo, nullptr, 80, 30, 60, 40, OV_WS_TABSTOP | OV_CBS_DROPDOWN, 8, 0},
    {OV_CLASS_COMBO, kDropList, nullptr, 80, 20, 60, 40, OV_CBS_DROPDOWNLIST, 0, 0},
    {OV_CLASS_MLE, kMle, nullptr, 4, 20, 60, 16, OV_WS_TABSTOP | OV_MLS_IGNORETAB, 10, 0},
    {OV_CLASS_PUSHBUTTON, kOk, "~OK", 4, 4, 40, 12, OV_WS_TABSTOP | OV_BS_DEFAULT, 0, 0},
    {OV_CLASS_PUSHBUTTON, kCancel, "~Cancel", 50, 4, 40, 12, OV_WS_TABSTOP, 0, 0},
    {OV_CLASS_PUSHBUTTON, kHelp, "~Help", 96, 4, 40, 12, OV_BS_HELP | OV_BS_NOFOCUS, 0, 0},
};
// The id and the title both appear in the messages the tests look for, as in dialog 500 "Test
// dialog".
const OvDlgTemplate kDialog = {kDlg, "Test dialog", 10, 10, 200, 120, OV_FS_TITLEBAR, kCtls,
                               sizeof kCtls / sizeof kCtls[0]};
// The page's field has the same id as the field in kCtls. Two pages loaded from this template
// therefore both hold a control 10, which is what lets the script test tell the shown page from
// the hidden one.
const OvCtlTemplate kPageCtls[] = {
    {OV_CLASS_ENTRY, kEntry, nullptr, 4, 4, 80, 8, OV_WS_TABSTOP, 0, 0},
};
const OvDlgTemplate kPage = {kPageDlg, "Page", 0, 0, 150, 100, 0, kPageCtls, 1};
// The notebook starts empty; its pages are loaded from kPage and inserted by the test.
const OvCtlTemplate kNbCtls[] = {
    {OV_CLASS_NOTEBOOK, kNotebook, nullptr, 4, 20, 190, 90, OV_WS_TABSTOP, 0, 0},
    {OV_CLASS_PUSHBUTTON, kOk, "~OK", 4, 4, 40, 12, OV_WS_TABSTOP, 0, 0},
};
const OvDlgTemplate kNbDialog = {kNbDlg, "Notebook", 0, 0, 200, 120, OV_FS_TITLEBAR, kNbCtls, 2};
const OvDlgTemplate *const kDialogs[] = {&kDialog, &kPage, &kNbDialog};
const OvStringRes kStrings[] = {{1, "United States"}, {2, "British"}};
// Two rows of two characters, each looked up in the palette string "k=#000000"; the 2, 2 in kIcons
// must agree with this shape.
const char *const kIconRows[] = {"kk", "kk"};
const OvIconRes kIcons[] = {{1, 2, 2, "k=#000000", kIconRows}};
// The counts 3, 2 and 1 are written by hand, so adding a dialog, string or icon means raising its
// count here as well.
const OvModuleResources kRes = {"WINTEST", kDialogs, 3, kStrings, 2, kIcons, 1,
                                nullptr, 0, nullptr, 0};
OV_MODULE_RESOURCES(kRes);

// The name is asked for in lower case although the module is called WINTEST, so each use also
// checks that the lookup ignores case. On failure the expectation is recorded and 0 is returned,
// and the calling test carries on.
OvHmod mod() {
    OvHmod m = 0;
    EXPECT_EQ(ovModQueryHandle("wintest", &m), OV_OK);
    return m;
}

// What the dialog procedure saw.
struct Seen {
    std::vector<std::pair<uint32_t, uint32_t>> notes;  // (control id, kind)
    std::vector<uint32_t> commands;
    void *param = nullptr;
    int destroyed = 0;
    // Tells that a notification arrived at least once since the record was last cleared, not how
    // often or in what order. A test that needs "not sent" must clear notes first.
    bool has(uint32_t id, uint32_t kind) const {
        for (auto &n : notes) {
            if (n.first == id && n.second == kind) {
                return true;
            }
        }
        return false;
    }
};
// Global because a dialog procedure is a plain function with no place for test state. It outlives
// the dialog, so tests can look at it after the modal run has returned.
Seen g_seen;

// Dialog procedure: OK ends with 1, Cancel with 0 (as real dialogs do).
OvMResult testProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    switch (msg) {
    case OV_MSG_INITDIALOG:
        // For this message p2 carries the pointer given to ovDlgBox; the template test compares it
        // with the address of its own marker.
        g_seen.param = (void *)p2;
        return 0;
    case OV_MSG_CONTROL:
        // One parameter holds both values: the control id in the low half and the notification
        // kind in the high half.
        g_seen.notes.push_back({OV_MP_LO(p1), OV_MP_HI(p1)});
        return 0;
    case OV_MSG_COMMAND:
        // Recorded before it is acted on, so a command that closes the dialog is in the list too.
        g_seen.commands.push_back((uint32_t)p1);
        if (p1 == kOk) {
            ovDlgDismiss(h, 1);
            return 0;
        }
        if (p1 == kCancel) {
            ovDlgDismiss(h, 0);
            return 0;
        }
        // Other buttons, such as kHelp, go on to the default procedure.
        break;
    case OV_MSG_DESTROY:
        // Counted and then still passed on, so the default handling of the end of the dialog is
        // not lost.
        ++g_seen.destroyed;
        break;
    }
    return ovDefDlgProc(h, msg, p1, p2);
}

// The scripted user as a C++ callable.
std::function<void(OvHwnd)> g_script;
// With no script set it does nothing, which leaves the dialog open; the model then cancels it and
// the run returns 0.
void scriptThunk(OvHwnd frame, void *) {
    if (g_script) {
        g_script(frame);
    }
}

// Puts each test in the same starting state: no screen, an empty record and the script hook in
// place. Tests that need a renderer, a script file or nobody at the screen take the hook out again
// with ovScriptSet(nullptr, nullptr).
class WindowModel : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORVANE_DISPLAY", "none", 1);  // never a real screen here
        g_seen = Seen{};
        g_script = nullptr;
        ovScriptSet(scriptThunk, nullptr);
    }
    void TearDown() override {
        // The hook goes first and the callable after it, so no script of this test is left for the
        // next one.
        ovScriptSet(nullptr, nullptr);
        g_script = nullptr;
    }
    // Runs the test dialog with `script` acting; returns its result.
    uint32_t run(std::function<void(OvHwnd)> script, void *param = nullptr) {
        // The record is emptied for each run, not just for each test, so a test with several runs
        // sees the notes and commands of the latest one.
        g_seen = Seen{};
        g_script = std::move(script);
        // The result is what testProc dismissed with: 1 for OK, 0 for Cancel.
        return ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, param);
    }
    static std::string text(OvHwnd h) {
        char buf[256];
        ovWinQueryText(h, buf, sizeof buf);
        return buf;
    }
};

TEST_F(WindowModel, ModulesAreFoundByNameAndAddressAndCarryStrings) {
    OvHmod m = mod();
    EXPECT_NE(m, 0u);
    // The procedure is linked into the same program as kRes, so its address leads back to the same
    // handle.
    EXPECT_EQ(ovModFromAddress((const void *)&testProc), m);
    // Starts at 7 so that the zero checked below must have been written by the failing call.
    OvHmod none = 7;
    EXPECT_EQ(ovModQueryHandle("NOSUCH", &none), OV_ERROR_INVALID_NAME);
    EXPECT_EQ(none, 0u);
    // Six bytes hold five characters and the terminator, so "United States" comes back as "Unite"
    // with length 5.
    char buf[6];
    EXPECT_EQ(ovModLoadString(m, 1, buf, sizeof buf), 5u);  // cut to the buffer
    EXPECT_STREQ(buf, "Unite");
    // There is no string 3: the length is 0 and the buffer is set to an empty string instead of
    // keeping "Unite".
    EXPECT_EQ(ovModLoadString(m, 3, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(ovModRegister(&kRes, &kRes), m);  // second registration keeps the handle
    OvHicon ic = ovIconLoad(m, 1);
    ASSERT_NE(ic, 0u);
    EXPECT_EQ(ovIconQueryRes(ic)->width, 2u);
    EXPECT_TRUE(ovIconDestroy(ic));
    EXPECT_EQ(ovIconLoad(m, 2), 0u);
}

TEST_F(WindowModel, TemplateBuildsEveryControlAsGiven) {
    int marker = 0;
    // A failing ASSERT inside such a lambda leaves the lambda only, not the test. The dialog is
    // then cancelled, so the checks after run() still execute and may fail as a consequence.
    uint32_t rc = run([](OvHwnd dlg) {
        EXPECT_EQ(text(dlg), "Test dialog");
        EXPECT_EQ(ovDlgQueryTemplateId(dlg), kDlg);
        int count = 0;
        // Children come back in template order, so count serves as the index into kCtls as well as
        // the total.
        for (OvHwnd c = ovWinFirstChild(dlg); c != 0; c = ovWinNextSibling(c)) {
            OvWinInfo info;
            ASSERT_TRUE(ovWinQueryInfo(c, &info));
            EXPECT_EQ(info.cls, kCtls[count].cls);
            EXPECT_EQ(info.id, kCtls[count].id);
            EXPECT_EQ(info.pos.x, kCtls[count].x);  // dialog units, bottom-left kept
            EXPECT_EQ(info.pos.y, kCtls[count].y);
            EXPECT_EQ(info.owner, dlg);
            ++count;
        }
        EXPECT_EQ(count, (int)(sizeof kCtls / sizeof kCtls[0]));
        EXPECT_EQ(text(ovWinFromId(dlg, kEntry)), "start");
        EXPECT_EQ(ovEntryQueryLimit(ovWinFromId(dlg, kShort)), 4u);
        EXPECT_EQ(ovEntryQueryLimit(ovWinFromId(dlg, kEntry)), (uint32_t)OV_ENTRY_DEFAULT_LIMIT);
        // The first tab stop has the focus.
        EXPECT_EQ(ovWinQueryFocus(), ovWinFromId(dlg, kEntry));
        EXPECT_TRUE(ovUserClickId(dlg, kOk));
    }, &marker);
    EXPECT_EQ(rc, 1u);
    EXPECT_EQ(g_seen.param, &marker);
    // One DESTROY for the dialog itself; its controls have procedures of their own and do not add
    // to this count.
    EXPECT_EQ(g_seen.destroyed, 1);
    // No template has this id, so no dialog is made and the error value comes back in place of a
    // result.
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), 4711, nullptr), (uint32_t)OV_DID_ERROR);
}

TEST_F(WindowModel, TypingGoesThroughLimitReadOnlyAndNotifies) {
    run([](OvHwnd dlg) {
        OvHwnd shortField = ovWinFromId(dlg, kShort);
        // The return value counts the characters that were taken: of six typed, four fit the
        // limit.
        EXPECT_EQ(ovUserType(shortField, "abcdef"), 4u);
        EXPECT_EQ(text(shortField), "abcd");
        EXPECT_TRUE(g_seen.has(kShort, OV_NOTE_SETFOCUS));
        EXPECT_TRUE(g_seen.has(kShort, OV_NOTE_CHANGE));
        EXPECT_TRUE(g_seen.has(kShort, OV_NOTE_OVERFLOW));
        EXPECT_TRUE(g_seen.has(kEntry, OV_NOTE_KILLFOCUS));  // focus moved off the first field
        EXPECT_TRUE(ovUserKey(shortField, OV_VK_BACKSPACE));
        EXPECT_EQ(text(shortField), "abc");
        // Editing inside the text: insert before "c", delete at the start.
        EXPECT_TRUE(ovUserSetCaret(shortField, 2));
        EXPECT_EQ(ovUserType(shortField, "X"), 1u);
        EXPECT_EQ(text(shortField), "abXc");
        ovUserKey(shortField, OV_VK_LEFT);
        ovUserKey(shortField, OV_VK_LEFT);
        ovUserKey(shortField, OV_VK_LEFT);
        ovUserKey(shortField, OV_VK_DELETE);
        EXPECT_EQ(text(shortField), "bXc");
        ovUserKey(shortField, OV_VK_BACKSPACE);  // nothing before the start
        EXPECT_EQ(text(shortField), "bXc");
        // Setting the text puts the caret at its end, so the paste below appends: with three of
        // four places used, only "x" of "xyz" fits.
        ovWinSetText(shortField, "abc");
        // Pasting and setting are cut at the limit too.
        EXPECT_TRUE(ovUserPaste(shortField, "xyz"));
        EXPECT_EQ(text(shortField), "abcx");
        ovWinSetText(shortField, "123456789");
        EXPECT_EQ(text(shortField), "1234");
        // Lowering the limit cuts text that is already there: "1234" becomes "12".
        ovEntrySetLimit(shortField, 2);
        EXPECT_EQ(text(shortField), "12");
        OvHwnd ro = ovWinFromId(dlg, kRead);
        EXPECT_EQ(ovUserType(ro, "zz"), 0u);
        // Read-only holds for the user's paste as well as for typing, and the paste reports the
        // refusal.
        EXPECT_FALSE(ovUserPaste(ro, "zz"));
        EXPECT_EQ(text(ro), "fixed");
        // A disabled field takes neither focus nor keys.
        OvHwnd entry = ovWinFromId(dlg, kEntry);
        // The field held the focus when the dialog opened; disabled, it refuses both to be typed
        // in and to be focused again.
        ovWinEnable(entry, false);
        EXPECT_EQ(ovUserType(entry, "q"), 0u);
        EXPECT_FALSE(ovUserFocus(entry));
        EXPECT_EQ(text(entry), "start");
        ovUserClickId(dlg, kCancel);
    });
}

// A filter in front of an entry field, as a page installs one: refuses
// characters outside 0-9 with a beep, passes releases and virtual keys on.
OvWinProc g_oldProc = nullptr;
int g_releases = 0;
// Every message not refused must reach g_oldProc, or the field would stop working. A key press and
// its release arrive as separate OV_MSG_CHAR messages, told apart by the flags in p1.
OvMResult digitsOnly(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_CHAR && (p1 & OV_KC_KEYUP)) {
        ++g_releases;
    }
    // Virtual keys such as Backspace are left out of the test, because their character value is
    // not a digit and they would be refused with the letters.
    if (msg == OV_MSG_CHAR && (p1 & OV_KC_CHAR) && !(p1 & OV_KC_VIRTUALKEY) &&
        !(p1 & OV_KC_KEYUP)) {
        uint32_t c = OV_MP_LO(p2);
        if (c < '0' || c > '9') {
            ovBeep(2000, 100);
            // Returning without calling g_oldProc is what keeps the character out of the field;
            // ovUserType then does not count it as taken.
            return 1;
        }
    }
    return g_oldProc(h, msg, p1, p2);
}

TEST_F(WindowModel, SubclassFilterRefusesKeysButNotPaste) {
    run([](OvHwnd dlg) {
        OvHwnd f = ovWinFromId(dlg, kShort);
        // The filter calls through g_oldProc, so this must be stored before the first message
        // reaches the field.
        g_oldProc = ovWinSubclass(f, digitsOnly);
        ASSERT_NE(g_oldProc, nullptr);
        // The beep counter runs on across tests, so the check uses the difference.
        uint32_t beeps = ovUserBeepCount();
        g_releases = 0;
        // Of "1a2b3" the digits 1, 2 and 3 pass and the letters a and b are refused, which gives 3
        // taken, 2 beeps and 5 releases. A refused character still sends its release.
        EXPECT_EQ(ovUserType(f, "1a2b3"), 3u);
        EXPECT_EQ(text(f), "123");
        EXPECT_EQ(ovUserBeepCount() - beeps, 2u);
        EXPECT_EQ(g_releases, 5);
        EXPECT_EQ(ovUserType(f, "45"), 1u);  // the fifth digit meets the limit
        EXPECT_EQ(text(f), "1234");
        ovWinSetText(f, "");
        // Pasted text does not arrive as OV_MSG_CHAR, so digitsOnly does not see it; a page that
        // must hold digits has to check its text by other means.
        EXPECT_TRUE(ovUserPaste(f, "ab"));  // pasted text is not filtered
        EXPECT_EQ(text(f), "ab");
        ovUserClickId(dlg, kCancel);
    });
}

TEST_F(WindowModel, ButtonsRadioGroupsAndDisabledControls) {
    run([](OvHwnd dlg) {
        OvHwnd check = ovWinFromId(dlg, kCheck);
        EXPECT_TRUE(ovUserClick(check));
        EXPECT_TRUE(ovBtnQueryCheck(check));
        EXPECT_TRUE(g_seen.has(kCheck, OV_NOTE_CLICKED));
        EXPECT_TRUE(ovUserClick(check));
        EXPECT_FALSE(ovBtnQueryCheck(check));
        // Setting a state clicks only when the box is not in it already.
        for (bool on : {true, true, false, false}) {
            g_seen.notes.clear();
            bool was = ovBtnQueryCheck(check);
            EXPECT_TRUE(ovUserSetCheck(check, on));
            EXPECT_EQ(ovBtnQueryCheck(check), on);
            EXPECT_EQ(g_seen.has(kCheck, OV_NOTE_CLICKED), was != on);
        }
        // Two radio groups: a click checks within its own group only.
        OvHwnd a = ovWinFromId(dlg, kRadioA), b = ovWinFromId(dlg, kRadioB);
        OvHwnd c = ovWinFromId(dlg, kRadioC);
        // C is clicked between A and B. The click on B then clears A in its own group and must
        // leave C checked.
        ovUserClick(a);
        ovUserClick(c);
        ovUserClick(b);
        EXPECT_FALSE(ovBtnQueryCheck(a));
        EXPECT_TRUE(ovBtnQueryCheck(b));
        EXPECT_TRUE(ovBtnQueryCheck(c));
        // Any button of a group may be asked: A answers with B, and D answers with C.
        EXPECT_EQ(ovBtnQueryCheckedRadio(a), b);
        EXPECT_EQ(ovBtnQueryCheckedRadio(ovWinFromId(dlg, kRadioD)), c);
        ovBtnSetCheck(a, true);  // the program's check follows the group rule too
        EXPECT_FALSE(ovBtnQueryCheck(b));
        // The box is unchecked at this point, so a click that got through in spite of the
        // disabling would show as a check.
        ovWinEnable(check, false);
        EXPECT_FALSE(ovUserClick(check));
        EXPECT_FALSE(ovBtnQueryCheck(check));
        g_seen.notes.clear();
        ovUserClickId(dlg, kOk);
    });
    // Push buttons send commands, not notifications.
    EXPECT_EQ(g_seen.commands, std::vector<uint32_t>{kOk});
}

TEST_F(WindowModel, SpinButtonsWrapAndNotify) {
    run([](OvHwnd dlg) {
        OvHwnd num = ovWinFromId(dlg, kSpinNum), list = ovWinFromId(dlg, kSpinList);
        // Setting the limits puts the value at the lower one, 24.
        ASSERT_TRUE(ovSpinSetLimits(num, 24, 50));
        EXPECT_EQ(ovSpinQueryValue(num), 24);
        EXPECT_TRUE(ovSpinSetValue(num, 50));
        // A value above the upper limit is refused and the 50 stays, which the wrap check below
        // relies on.
        EXPECT_FALSE(ovSpinSetValue(num, 51));
        EXPECT_TRUE(ovUserSpin(num, 1));
        EXPECT_EQ(ovSpinQueryValue(num), 24);  // wrapped round
        EXPECT_TRUE(g_seen.has(kSpinNum, OV_NOTE_SPINCHANGE));
        char buf[16];
        ovSpinQueryText(num, buf, sizeof buf);
        EXPECT_STREQ(buf, "24");
        // A list spin holds its own copy of the values.
        std::string first = "80", second = "132";
        const char *items[] = {first.c_str(), second.c_str()};
        ASSERT_TRUE(ovSpinSetList(list, items, 2));
        // The strings the pointers lead to are changed after the call; a spin button that had kept
        // the pointers would now show "yy" instead of "132".
        first = "xx";
        second = "yy";
        // One step back from index 0 wraps to the last entry. For a list spin the value is the
        // index, here 1, and the text is "132".
        ovUserSpin(list, -1);
        EXPECT_EQ(ovSpinQueryValue(list), 1);
        ovSpinQueryText(list, buf, sizeof buf);
        EXPECT_STREQ(buf, "132");
        EXPECT_EQ(ovUserType(list, "9"), 0u);  // read-only: typing refused
        // Spinning to a value ends on it from wherever the spin starts; a
        // value it does not hold is refused after one round.
        for (int32_t start : {24, 37, 50}) {
            ovSpinSetValue(num, start);
            EXPECT_TRUE(ovUserSpinTo(num, "40"));
            EXPECT_EQ(ovSpinQueryValue(num), 40);
        }
        EXPECT_TRUE(ovUserSpinTo(list, "80"));
        EXPECT_EQ(ovSpinQueryValue(list), 0);
        // The refused search goes all the way round, so the spin is back on the index it started
        // from, as the next line checks.
        EXPECT_FALSE(ovUserSpinTo(list, "64"));
        EXPECT_EQ(ovSpinQueryValue(list), 0);
        EXPECT_FALSE(ovUserSpinTo(num, "51"));
        ovUserClickId(dlg, kCancel);
    });
}

TEST_F(WindowModel, CombinationBoxesAndEditor) {
    run([](OvHwnd dlg) {
        OvHwnd cb = ovWinFromId(dlg, kCombo), dl = ovWinFromId(dlg, kDropList);
        for (const char *s : {"XLTDECMU", "XLT8859", "none"}) {
            ovListInsert(cb, OV_LIT_END, s);
        }
        EXPECT_EQ(ovListQueryCount(cb), 3u);
        // Indexes count from 0, so 1 is the second entry and 3, tried below, is just past the end.
        EXPECT_TRUE(ovUserSelect(cb, 1));
        EXPECT_EQ(text(cb), "XLT8859");
        EXPECT_TRUE(g_seen.has(kCombo, OV_NOTE_SELECT));
        EXPECT_TRUE(g_seen.has(kCombo, OV_NOTE_CHANGE));
        EXPECT_FALSE(ovUserSelect(cb, 3));
        // The picked "XLT8859" already takes seven of the eight places, so the field must be
        // emptied for eight typed characters to fit.
        ovUserClear(cb);
        EXPECT_EQ(ovUserType(cb, "typedlonger"), 8u);  // typed, cut at limit 8
        EXPECT_EQ(text(cb), "typedlon");
        // The list has an entry, so the refusal below comes from the drop-down list style and not
        // from an empty box.
        ovListInsert(dl, OV_LIT_END, "only");
        EXPECT_EQ(ovUserType(dl, "x"), 0u);  // picked only
        // The editor: Enter is a line feed, tab is not taken (moves the focus).
        OvHwnd mle = ovWinFromId(dlg, kMle);
        // The line feed counts as one character: two letters, one line feed and two letters make
        // 5.
        EXPECT_EQ(ovUserType(mle, "ab\ncd"), 5u);
        EXPECT_EQ(ovMleQueryLength(mle), 5u);
        ovUserKey(mle, OV_VK_TAB);
        EXPECT_EQ(text(mle), "ab\ncd");
        EXPECT_EQ(ovWinQueryFocus(), ovWinFromId(dlg, kOk));
        // Each CR LF pair is stored as one line feed. "1\n2\n" takes 4 of the 10 places, which
        // leaves room for six more digits, 3 to 8. The export gives back the stored form without
        // carriage returns.
        ovMleImport(mle, "1\r\n2\r\n345678901234");
        char buf[32];
        EXPECT_EQ(ovMleExport(mle, buf, sizeof buf), 10u);  // cut at limit 10
        EXPECT_STREQ(buf, "1\n2\n345678");
        ovUserClickId(dlg, kCancel);
    });
}

TEST_F(WindowModel, EnterPressesDefaultButtonEscapeCancels) {
    // The key goes to an entry field, not to the button. The dialog turns it into a press of the
    // button with OV_BS_DEFAULT, so testProc sees the kOk command and the result is 1.
    EXPECT_EQ(run([](OvHwnd dlg) { ovUserKey(ovWinFromId(dlg, kEntry), OV_VK_ENTER); }), 1u);
    EXPECT_EQ(g_seen.commands, std::vector<uint32_t>{kOk});
    EXPECT_EQ(run([](OvHwnd dlg) { ovUserKey(dlg, OV_VK_ESC); }), 0u);
    EXPECT_EQ(g_seen.commands, std::vector<uint32_t>{kCancel});
    // A script that leaves the dialog running gets it cancelled.
    EXPECT_EQ(run([](OvHwnd) {}), 0u);
}

TEST_F(WindowModel, NoScreenNoScriptCancelsWithOneLine) {
    // Without the hook nobody can act, and SetUp has already ruled out a screen.
    ovScriptSet(nullptr, nullptr);
    testing::internal::CaptureStderr();
    uint32_t rc = ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0u);  // the dialog's own cancel result
    // The cancelling goes through the dialog procedure as a normal kCancel command, so a dialog's
    // own cancel code runs when there is no screen too.
    EXPECT_EQ(g_seen.commands, std::vector<uint32_t>{kCancel});
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Test dialog"), std::string::npos);
}

TEST_F(WindowModel, MessageBoxes) {
    // With nobody to answer, a message box writes its text to standard error and returns its
    // default button.
    ovScriptSet(nullptr, nullptr);
    struct Case {
        uint32_t style, answer;
    } cases[] = {
        {OV_MB_OK, OV_MBID_OK},
        {OV_MB_YESNO | OV_MB_DEFBUTTON2, OV_MBID_NO},
        {OV_MB_RETRYCANCEL, OV_MBID_RETRY},
        {OV_MB_OKCANCEL | OV_MB_DEFBUTTON3, OV_MBID_OK},  // no third button: first
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        // The text ends in a line feed of its own, and the expected output has exactly one, so the
        // box must not add a second.
        EXPECT_EQ(ovMsgBox(OV_HWND_DESKTOP, 0, "Line one\n", "Title", 7, c.style), c.answer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(program_invocation_short_name) + ": Title: Line one\n");
    }
    // A scripted user reads the box and answers it.
    ovScriptSet(scriptThunk, nullptr);
    g_script = [](OvHwnd box) {
        uint32_t style = 0;
        ASSERT_TRUE(ovMsgBoxQuery(box, &style));
        EXPECT_EQ(style & OV_MB_ICONMASK, (uint32_t)OV_MB_ICONWARNING);
        EXPECT_EQ(text(box), "Caption");
        EXPECT_EQ(text(ovWinFromId(box, OV_MBCTL_TEXT)), "Body");
        EXPECT_EQ(ovIconQuerySystemId(ovWinQueryIcon(ovWinFromId(box, OV_MBCTL_ICON))),
                  (uint32_t)OV_SYSICON_WARNING);
        // The id handed to ovMsgBox becomes the window id of the box.
        EXPECT_EQ(ovWinQueryId(box), 1119u);
        // A refused answer leaves the box open, which is why the next line can still answer it.
        EXPECT_FALSE(ovUserAnswer(box, OV_MBID_YES));  // no such button
        EXPECT_TRUE(ovUserAnswer(box, OV_MBID_CANCEL));
    };
    EXPECT_EQ(ovMsgBox(OV_HWND_DESKTOP, 0, "Body", "Caption", 1119, OV_MB_OKCANCEL | OV_MB_ICONWARNING),
              (uint32_t)OV_MBID_CANCEL);
    // Escape on a box with only OK answers OK.
    g_script = [](OvHwnd box) { ovUserKey(box, OV_VK_ESC); };
    // Null text and null caption are accepted.
    EXPECT_EQ(ovMsgBox(OV_HWND_DESKTOP, 0, nullptr, nullptr, 0, OV_MB_OK), (uint32_t)OV_MBID_OK);
}

TEST_F(WindowModel, WindowWordsAndInjectedFaults) {
    run([](OvHwnd dlg) {
        int x = 0;
        EXPECT_TRUE(ovWinSetPtr(dlg, OV_QWL_USER, &x));
        EXPECT_EQ(ovWinQueryPtr(dlg, OV_QWL_USER), &x);
        // OV_QWL_COUNT is the number of words, so as an index it is one past the last and is
        // refused.
        EXPECT_FALSE(ovWinSetPtr(dlg, OV_QWL_COUNT, &x));
        EXPECT_EQ(ovWinLastError(), (OvRc)OV_ERROR_INVALID_PARAMETER);
        // Arms one failure by function name. The call below returns null with the given error, and
        // the one after it shows that the stored pointer was not touched.
        ovWinFailCall("ovWinQueryPtr", 1, OV_ERROR_INVALID_HANDLE);
        EXPECT_EQ(ovWinQueryPtr(dlg, OV_QWL_USER), nullptr);
        EXPECT_EQ(ovWinLastError(), (OvRc)OV_ERROR_INVALID_HANDLE);
        EXPECT_EQ(ovWinQueryPtr(dlg, OV_QWL_USER), &x);  // only the next call failed
        ovUserClickId(dlg, kCancel);
    });
    OvHwnd a = ovWinCreate(OV_HWND_DESKTOP, OV_CLASS_FRAME, "a", 0, 0, 0, 10, 10, 0, 1, nullptr, nullptr);
    // Both frames are top-level windows; b names a as its owner, not as its parent.
    OvHwnd b = ovWinCreate(OV_HWND_DESKTOP, OV_CLASS_FRAME, "b", 0, 0, 0, 10, 10, a, 2, nullptr, nullptr);
    EXPECT_FALSE(ovWinSetOwner(a, b));  // would make a cycle of owners
    EXPECT_TRUE(ovWinDestroy(a));
    EXPECT_FALSE(ovWinIsWindow(b));  // owned windows go with their owner
    EXPECT_EQ(ovWinQueryPtr(999999, OV_QWL_USER), nullptr);
    EXPECT_EQ(ovWinLastError(), (OvRc)OV_ERROR_INVALID_HANDLE);
}

// Destruction: a window hears of its end while its controls and the windows
// it owns are still there, so a dialog can read its fields; they follow.
std::vector<std::string> g_destroyed;
OvWinProc g_entryProc;
// Reading the field here works only if the entry still exists when the dialog hears of its end. If
// the children went first, the record would say "dialog:" without "typed".
OvMResult readOnDestroy(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_DESTROY) {
        char text[32] = "";
        ovWinQueryText(ovWinFromId(h, kEntry), text, sizeof text);
        g_destroyed.push_back(std::string("dialog:") + text);
    }
    return ovDefDlgProc(h, msg, p1, p2);
}
// Records and passes on, so the entry's own procedure still cleans up.
OvMResult entryOnDestroy(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_DESTROY) {
        g_destroyed.push_back("entry");
    }
    return g_entryProc(h, msg, p1, p2);
}
// Asks for the owner at its own end, so the record shows whether the owner's handle was still
// valid at that time.
OvMResult ownedOnDestroy(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_DESTROY) {
        g_destroyed.push_back(ovWinIsWindow(ovWinQueryOwner(h)) ? "owned" : "owned:no owner");
    }
    return ovDefWinProc(h, msg, p1, p2);
}

TEST_F(WindowModel, DestroyReachesAWindowBeforeItsChildrenAndOwnedWindows) {
    g_destroyed.clear();
    // Loaded and not run modally, so the test itself decides when the window is destroyed.
    OvHwnd dlg = ovDlgLoad(OV_HWND_DESKTOP, 0, readOnDestroy, mod(), kDlg, nullptr);
    ASSERT_NE(dlg, 0u);
    OvHwnd entry = ovWinFromId(dlg, kEntry);
    // g_entryProc must be set before the entry gets another message, because entryOnDestroy calls
    // through it.
    g_entryProc = ovWinSubclass(entry, entryOnDestroy);
    ASSERT_TRUE(ovWinSetText(entry, "typed"));
    OvHwnd owned = ovWinCreate(OV_HWND_DESKTOP, OV_CLASS_FRAME, "owned", 0, 0, 0, 10, 10, dlg, 7,
                               ownedOnDestroy, nullptr);
    ASSERT_NE(owned, 0u);
    EXPECT_TRUE(ovWinDestroy(dlg));
    // The order carries the meaning: the dialog first, with its field still readable, then its
    // child, then the window it owns.
    const std::vector<std::string> expected = {"dialog:typed", "entry", "owned"};
    EXPECT_EQ(g_destroyed, expected);
    EXPECT_FALSE(ovWinIsWindow(entry));
    EXPECT_FALSE(ovWinIsWindow(owned));
}

// Notebook pages: selecting one shows it and sends it a position change.
std::vector<uint32_t> g_posFlags;
OvMResult pageProc(OvHwnd h, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_INITDIALOG) {
        // The page is not shown yet: the field is remembered for activation.
        EXPECT_TRUE(ovWinSetFocus(ovWinFromId(h, kEntry)));
        // Where testProc returns 0, this returns 1, since the page has chosen its own focus field.
        return 1;
    }
    if (msg == OV_MSG_POSCHANGED) {
        g_posFlags.push_back((uint32_t)p2);
        // Activates the page when it is shown without activation; a change that already carries
        // OV_SWP_ACTIVATE needs no second one.
        if ((p2 & OV_SWP_SHOW) && !(p2 & OV_SWP_ACTIVATE)) {
            ovWinSetActive(h);
        }
    }
    return ovDefDlgProc(h, msg, p1, p2);
}

TEST_F(WindowModel, NotebookPages) {
    // Both pages write to this one list, so it must be empty before the selection is counted.
    g_posFlags.clear();
    OvHwnd frame = ovWinCreate(OV_HWND_DESKTOP, OV_CLASS_FRAME, "Settings", 0, 0, 0, 300, 200, 0, 1,
                               nullptr, nullptr);
    OvHwnd nb = ovWinCreate(frame, OV_CLASS_NOTEBOOK, nullptr, 0, 0, 0, 300, 200, frame, 2,
                            nullptr, nullptr);
    OvHwnd p1 = ovDlgLoad(nb, nb, pageProc, mod(), kPageDlg, nullptr);
    OvHwnd p2 = ovDlgLoad(nb, nb, pageProc, mod(), kPageDlg, nullptr);
    ASSERT_NE(p1, 0u);
    uint32_t id1 = ovNbInsertPage(nb, p1, "~One", OV_PAGE_MAJOR, 0);
    // Added second but with OV_PAGE_FIRST, so it goes in front: index 0 is id2 and the tab order
    // is Two, One.
    uint32_t id2 = ovNbInsertPage(nb, p2, "~Two", OV_PAGE_MAJOR, OV_PAGE_FIRST);
    EXPECT_EQ(ovNbQueryPageCount(nb), 2u);
    EXPECT_EQ(ovNbQueryPageId(nb, 0), id2);  // inserted first
    EXPECT_TRUE(ovNbSelectPage(nb, id1));
    EXPECT_TRUE(ovWinIsVisible(p1));
    EXPECT_FALSE(ovWinIsVisible(p2));
    // One entry means that neither inserting the pages nor leaving p2 hidden sent a position
    // change; only the selected page was told.
    ASSERT_EQ(g_posFlags.size(), 1u);
    EXPECT_EQ(g_posFlags[0], (uint32_t)(OV_SWP_SHOW | OV_SWP_ZORDER));
    EXPECT_EQ(ovWinQueryActive(), p1);
    EXPECT_EQ(ovWinQueryFocus(), 0u);  // the frame itself is not shown yet
    // Once the frame is visible, activating the page can put the focus on the field that pageProc
    // named while the page was hidden.
    ovWinShow(frame, true);
    ovWinSetActive(p1);
    EXPECT_EQ(ovWinQueryFocus(), ovWinFromId(p1, kEntry));
    // The outer frame remembers the page's field: activating it keeps the
    // focus there rather than moving it to the notebook.
    ovWinSetActive(frame);
    EXPECT_EQ(ovWinQueryFocus(), ovWinFromId(p1, kEntry));
    char tab[8];
    ovNbQueryTabText(nb, id2, tab, sizeof tab);
    // The tab text comes back with its mnemonic mark.
    EXPECT_STREQ(tab, "~Two");
    // The pages are children of the notebook, which is a child of the frame, so this one call ends
    // them all.
    EXPECT_TRUE(ovWinDestroy(frame));
    EXPECT_FALSE(ovWinIsWindow(p1));
}

// A renderer with a screen: the model tells it about windows and lets it run
// the modal loop, where it acts through the same calls a person's input makes.
struct FakeScreen {
    int created = 0, changed = 0, destroyed = 0, modal = 0;
} g_screen;
// The callbacks are given by position, so their order must follow OvRenderer. They are lambdas
// without captures, because a plain function pointer cannot carry state; the counts are kept in
// g_screen for that reason.
const OvRenderer kFake = {
    "fake",
    [] { return true; },
    [](OvHwnd) { ++g_screen.created; },
    [](OvHwnd, uint32_t) { ++g_screen.changed; },
    [](OvHwnd) { ++g_screen.destroyed; },
    [](OvHwnd frame) {
        // Stands in for a person at the screen: types into the first field and presses OK, which
        // dismisses the dialog with 1.
        ++g_screen.modal;
        ovUserType(ovWinFromId(frame, kEntry), "!");
        ovUserClickId(frame, kOk);
    },
    nullptr,
    nullptr,
};

TEST_F(WindowModel, RendererRunsTheModalLoopWhenNoScriptActs) {
    // The script hook has to be out of the way, or the script would act instead of the renderer's
    // modal loop.
    ovScriptSet(nullptr, nullptr);
    g_screen = FakeScreen{};
    ovRendererSet(&kFake);
    EXPECT_STREQ(ovRendererName(), "fake");
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, nullptr), 1u);
    // Taken out before the counts are checked, so that the fake does not stay in place for later
    // tests.
    ovRendererSet(nullptr);
    EXPECT_EQ(g_screen.modal, 1);
    // The frame and its 17 controls make 18 windows; each must be announced once when it is made
    // and once when it ends.
    int windows = 1 + (int)(sizeof kCtls / sizeof kCtls[0]);
    EXPECT_EQ(g_screen.created, windows);
    EXPECT_EQ(g_screen.destroyed, windows);
    EXPECT_GT(g_screen.changed, 0);
    EXPECT_TRUE(g_seen.has(kEntry, OV_NOTE_CHANGE));
}

TEST_F(WindowModel, UnloadableRendererMeansNoScreen) {
    ovScriptSet(nullptr, nullptr);
    // Replaces the "none" from SetUp with a renderer name that cannot be loaded.
    setenv("ORVANE_DISPLAY", "nosuch", 1);
    ovRendererSet(nullptr);  // choose again from the environment
    testing::internal::CaptureStderr();
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, nullptr), 0u);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(": cannot load the nosuch screen renderer ("), std::string::npos) << err;
    EXPECT_NE(err.find(": no screen to show dialog 500 \"Test dialog\" (set DISPLAY or ORVANE_USER_SCRIPT); "
                       "cancelled\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("ov"), std::string::npos) << "no internal names: " << err;
    EXPECT_STREQ(ovRendererName(), "none");
    // The variable is put back first and the choice made again after it; the other way round, the
    // failed renderer name would be read again.
    setenv("ORVANE_DISPLAY", "none", 1);
    ovRendererSet(nullptr);
}

TEST_F(WindowModel, ScriptFileActsInEachFrameInTurn) {
    ovScriptSet(nullptr, nullptr);
    // mkstemp writes the real name over the X characters, so this must be an array that can be
    // changed and not a pointer to a literal.
    char path[] = "/tmp/ovscript-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char script[] =
        "# the test dialog, then a message box, then a section that does not match\n"
        "dialog 500\n"
        "  type 11 12345\n"
        "  expect 11 1234\n"
        "  check 20 on\n"
        "  check 20 on\n"
        "  check 20 maybe\n"
        "  bogus line\n"
        "  dump\n"
        "  key enter\n"
        "msgbox\n"
        "  answer 2\n"
        "dialog 999\n"
        "  click 1\n";
    // The terminating zero of the array is left out of the file.
    ASSERT_EQ(write(fd, script, sizeof script - 1), (ssize_t)(sizeof script - 1));
    close(fd);
    setenv("ORVANE_USER_SCRIPT", path, 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Refused lines are reported and the section goes on, so "key enter" is still reached and
    // presses OK, which gives 1.
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, nullptr), 1u);
    EXPECT_TRUE(g_seen.has(kCheck, OV_NOTE_CLICKED));
    // The second section is used up here: answer 2 is the Cancel button.
    EXPECT_EQ(ovMsgBox(OV_HWND_DESKTOP, 0, "x", "y", 0, OV_MB_OKCANCEL), (uint32_t)OV_MBID_CANCEL);
    // The section for dialog 999 is used up although it does not match, so the next call finds
    // none left and gives the other message.
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, nullptr), 0u);  // mismatch
    EXPECT_EQ(ovDlgBox(OV_HWND_DESKTOP, 0, testProc, mod(), kDlg, nullptr), 0u);  // none left
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // Left set, the variable would have later dialogs look for a file that is about to be deleted.
    unsetenv("ORVANE_USER_SCRIPT");
    unlink(path);
    EXPECT_NE(out.find("frame 500 \"Test dialog\""), std::string::npos) << out;
    EXPECT_NE(out.find("   11 entry    on  focus \"1234\""), std::string::npos) << out;
    // Checked after two "check 20 on" lines: the second finds the box on and does not click it off
    // again.
    EXPECT_NE(out.find("   20 checkbox on  checked \"~Check\""), std::string::npos) << out;
    std::string file = path;
    EXPECT_NE(err.find(file + ":7: refused: check 20 maybe\n"), std::string::npos) << err;
    EXPECT_NE(err.find(file + ":8: refused: bogus line\n"), std::string::npos) << err;
    EXPECT_NE(err.find(file + ":13: this section is not for dialog 500 \"Test dialog\"; cancelled\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(file + ": no section left for dialog 500 \"Test dialog\"; cancelled\n"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("control 11 shows"), std::string::npos) << err;  // expect held
}

// The script file finds the controls of the page a notebook shows, and only
// of that page.
TEST_F(WindowModel, ScriptFileReachesTheSelectedNotebookPage) {
    ovScriptSet(nullptr, nullptr);
    // Loaded with no procedure of its own, so default dialog handling deals with the OK button.
    OvHwnd frame = ovDlgLoad(OV_HWND_DESKTOP, 0, nullptr, mod(), kNbDlg, nullptr);
    ASSERT_NE(frame, 0u);
    OvHwnd nb = ovWinFromId(frame, kNotebook);
    OvHwnd first = ovDlgLoad(nb, nb, nullptr, mod(), kPageDlg, nullptr);
    OvHwnd second = ovDlgLoad(nb, nb, nullptr, mod(), kPageDlg, nullptr);
    ASSERT_NE(second, 0u);
    ovWinSetText(ovWinFromId(first, kEntry), "first");
    ovWinSetText(ovWinFromId(second, kEntry), "second");
    uint32_t id1 = ovNbInsertPage(nb, first, "~1", OV_PAGE_MAJOR, 0);
    uint32_t id2 = ovNbInsertPage(nb, second, "~2", OV_PAGE_MAJOR, 0);
    // The second page is shown at the start, so the script's first "expect 10 second" would fail
    // if the search simply took the first control 10 it met.
    ASSERT_TRUE(ovNbSelectPage(nb, id2));
    char path[] = "/tmp/ovscript-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Control 10 means a different field before and after the "page" line: the "!" goes to the
    // second page, and "expect 10 first" then reads the first. The page id is given out at run
    // time, so it is put into the text here.
    std::string script = "dialog 700\n"
                         "  expect 10 second\n"
                         "  type 10 !\n"
                         "  page 80 " + std::to_string(id1) + "\n"
                         "  expect 10 first\n"
                         "  dump\n"
                         "  click 1\n";
    ASSERT_EQ(write(fd, script.data(), script.size()), (ssize_t)script.size());
    close(fd);
    setenv("ORVANE_USER_SCRIPT", path, 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The result is the id of the button pressed.
    EXPECT_EQ(ovDlgProcess(frame), (uint32_t)kOk);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("ORVANE_USER_SCRIPT");
    unlink(path);
    // Empty output shows that both expect lines held and that no line was refused.
    EXPECT_EQ(err, "");
    EXPECT_EQ(ovWinTextPtr(ovWinFromId(second, kEntry)), std::string("second!"));
    EXPECT_EQ(ovWinTextPtr(ovWinFromId(first, kEntry)), std::string("first"));
    // The page shown is listed below its notebook; the hidden one is not.
    EXPECT_NE(out.find("\"first\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\"second!\""), std::string::npos) << out;
    // The frame is still there after ovDlgProcess returns, which is why the fields could be read
    // above and why the test must destroy it itself.
    ovWinDestroy(frame);
}

}  // namespace
