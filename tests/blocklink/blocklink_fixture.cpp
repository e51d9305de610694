// Fixture of the blocklink tests (see blocklink_fixture.h).
#include "blocklink_fixture.h"

void BlockTest::SetUp() {
    OvTempEnv::SetUp();
    startShell("desktop/blocklink");
    ASSERT_FALSE(HasFatalFailure());
    cls_ = TN3270NewClass(0, 0);
    ASSERT_NE(cls_, nullptr);
    dkclsInitData(cls_);
}
