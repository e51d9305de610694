// The system profile against a real database file per test: value forms,
// names lists, deletes, concurrent writers, and the files it must refuse.
#include <sqlite3.h>
#include <grp.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "orvane/profile.h"
#include "ovtest.h"

namespace {
using Bytes = std::string;  // octets, NULs included

// Asks the size, then reads into a buffer of that size. Should the value grow in between, the read
// reports more data and the pair is repeated, up to 20 times, which the test with concurrent
// writers relies on. A failed size query ends the loop at once with its code.
Bytes query(const char *app, const char *key, OvRc *rcOut = nullptr) {
    OvRc rc = OV_OK;
    Bytes b;
    // Another process may grow the value between the two calls.
    for (int attempt = 0; attempt < 20; attempt++) {
        size_t size = 0;
        rc = ovProfileQuerySize(OV_PROFILE_SYSTEM, app, key, &size);
        b.assign(size, '\0');
        if (rc != OV_OK) {
            break;
        }
        size_t got = size;
        rc = ovProfileQuery(OV_PROFILE_SYSTEM, app, key, b.data(), &got);
        // The value may also have shrunk since the size was asked, so the buffer is cut to the
        // octets actually read.
        b.resize(got);
        if (rc != OV_ERROR_MORE_DATA) {
            break;
        }
    }
    if (rcOut) {
        *rcOut = rc;
    }
    return b;
}

class ProfileTest : public OvTempEnv {};

TEST_F(ProfileTest, ValuesOfEachFormRoundTripOctetForOctet) {
    // These cover NULs inside and at the end, no octets at all, and 70000 octets, more than a
    // 16-bit length could hold.
    struct Case {
        const char *key;
        Bytes value;
    } cases[] = {
        {"binary", Bytes("\x01\x00\x02\xff\x00", 5)},
        {"empty", Bytes()},
        {"large", Bytes(70000, 'x')},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ovProfileWrite(OV_PROFILE_SYSTEM, "APP", c.key, c.value.data(), c.value.size()), OV_OK) << c.key;
    }
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "APP", "text", "45;"), OV_OK);
    ASSERT_EQ(ovProfileWriteInt(OV_PROFILE_SYSTEM, "APP", "number", -12), OV_OK);
    // Read after all the writes, so that a write which disturbed another key would show.
    for (const Case &c : cases) {
        OvRc rc;
        EXPECT_EQ(query("APP", c.key, &rc), c.value) << c.key;
        EXPECT_EQ(rc, OV_OK);
    }
    // A string keeps its NUL: its size is its length + 1.
    EXPECT_EQ(query("APP", "text"), Bytes("45;\0", 4));
    EXPECT_EQ(query("APP", "number"), Bytes("-12\0", 4));
    // A second write replaces the whole value, a shorter one included.
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "APP", "large", "s"), OV_OK);
    EXPECT_EQ(query("APP", "large"), Bytes("s\0", 2));
}

TEST_F(ProfileTest, ShortBuffersTakeTheFirstPartAndSayMoreData) {
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "APP", "k", "abcdef"), OV_OK);
    char buf[8];
    // The filler shows where copying stopped: three octets arrive and buf[3] is still '#', so the
    // raw read adds no NUL.
    memset(buf, '#', sizeof buf);
    size_t size = 3;
    EXPECT_EQ(ovProfileQuery(OV_PROFILE_SYSTEM, "APP", "k", buf, &size), OV_ERROR_MORE_DATA);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(buf, 4), "abc#");
    // The string read keeps the last octet for a NUL: 4 octets give abc.
    EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "APP", "k", buf, 4), OV_ERROR_MORE_DATA);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "APP", "k", buf, sizeof buf), OV_OK);
    EXPECT_STREQ(buf, "abcdef");
    // Even this failed read leaves an empty string, so the earlier abcdef is gone.
    EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "APP", "none", buf, sizeof buf), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(ovProfileWrite(OV_PROFILE_SYSTEM, "APP", "zero", nullptr, 0), OV_OK);
    EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "APP", "zero", buf, sizeof buf), OV_OK);
    EXPECT_STREQ(buf, "");
}

TEST_F(ProfileTest, IntegersReadTheLeadingNumberAndKeepThePresetOtherwise) {
    // Leading blanks and a sign are taken and the number ends at the first other character, so
    // "+3x" is 3. Text without a leading number, or with one too large for long, gives no data and
    // leaves the preset 99.
    struct Case {
        const char *text;
        OvRc rc;
        long value;
    } cases[] = {
        {"45;", OV_OK, 45},       {"  -7", OV_OK, -7},  {"+3x", OV_OK, 3},
        {"abc", OV_ERROR_NO_DATA, 99}, {"", OV_ERROR_NO_DATA, 99},
        {"99999999999999999999999", OV_ERROR_NO_DATA, 99},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "APP", "n", c.text), OV_OK);
        long v = 99;
        EXPECT_EQ(ovProfileQueryInt(OV_PROFILE_SYSTEM, "APP", "n", &v), c.rc) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    long v = 8;
    EXPECT_EQ(ovProfileQueryInt(OV_PROFILE_SYSTEM, "APP", "absent", &v), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(v, 8);
}

TEST_F(ProfileTest, NullKeyListsKeysAndNullAppListsApplications) {
    // An empty list is still the one final NUL and not an error, unlike the keys of an absent
    // application below.
    EXPECT_EQ(query(nullptr, nullptr), Bytes("\0", 1));  // empty profile
    // The writes are not in name order, but both lists come back sorted: 5 + 5 + 1 = 11 octets for
    // the applications, 12 + 8 + 1 = 21 for the keys of PM_B.
    ovProfileWriteString(OV_PROFILE_SYSTEM, "PM_B", "TIMEOUT", "45;");
    ovProfileWriteString(OV_PROFILE_SYSTEM, "PM_B", "DESCRIPTION", ";");
    ovProfileWriteString(OV_PROFILE_SYSTEM, "PM_A", "X", "1");
    EXPECT_EQ(query(nullptr, nullptr), Bytes("PM_A\0PM_B\0\0", 11));
    EXPECT_EQ(query("PM_B", nullptr), Bytes("DESCRIPTION\0TIMEOUT\0\0", 21));
    OvRc rc;
    query("PM_C", nullptr, &rc);
    EXPECT_EQ(rc, OV_ERROR_FILE_NOT_FOUND);
}

TEST_F(ProfileTest, DeleteRemovesAKeyOrAWholeApplicationOnly) {
    // A and B share the key name k1, so a delete that matched the key alone would be seen in B at
    // the end.
    ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k1", "1");
    ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k2", "2");
    ovProfileWriteString(OV_PROFILE_SYSTEM, "B", "k1", "3");
    EXPECT_EQ(ovProfileDelete(OV_PROFILE_SYSTEM, "A", "k1"), OV_OK);
    EXPECT_EQ(query("A", nullptr), Bytes("k2\0\0", 4));
    EXPECT_EQ(ovProfileDelete(OV_PROFILE_SYSTEM, "A", "k1"), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ovProfileDelete(OV_PROFILE_SYSTEM, "A", nullptr), OV_OK);
    EXPECT_EQ(query(nullptr, nullptr), Bytes("B\0\0", 3));
    EXPECT_EQ(ovProfileDelete(OV_PROFILE_SYSTEM, "A", nullptr), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query("B", "k1"), Bytes("3\0", 2));
}

TEST_F(ProfileTest, BadNamesAreRefused) {
    std::string longName(OV_PROFILE_NAME_MAX + 1, 'n');
    const char *bad[] = {nullptr, "", longName.c_str()};
    for (const char *name : bad) {
        EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, name, "k", "v"), OV_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "a", name, "v"), OV_ERROR_INVALID_PARAMETER);
        EXPECT_EQ(ovProfileDelete(OV_PROFILE_SYSTEM, name, nullptr), OV_ERROR_INVALID_PARAMETER);
    }
}

// Runs body in a child process that became the scratch user 65534 (root
// can read anything); its exit code, or -1.
int asOtherUser(const std::function<int()> &body) {
    pid_t pid = fork();
    if (pid == 0) {
        // The order matters: once setuid has given up root, the groups can no longer be changed.
        // Exit code 100 reports a failed drop, apart from the small codes the bodies return.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(100);
        }
        // _exit ends the child here without running exit handlers or unwinding into a second copy
        // of the test run.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and gives -1, which no body's code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProfileTest, ANamedPlaceMustExistOnlyTheKitsOwnDirectoryIsMade) {
    std::string file = path("deep/er/system.prf");
    setenv("ORVANE_PROFILE", file.c_str(), 1);
    char buf[4096];
    ASSERT_EQ(ovProfilePath(buf, sizeof buf), OV_OK);
    EXPECT_EQ(std::string(buf), file);
    EXPECT_EQ(ovProfilePath(buf, 5), OV_ERROR_BUFFER_OVERFLOW);
    // A mistyped ORVANE_PROFILE fails; no directory grows from it.
    EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "v"), OV_ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "A", "k", buf, sizeof buf), OV_ERROR_PATH_NOT_FOUND);
    OvProfile *prf = nullptr;
    EXPECT_EQ(ovProfileOpen(file.c_str(), &prf), OV_ERROR_PATH_NOT_FOUND);
    struct stat st;
    EXPECT_NE(stat(path("deep").c_str(), &st), 0);
    unsetenv("ORVANE_PROFILE");
    if (geteuid() != 0) {
        return;
    }
    ASSERT_EQ(ovProfilePath(buf, sizeof buf), OV_OK);
    EXPECT_STREQ(buf, "/var/lib/orvane/system.prf");

    // The default place of an ordinary user: reads make nothing, the first
    // write makes the file and its directories.
    std::string home = path("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    chmod(dir().c_str(), 0755);
    // Set before the fork so the child inherits it. The data directory does not exist yet, so its
    // creation can be pinned to the read or the write.
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    // Each return code names the step that failed: 1 the read of a missing profile, 2 a directory
    // made by that read, 3 the write, 4 the file absent after it.
    int code = asOtherUser([&] {
        char value[8];
        struct stat made;
        if (ovProfileQueryString(OV_PROFILE_SYSTEM, "A", "k", value, sizeof value) != OV_ERROR_FILE_NOT_FOUND) {
            return 1;
        }
        if (stat((home + "/data").c_str(), &made) == 0) {
            return 2;  // a read made the directory
        }
        if (ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "v") != OV_OK) {
            return 3;
        }
        return stat((home + "/data/orvane/system.prf").c_str(), &made) == 0 ? 0 : 4;
    });
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(code, 0);
}

TEST_F(ProfileTest, AnOpenHandleSeesOtherWritersAtOnce) {
    OvProfile *prf = nullptr;
    ASSERT_EQ(ovProfileOpen(nullptr, &prf), OV_OK);
    ASSERT_EQ(ovProfileWriteString(prf, "A", "k", "one"), OV_OK);
    EXPECT_EQ(query("A", "k"), Bytes("one\0", 4));
    // Written past the open handle, through a separate access; the handle must not answer from an
    // older copy.
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "two"), OV_OK);
    char buf[8];
    EXPECT_EQ(ovProfileQueryString(prf, "A", "k", buf, sizeof buf), OV_OK);
    EXPECT_STREQ(buf, "two");
    ovProfileClose(prf);
}

// A value that tells whether it was written whole: its length and one
// repeated octet, both derived from (writer, round).
Bytes stamp(int writer, int round) {
    // Lengths run from 1000 to 1000 + 97 * 39 = 4783. Writer 1 in round 10 gives (31 + 10) % 40 =
    // 1, so 1097 octets of 'b'; in the next round the length changes too.
    return Bytes(1000 + 97 * ((writer * 31 + round) % 40), (char)('a' + writer));
}

// A mix of two writers fails the octet check; a value cut at a length other than 1000 + 97k fails
// the length check. The size is tested first, so v[0] exists. Whose value it is does not matter.
bool stampWhole(const Bytes &v) {
    if (v.size() < 1000 || (v.size() - 1000) % 97 != 0) {
        return false;
    }
    return v.find_first_not_of(v[0]) == std::string::npos;
}

TEST_F(ProfileTest, ConcurrentWritersLoseNothingAndNeverLeaveHalfAValue) {
    // The profile exists before the forks, so the writers compete over values and not over
    // creating the file.
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "SHARED", "seed", "x"), OV_OK);
    const int kWriters = 3, kRounds = 150;
    std::vector<pid_t> pids;
    for (int w = 0; w < kWriters; w++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int bad = 0;
            for (int r = 0; r < kRounds; r++) {
                Bytes v = stamp(w, r);
                // Names such as w0r149 are used once, so a lost write leaves a gap in the final
                // count of 3 * 150 = 450.
                std::string own = "w" + std::to_string(w) + "r" + std::to_string(r);
                OvRc rc1 = ovProfileWrite(OV_PROFILE_SYSTEM, "SHARED", "contended", v.data(), v.size());
                OvRc rc2 = ovProfileWriteInt(OV_PROFILE_SYSTEM, "OWN", own.c_str(), r);
                OvRc rc;
                // The value read may come from another writer; it has to be whole, not this
                // writer's own.
                Bytes seen = query("SHARED", "contended", &rc);
                if (rc1 != OV_OK || rc2 != OV_OK || rc != OV_OK || !stampWhole(seen)) {
                    fprintf(stderr, "writer %d round %d: %u %u %u size %zu\n", w, r, rc1, rc2, rc, seen.size());
                    bad++;
                }
            }
            _exit(bad == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed or saw a torn value";
    }
    EXPECT_TRUE(stampWhole(query("SHARED", "contended")));
    size_t size = 0;
    ASSERT_EQ(ovProfileQuerySize(OV_PROFILE_SYSTEM, "OWN", nullptr, &size), OV_OK);
    int keys = 0;
    Bytes list = query("OWN", nullptr);
    // Each name ends in a NUL and one more ends the list, so 450 names give 451.
    for (char c : list) {
        keys += c == '\0';
    }
    EXPECT_EQ(keys - 1, kWriters * kRounds);  // every name, then the final NUL
    for (int w = 0; w < kWriters; w++) {
        long v = -1;
        std::string last = "w" + std::to_string(w) + "r" + std::to_string(kRounds - 1);
        EXPECT_EQ(ovProfileQueryInt(OV_PROFILE_SYSTEM, "OWN", last.c_str(), &v), OV_OK);
        EXPECT_EQ(v, kRounds - 1);
    }
}

TEST_F(ProfileTest, AWriterHeldBeyondTheBusyTimeOutGivesLockedAndChangesNothing) {
    setenv("ORVANE_TIME_SCALE", "100", 1);  // busy time-out 100 ms
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "old"), OV_OK);
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(path("system.prf").c_str(), &holder), SQLITE_OK);
    // The update stays uncommitted, so the write lock is held and the changed value must be
    // invisible to the readers below.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE entry SET value = x'00'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "new"), OV_ERROR_LOCKED);
    EXPECT_EQ(ovProfileDelete(OV_PROFILE_SYSTEM, "A", "k"), OV_ERROR_LOCKED);
    EXPECT_EQ(ovProfileCheckWrite(OV_PROFILE_SYSTEM), OV_ERROR_LOCKED);
    // Readers do not wait for the writer and see the last committed value.
    EXPECT_EQ(query("A", "k"), Bytes("old\0", 4));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(ovProfileCheckWrite(OV_PROFILE_SYSTEM), OV_OK);
    EXPECT_EQ(query("A", "k"), Bytes("old\0", 4));  // the check changed nothing
    EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "new"), OV_OK);
    unsetenv("ORVANE_TIME_SCALE");
}

TEST_F(ProfileTest, ForeignOrDamagedFilesGiveCorruptAndStayAsTheyWere) {
    std::string garbage(8192, '\0');
    for (size_t i = 0; i < garbage.size(); i++) {
        // A fixed pattern that starts 3, 10, 17 and so lacks the header of a SQLite file.
        garbage[i] = (char)(i * 7 + 3);
    }
    setenv("ORVANE_PROFILE", writeFile("garbage.prf", garbage).c_str(), 1);
    OvProfile *prf = nullptr;
    EXPECT_EQ(ovProfileOpen(nullptr, &prf), OV_ERROR_CORRUPT);
    EXPECT_EQ(prf, nullptr);
    EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "v"), OV_ERROR_CORRUPT);
    EXPECT_EQ(ovProfileCheckWrite(OV_PROFILE_SYSTEM), OV_ERROR_CORRUPT);
    OvRc rc;
    query("A", "k", &rc);
    EXPECT_EQ(rc, OV_ERROR_CORRUPT);
    EXPECT_EQ(ovReadFile(path("garbage.prf")), garbage);

    // A real profile whose table pages are overwritten.
    setenv("ORVANE_PROFILE", path("damaged.prf").c_str(), 1);
    // Enough entries to spread over several pages: the values alone take 200 * 101 = 20200 octets.
    for (int i = 0; i < 200; i++) {
        std::string key = "key" + std::to_string(i);
        ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "APP", key.c_str(), std::string(100, 'v').c_str()), OV_OK);
    }
    std::string good = ovReadFile(path("damaged.prf"));
    ASSERT_GT(good.size(), 4096u * 3);
    // The first 4096 octets keep the database header, so the file still looks like SQLite and the
    // damage is met further in.
    for (size_t i = 4096; i < good.size(); i++) {
        good[i] = (char)0xa5;
    }
    writeFile("damaged.prf", good);
    query("APP", "key150", &rc);
    EXPECT_EQ(rc, OV_ERROR_CORRUPT);
    query("APP", nullptr, &rc);
    EXPECT_EQ(rc, OV_ERROR_CORRUPT);
}

TEST_F(ProfileTest, PathsThatCannotHoldAProfileGiveAClearError) {
    mkdir(path("adir").c_str(), 0755);
    writeFile("plain", "x");
    // A directory and a path below a plain file fail with different codes, and write, check and
    // read must agree on the code.
    struct Case {
        std::string file;
        OvRc rc;
    } cases[] = {
        {path("adir"), OV_ERROR_OPEN_FAILED},           // a directory
        {path("plain/system.prf"), OV_ERROR_PATH_NOT_FOUND},  // parent is a file
    };
    for (const Case &c : cases) {
        setenv("ORVANE_PROFILE", c.file.c_str(), 1);
        EXPECT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "v"), c.rc) << c.file;
        EXPECT_EQ(ovProfileCheckWrite(OV_PROFILE_SYSTEM), c.rc) << c.file;
        char buf[4];
        EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "A", "k", buf, sizeof buf), c.rc) << c.file;
    }
}

TEST_F(ProfileTest, AFileTheUserMayNotReadGivesAccessDenied) {
    // The scratch directory is private; the profile lives in an open one.
    std::string shared = path("open");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    chmod(dir().c_str(), 0755);
    // The umask may have cut the mode given to mkdir, so it is set again.
    chmod(shared.c_str(), 0777);
    std::string file = shared + "/system.prf";
    setenv("ORVANE_PROFILE", file.c_str(), 1);
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "v"), OV_OK);
    // Root's file is closed to the user the child becomes; anyone else
    // closes it to themselves.
    ASSERT_EQ(chmod(file.c_str(), geteuid() == 0 ? 0600 : 0), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Root reads any file: drop to an ordinary user first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        char buf[4];
        OvRc rc = ovProfileQueryString(OV_PROFILE_SYSTEM, "A", "k", buf, sizeof buf);
        // An exit code holds 8 bits, so the return code is cut to 7 bits and raised by 1, which
        // keeps any failure apart from 0. A read that wrongly succeeded gives 1, and the message
        // takes the 1 off again.
        _exit(rc == OV_ERROR_ACCESS_DENIED ? 0 : (int)(rc & 0x7f) + 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "child saw code " << WEXITSTATUS(status) - 1;
}
// A user who may read the profile but not write it or its directory reads
// it, whether a writer has it open (its WAL index exists) or not; writes then
// fail with access denied and change nothing.
TEST_F(ProfileTest, AProfileTheUserMayOnlyReadIsRead) {
    OV_REQUIRE(geteuid() == 0, "root, to read the profile as another user");
    chmod(dir().c_str(), 0755);
    std::string ro = path("ro");
    // Owned by root with mode 0755: the other user cannot create SQLite's WAL files here, which a
    // reader of a WAL database usually needs.
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    std::string file = ro + "/system.prf";
    setenv("ORVANE_PROFILE", file.c_str(), 1);
    ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD0", "TIMEOUT", "45;"), OV_OK);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    std::string expect = "45;";
    // expect is captured by reference and read after the fork, so each child compares with the
    // value set just before it starts.
    auto reader = [&expect] {
        char value[16];
        if (ovProfileQueryString(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD0", "TIMEOUT", value, sizeof value) != OV_OK ||
            value != expect) {
            return 1;
        }
        size_t size = 0;
        // An empty list is 1 octet, so at least 2 means that a name was found.
        if (ovProfileQuerySize(OV_PROFILE_SYSTEM, nullptr, nullptr, &size) != OV_OK || size < 2) {
            return 2;
        }
        if (ovProfileWriteString(OV_PROFILE_SYSTEM, "A", "k", "v") != OV_ERROR_ACCESS_DENIED ||
            ovProfileCheckWrite(OV_PROFILE_SYSTEM) != OV_ERROR_ACCESS_DENIED) {
            return 3;
        }
        OvProfile *prf = nullptr;
        if (ovProfileOpen(nullptr, &prf) != OV_OK) {
            return 4;
        }
        OvRc read = ovProfileQueryString(prf, "PM_\\PIPE\\LPD0", "TIMEOUT", value, sizeof value);
        OvRc wrote = ovProfileDelete(prf, "PM_\\PIPE\\LPD0", nullptr);
        ovProfileClose(prf);
        return read == OV_OK && wrote == OV_ERROR_ACCESS_DENIED ? 0 : 5;
    };
    EXPECT_EQ(asOtherUser(reader), 0) << "no writer";

    // A writer keeps the file open; its last commit is only in the WAL.
    OvProfile *writer = nullptr;
    ASSERT_EQ(ovProfileOpen(nullptr, &writer), OV_OK);
    expect = "46;";
    ASSERT_EQ(ovProfileWriteString(writer, "PM_\\PIPE\\LPD0", "TIMEOUT", expect.c_str()), OV_OK);
    struct stat st;
    // The WAL file beside the profile shows that this second run meets the other case, with a
    // writer's commit still outside the main file.
    EXPECT_EQ(stat((file + "-wal").c_str(), &st), 0);
    EXPECT_EQ(asOtherUser(reader), 0) << "a writer holds the file open";
    ovProfileClose(writer);
    char value[16];
    // Neither child's attempt to write A/k reached the profile.
    EXPECT_EQ(ovProfileQueryString(OV_PROFILE_SYSTEM, "A", "k", value, sizeof value), OV_ERROR_FILE_NOT_FOUND);
}
}  // namespace
