// Restoring a Telnet object from its stored program details and writing them
// back with DoOurSave, through the real desktop store.
#include <string.h>

#include "desktop_fixture.h"

namespace {

// Checks both directions between a stored parameter string and the TelnetData record in an
// object's instance data. The restoring tests go from executable, category and string to the
// record, while those built on TelnetSave edit a live record, run DoOurSave and compare the row
// left in the store. gProbe is shared state between them: its counters tell an update of the
// details from a plain save, and its switches make steps of a restore fail. The last tests cover
// restores that break off partway.
class TelnetState : public DesktopTest {
protected:
    DkObject *telnet() { return TelnetClassData.classObject; }
    // Restores an object stored with these details and returns a copy of
    // its instance data.
    TelnetData restored(const char *exe, uint32_t category, const char *params) {
        int64_t id = makeObject(telnet(), exe, category, params);
        DkObject *obj = restore(id);
        // Zeroed so that a failed restore comes back with validSize 0, which the callers' checks
        // against sizeof(TelnetData) then catch.
        TelnetData t = {};
        if (obj != nullptr) {
            // The record lives in the object, so it has to be copied out before the object is
            // freed.
            memcpy(&t, dkDataOf(obj, TelnetCClassData.instanceDataToken), sizeof t);
            dkShellFreeObject(obj);
        }
        return t;
    }
};

// Executable and category choose the session type together with -s: HOSTTERM.EXE gives 1 for
// category 2 and 2 for category 1, HOSTTERMW.EXE gives 0. In "-p -c XLT8859 hostA hostB" the word
// after -p starts with a dash, so port stays empty, -c takes XLT8859, hostA becomes the host and
// hostB is ignored. In "-k +7 -w x -h -3 h" the sign is accepted, x counts as 0, and -3 is not
// taken as a value for -h.
TEST_F(TelnetState, RestoreReadsTheParameterString) {
    struct Case {
        const char *exe;
        uint32_t category;
        const char *params;
        int32_t session, keyboard, rows, cols;
        const char *host, *port, *codePage, *logFile, *termType;
    } cases[] = {
        {"HOSTTERM.EXE", 2, "-s -k 3 -l C:\\LOG.TXT myhost", 1, 3, 0, 0, "myhost", "", "", "C:\\LOG.TXT", ""},
        {"HOSTTERM.EXE", 1, "-s myhost", 2, 0, 0, 0, "myhost", "", "", "", ""},
        {"HOSTTERMW.EXE", 3, " myhost", 0, 0, 0, 0, "myhost", "", "", "", ""},
        // An option without a value is dropped and the next word examined.
        {"HOSTTERMW.EXE", 3, "-p -c XLT8859 hostA hostB", 0, 0, 0, 0, "hostA", "", "XLT8859", "", ""},
        // Only the second character names the option.
        {"HOSTTERMW.EXE", 3, "-kx 5", 0, 5, 0, 0, "", "", "", "", ""},
        {"HOSTTERMW.EXE", 3, "-w 132 -h 43 -t vt220 -p 23 h", 0, 0, 43, 132, "h", "23", "", "", "vt220"},
        {"HOSTTERMW.EXE", 3, "-k +7 -w x -h -3 h", 0, 7, 0, 0, "h", "", "", "", ""},
        {"HOSTTERMW.EXE", 3, "  -s   -q  h  -l", 0, 0, 0, 0, "h", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params);
        TelnetData t = restored(c.exe, c.category, c.params);
        // validSize marks a record that the restore has initialised; DoOurSave relies on it before
        // it builds any details.
        EXPECT_EQ(t.validSize, sizeof(TelnetData));
        EXPECT_EQ(t.sessionType, c.session);
        EXPECT_EQ(t.keyboard, c.keyboard);
        EXPECT_EQ(t.rows, c.rows);
        EXPECT_EQ(t.cols, c.cols);
        EXPECT_STREQ(t.host, c.host);
        EXPECT_STREQ(t.port, c.port);
        EXPECT_STREQ(t.codePage, c.codePage);
        EXPECT_STREQ(t.logFile, c.logFile);
        EXPECT_STREQ(t.termType, c.termType);
    }
}

// The executable name must match exactly, including case and length. Otherwise the parameters are
// not read at all, although category 2 and the string would give a full record under HOSTTERM.EXE.
TEST_F(TelnetState, OtherExecutablesRestoreEmpty) {
    for (const char *exe : {"hostterm.exe", "HOSTTERM.EX", "CMD.EXE", ""}) {
        SCOPED_TRACE(exe);
        TelnetData t = restored(exe, 2, "-s -k 3 myhost");
        TelnetData empty = {};
        empty.validSize = sizeof(TelnetData);
        // Comparing whole records also covers the bytes behind each string's terminator, so
        // leftovers from a partly parsed string would show up.
        EXPECT_EQ(memcmp(&t, &empty, sizeof t), 0);
    }
}

// An overlong value loses its tail, and the tail is not taken for the next word: were the rest of
// the 20 t's read as a word of its own, it would become the host, which here must still be the
// first 99 of the 150 h's.
TEST_F(TelnetState, LongValuesAreCutAtTheirFields) {
    std::string host(150, 'h');
    std::string log(300, 'l');
    std::string params = "-t " + std::string(20, 't') + " -p " + std::string(30, 'p') + " -c CODEPAGE9 -f CONFIGFI9" +
                         " -l " + log + " -d " + log + " -e " + std::string(120, 'e') + " " + host;
    TelnetData t = restored("HOSTTERMW.EXE", 3, params.c_str());
    EXPECT_EQ(std::string(t.host), host.substr(0, 99));
    EXPECT_EQ(strlen(t.termType), 11u);
    EXPECT_EQ(strlen(t.port), 19u);
    EXPECT_STREQ(t.codePage, "CODEPAGE");
    EXPECT_STREQ(t.configFile, "CONFIGFI");
    EXPECT_EQ(strlen(t.logFile), 259u);
    EXPECT_EQ(strlen(t.traceFile), 259u);
    EXPECT_EQ(strlen(t.environment), 99u);
}

// Sets fields of a restored object, saves it and returns the stored row.
class TelnetSave : public TelnetState {
protected:
    StoredRow saved(const std::function<void(TelnetData *)> &edit, uint32_t style = 0) {
        // The empty executable makes the record restore empty, so edit starts from zeroed fields
        // with only validSize set, and the stored parameters can only come from the save.
        int64_t id = makeObject(probeClass(), "", 0, "", style);
        DkObject *obj = restore(id);
        if (obj == nullptr) {
            return {};
        }
        edit(static_cast<TelnetData *>(dkDataOf(obj, TelnetCClassData.instanceDataToken)));
        // The new title shows whether the object was saved at all, even in cases where the program
        // details are left alone.
        dkSetTitle(obj, "Renamed");
        doOurSave(obj);
        dkShellFreeObject(obj);
        // Read back from the store after the object is gone, so the result holds what was written
        // and not what was in memory.
        return row(id);
    }
};

// The order is -s, -k, -l, -d, -c, -f, -p, the size, -e and the host. Every piece but -s brings
// its own leading space, which is why a windowed client with only a host stores " myhost". The
// session type picks the program: 1 and 2 give HOSTTERM.EXE with category 2 and 1, and 0 gives
// HOSTTERMW.EXE with category 3.
TEST_F(TelnetSave, WritesTheTenPiecesInOrder) {
    struct Case {
        const char *what;
        std::function<void(TelnetData *)> edit;
        const char *exe;
        uint32_t category;
        const char *params;
    } cases[] = {
        {"text window, nothing set", [](TelnetData *t) { t->sessionType = 1; }, "HOSTTERM.EXE", 2, "-s"},
        {"full screen, nothing set", [](TelnetData *t) { t->sessionType = 2; }, "HOSTTERM.EXE", 1, "-s"},
        {"windowed client, host only", [](TelnetData *t) { strcpy(t->host, "myhost"); }, "HOSTTERMW.EXE", 3,
         " myhost"},
        {"43 x 132", [](TelnetData *t) { t->rows = 43; t->cols = 132; strcpy(t->host, "h"); }, "HOSTTERMW.EXE",
         3, " -w 132 -h 43 h"},
        {"25 x 80 writes no size", [](TelnetData *t) { t->rows = 25; t->cols = 80; t->keyboard = 1; },
         "HOSTTERMW.EXE", 3, " -k 1"},
        {"every piece",
         [](TelnetData *t) {
             t->sessionType = 1;
             t->keyboard = 3;
             strcpy(t->logFile, "L.LOG");
             strcpy(t->traceFile, "T.TRC");
             strcpy(t->codePage, "XLT8859");
             strcpy(t->configFile, "CFG");
             strcpy(t->port, "23");
             strcpy(t->termType, "vt220");   // never written
             // The size is left out only for the pair 25 x 80. One differing number is enough to
             // write both, so 50 rows with 80 columns give "-w 80 -h 50".
             t->rows = 50;
             t->cols = 80;
             strcpy(t->environment, "TERM=vt100;A=1");
             strcpy(t->host, "host.example");
         },
         "HOSTTERM.EXE", 2, "-s -k 3 -l L.LOG -d T.TRC -c XLT8859 -f CFG -p 23 -w 80 -h 50 -e TERM=vt100;A=1 host.example"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counters add up over saves, so they start afresh for each case to make the expected
        // count of 1 hold.
        gProbe = ProbeCounters();
        StoredRow r = saved(c.edit);
        EXPECT_EQ(r.executable, c.exe);
        EXPECT_EQ(r.category, c.category);
        EXPECT_EQ(r.parameters, c.params);
        EXPECT_EQ(r.title, "Renamed");
        EXPECT_EQ(gProbe.setDetails, 1);
        EXPECT_EQ(gProbe.saves, 1);
    }
}

// With session type 0 and no field set, there is no piece to write. The details are then not
// touched, so the stored executable stays empty instead of becoming HOSTTERMW.EXE.
TEST_F(TelnetSave, EmptyStringWritesNoDetailsButSaves) {
    StoredRow r = saved([](TelnetData *) {});
    EXPECT_EQ(gProbe.setDetails, 0);
    EXPECT_EQ(gProbe.saves, 1);
    EXPECT_EQ(r.executable, "");
    EXPECT_EQ(r.title, "Renamed");      // the save happened
}

TEST_F(TelnetSave, UninitialisedRecordOnlySaves) {
    // Host and session type would give "-s h", so the empty parameters show that validSize 0 alone
    // stops the update.
    StoredRow r = saved([](TelnetData *t) { t->validSize = 0; strcpy(t->host, "h"); t->sessionType = 1; });
    EXPECT_EQ(gProbe.setDetails, 0);
    EXPECT_EQ(gProbe.saves, 1);
    EXPECT_EQ(r.parameters, "");
}

// A template is neither updated nor saved: even the title set just before the call stays out of
// the store.
TEST_F(TelnetSave, TemplateChangesNothing) {
    StoredRow r = saved([](TelnetData *t) { strcpy(t->host, "h"); }, DK_STYLE_TEMPLATE);
    EXPECT_EQ(gProbe.setDetails, 0);
    EXPECT_EQ(gProbe.saves, 0);
    EXPECT_EQ(r.title, "Host A");
    EXPECT_EQ(r.parameters, "");
}

// Saving replaces a size of 0 x 0 in the live record by 25 x 80. Since that pair writes no -w or
// -h, the stored string is still " h".
TEST_F(TelnetSave, ZeroSizeIsStoredBackAsTwentyFiveByEighty) {
    int64_t id = makeObject(telnet(), "HOSTTERMW.EXE", 3, " h");
    DkObject *obj = restore(id);
    ASSERT_NE(obj, nullptr);
    doOurSave(obj);
    auto *t = static_cast<TelnetData *>(dkDataOf(obj, TelnetCClassData.instanceDataToken));
    EXPECT_EQ(t->rows, 25);
    EXPECT_EQ(t->cols, 80);
    dkShellFreeObject(obj);
    EXPECT_EQ(row(id).parameters, " h");
}

// The hook runs b's save in the middle of a's update. That gives one setDetails, from a, but two
// saves, and b's new host stays in memory until b is saved again on its own.
TEST_F(TelnetSave, BusyFlagMakesASecondObjectOnlySave) {
    int64_t first = makeObject(probeClass(), "HOSTTERMW.EXE", 3, " one");
    int64_t second = makeObject(probeClass(), "HOSTTERMW.EXE", 3, " two");
    DkObject *a = restore(first);
    DkObject *b = restore(second);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    strcpy(static_cast<TelnetData *>(dkDataOf(b, TelnetCClassData.instanceDataToken))->host, "changed");
    // While a builds its details, b's DoOurSave skips the update.
    gProbe.onSetDetails = [&](DkObject *) { doOurSave(b); };
    doOurSave(a);
    EXPECT_EQ(gProbe.setDetails, 1);
    EXPECT_EQ(gProbe.saves, 2);
    EXPECT_EQ(row(second).parameters, " two");
    // Once a is done, b updates normally.
    doOurSave(b);
    EXPECT_EQ(row(second).parameters, " changed");
    dkShellFreeObject(a);
    dkShellFreeObject(b);
}

// The string is 812 characters long: 751 from the seven text fields and 61 from the switches,
// spaces and numbers. Both building and parsing must cope with that length without cutting a field
// that is exactly full.
TEST_F(TelnetSave, LongestSettingsRoundTrip) {
    TelnetData want = {};
    StoredRow r = saved([&](TelnetData *t) {
        t->sessionType = 2;
        t->keyboard = 15;
        // The memset calls write no terminator; they rely on the zeroed record that the restore
        // left behind.
        memset(t->host, 'h', 99);
        memset(t->port, 'p', 19);
        memset(t->codePage, 'c', 8);
        memset(t->configFile, 'f', 8);
        memset(t->logFile, 'l', 259);
        memset(t->traceFile, 'd', 259);
        memset(t->environment, 'e', 99);
        t->rows = 2147483647;
        t->cols = 2147483647;
        // Taken before DoOurSave runs, so the comparison is against the settings as edited.
        // termType stays empty here because it is never written and could not come back.
        want = *t;
    });
    EXPECT_GT(r.parameters.size(), 800u);
    TelnetData back = restored(r.executable.c_str(), r.category, r.parameters.c_str());
    EXPECT_EQ(memcmp(&back, &want, sizeof back), 0) << r.parameters;
}

}  // namespace

namespace {

// Losing the stored details does not fail the restore. The object is still delivered, with
// validSize set and the rest zero, although the stored string would have given session type 1 and
// keyboard 3.
TEST_F(TelnetState, FailedRestoreStepsLeaveAnInitialisedEmptyRecord) {
    struct Case {
        const char *what;
        int allocsLeft;
        bool failQuery;
    } cases[] = {{"query fails", -1, true}, {"allocation fails", 0, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        int64_t id = makeObject(probeClass(), "HOSTTERM.EXE", 2, "-s -k 3 myhost");
        gProbe.allocsLeft = k.allocsLeft;
        gProbe.failQuery = k.failQuery;
        DkObject *obj = restore(id);
        // Reset straight after the restore, so the failure switches cannot affect the free below
        // or the next case's makeObject.
        gProbe = ProbeCounters();
        ASSERT_NE(obj, nullptr);
        TelnetData empty = {};
        empty.validSize = sizeof empty;
        EXPECT_EQ(memcmp(dkDataOf(obj, TelnetCClassData.instanceDataToken), &empty, sizeof empty), 0);
        dkShellFreeObject(obj);
    }
}

// Unlike a failed query of the details, a failure in the parent class makes dkRestoreState return
// false. validSize stays 0, the state in which DoOurSave writes no details.
TEST_F(TelnetState, FailedParentRestoreFailsTheRestore) {
    // Never stored: the program class has no row to read.
    DkObject *obj = dkNew(TelnetClassData.classObject);
    ASSERT_NE(obj, nullptr);
    EXPECT_FALSE(dkRestoreState(obj, 0));
    EXPECT_EQ(static_cast<TelnetData *>(dkDataOf(obj, TelnetCClassData.instanceDataToken))->validSize, 0u);
    dkShellFreeObject(obj);
}

}  // namespace
