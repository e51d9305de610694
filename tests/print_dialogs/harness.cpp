// The dialog test harness: scratch environment and the scripted user.
#include "harness.h"

#include <cstdlib>
#include <cstring>

// Prepares the environment and registers one callback that plays the user for every window the
// dialogs open. Message boxes are recorded and answered with OK, while dialogs go to the handler
// the test has set. The callback gets the fixture through its context pointer, so TearDown removes
// it before the fixture goes away.
void DialogTest::SetUp() {
    OvTempEnv::SetUp();
    setenv("ORVANE_DISPLAY", "none", 1);  // never a real screen here
    setenv("ORVANE_HELP", ovSrc("print").c_str(), 1);
    ovScriptSet(thunk, this);
}

void DialogTest::TearDown() {
    ovScriptSet(nullptr, nullptr);
    unsetenv("ORVANE_HELP");
    OvTempEnv::TearDown();
}

void DialogTest::thunk(OvHwnd frame, void *ctx) {
    auto *t = static_cast<DialogTest *>(ctx);
    uint32_t style = 0;
    if (ovMsgBoxQuery(frame, &style)) {
        t->boxes.push_back({text(frame, 0), text(frame, OV_MBCTL_TEXT), style, ovWinQueryParent(frame),
                            ovWinQueryOwner(frame)});
        ovUserAnswer(frame, OV_MBID_OK);
        return;
    }
    uint32_t id = ovDlgQueryTemplateId(frame);
    // Any template other than the settings one is treated as the error dialog.
    auto &act = id == IDD_SETTINGS ? t->onSettings : t->onError;
    if (act) {
        act(frame);
    }
    // A handler may already have closed the window, so its existence is tested before its state.
    // Cancelling what is left keeps a dialog from waiting forever.
    if (ovWinIsWindow(frame) && !ovDlgIsDismissed(frame)) {
        ovUserClickId(frame, ID_CANCEL);
    }
}

std::string DialogTest::text(OvHwnd dlg, uint32_t id) {
    OvHwnd h = id == 0 ? dlg : ovWinFromId(dlg, id);
    // One extra byte makes room for the NUL; the resize then drops it.
    std::string s(ovWinQueryTextLength(h) + 1, '\0');
    s.resize(ovWinQueryText(h, s.data(), s.size()));
    return s;
}

void DialogTest::type(OvHwnd dlg, uint32_t id, const std::string &s) {
    OvHwnd h = ovWinFromId(dlg, id);
    // Clearing fails on a disabled field, which stops the typing.
    ASSERT_TRUE(ovUserClear(h));
    ovUserType(h, s.c_str());
}

void DialogTest::storePort(const LPDPORT &fields, const char *control, const char *sp,
                           const char *qp, const char *np) {
    ASSERT_EQ(LpdAddPort(kPort), 0u);
    PLPDPORT rec = LpdGetPort(kPort);
    ASSERT_NE(rec, nullptr);
    char *texts[4] = {rec->ControlFile, rec->SpoolerParamPrefix, rec->QueueParamPrefix,
                      rec->NetworkParamPrefix};
    // Copies only the members before ControlFile. The text pointers stay those of the loaded
    // record, which LpdFreePort releases, and the new texts go to LpdSetPort separately.
    memcpy(rec, &fields, offsetof(LPDPORT, ControlFile));
    strcpy(rec->PortName, kPort);
    rec->ControlFile = texts[0];
    rec->SpoolerParamPrefix = texts[1];
    rec->QueueParamPrefix = texts[2];
    rec->NetworkParamPrefix = texts[3];
    ASSERT_EQ(LpdSetPort(rec, control, sp, qp, np), 0u);
    LpdFreePort(rec);
}

uint32_t DialogTest::settings(const char *port) {
    PLPDPORT rec = LpdGetPort(port);
    EXPECT_NE(rec, nullptr);
    uint32_t rc = SpbSettingsDialog(0, rec);
    LpdFreePort(rec);
    return rc;
}

std::string DialogTest::stored(const char *key, const char *port) {
    std::string app = std::string("PM_") + port;
    char *v = IniQueryString(OV_PROFILE_SYSTEM, app.c_str(), key);
    std::string s = v != nullptr ? v : "<absent>";
    // The value has been copied by now, and free accepts null.
    free(v);
    return s;
}
