// Fixture of the desktop tests (see desktop_fixture.h).
#include "desktop_fixture.h"

ProbeCounters gProbe;
std::string gPrinted;

namespace {

DkObject *gProbeClass;
DkCClassDataStructure gProbeCData;

int probeSetDetails(DkObject *self, const DkProgDetails *details) {
    gProbe.setDetails++;
    auto parent = reinterpret_cast<DkSetProgDetailsFn>(
        dkResolveInTable(gProbeCData.parentMtab, DkProgramClassData.dkSetProgDetails));
    int ok = parent(self, details);
    if (gProbe.onSetDetails) {
        auto hook = gProbe.onSetDetails;
        gProbe.onSetDetails = nullptr;
        hook(self);
    }
    return ok;
}

int probeSaveImmediate(DkObject *self) {
    gProbe.saves++;
    auto parent = reinterpret_cast<DkSaveImmediateFn>(
        dkResolveInTable(gProbeCData.parentMtab, DkProgramClassData.dkSaveImmediate));
    return parent(self);
}

void *probeAllocMem(DkObject *self, uint32_t size) {
    if (gProbe.allocsLeft == 0) {
        return nullptr;
    }
    if (gProbe.allocsLeft > 0) {
        gProbe.allocsLeft--;
    }
    auto parent = reinterpret_cast<DkAllocMemFn>(dkResolveInTable(gProbeCData.parentMtab, DkProgramClassData.dkAllocMem));
    return parent(self, size);
}

int probeQueryDetails(DkObject *self, DkProgDetails *details, uint32_t *size) {
    if (gProbe.failQuery) {
        return 0;
    }
    auto parent = reinterpret_cast<DkQueryProgDetailsFn>(
        dkResolveInTable(gProbeCData.parentMtab, DkProgramClassData.dkQueryProgDetails));
    return parent(self, details, size);
}

void printInto(const char *text) {
    gPrinted += text;
}

}  // namespace

DkObject *probeClass() {
    static const DkclMethod overrides[] = {
        {"dkSetProgDetails", reinterpret_cast<DkMethodProc>(probeSetDetails)},
        {"dkSaveImmediate", reinterpret_cast<DkMethodProc>(probeSaveImmediate)},
        {"dkAllocMem", reinterpret_cast<DkMethodProc>(probeAllocMem)},
        {"dkQueryProgDetails", reinterpret_cast<DkMethodProc>(probeQueryDetails)},
    };
    DkToken none[1];
    DkclClassSpec desc = {"TelnetProbe", "TelnetProbeNewClass", 1, 0, TelnetNewClass, "Telnet", 1, 2,
                          nullptr, nullptr, 0, nullptr, 0, overrides, 4, none, &gProbeClass, &gProbeCData};
    return dkclNewClass(&desc, 0, 0);
}

void capturePrint(bool on) {
    gPrinted.clear();
    dkSetPrintRoutine(on ? printInto : nullptr);
}

void DesktopTest::SetUp() {
    OvTempEnv::SetUp();
    setenv("ORVANE_HELP", ovSrc("desktop/hostlink").c_str(), 1);
    ASSERT_TRUE(dkShellStart());
    DkObject *cls = TelnetNewClass(0, 0);
    ASSERT_NE(cls, nullptr);
    dkclsInitData(cls);
    ASSERT_NE(probeClass(), nullptr);
    dkSetTraceLevel(0);
    gProbe = ProbeCounters();
}

void DesktopTest::TearDown() {
    capturePrint(false);
    dkSetTraceLevel(0);
    dkShellEnd();
    OvTempEnv::TearDown();
}

int64_t DesktopTest::makeObject(DkObject *cls, const char *exe, uint32_t category, const char *params,
                                uint32_t style, const char *title) {
    DkObject *obj = dkShellCreateObject(cls, title, style);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) {
        return 0;
    }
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
    int64_t id = dkShellObjectId(obj);
    dkShellFreeObject(obj);
    return id;
}

DkObject *DesktopTest::restore(int64_t id) {
    DkObject *obj = dkShellRestoreObject(id);
    EXPECT_NE(obj, nullptr) << "object " << id;
    return obj;
}

StoredRow DesktopTest::row(int64_t id) {
    StoredRow out;
    DkStoredObject r;
    DkStore *store = dkStoreOpen();
    if (store != nullptr && dkStoreReadObject(store, id, &r)) {
        out = {r.className, r.title, r.executable, r.parameters, r.style, r.category};
        dkStoreFreeObject(&r);
    } else {
        ADD_FAILURE() << "no stored object " << id;
    }
    dkStoreClose(store);
    return out;
}

int DesktopTest::doOurSave(DkObject *obj) {
    auto fn = reinterpret_cast<TelnetDoOurSaveFn>(dkResolve(obj, TelnetClassData.DoOurSave));
    return fn != nullptr ? fn(obj) : -1;
}
