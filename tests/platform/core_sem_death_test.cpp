// Named semaphores outlive any of their users but the last: processes are
// killed with SIGKILL at the moments that matter (inside a wait, a post, a
// reset, a hold) and the survivors' posts, resets, timed waits and requests
// still work; once every user is killed, the names are free again.
#include <csignal>
#include <random>
#include <unistd.h>

#include "childproc.h"
#include "orvane/sem.h"
#include "ovtest.h"

namespace {

const char kEvent[] = "\\SEM32\\PIPE\\LPD0\\LPR";
const char kReady[] = "\\SEM32\\TEST\\READY";
const char kMutex[] = "\\SEM32\\PIPE\\LPD0\\LPRRC";
constexpr int kRounds = 40;  // per kill point; enough that a lost wake-up shows

// What the victim does, over and over, until it is killed.
enum class Role { WaitForever, WaitTimed, Post, Reset, Query, Hold, RequestRelease, QueryMutex };

struct KillPoint {
    const char *title;
    Role role;
    bool mutex;  // the victim works on the mutex, else on the event
};

const KillPoint kKillPoints[] = {
    {"waiter inside an endless wait", Role::WaitForever, false},
    {"waiter inside a timed wait", Role::WaitTimed, false},
    {"poster between posts", Role::Post, false},
    {"resetter between resets", Role::Reset, false},
    {"querier between queries", Role::Query, false},
    {"holder inside its hold", Role::Hold, true},
    {"requester between request and release", Role::RequestRelease, true},
    {"querier of a held mutex", Role::QueryMutex, true},
};

// The victim's body: opens the object, posts kReady once, then repeats its
// role. Returns only on a failure (exit code names the step).
int victim(Role role, bool onMutex) {
    OvHsem h = 0, ready = 0;
    OvRc rc = onMutex ? ovMutexOpen(kMutex, &h) : ovEventOpen(kEvent, &h);
    if (rc != OV_OK || ovEventOpen(kReady, &ready) != OV_OK) {
        return 10;
    }
    if (role == Role::Hold) {
        OvRc got = ovMutexRequest(h, OV_WAIT_FOREVER);
        if (got != OV_OK && got != OV_ERROR_OWNER_DIED) {
            return 11;
        }
    }
    ovEventPost(ready);
    uint32_t count = 0;
    int32_t owner = 0;
    for (;;) {
        switch (role) {
        case Role::WaitForever:
            ovEventWait(h, OV_WAIT_FOREVER);
            break;
        case Role::WaitTimed:
            ovEventWait(h, 500);
            break;
        case Role::Post:
            ovEventPost(h);
            break;
        case Role::Reset:
            ovEventReset(h, &count);
            break;
        case Role::Query:
            ovEventQuery(h, &count);
            break;
        case Role::Hold:
            pause();
            break;
        case Role::RequestRelease:
            if (ovMutexRequest(h, OV_WAIT_FOREVER) != OV_ERROR_TIMEOUT) {
                ovMutexRelease(h);
            }
            break;
        case Role::QueryMutex:
            ovMutexQuery(h, &owner);
            break;
        }
    }
}

// The event still works for everybody: a waiting process is released by a
// post, a timed wait on a reset event times out, counts and resets add up.
void expectEventWorks(OvHsem h, OvHsem ready, const char *title, int round) {
    SCOPED_TRACE(testing::Message() << title << ", round " << round);
    ovEventReset(h, nullptr);
    ovEventReset(ready, nullptr);
    pid_t waiter = ovStartChild([] {
        OvHsem mine = 0, told = 0;
        if (ovEventOpen(kEvent, &mine) != OV_OK || ovEventOpen(kReady, &told) != OV_OK) {
            return 1;
        }
        ovEventPost(told);
        return ovEventWait(mine, OV_WAIT_FOREVER) == OV_OK ? 0 : 2;
    });
    ASSERT_EQ(ovEventWait(ready, 10000), OV_OK);
    EXPECT_TRUE(ovWaitBlockedOnSharedFutex(waiter));
    EXPECT_EQ(ovEventPost(h), OV_OK);
    EXPECT_EQ(ovWaitChild(waiter, 10000), 0) << "a waiting process was not released by a post";

    uint32_t count = 0;
    EXPECT_EQ(ovEventPost(h), OV_ERROR_ALREADY_POSTED);
    EXPECT_EQ(ovEventQuery(h, &count), OV_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ovEventReset(h, &count), OV_OK);
    EXPECT_EQ(count, 2u);
    OvScopedEnv scale("ORVANE_TIME_SCALE", "100");
    EXPECT_EQ(ovEventWait(h, 500), OV_ERROR_TIMEOUT);
}

// The mutex still works: a request gets it (reporting a dead holder once at
// most), another process can take it after the release, and it is then free.
void expectMutexWorks(OvHsem m, const char *title, int round) {
    SCOPED_TRACE(testing::Message() << title << ", round " << round);
    OvRc rc = ovMutexRequest(m, 10000);
    ASSERT_TRUE(rc == OV_OK || rc == OV_ERROR_OWNER_DIED) << rc;
    int32_t owner = 0;
    EXPECT_EQ(ovMutexQuery(m, &owner), OV_OK);
    EXPECT_EQ(owner, getpid());
    EXPECT_EQ(ovMutexRelease(m), OV_OK);
    pid_t other = ovStartChild([] {
        OvHsem mine = 0;
        if (ovMutexOpen(kMutex, &mine) != OV_OK) {
            return 1;
        }
        OvRc got = ovMutexRequest(mine, 10000);
        return got == OV_OK && ovMutexRelease(mine) == OV_OK ? 0 : 2;
    });
    EXPECT_EQ(ovWaitChild(other, 10000), 0);
    EXPECT_EQ(ovMutexQuery(m, &owner), OV_OK);
    EXPECT_EQ(owner, 0);
}

class SemDeath : public OvTempEnv {};

TEST_F(SemDeath, KilledUsersStopNobody) {
    OvHsem ev = 0, ready = 0, mtx = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &ev), OV_OK);
    ASSERT_EQ(ovEventCreate(kReady, 0, &ready), OV_OK);
    ASSERT_EQ(ovMutexCreate(kMutex, 0, &mtx), OV_OK);
    std::mt19937 random(12345);
    for (const KillPoint &k : kKillPoints) {
        for (int round = 0; round < kRounds; ++round) {
            ovEventReset(ready, nullptr);
            // Another process waits on the event through every kill.
            pid_t bystander = k.mutex ? -1 : ovStartChild([] {
                OvHsem mine = 0;
                return ovEventOpen(kEvent, &mine) == OV_OK && ovEventWait(mine, OV_WAIT_FOREVER) == OV_OK ? 0 : 1;
            });
            pid_t child = ovStartChild([&k] { return victim(k.role, k.mutex); });
            ASSERT_EQ(ovEventWait(ready, 10000), OV_OK) << k.title;
            usleep(std::uniform_int_distribution<int>(0, 2000)(random));
            ovKillChild(child);
            if (k.mutex) {
                expectMutexWorks(mtx, k.title, round);
            } else {
                EXPECT_EQ(ovEventPost(ev) == OV_OK || ovEventWait(ev, 0) == OV_OK, true);
                EXPECT_EQ(ovWaitChild(bystander, 10000), 0) << k.title << ": bystander not released, round " << round;
                expectEventWorks(ev, ready, k.title, round);
            }
            if (HasFailure()) {
                return;
            }
        }
    }
    EXPECT_EQ(ovEventClose(ev), OV_OK);
    EXPECT_EQ(ovEventClose(ready), OV_OK);
    EXPECT_EQ(ovMutexClose(mtx), OV_OK);
}

// Every holder of the names killed at each kill point: the names end with
// them. An open then finds nothing, a create makes a fresh object, which
// works for everybody, and it ends again with its last close.
TEST_F(SemDeath, NamesEndWithTheirLastKilledUser) {
    OvHsem ready = 0;
    ASSERT_EQ(ovEventCreate(kReady, 0, &ready), OV_OK);
    std::mt19937 random(54321);
    for (const KillPoint &k : kKillPoints) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << k.title << ", round " << round);
            // The owner makes both names and holds them; the parent holds neither.
            ovEventReset(ready, nullptr);
            pid_t owner = ovStartChild([] {
                OvHsem ev = 0, mtx = 0, told = 0;
                if (ovEventCreate(kEvent, 1, &ev) != OV_OK || ovMutexCreate(kMutex, 0, &mtx) != OV_OK ||
                    ovEventOpen(kReady, &told) != OV_OK) {
                    return 1;
                }
                ovEventPost(told);
                for (;;) {
                    pause();
                }
            });
            ASSERT_EQ(ovEventWait(ready, 10000), OV_OK);
            ovEventReset(ready, nullptr);
            pid_t child = ovStartChild([&k] { return victim(k.role, k.mutex); });
            ASSERT_EQ(ovEventWait(ready, 10000), OV_OK);
            usleep(std::uniform_int_distribution<int>(0, 2000)(random));
            ovKillChild(child);
            ovKillChild(owner);

            OvHsem ev = 0, mtx = 0;
            EXPECT_EQ(ovEventOpen(kEvent, &ev), OV_ERROR_FILE_NOT_FOUND);
            EXPECT_EQ(ovMutexOpen(kMutex, &mtx), OV_ERROR_FILE_NOT_FOUND);
            ASSERT_EQ(ovEventCreate(kEvent, 0, &ev), OV_OK);
            ASSERT_EQ(ovMutexCreate(kMutex, 0, &mtx), OV_OK);
            uint32_t count = 9;
            int32_t holder = -1;
            EXPECT_EQ(ovEventQuery(ev, &count), OV_OK);
            EXPECT_EQ(count, 0u) << "not a fresh event";
            EXPECT_EQ(ovMutexQuery(mtx, &holder), OV_OK) << "not a fresh mutex";
            EXPECT_EQ(holder, 0);
            expectEventWorks(ev, ready, k.title, round);
            expectMutexWorks(mtx, k.title, round);
            EXPECT_EQ(ovEventClose(ev), OV_OK);
            EXPECT_EQ(ovMutexClose(mtx), OV_OK);
            EXPECT_EQ(ovEventOpen(kEvent, &ev), OV_ERROR_FILE_NOT_FOUND) << "the last close left it";
            EXPECT_EQ(ovMutexOpen(kMutex, &mtx), OV_ERROR_FILE_NOT_FOUND) << "the last close left it";
            if (HasFailure()) {
                return;
            }
        }
    }
    EXPECT_EQ(ovEventClose(ready), OV_OK);
}

// A waiter that a post released while a reset followed at once still ends
// its wait: the post happened while it waited.
TEST_F(SemDeath, PostThenResetReleasesWaiters) {
    OvHsem ev = 0, ready = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &ev), OV_OK);
    ASSERT_EQ(ovEventCreate(kReady, 0, &ready), OV_OK);
    pid_t waiter = ovStartChild([] {
        OvHsem mine = 0, told = 0;
        if (ovEventOpen(kEvent, &mine) != OV_OK || ovEventOpen(kReady, &told) != OV_OK) {
            return 1;
        }
        ovEventPost(told);
        return ovEventWait(mine, 100000) == OV_OK ? 0 : 2;
    });
    ASSERT_EQ(ovEventWait(ready, 10000), OV_OK);
    EXPECT_TRUE(ovWaitBlockedOnSharedFutex(waiter));  // the post and reset come during its wait
    EXPECT_EQ(ovEventPost(ev), OV_OK);
    EXPECT_EQ(ovEventReset(ev, nullptr), OV_OK);
    EXPECT_EQ(ovWaitChild(waiter, 10000), 0);
    EXPECT_EQ(ovEventClose(ev), OV_OK);
    EXPECT_EQ(ovEventClose(ready), OV_OK);
}

}  // namespace
