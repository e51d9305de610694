// Fixture of the desktop tests: the shared desktop test support with the
// Telnet class started, and a probe class derived from Telnet that counts
// the program-details writes and save requests of its objects.
#pragma once
#include <functional>

#include "dktest.h"
#include "hostlink.h"

struct ProbeCounters {
    int setDetails = 0;
    int saves = 0;
    std::function<void(DkObject *)> onSetDetails;   // runs inside dkSetProgDetails
    int allocsLeft = -1;        // dkAllocMem calls that succeed; -1 = all
    bool failQuery = false;     // dkQueryProgDetails fails
};
extern ProbeCounters gProbe;

// "TelnetProbe": a Telnet that counts dkSetProgDetails and dkSaveImmediate
// and can make dkAllocMem and dkQueryProgDetails fail.
DkObject *probeClass();

class DesktopTest : public DkTest {
protected:
    void SetUp() override;

    using DkTest::doOurSave;
    // Runs the object's DoOurSave through its method table.
    int doOurSave(DkObject *obj) { return doOurSave(obj, TelnetClassData.DoOurSave); }
};
