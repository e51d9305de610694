// The object runtime: class building, tokens, overrides, parent calls,
// look-ups by name and version, instance data, errors.
#include <stdint.h>

#include "desktop_fixture.h"

namespace {

// Both classes below register sizeof(Rec) as their instance data, so one RtDerived object carries
// two of these, one for each level.
struct Rec {
    int32_t a, b;
};
// Set once each class is ready; dkDataOf needs the token to pick the record of that level.
DkDataToken gBaseData, gDerivedData;
// derivedTwo receives only the object, so the parent's table has to reach it through this global,
// filled before the first call.
const DkMethodTable *gDerivedParent;

typedef int (*IntFn)(DkObject *);
int baseOne(DkObject *) { return 1; }
int baseTwo(DkObject *) { return 2; }
// Takes the token from the object's own class but resolves it in the parent's table, which yields
// baseTwo: 20 + 2 = 22. Resolving through the object would find derivedTwo again and never end.
int derivedTwo(DkObject *self) {
    // Parent call through the parent's table, plus one.
    auto parent = reinterpret_cast<IntFn>(dkResolveInTable(gDerivedParent, dkTokenByName(dkClassOf(self), "two")));
    return 20 + parent(self);
}

// The cast must be undone to IntFn before a call, as the test does with each resolved method.
DkMethodProc proc(IntFn f) {
    return reinterpret_cast<DkMethodProc>(f);
}

using DkRuntime = DesktopTest;

TEST_F(DkRuntime, ClassesTokensAndParentCalls) {
    DkObject *meta = dkRootMetaclass();
    DkObject *base = dkClassCreate(meta);
    ASSERT_TRUE(dkClassInit(base, "RtBase", dkRootClass(), sizeof(Rec), 2, 3, 4));
    DkToken one = dkClassAddMethod(base, "one", "----", proc(baseOne), dkRedispatchStub, dkApplyStub);
    DkToken two = dkClassAddMethod(base, "two", "----", proc(baseTwo), dkRedispatchStub, dkApplyStub);
    ASSERT_TRUE(one != nullptr && two != nullptr);
    capturePrint(true);
    // The class announced two methods and has both, so a third is refused.
    EXPECT_EQ(dkClassAddMethod(base, "three", "", proc(baseOne), nullptr, nullptr), nullptr);   // not announced
    EXPECT_EQ(dkLastError(), DK_ERROR_BAD_CLASS);
    EXPECT_EQ(dkFindClass("RtBase", 0, 0), nullptr);    // not ready yet
    ASSERT_TRUE(dkClassReady(base));
    gBaseData = dkClassDataToken(base);

    DkObject *derived = dkClassCreate(meta);
    ASSERT_TRUE(dkClassInit(derived, "RtDerived", base, sizeof(Rec), 0, 1, 0));
    // Drops the DK_ERROR_BAD_CLASS left from above, so the next code can only come from the
    // override.
    dkClearError();
    EXPECT_FALSE(dkClassOverride(derived, "missing", proc(baseOne)));
    EXPECT_EQ(dkLastError(), DK_ERROR_NO_METHOD);
    ASSERT_TRUE(dkClassOverride(derived, "two", proc(derivedTwo)));
    gDerivedParent = dkClassParentTable(derived);
    ASSERT_TRUE(dkClassReady(derived));
    gDerivedData = dkClassDataToken(derived);

    // The class is version 3.4. Major 0 finds it too, while a higher minor (3.5) or another major
    // (2.0) does not.
    EXPECT_EQ(dkFindClass("RtBase", 3, 4), base);
    EXPECT_EQ(dkFindClass("RtBase", 0, 1), base);
    EXPECT_EQ(dkFindClass("RtBase", 3, 5), nullptr);
    EXPECT_EQ(dkFindClass("RtBase", 2, 0), nullptr);
    EXPECT_TRUE(dkClassIsA(derived, base));
    EXPECT_FALSE(dkClassIsA(base, derived));

    DkObject *b = dkNew(base);
    DkObject *d = dkNew(derived);
    EXPECT_EQ(reinterpret_cast<IntFn>(dkResolve(b, two))(b), 2);
    EXPECT_EQ(reinterpret_cast<IntFn>(dkResolve(d, two))(d), 22);
    EXPECT_EQ(reinterpret_cast<IntFn>(dkResolve(d, one))(d), 1);
    EXPECT_EQ(reinterpret_cast<IntFn>(dkResolveByName(d, "two"))(d), 22);
    EXPECT_EQ(dkResolveByName(d, "nothing"), nullptr);
    // The stub does the look-up itself from object and token, so it must reach the override as
    // well.
    EXPECT_EQ(static_cast<int>(dkRedispatchStub(d, two, 0)), 22);
    // A token of another branch does not resolve.
    EXPECT_EQ(dkResolve(b, TelnetClassData.DoOurSave), nullptr);

    // Each level's record is its own and starts zeroed.
    Rec *baseRec = static_cast<Rec *>(dkDataOf(d, gBaseData));
    Rec *ownRec = static_cast<Rec *>(dkDataOf(d, gDerivedData));
    EXPECT_NE(baseRec, ownRec);
    EXPECT_EQ(baseRec->a | baseRec->b | ownRec->a | ownRec->b, 0);
    // b is the last field of one record and a the first of the other, so records overlapping by
    // one field would show here.
    baseRec->b = 7;
    EXPECT_EQ(ownRec->a, 0);
    dkFree(b);
    dkFree(d);
}

TEST_F(DkRuntime, RaisedErrorsReachTheHandler) {
    // Static, because only a lambda without captures converts to the plain function pointer the
    // handler needs.
    static int seen;
    dkSetErrorHandler([](int code) { seen = code; });
    dkRaiseError(20219);
    EXPECT_EQ(seen, 20219);
    EXPECT_EQ(dkLastError(), 20219);
    // With no handler set, the message goes to stderr, which is captured apart from the print
    // routine.
    dkSetErrorHandler(nullptr);
    capturePrint(true);
    testing::internal::CaptureStderr();
    dkRaiseError(20079);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "object runtime error 20079: a class was asked for with a version its library does not offer\n");
    // The print routine gets only what a method prints itself.
    EXPECT_EQ(gPrinted, "");
    TelnetNewClass(2, 0);
    EXPECT_EQ(gPrinted, "TelnetNewClass: Error, bad version numbers.\n");
}

}  // namespace
