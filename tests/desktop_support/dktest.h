// Test support of the terminal-object class libraries: a scratch desktop
// store with the shell started, helpers to make, restore and read stored
// objects, the runtime's print routine captured, and the settings notebook
// run under the scripted user (message boxes recorded and answered OK).
#pragma once
#include <functional>
#include <string>
#include <vector>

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

using NotebookScript = std::function<void(OvHwnd frame, OvHwnd nb)>;

class DkTest : public OvTempEnv {
protected:
    // Scratch store, help libraries from the source directory helpDir
    // (relative to the source tree), the shell started, trace off.
    void startShell(const char *helpDir);
    void TearDown() override;

    // A stored object of cls with the given program details, set through the
    // program class's own method as another program would; returns its id.
    int64_t makeObject(DkObject *cls, const char *exe, uint32_t category, const char *params,
                       uint32_t style = 0, const char *title = "Host A");
    // Restores object id (the caller frees it with dkShellFreeObject).
    DkObject *restore(int64_t id);
    // The stored row of object id.
    StoredRow row(int64_t id);
    // Runs the DoOurSave whose token is given through the object's class.
    static int doOurSave(DkObject *obj, DkToken token);

    // Opens the object's settings notebook; `script` acts on the notebook
    // frame, which is then dismissed with OK and closed (every created page
    // applies and saves). Returns dkShellOpenSettings's answer; *ran tells
    // whether the script ran.
    uint32_t runSettings(DkObject *obj, const NotebookScript &script, bool *ran = nullptr);
    // Selects the notebook's page at tab position index and returns its dialog.
    static OvHwnd page(OvHwnd nb, uint32_t index);

    // Message boxes that opened while runSettings ran, answered with OK.
    std::vector<MsgBoxSeen> boxes_;
};

// A control of a page, and its state.
OvHwnd at(OvHwnd page, uint32_t id);
std::string textOf(OvHwnd page, uint32_t id);
std::string spinTextOf(OvHwnd page, uint32_t id);
bool checked(OvHwnd page, uint32_t id);
bool enabled(OvHwnd page, uint32_t id);
int32_t spinValue(OvHwnd page, uint32_t id);
uint32_t spinCount(OvHwnd page, uint32_t id);

// A TCP socket listening on 127.0.0.1 at a port of the system's choice
// (*port); -1 on failure. The caller closes it.
int listenLoopback(int *port);
// PATH with the build's program directory in front (launchers, dkshell).
std::string pathWithBin();
