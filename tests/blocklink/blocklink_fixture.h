// Fixture of the blocklink tests: the shared desktop test support with the
// TN3270 class started.
#pragma once
#include "blocklink.h"
#include "dktest.h"

class BlockTest : public DkTest {
protected:
    void SetUp() override;

    DkObject *cls() const { return cls_; }
    using DkTest::makeObject;
    // A stored TN3270 object with the given program details; returns its id.
    int64_t makeObject(const char *exe, uint32_t category, const char *params, uint32_t style = 0,
                       const char *title = "Host A") {
        return makeObject(cls_, exe, category, params, style, title);
    }
    using DkTest::doOurSave;
    int doOurSave(DkObject *obj) { return doOurSave(obj, TN3270ClassData.DoOurSave); }

private:
    DkObject *cls_ = nullptr;
};
