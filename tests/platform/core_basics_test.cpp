// Error texts, the time scale, object names and the environment path search.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "childproc.h"
#include "orvane/env.h"
#include "orvane/errors.h"
#include "orvane/names.h"
#include "orvane/timescale.h"
#include "ovtest.h"

namespace {

// ---- error codes ----

// The codes the spooler boundary passes on unchanged keep their values.
static_assert(OV_OK == 0 && OV_ERROR_INVALID_PARAMETER == 87 && OV_ERROR_MORE_DATA == 234);

// Both sets find duplicates through insert().second, which is false when the value is already
// there. The filled codes set then serves as the list of known codes for the errno check at the
// end.
TEST(CoreErrors, TheTableHoldsDistinctCodesWithDistinctTexts) {
    std::set<OvRc> codes;
    std::set<std::string> texts;
    ASSERT_GT(ovErrorCount(), 0u);
    for (unsigned i = 0; i < ovErrorCount(); ++i) {
        OvRc rc = ovErrorCodeAt(i);
        std::string text = ovErrorText(rc);
        EXPECT_TRUE(codes.insert(rc).second) << "code listed twice: " << rc;
        EXPECT_NE(text, "unknown error") << rc;
        EXPECT_FALSE(text.empty()) << rc;
        EXPECT_TRUE(texts.insert(text).second) << "text shared by " << rc << ": " << text;
    }
    EXPECT_EQ(codes.count(OV_OK), 1u);
    EXPECT_EQ(codes.count(OV_ERROR_INVALID_PARAMETER), 1u);
    EXPECT_EQ(codes.count(OV_ERROR_MORE_DATA), 1u);
    // The count itself is one past the last index; asking for it must give OV_OK and not read
    // beyond the table.
    EXPECT_EQ(ovErrorCodeAt(ovErrorCount()), static_cast<OvRc>(OV_OK));
    EXPECT_STREQ(ovErrorText(4242), "unknown error");
    // Every errno value maps to a code of the table.
    for (int err = -1; err < 200; ++err) {
        // The range takes in -1, 0 and numbers that Linux gives no meaning, so the mapping needs a
        // fallback that is itself in the table.
        EXPECT_EQ(codes.count(ovErrorFromErrno(err)), 1u) << "errno " << err;
    }
}

TEST(CoreErrors, ErrnoMapping) {
    // EACCES and EPERM share one code. EXDEV and -1 stand for values without a code of their own,
    // which end as a general failure.
    const struct {
        int err;
        OvRc rc;
    } cases[] = {
        {0, OV_OK},
        {ENOENT, OV_ERROR_FILE_NOT_FOUND},
        {EACCES, OV_ERROR_ACCESS_DENIED},
        {EPERM, OV_ERROR_ACCESS_DENIED},
        {ENOMEM, OV_ERROR_NOT_ENOUGH_MEMORY},
        {EEXIST, OV_ERROR_DUPLICATE_NAME},
        {ENAMETOOLONG, OV_ERROR_NAME_TOO_LONG},
        {ETIMEDOUT, OV_ERROR_TIMEOUT},
        {EINTR, OV_ERROR_INTERRUPTED},
        {EPIPE, OV_ERROR_BROKEN_PIPE},
        {EINVAL, OV_ERROR_INVALID_PARAMETER},
        {EBUSY, OV_ERROR_SEM_BUSY},
        {EOWNERDEAD, OV_ERROR_OWNER_DIED},
        {EXDEV, OV_ERROR_GENERAL_FAILURE},
        {-1, OV_ERROR_GENERAL_FAILURE},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ovErrorFromErrno(c.err), c.rc) << "errno " << c.err;
    }
}

// ---- time scale ----

TEST(CoreTime, ScaleParsing) {
    // Anything but a plain positive decimal number that fits 32 bits counts as 1. The last two
    // rows mark the upper edge: 4294967295 is the largest uint32_t and is kept, while 99999999999
    // is too large and gives 1, neither wrapped nor clamped. " 5" and "+5" are refused although
    // strtoul would accept them.
    const struct {
        const char *value;  // nullptr: unset
        uint32_t scale;
    } cases[] = {
        {nullptr, 1}, {"", 1}, {"1", 1}, {"10", 10}, {"250", 250}, {"0", 1}, {"-3", 1},
        {"abc", 1}, {"5x", 1}, {" 5", 1}, {"+5", 1}, {"99999999999", 1}, {"4294967295", 4294967295u},
    };
    for (const auto &c : cases) {
        // Made anew in each round, so the old value is back before the next case. The loop can
        // only pass if ovTimeScale looks at the variable on each call and does not keep the first
        // answer.
        OvScopedEnv env("ORVANE_TIME_SCALE", c.value);
        EXPECT_EQ(ovTimeScale(), c.scale) << (c.value ? c.value : "(unset)");
    }
}

TEST(CoreTime, ScaledWaits) {
    OvScopedEnv env("ORVANE_TIME_SCALE", "10");
    EXPECT_EQ(ovScaledMs(30000), 3000);
    EXPECT_EQ(ovScaledMs(1000), 100);
    EXPECT_EQ(ovScaledMs(5), 1);  // never rounds a real wait down to none
    EXPECT_EQ(ovScaledMs(1), 1);
    // Zero means no wait and must stay zero; the minimum of 1 is only for waits above zero.
    EXPECT_EQ(ovScaledMs(0), 0);
    // The endless wait is a marker and not a duration, so it is passed through undivided.
    EXPECT_EQ(ovScaledMs(OV_WAIT_FOREVER), OV_WAIT_FOREVER);
}

// Has to exist although it does nothing: the default action of SIGALRM ends the process, and an
// ignored signal would not interrupt a sleep.
void onAlarm(int) {}

TEST(CoreTime, SleepLastsThroughSignals) {
    // Pins the scale to 1, so that a value from outside cannot shorten the 60 ms measured below.
    OvScopedEnv env("ORVANE_TIME_SCALE", "1");
    struct sigaction sa = {}, old = {};
    sa.sa_handler = onAlarm;  // no SA_RESTART: every tick interrupts the sleep
    sigaction(SIGALRM, &sa, &old);
    // The first tick and the interval are both 5000 microseconds, so a sleep of 60 ms is
    // interrupted about twelve times. A sleep that returned at the first signal would last some 5
    // ms.
    itimerval tick = {{0, 5000}, {0, 5000}}, off = {};
    setitimer(ITIMER_REAL, &tick, nullptr);
    int64_t start = ovNowMs();
    ovSleep(60);
    int64_t elapsed = ovNowMs() - start;
    // The timer stops before the old action returns; in the other order a late tick could meet the
    // default action and end the test program.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    // Only the lower bound is checked, as a busy machine may stretch a sleep by any amount.
    EXPECT_GE(elapsed, 60);
}

// ---- runtime directory and object names ----

class CoreNames : public OvTempEnv {};

TEST_F(CoreNames, RuntimeDirFollowsVariableAndIsPrivate) {
    // Nested on purpose: the call has to make the parent directories too, not just the last one.
    std::string first = path("run/a/b");
    setenv("ORVANE_RUNTIME_DIR", first.c_str(), 1);
    const char *dir = ovRuntimeDir();
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir), first);
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask strips the file type bits from st_mode, leaving the permissions: all for the owner,
    // none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string second = path("other/");
    setenv("ORVANE_RUNTIME_DIR", second.c_str(), 1);
    dir = ovRuntimeDir();
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir), path("other"));  // trailing '/' dropped

    // A plain file where the directory should be.
    std::string file = writeFile("plain", "x");
    setenv("ORVANE_RUNTIME_DIR", file.c_str(), 1);
    // That something exists at the path is not enough, it must be a directory. The null result
    // then surfaces from ovObjectPath as a path error.
    EXPECT_EQ(ovRuntimeDir(), nullptr);
    char out[OV_MAX_PATH];
    EXPECT_EQ(ovObjectPath("sem", "\\SEM32\\X", out, sizeof out), OV_ERROR_PATH_NOT_FOUND);
}

TEST_F(CoreNames, DefaultRuntimeDirBelongsToTheUser) {
    unsetenv("ORVANE_RUNTIME_DIR");
    const char *dir = ovRuntimeDir();
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::string(dir), "/dev/shm/orvane-" + std::to_string(geteuid()));
    struct stat st;
    ASSERT_EQ(stat(dir, &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());

    // Someone else made another user's default directory: refused. The user
    // is the first of a range of unused ids whose directory nobody has made
    // yet, so what other programs left behind never decides the test.
    OV_REQUIRE(geteuid() == 0, "root, to act as another user");
    uid_t other = 0;
    std::string squatted;
    // mkdir both tests and claims the name in one step: it fails when the directory exists, so
    // success means this test made it, with root as its owner. The range covers 60001 to 60099.
    for (uid_t id = 60001; id < 60100 && other == 0; ++id) {
        squatted = "/dev/shm/orvane-" + std::to_string(id);
        if (mkdir(squatted.c_str(), 0777) == 0) {
            other = id;
        }
    }
    OV_REQUIRE(other != 0, "a free /dev/shm/orvane-<uid> for a uid in 60001..60099");
    // Needs a process of its own, because root cannot take back a setuid. The exit code tells the
    // outcomes apart: 0 when the directory was refused, 1 when it was accepted, 2 when the user
    // could not be changed.
    pid_t child = ovStartChild([other] {
        if (setuid(other) != 0) {
            return 2;
        }
        return ovRuntimeDir() == nullptr ? 0 : 1;
    });
    EXPECT_EQ(ovWaitChild(child), 0);
    // Removed so that the next run finds this id free again.
    rmdir(squatted.c_str());
}

TEST_F(CoreNames, NameMapping) {
    const std::string run = path("run");
    // The longest name that is accepted; one more octet makes it invalid. The kind and its dot do
    // not count towards the 255.
    const std::string n255(255, 'n');
    // A file name is the kind, a dot, and the name with ASCII letters in lower case and each
    // backslash turned into '!': "pipe" with \PIPE\LPD0 gives pipe.!pipe!lpd0. A part that is
    // exactly ".." is refused wherever it stands, while "...", "..x" and "x.." are ordinary names.
    // A bad kind is a parameter error, a bad name a name error.
    const struct {
        const char *kind;
        std::string name;
        OvRc rc;
        std::string file;  // below the runtime directory
    } cases[] = {
        {"sem", "\\SEM32\\PIPE\\LPD0\\LPR", OV_OK, "sem.!sem32!pipe!lpd0!lpr"},
        {"sem", "\\sem32\\slip\\com\\Pause", OV_OK, "sem.!sem32!slip!com!pause"},
        {"shm", "\\SHAREMEM\\SNMPREQ", OV_OK, "shm.!sharemem!snmpreq"},
        {"mtx", "\\SEM32\\PIPE\\LPD0\\LPRRC", OV_OK, "mtx.!sem32!pipe!lpd0!lprrc"},
        {"pipe", "\\PIPE\\LPD0", OV_OK, "pipe.!pipe!lpd0"},
        {"give", "1a2b3c4d", OV_OK, "give.1a2b3c4d"},
        {"sem", "\\SEM\\...\\..x\\x..", OV_OK, "sem.!sem!...!..x!x.."},
        {"sem", "caf\xc9", OV_OK, "sem.caf\xc9"},  // only ASCII letters fold
        {"sem", n255, OV_OK, "sem." + n255},
        {"sem", "", OV_ERROR_INVALID_NAME, ""},
        {"sem", n255 + "n", OV_ERROR_INVALID_NAME, ""},
        {"sem", "..", OV_ERROR_INVALID_NAME, ""},
        {"sem", "\\..", OV_ERROR_INVALID_NAME, ""},
        {"sem", "..\\x", OV_ERROR_INVALID_NAME, ""},
        {"sem", "\\SEM32\\..\\X", OV_ERROR_INVALID_NAME, ""},
        {"sem", "\\SEM32/X", OV_ERROR_INVALID_NAME, ""},
        {"sem", "/etc/passwd", OV_ERROR_INVALID_NAME, ""},
        {"sem", "\\SEM\x01X", OV_ERROR_INVALID_NAME, ""},
        {"sem", "\\SEM\nX", OV_ERROR_INVALID_NAME, ""},
        {"", "\\X", OV_ERROR_INVALID_PARAMETER, ""},
        {"a/b", "\\X", OV_ERROR_INVALID_PARAMETER, ""},
    };
    for (const auto &c : cases) {
        // Filled beforehand, so a call that reported success without writing a path would fail the
        // comparison.
        char out[OV_MAX_PATH] = "junk";
        OvRc rc = ovObjectPath(c.kind, c.name.c_str(), out, sizeof out);
        EXPECT_EQ(rc, c.rc) << c.name;
        if (c.rc == OV_OK) {
            EXPECT_EQ(std::string(out), run + "/" + c.file);
        }
    }
    char out[OV_MAX_PATH];
    EXPECT_EQ(ovObjectPath("sem", nullptr, out, sizeof out), OV_ERROR_INVALID_NAME);
}

TEST_F(CoreNames, PathMustFitBuffer) {
    const std::string want = path("run") + "/sem.!a";
    // One octet more than the text, for the terminating zero: the smallest buffer that works.
    std::vector<char> out(want.size() + 1);
    ASSERT_EQ(ovObjectPath("sem", "\\A", out.data(), out.size()), OV_OK);
    EXPECT_EQ(std::string(out.data()), want);
    // Now the terminating zero no longer fits. The 'x' filling proves that the empty string found
    // below was put there by the failing call.
    out.assign(want.size(), 'x');
    EXPECT_EQ(ovObjectPath("sem", "\\A", out.data(), out.size()), OV_ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(out[0], '\0');
}

// ---- environment ----

TEST(CoreEnv, SetGetAndRemoveDottedNames) {
    ASSERT_EQ(ovSetEnv("SLIP.COM", "com2"), OV_OK);
    ASSERT_NE(ovGetEnv("SLIP.COM"), nullptr);
    EXPECT_STREQ(ovGetEnv("SLIP.COM"), "com2");
    EXPECT_EQ(ovGetEnv("slip.com"), nullptr);  // case-sensitive
    // A null value removes the variable.
    ASSERT_EQ(ovSetEnv("SLIP.COM", nullptr), OV_OK);
    EXPECT_EQ(ovGetEnv("SLIP.COM"), nullptr);
    // The first '=' ends the name in an environment entry, so "A=B" set to "x" would read back as
    // A with the value "B=x".
    EXPECT_EQ(ovSetEnv("A=B", "x"), OV_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ovSetEnv("", "x"), OV_ERROR_INVALID_PARAMETER);
}

// Directories d1..d3 below the scratch dir; d1 and d3 hold slip.cfg, d2 a
// directory of that name; the current directory is the scratch dir, which
// also holds one.
class CoreSearch : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        writeFile("d1/slip.cfg", "1");
        // Writing a file below it makes slip.cfg itself a directory here.
        writeFile("d2/slip.cfg/inner", "2");
        writeFile("d3/slip.cfg", "3");
        writeFile("slip.cfg", "cwd");
        // The working directory belongs to the whole process, so it is saved for TearDown to
        // restore.
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir().c_str()), 0);
    }
    void TearDown() override {
        // Leaves the scratch directory before the base class tears down, and gives later tests
        // back the directory they started in.
        EXPECT_EQ(chdir(oldCwd_), 0);
        unsetenv("OVTEST_ETC");
        OvTempEnv::TearDown();
    }
    OvRc search(const std::string &list, std::string *found, size_t outSize = OV_MAX_PATH) {
        setenv("OVTEST_ETC", list.c_str(), 1);
        // The 'x' filling and the bounded strnlen show a missing terminator as a run of x in
        // found, without reading past the buffer.
        std::vector<char> out(outSize, 'x');
        OvRc rc = ovSearchEnvPath("OVTEST_ETC", "slip.cfg", out.data(), out.size());
        *found = std::string(out.data(), strnlen(out.data(), out.size()));
        return rc;
    }

private:
    char oldCwd_[OV_MAX_PATH];
};

TEST_F(CoreSearch, ListOrderAndSeparators) {
    const std::string d1 = path("d1"), d2 = path("d2"), d3 = path("d3"), none = path("none");
    const struct {
        std::string list;
        std::string found;  // "" when not found
    } cases[] = {
        {d1 + ";" + d3, d1 + "/slip.cfg"},
        {d3 + ";" + d1, d3 + "/slip.cfg"},
        {d3 + ":" + d1, d3 + "/slip.cfg"},
        {none + ";" + d3 + ":" + d1, d3 + "/slip.cfg"},
        {";;" + d1 + "/;:", d1 + "/slip.cfg"},           // empty entries, trailing '/'
        {d2 + ";" + d3, d3 + "/slip.cfg"},                // a directory is not the file
        {path("d1/slip.cfg") + ";" + d3, d3 + "/slip.cfg"},  // entry that is not a directory
        {none, ""},
        {"", ""},
        {d2, ""},                                         // the current directory is not searched...
        {".", dir() + "/slip.cfg"},                       // ...unless the list names it
        {d2 + ";.;" + d1, dir() + "/slip.cfg"},
        {"d3", d3 + "/slip.cfg"},                         // relative entries become full paths
    };
    for (const auto &c : cases) {
        std::string found;
        OvRc rc = search(c.list, &found);
        // An empty found in the table also selects the expected code. On failure the buffer must
        // hold an empty string, although search() filled it with x.
        EXPECT_EQ(rc, c.found.empty() ? OV_ERROR_FILE_NOT_FOUND : OV_OK) << c.list;
        EXPECT_EQ(found, c.found) << c.list;
    }
}

TEST_F(CoreSearch, UnreadableDirectoryIsSkipped) {
    // Root reads every directory, so the search runs as "nobody" in a child.
    ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
    // Mode 0 shuts out everyone but root, so the search has to pass over d1 and go on to d3.
    ASSERT_EQ(chmod(path("d1").c_str(), 0), 0);
    setenv("OVTEST_ETC", (path("d1") + ";" + path("d3")).c_str(), 1);
    const std::string want = path("d3") + "/slip.cfg";
    pid_t child = ovStartChild([&] {
        // Without root the child already lacks the right to enter d1 and keeps its user. 65534 is
        // the usual id of "nobody"; exit code 2 means the change failed, 1 a wrong search result.
        if (geteuid() == 0 && setuid(65534) != 0) {
            return 2;
        }
        char out[OV_MAX_PATH];
        OvRc rc = ovSearchEnvPath("OVTEST_ETC", "slip.cfg", out, sizeof out);
        return rc == OV_OK && want == out ? 0 : 1;
    });
    EXPECT_EQ(ovWaitChild(child), 0);
    // Gives access back, so that the scratch directory can be cleaned up without root too.
    chmod(path("d1").c_str(), 0755);
}

TEST_F(CoreSearch, UnsetVariableAndOverflow) {
    unsetenv("OVTEST_ETC");
    char out[64];
    EXPECT_EQ(ovSearchEnvPath("OVTEST_ETC", "slip.cfg", out, sizeof out), OV_ERROR_FILE_NOT_FOUND);

    const std::string want = path("d1") + "/slip.cfg";
    std::string found;
    // Exactly the path and its terminating zero, the smallest size that succeeds.
    EXPECT_EQ(search(path("d1"), &found, want.size() + 1), OV_OK);
    EXPECT_EQ(found, want);
    // One octet short: no truncated path, and no fallback to a later entry.
    EXPECT_EQ(search(path("d1") + ";.", &found, want.size()), OV_ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(found, "");
}

}  // namespace
