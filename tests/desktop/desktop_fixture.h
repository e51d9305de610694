// Fixture of the desktop tests: a scratch desktop store, the shell and the
// Telnet class started, and a probe class derived from Telnet that counts the
// program-details writes and save requests of its objects.
#pragma once
#include <functional>
#include <string>

#include "hostlink.h"
#include "orvane/dkclasslib.h"
#include "orvane/dkprogram.h"
#include "orvane/dkstore.h"
#include "ovtest.h"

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

// Everything printed through the runtime's print routine while captured.
extern std::string gPrinted;
void capturePrint(bool on);

// A stored object's row, copied.
struct StoredRow {
    std::string className, title, executable, parameters;
    uint32_t style = 0, category = 0;
};

class DesktopTest : public OvTempEnv {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored object of cls with the given program details; returns its id.
    int64_t makeObject(DkObject *cls, const char *exe, uint32_t category, const char *params,
                       uint32_t style = 0, const char *title = "Host A");
    // Restores object id (the caller frees it with dkShellFreeObject).
    DkObject *restore(int64_t id);
    // The stored row of object id.
    StoredRow row(int64_t id);
    // Runs the object's DoOurSave through its method table.
    int doOurSave(DkObject *obj);
};
