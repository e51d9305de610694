// Fixture of the blocklink tests: a scratch desktop store with the shell and
// the TN3270 class started, helpers to make, restore and read stored
// objects, and the settings notebook run under a scripted user.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "blocklink.h"
#include "orvane/dkclasslib.h"
#include "orvane/dkprogram.h"
#include "orvane/dkstore.h"
#include "orvane/windowuser.h"
#include "ovtest.h"

// A stored object's row, copied.
struct StoredRow {
    std::string className, title, executable, parameters;
    uint32_t style = 0, category = 0, placementFlags = 0, placementBehind = 0;
};

// Everything printed through the runtime's print routine while captured.
extern std::string gPrinted;
void capturePrint(bool on);

// A message box as the scripted user saw it.
struct MsgBoxSeen {
    std::string text, title;
    uint32_t id = 0, style = 0;
};

class BlockTest : public OvTempEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    DkObject *cls() const { return cls_; }
    // A stored TN3270 object with the given program details; returns its id.
    int64_t makeObject(const char *exe, uint32_t category, const char *params, uint32_t style = 0,
                       const char *title = "Host A");
    // Restores object id (the caller frees it with dkShellFreeObject).
    DkObject *restore(int64_t id);
    StoredRow row(int64_t id);
    int doOurSave(DkObject *obj);

    // Opens the object's settings notebook; `script` acts on the notebook
    // frame, then the notebook closes (every created page applies and saves).
    void runSettings(DkObject *obj, const std::function<void(OvHwnd frame, OvHwnd nb)> &script);
    // The dialog of the notebook's page at tab position index (selected first).
    static OvHwnd page(OvHwnd nb, uint32_t index);

    // Message boxes that opened while runSettings ran, answered with OK.
    std::vector<MsgBoxSeen> boxes_;

private:
    DkObject *cls_ = nullptr;
};

// Text of a control of a page.
std::string textOf(OvHwnd page, uint32_t id);
bool checked(OvHwnd page, uint32_t id);
bool enabled(OvHwnd page, uint32_t id);
