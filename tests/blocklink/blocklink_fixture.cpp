// Fixture of the blocklink tests (see blocklink_fixture.h).
#include "blocklink_fixture.h"

#include <stdlib.h>

std::string gPrinted;

namespace {

void printInto(const char *text) {
    gPrinted += text;
}

struct ScriptCtx {
    BlockTest *test;
    const std::function<void(OvHwnd, OvHwnd)> *script;
    std::vector<MsgBoxSeen> *boxes;
    int depth;
};

void onFrame(OvHwnd frame, void *ctx) {
    ScriptCtx *c = static_cast<ScriptCtx *>(ctx);
    uint32_t style = 0;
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
        ovUserAnswer(frame, OV_MBID_OK);
        return;
    }
    if (c->depth++ == 0) {
        (*c->script)(frame, dkShellSettingsNotebook(frame));
    }
}

}  // namespace

void capturePrint(bool on) {
    gPrinted.clear();
    dkSetPrintRoutine(on ? printInto : nullptr);
}

void BlockTest::SetUp() {
    OvTempEnv::SetUp();
    setenv("ORVANE_HELP", ovSrc("desktop/blocklink").c_str(), 1);
    ASSERT_TRUE(dkShellStart());
    cls_ = TN3270NewClass(0, 0);
    ASSERT_NE(cls_, nullptr);
    dkclsInitData(cls_);
    dkSetTraceLevel(0);
}

void BlockTest::TearDown() {
    ovScriptSet(nullptr, nullptr);
    capturePrint(false);
    dkSetTraceLevel(0);
    dkShellEnd();
    OvTempEnv::TearDown();
}

int64_t BlockTest::makeObject(const char *exe, uint32_t category, const char *params, uint32_t style,
                              const char *title) {
    DkObject *obj = dkShellCreateObject(cls_, title, style);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) {
        return 0;
    }
    DkProgDetails d = {};
    d.size = sizeof d;
    d.category = category;
    d.executable = exe;
    d.parameters = params;
    // The program class's own version, as another program would have set them.
    auto set = reinterpret_cast<DkSetProgDetailsFn>(
        dkResolveInTable(dkClassTable(DkProgramClassData.classObject), DkProgramClassData.dkSetProgDetails));
    EXPECT_TRUE(set(obj, &d));
    EXPECT_TRUE(dkSaveState(obj));
    int64_t id = dkShellObjectId(obj);
    dkShellFreeObject(obj);
    return id;
}

DkObject *BlockTest::restore(int64_t id) {
    DkObject *obj = dkShellRestoreObject(id);
    EXPECT_NE(obj, nullptr) << "object " << id;
    return obj;
}

StoredRow BlockTest::row(int64_t id) {
    StoredRow out;
    DkStoredObject r;
    DkStore *store = dkStoreOpen();
    if (store != nullptr && dkStoreReadObject(store, id, &r)) {
        out = {r.className, r.title, r.executable, r.parameters, r.style, r.category, r.placementFlags,
               r.placementBehind};
        dkStoreFreeObject(&r);
    } else {
        ADD_FAILURE() << "no stored object " << id;
    }
    dkStoreClose(store);
    return out;
}

int BlockTest::doOurSave(DkObject *obj) {
    auto fn = reinterpret_cast<TN3270DoOurSaveFn>(dkResolve(obj, TN3270ClassData.DoOurSave));
    return fn != nullptr ? fn(obj) : -1;
}

void BlockTest::runSettings(DkObject *obj, const std::function<void(OvHwnd, OvHwnd)> &script) {
    boxes_.clear();
    ScriptCtx ctx = {this, &script, &boxes_, 0};
    ovScriptSet(onFrame, &ctx);
    dkShellOpenSettings(obj);
    ovScriptSet(nullptr, nullptr);
}

OvHwnd BlockTest::page(OvHwnd nb, uint32_t index) {
    uint32_t id = ovNbQueryPageId(nb, index);
    ovUserSelectPage(nb, id);
    return dkShellPageDialog(nb, id);
}

std::string textOf(OvHwnd page, uint32_t id) {
    char buf[512];
    ovWinQueryText(ovWinFromId(page, id), buf, sizeof buf);
    return buf;
}

bool checked(OvHwnd page, uint32_t id) {
    return ovBtnQueryCheck(ovWinFromId(page, id));
}

bool enabled(OvHwnd page, uint32_t id) {
    return ovWinIsEnabled(ovWinFromId(page, id));
}
