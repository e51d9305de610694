// Test support of the terminal-object class libraries (see dktest.h).
#include "dktest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs a desktop shell for one test, moves objects in and out of its store, and plays the user of
// a settings notebook. startShell has to come before the object helpers, and TearDown takes the
// hooks out before it ends the shell. While runSettings is active, onFrame receives the opened
// frames, runs the test's script once and gathers message boxes into the fixture. The free
// functions below read controls and prepare sockets and paths.
std::string gPrinted;

namespace {

// The print routine gets just the text and no context pointer, so the output has to be collected
// in a global.
void printInto(const char *text) {
    gPrinted += text;
}

// State of one runSettings call. It lives on that call's stack, so the script hook must be removed
// before the call returns.
struct ScriptCtx {
    const NotebookScript *script;
    std::vector<MsgBoxSeen> *boxes;
    bool ran;
};

// The notebook frame runs the script; message boxes opened from inside it
// are recorded and answered.
void onFrame(OvHwnd frame, void *ctx) {
    ScriptCtx *c = static_cast<ScriptCtx *>(ctx);
    uint32_t style = 0;
    // This test comes before the check of ran, because a box opened by the script arrives when ran
    // is already true and still has to be answered.
    if (ovMsgBoxQuery(frame, &style)) {
        MsgBoxSeen b;
        char buf[256];
        ovWinQueryText(frame, buf, sizeof buf);
        b.title = buf;
        ovWinQueryText(ovWinFromId(frame, OV_MBCTL_TEXT), buf, sizeof buf);
        b.text = buf;
        b.id = ovWinQueryId(frame);
        b.style = style;
        c->boxes->push_back(b);
        // Title, text and id are read before the answer, as the box may be gone after it.
        ovUserAnswer(frame, OV_MBID_OK);
        return;
    }
    if (c->ran) {
        return;
    }
    // Set before the script is called, so a frame callback that arrives while the script is
    // working does not start it again.
    c->ran = true;
    (*c->script)(frame, dkShellSettingsNotebook(frame));
    ovDlgDismiss(frame, OV_DID_OK);
}

}  // namespace

void capturePrint(bool on) {
    // Clears on switching off as well, so a test must read gPrinted before it ends the capture.
    gPrinted.clear();
    dkSetPrintRoutine(on ? printInto : nullptr);
}

void DkTest::startShell(const char *helpDir) {
    // The help path must be in the environment before the shell starts.
    setenv("ORVANE_HELP", ovSrc(helpDir).c_str(), 1);
    // A failed ASSERT only leaves this function; the calling test goes on unless it checks for
    // fatal failures itself.
    ASSERT_TRUE(dkShellStart());
    dkSetTraceLevel(0);
}

void DkTest::TearDown() {
    ovScriptSet(nullptr, nullptr);
    capturePrint(false);
    dkSetTraceLevel(0);
    dkShellEnd();
    // The base class comes last, since the shell has to end while its temporary environment still
    // stands.
    OvTempEnv::TearDown();
}

int64_t DkTest::makeObject(DkObject *cls, const char *exe, uint32_t category, const char *params,
                           uint32_t style, const char *title) {
    DkObject *obj = dkShellCreateObject(cls, title, style);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) {
        return 0;
    }
    // Zeroed first, so details not set below reach the store as null or 0.
    DkProgDetails d = {};
    d.size = sizeof d;
    d.category = category;
    d.executable = exe;
    d.parameters = params;
    // The program class's own version: a class's override must not see this.
    auto set = reinterpret_cast<DkSetProgDetailsFn>(
        dkResolveInTable(dkClassTable(DkProgramClassData.classObject), DkProgramClassData.dkSetProgDetails));
    EXPECT_TRUE(set(obj, &d));
    EXPECT_TRUE(dkSaveState(obj));
    // The id is fetched while the object still exists; afterwards it is the caller's only way to
    // reach the stored copy.
    int64_t id = dkShellObjectId(obj);
    dkShellFreeObject(obj);
    return id;
}

DkObject *DkTest::restore(int64_t id) {
    DkObject *obj = dkShellRestoreObject(id);
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // callers have to test for null.
    EXPECT_NE(obj, nullptr) << "object " << id;
    return obj;
}

StoredRow DkTest::row(int64_t id) {
    StoredRow out;
    DkStoredObject r;
    DkStore *store = dkStoreOpen();
    if (store != nullptr && dkStoreReadObject(store, id, &r)) {
        // The values follow the member order of StoredRow. The strings are copied here, before
        // dkStoreFreeObject releases the row.
        out = {r.className, r.title, r.executable, r.parameters, r.style, r.category, r.placementFlags,
               r.placementBehind};
        dkStoreFreeObject(&r);
    } else {
        ADD_FAILURE() << "no stored object " << id;
    }
    dkStoreClose(store);
    return out;
}

int DkTest::doOurSave(DkObject *obj, DkToken token) {
    // Resolved through the object's own class, so an override in a derived class is the one that
    // runs. An unresolved token gives -1.
    auto fn = reinterpret_cast<int (*)(DkObject *)>(dkResolve(obj, token));
    return fn != nullptr ? fn(obj) : -1;
}

uint32_t DkTest::runSettings(DkObject *obj, const NotebookScript &script, bool *ran) {
    // Boxes from an earlier run are dropped, so boxes_ describes the latest run only.
    boxes_.clear();
    ScriptCtx ctx = {&script, &boxes_, false};
    ovScriptSet(onFrame, &ctx);
    uint32_t rc = dkShellOpenSettings(obj);
    ovScriptSet(nullptr, nullptr);
    if (ran != nullptr) {
        *ran = ctx.ran;
    }
    return rc;
}

OvHwnd DkTest::page(OvHwnd nb, uint32_t index) {
    uint32_t id = ovNbQueryPageId(nb, index);
    // The page is selected first, as a user would open it, and only then is its dialog asked for.
    ovUserSelectPage(nb, id);
    return dkShellPageDialog(nb, id);
}

OvHwnd at(OvHwnd page, uint32_t id) {
    return ovWinFromId(page, id);
}

std::string textOf(OvHwnd page, uint32_t id) {
    char buf[1024];
    ovWinQueryText(ovWinFromId(page, id), buf, sizeof buf);
    return buf;
}

std::string spinTextOf(OvHwnd page, uint32_t id) {
    char buf[64];
    ovSpinQueryText(ovWinFromId(page, id), buf, sizeof buf);
    return buf;
}

bool checked(OvHwnd page, uint32_t id) {
    return ovBtnQueryCheck(ovWinFromId(page, id));
}

bool enabled(OvHwnd page, uint32_t id) {
    return ovWinIsEnabled(ovWinFromId(page, id));
}

int32_t spinValue(OvHwnd page, uint32_t id) {
    return ovSpinQueryValue(ovWinFromId(page, id));
}

uint32_t spinCount(OvHwnd page, uint32_t id) {
    return ovSpinQueryCount(ovWinFromId(page, id));
}

int listenLoopback(int *port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) {
        return -1;
    }
    // The port stays 0, which lets the system pick a free one; getsockname then reports the
    // choice.
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 1) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        // Reached when bind, listen or getsockname fails; the socket is closed here and *port is
        // left unchanged.
        close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

std::string pathWithBin() {
    std::string b = ovBin("dkshell");
    const char *p = getenv("PATH");
    // Cuts the program name off the path, so "/b/bin/dkshell" would give "/b/bin" in front.
    // Nothing is exported; the caller has to set PATH itself.
    return b.substr(0, b.rfind('/')) + ":" + (p != nullptr ? p : "/usr/bin:/bin");
}
