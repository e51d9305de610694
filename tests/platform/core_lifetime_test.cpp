// Every kind of named object lives while a live process has it open: a live
// object is never taken over, one whose users all died is gone (open: not
// found; create: a fresh object), and the last close ends it. Creators,
// openers and closers racing on one name never see a half-made object.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "childproc.h"
#include "orvane/names.h"
#include "orvane/pipe.h"
#include "orvane/sem.h"
#include "orvane/shm.h"
#include "ovtest.h"

namespace {

const char kName[] = "\\SEM32\\PIPE\\LPD0\\LPR";
const char kReady[] = "\\SEM32\\TEST\\READY";

// One handle of any kind.
struct Handle {
    OvHsem sem = 0;
    void *base = nullptr;
    OvHpipe pipe = OV_PIPE_NONE;
};

struct Kind {
    const char *title;
    OvRc (*create)(Handle *h);
    OvRc (*open)(Handle *h);
    // Leaves a trace in the object that another handle of it sees.
    bool (*mark)(Handle *h);
    bool (*marked)(Handle *h);
    void (*close)(Handle *h);
    bool openersKeepIt;  // an opened handle keeps it alive (not a pipe's client)
};

const Kind kKinds[] = {
    {"event",
     [](Handle *h) { return ovEventCreate(kName, 0, &h->sem); },
     [](Handle *h) { return ovEventOpen(kName, &h->sem); },
     [](Handle *h) { return ovEventPost(h->sem) == OV_OK; },
     [](Handle *h) {
         uint32_t count = 0;
         return ovEventQuery(h->sem, &count) == OV_OK && count == 1;
     },
     [](Handle *h) { ovEventClose(h->sem); },
     true},
    {"mutex",
     [](Handle *h) { return ovMutexCreate(kName, 0, &h->sem); },
     [](Handle *h) { return ovMutexOpen(kName, &h->sem); },
     // Held by the marking thread: a fresh mutex is free.
     [](Handle *h) { return ovMutexRequest(h->sem, 0) == OV_OK; },
     [](Handle *h) {
         int32_t owner = 0;
         return ovMutexQuery(h->sem, &owner) == OV_OK && owner != 0;
     },
     [](Handle *h) {
         while (ovMutexRelease(h->sem) == OV_OK) {
         }
         ovMutexClose(h->sem);
     },
     true},
    {"shared memory",
     [](Handle *h) { return ovShmCreate(kName, 64, &h->base); },
     [](Handle *h) { return ovShmOpen(kName, &h->base, nullptr); },
     [](Handle *h) {
         strcpy(static_cast<char *>(h->base), "marked");
         return true;
     },
     [](Handle *h) { return strcmp(static_cast<char *>(h->base), "marked") == 0; },
     [](Handle *h) { ovShmClose(h->base); },
     true},
    {"pipe",
     [](Handle *h) { return ovPipeCreate(kName, &h->pipe); },
     [](Handle *h) { return ovPipeOpen(kName, &h->pipe); },
     [](Handle *h) { return ovPipeWrite(h->pipe, "m", 1, nullptr) == OV_OK; },
     [](Handle *h) {
         size_t pending = 0;
         return ovPipePending(h->pipe, &pending) == OV_OK && pending > 0;
     },
     [](Handle *h) { ovPipeClose(h->pipe); },
     false},
};

class Lifetime : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        ASSERT_EQ(ovEventCreate(kReady, 0, &ready_), OV_OK);
    }
    void TearDown() override {
        ovEventClose(ready_);
        OvTempEnv::TearDown();
    }
    // A child that makes (or opens) the object, marks it when asked, says it
    // is ready and waits to be killed.
    pid_t holder(const Kind &k, bool create, bool mark) {
        ovEventReset(ready_, nullptr);
        pid_t pid = ovStartChild([&k, create, mark] {
            Handle h;
            OvHsem told = 0;
            if ((create ? k.create(&h) : k.open(&h)) != OV_OK || ovEventOpen(kReady, &told) != OV_OK) {
                return 1;
            }
            if (mark && !k.mark(&h)) {
                return 2;
            }
            ovEventPost(told);
            for (;;) {
                pause();
            }
        });
        EXPECT_EQ(ovEventWait(ready_, 10000), OV_OK) << k.title;
        return pid;
    }
    OvHsem ready_ = 0;
};

TEST_F(Lifetime, EachKindEndsWithItsLastUser) {
    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.title);
        Handle other;
        pid_t creator = holder(k, true, false);
        EXPECT_EQ(k.create(&other), OV_ERROR_DUPLICATE_NAME) << "a live object was taken over";
        ASSERT_EQ(k.open(&other), OV_OK);
        k.close(&other);
        EXPECT_EQ(k.create(&other), OV_ERROR_DUPLICATE_NAME) << "an opener's close ended it";

        ovKillChild(creator);
        EXPECT_EQ(k.open(&other), OV_ERROR_FILE_NOT_FOUND) << "open after every user died";
        Handle fresh;
        ASSERT_EQ(k.create(&fresh), OV_OK) << "create after every user died";
        EXPECT_FALSE(k.marked(&fresh)) << "not a fresh object";
        ASSERT_EQ(k.open(&other), OV_OK);
        EXPECT_TRUE(k.mark(&other));
        EXPECT_TRUE(k.marked(&fresh)) << "the open found another object";
        k.close(&other);
        k.close(&fresh);
        EXPECT_EQ(k.open(&other), OV_ERROR_FILE_NOT_FOUND) << "the last close left it";
    }
}

TEST_F(Lifetime, AnOpenerOutlivesTheCreator) {
    for (const Kind &k : kKinds) {
        if (!k.openersKeepIt) {
            continue;
        }
        SCOPED_TRACE(k.title);
        pid_t creator = holder(k, true, false);
        pid_t opener = holder(k, false, true);
        ovKillChild(creator);
        Handle h;
        EXPECT_EQ(k.create(&h), OV_ERROR_DUPLICATE_NAME) << "taken over from its live opener";
        ASSERT_EQ(k.open(&h), OV_OK);
        EXPECT_TRUE(k.marked(&h)) << "the open found another object";
        ovKillChild(opener);
        Handle again;
        EXPECT_EQ(k.create(&again), OV_ERROR_DUPLICATE_NAME) << "this process still has it open";
        k.close(&h);
        ASSERT_EQ(k.create(&again), OV_OK);
        k.close(&again);
    }
}

TEST_F(Lifetime, GiveableMemoryEndsWithItsLastUser) {
    int ids[2];
    ASSERT_EQ(pipe(ids), 0);
    pid_t owner = ovStartChild([&ids] {
        void *base = nullptr;
        uint32_t id = 0;
        if (ovGiveAlloc(100, &base, &id) != OV_OK) {
            return 1;
        }
        strcpy(static_cast<char *>(base), "given");
        if (write(ids[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) {
            return 2;
        }
        for (;;) {
            pause();
        }
    });
    uint32_t id = 0;
    ASSERT_EQ(read(ids[0], &id, sizeof id), static_cast<ssize_t>(sizeof id));
    close(ids[0]);
    close(ids[1]);
    void *seen = nullptr;
    ASSERT_EQ(ovGiveAccess(id, &seen, nullptr), OV_OK);
    EXPECT_STREQ(static_cast<char *>(seen), "given");
    ovKillChild(owner);
    void *again = nullptr;
    ASSERT_EQ(ovGiveAccess(id, &again, nullptr), OV_OK) << "ended while this process maps it";
    EXPECT_EQ(ovShmClose(again), OV_OK);
    EXPECT_EQ(ovShmClose(seen), OV_OK);
    EXPECT_EQ(ovGiveAccess(id, &again, nullptr), OV_ERROR_INVALID_PARAMETER);
}

// Openers let loose together on a name whose users all died: none of them
// brings the dead object back, each finds nothing.
TEST_F(Lifetime, OpenersRacingOnADeadNameFindNothing) {
    const int kOpeners = 8;
    const int kRounds = 30;
    const char kGo[] = "\\SEM32\\TEST\\GO";
    const Kind &k = kKinds[0];
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        OvHsem go = 0;
        ASSERT_EQ(ovEventCreate(kGo, 0, &go), OV_OK);
        ovKillChild(holder(k, true, false));
        std::vector<pid_t> openers;
        for (int i = 0; i < kOpeners; ++i) {
            openers.push_back(ovStartChild([&kGo] {
                OvHsem told = 0, h = 0;
                if (ovEventOpen(kGo, &told) != OV_OK || ovEventWait(told, 10000) != OV_OK) {
                    return 1;
                }
                OvRc rc = ovEventOpen(kName, &h);
                return rc == OV_ERROR_FILE_NOT_FOUND ? 0 : rc == OV_OK ? 2 : 3;
            }));
        }
        EXPECT_EQ(ovEventPost(go), OV_OK);
        int found = 0;
        for (pid_t opener : openers) {
            found += ovWaitChild(opener) != 0;
        }
        EXPECT_EQ(found, 0) << "an open brought a dead object back";
        EXPECT_EQ(ovEventClose(go), OV_OK);
        if (HasFailure()) {
            break;
        }
    }
}

// Processes that open the name, create it when it is gone, use it and close
// it, over and over, killed at random moments: a call only ever gets a
// whole object, a duplicate or not found, and once all are dead the name
// is free.
TEST_F(Lifetime, RacingCreatorsOpenersAndClosers) {
    const int kUsers = 6;
    const int kRounds = 20;
    const char kProgress[] = "\\SEM32\\TEST\\PROGRESS";
    OvHsem progress = 0;
    ASSERT_EQ(ovEventCreate(kProgress, 0, &progress), OV_OK);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ovEventReset(progress, nullptr);
        std::vector<pid_t> users;
        for (int i = 0; i < kUsers; ++i) {
            users.push_back(ovStartChild([&kProgress] {
                OvHsem said = 0;
                if (ovEventOpen(kProgress, &said) != OV_OK) {
                    return 1;
                }
                for (;;) {
                    OvHsem h = 0;
                    OvRc rc = ovEventOpen(kName, &h);
                    if (rc == OV_ERROR_FILE_NOT_FOUND) {
                        rc = ovEventCreate(kName, 0, &h);
                    }
                    if (rc == OV_ERROR_DUPLICATE_NAME) {
                        continue;
                    }
                    if (rc != OV_OK) {
                        return 10 + static_cast<int>(rc % 100);
                    }
                    uint32_t count = 0;
                    OvRc posted = ovEventPost(h);
                    if ((posted != OV_OK && posted != OV_ERROR_ALREADY_POSTED) || ovEventQuery(h, &count) != OV_OK) {
                        return 2;
                    }
                    ovEventReset(h, nullptr);
                    ovEventClose(h);
                    ovEventPost(said);
                }
            }));
        }
        uint32_t count = 0;
        const uint32_t enough = 50 + static_cast<uint32_t>(round) * 10;
        for (int i = 0; i < 10000 && ovEventQuery(progress, &count) == OV_OK && count < enough; ++i) {
            usleep(1000);
        }
        EXPECT_GE(count, enough) << "the users made no progress";
        for (pid_t user : users) {
            // Still running: one that ended reported a wrong answer.
            int status = 0;
            EXPECT_EQ(waitpid(user, &status, WNOHANG), 0) << "a user ended with " << WEXITSTATUS(status);
            ovKillChild(user);
        }
        OvHsem h = 0;
        EXPECT_EQ(ovEventOpen(kName, &h), OV_ERROR_FILE_NOT_FOUND);
        ASSERT_EQ(ovEventCreate(kName, 0, &h), OV_OK);
        EXPECT_EQ(ovEventQuery(h, &count), OV_OK);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(ovEventClose(h), OV_OK);
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(ovEventClose(progress), OV_OK);
}

// The gate of a name is held for a few system calls; a holder stopped in
// there (a debugger, a stop signal) makes others' opens and closes fail
// after the bounded wait instead of hanging with it, and its death frees
// the name at once.
TEST_F(Lifetime, AStoppedGateHolderBlocksNobodyForEver) {
    OvScopedEnv scale("ORVANE_TIME_SCALE", "100");
    OvHsem h = 0;
    ASSERT_EQ(ovEventCreate(kName, 0, &h), OV_OK);
    char path[OV_MAX_PATH];
    ASSERT_EQ(ovObjectPath("sem", kName, path, sizeof path), OV_OK);
    pid_t holder = ovStartChild([&path] {
        int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0 || ovObjectLockOctet(fd, 0, F_WRLCK, 0) != 0) {
            return 1;
        }
        raise(SIGSTOP);
        return 0;
    });
    ASSERT_GT(holder, 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the holder never took the gate";
    OvHsem other = 0;
    EXPECT_NE(ovEventOpen(kName, &other), OV_OK);
    ovKillChild(holder);
    ASSERT_EQ(ovEventOpen(kName, &other), OV_OK);
    EXPECT_EQ(ovEventClose(other), OV_OK);
    EXPECT_EQ(ovEventClose(h), OV_OK);
    EXPECT_EQ(ovEventOpen(kName, &other), OV_ERROR_FILE_NOT_FOUND);
}

}  // namespace
