// Test harness for the driver's dialogs: a scratch profile and help path, and
// a scripted user that acts in the settings and error dialogs and records
// (and answers) every message box.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "lpdport.h"
#include "lprini.h"
#include "orvane/window.h"
#include "orvane/windowuser.h"
#include "ovtest.h"
#include "spbui.h"

struct Box {
    std::string title, text;
    uint32_t style;
    OvHwnd parent, owner;
};

class DialogTest : public OvTempEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the person does in each dialog; unset = close it with Cancel.
    std::function<void(OvHwnd)> onSettings, onError;
    // Message boxes seen, in order.
    std::vector<Box> boxes;

    static std::string text(OvHwnd dlg, uint32_t id);
    static bool enabled(OvHwnd dlg, uint32_t id) { return ovWinIsEnabled(ovWinFromId(dlg, id)); }
    static bool checked(OvHwnd dlg, uint32_t id) { return ovBtnQueryCheck(ovWinFromId(dlg, id)); }
    static void type(OvHwnd dlg, uint32_t id, const std::string &s);  // replaces the text
    static void click(OvHwnd dlg, uint32_t id) { ASSERT_TRUE(ovUserClickId(dlg, id)); }

    // Installs the port and stores a record with the given texts (null = absent).
    void storePort(const LPDPORT &fields, const char *control, const char *sp, const char *qp,
                   const char *np);
    // Runs the settings dialog on a fresh record of the port; returns its result.
    uint32_t settings(const char *port = kPort);
    // A string value of the port's application, or "<absent>".
    std::string stored(const char *key, const char *port = kPort);
    PLPDPORT get(const char *port = kPort) { return LpdGetPort(port); }

    static constexpr const char *kPort = "\\PIPE\\LPD0";

private:
    static void thunk(OvHwnd frame, void *ctx);
};
