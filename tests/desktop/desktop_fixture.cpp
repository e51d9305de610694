// Fixture of the desktop tests (see desktop_fixture.h).
#include "desktop_fixture.h"

// Derives a class from Telnet whose overrides count calls or force failures before handing on to
// the parent, all steered by this one global record. Each override looks up the parent's procedure
// in the parent method table held in the class data, so the class must have been made before an
// override can run. The fixture's SetUp makes it and then resets the record.
ProbeCounters gProbe;

namespace {

DkObject *gProbeClass;
DkCClassDataStructure gProbeCData;

int probeSetDetails(DkObject *self, const DkProgDetails *details) {
    gProbe.setDetails++;
    auto parent = reinterpret_cast<DkSetProgDetailsFn>(
        dkResolveInTable(gProbeCData.parentMtab, DkProgramClassData.dkSetProgDetails));
    int ok = parent(self, details);
    if (gProbe.onSetDetails) {
        // The hook is taken out before it is called, so it runs once, and a hook that sets details
        // itself does not call itself again.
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
    // With allocsLeft at 2, two calls pass and bring it to 0, and the third returns null; a
    // negative count is not lowered and so sets no limit.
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

void DesktopTest::SetUp() {
    OvTempEnv::SetUp();
    startShell("desktop/hostlink");
    // A fatal failure inside a called function returns from that function alone, so SetUp has to
    // ask for it and stop here.
    ASSERT_FALSE(HasFatalFailure());
    DkObject *cls = TelnetNewClass(0, 0);
    ASSERT_NE(cls, nullptr);
    dkclsInitData(cls);
    ASSERT_NE(probeClass(), nullptr);
    gProbe = ProbeCounters();
}
