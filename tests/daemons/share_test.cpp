// The daemons' shared start-up pieces on their own: claims and objects that
// several daemons share, with users that leave, die or die half-way in.
// Each DaemonShare or DaemonClaim is one user, so one process can play
// several; forked children play the ones that are killed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "daemon.h"
#include "orvane/shm.h"
#include "ovtest.h"

namespace {

const char kTable[] = "\\SHAREMEM\\LPRRC";

// What the users' open and remove steps did, for the test to look at.
struct Steps {
    int firsts = 0;
    int joins = 0;
    int removes = 0;
    OvRc result = OV_OK;  // what openStep returns
    void *base = nullptr; // the user's mapping: the table lives while mapped
};

OvRc openTable(int first, void *ctx) {
    Steps *s = static_cast<Steps *>(ctx);
    if (s->result != OV_OK) {
        return s->result;
    }
    void *base = nullptr;
    OvRc rc;
    if (first) {
        s->firsts += 1;
        ovShmRemove(kTable);
        rc = ovShmCreate(kTable, 64, &base);
    } else {
        s->joins += 1;
        rc = ovShmOpen(kTable, &base, nullptr);
    }
    if (rc == OV_OK) {
        s->base = base;
    }
    return rc;
}

void removeTable(void *ctx) {
    static_cast<Steps *>(ctx)->removes += 1;
    ovShmRemove(kTable);
}

// Leaves as a daemon does: its own mapping first.
void leave(DaemonShare *share, Steps *s) {
    if (s->base != nullptr) {
        ovShmClose(s->base);
        s->base = nullptr;
    }
    daemonShareLeave(share, removeTable, s);
}

bool tableExists() {
    void *base = nullptr;
    if (ovShmOpen(kTable, &base, nullptr) != OV_OK) {
        return false;
    }
    ovShmClose(base);
    return true;
}

// Forks a child that runs body and then waits to be killed; returns once
// the child said it is ready: body writes one octet to tellFd itself (when it
// never returns, as a user stuck inside its join), or it is written for it
// after body succeeded. -1 when the child failed first.
pid_t startChild(const std::function<bool(int tellFd)> &body) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        if (!body(ready[1])) {
            _exit(1);
        }
        ssize_t ignored = write(ready[1], "r", 1);
        (void)ignored;
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    bool told = pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (!told && pid > 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// A child that joined the users (or, hangInsideOpen, is killed inside its
// join, behind the gate).
pid_t joinedChild(bool hangInsideOpen) {
    return startChild([hangInsideOpen](int tellFd) {
        Steps steps;
        DaemonShare share;
        if (!hangInsideOpen) {
            return daemonShareJoin(kTable, &share, openTable, &steps) == OV_OK;
        }
        auto stuck = +[](int, void *ctx) -> OvRc {
            ssize_t ignored = write(*static_cast<int *>(ctx), "j", 1);
            (void)ignored;
            pause();
            return OV_OK;
        };
        return daemonShareJoin(kTable, &share, stuck, &tellFd) == OV_OK;
    });
}

void killChild(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class DaemonShareTest : public OvTempEnv {};

TEST_F(DaemonShareTest, FirstMakesLaterOpenLastRemoves) {
    Steps a, b;
    DaemonShare sa, sb;
    ASSERT_EQ(daemonShareJoin(kTable, &sa, openTable, &a), OV_OK);
    ASSERT_EQ(daemonShareJoin(kTable, &sb, openTable, &b), OV_OK);
    EXPECT_EQ(a.firsts, 1);
    EXPECT_EQ(b.joins, 1);
    leave(&sa, &a);
    EXPECT_EQ(a.removes, 0);
    EXPECT_TRUE(tableExists()) << "removed while another user lives";
    leave(&sb, &b);
    EXPECT_EQ(b.removes, 1);
    EXPECT_FALSE(tableExists());

    // A failed open step leaves nothing joined: the next user is first.
    Steps failing;
    failing.result = OV_ERROR_ACCESS_DENIED;
    DaemonShare sf;
    EXPECT_EQ(daemonShareJoin(kTable, &sf, openTable, &failing), OV_ERROR_ACCESS_DENIED);
    Steps c;
    DaemonShare sc;
    ASSERT_EQ(daemonShareJoin(kTable, &sc, openTable, &c), OV_OK);
    EXPECT_EQ(c.firsts, 1);
    leave(&sc, &c);
}

// Users killed at the moments that matter stop counting as users.
TEST_F(DaemonShareTest, KilledUsersStopCounting) {
    struct Case {
        const char *title;
        bool hangInsideOpen;    // killed while joining, behind the gate
        bool parentJoinsFirst;  // a live user was there before the child
    };
    const Case cases[] = {
        {"user killed after joining, alone", false, false},
        {"user killed after joining, beside a live one", false, true},
        {"user killed inside its join", true, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.title);
        Steps mine;
        DaemonShare me;
        if (k.parentJoinsFirst) {
            ASSERT_EQ(daemonShareJoin(kTable, &me, openTable, &mine), OV_OK);
        }
        pid_t child = joinedChild(k.hangInsideOpen);
        ASSERT_GT(child, 0);
        killChild(child);
        if (!k.parentJoinsFirst) {
            // Nobody alive uses the objects: this join is first and takes over.
            ASSERT_EQ(daemonShareJoin(kTable, &me, openTable, &mine), OV_OK);
            EXPECT_EQ(mine.firsts, 1);
        }
        leave(&me, &mine);
        EXPECT_EQ(mine.removes, 1) << "the last live user did not remove the objects";
        EXPECT_FALSE(tableExists());
    }
}

TEST_F(DaemonShareTest, ClaimIsExclusiveAndEndsWithItsHolder) {
    DaemonClaim first, second;
    pid_t holder = 0;
    ASSERT_EQ(daemonClaim(kTable, &first, &holder, nullptr), DAEMON_CLAIMED);
    EXPECT_EQ(daemonClaim(kTable, &second, &holder, nullptr), DAEMON_RUNNING);
    EXPECT_EQ(holder, getpid());
    daemonUnclaim(&first);
    ASSERT_EQ(daemonClaim(kTable, &second, nullptr, nullptr), DAEMON_CLAIMED);
    daemonUnclaim(&second);

    pid_t child = startChild([](int) {
        DaemonClaim mine;
        return daemonClaim(kTable, &mine, nullptr, nullptr) == DAEMON_CLAIMED;
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(daemonClaim(kTable, &second, &holder, nullptr), DAEMON_RUNNING);
    EXPECT_EQ(holder, child);
    killChild(child);
    EXPECT_EQ(daemonClaim(kTable, &second, nullptr, nullptr), DAEMON_CLAIMED);
    daemonUnclaim(&second);
}

TEST_F(DaemonShareTest, PlantedLockFileLinkIsRefused) {
    std::string victim = writeFile("victim", "precious\n");
    ASSERT_NE(ovRuntimeDir(), nullptr);
    std::string lock = std::string(ovRuntimeDir()) + "/claim.!sharemem!lprrc";
    ASSERT_EQ(symlink(victim.c_str(), lock.c_str()), 0);
    DaemonClaim claim;
    OvRc rc = OV_OK;
    EXPECT_EQ(daemonClaim(kTable, &claim, nullptr, &rc), DAEMON_CLAIM_FAILED);
    EXPECT_EQ(rc, static_cast<OvRc>(OV_ERROR_ACCESS_DENIED));
    EXPECT_EQ(ovReadFile(victim), "precious\n");
}

}  // namespace
