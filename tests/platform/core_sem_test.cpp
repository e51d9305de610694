// Named event and mutex semaphores, within one process and across fork().
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "childproc.h"
#include "orvane/names.h"
#include "orvane/sem.h"
#include "ovtest.h"

namespace {

// The tests below also pass this name in lower and mixed case and reach the same object, so names
// here must differ by more than letter case.
const char kEvent[] = "\\SEM32\\PIPE\\LPD0\\LPR";
const char kMutex[] = "\\SEM32\\PIPE\\LPD0\\LPRRC";
const char kGo[] = "\\SEM32\\TEST\\GO";

class CoreEvent : public OvTempEnv {};
class CoreMutex : public OvTempEnv {};

// The count is a latch with a tally: it stays up until a reset, and waits only look at it. Return
// codes tell the state found, so OV_ERROR_ALREADY_POSTED still means the post was counted.
TEST_F(CoreEvent, PostCountResetAndQuery) {
    OvHsem h = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &h), OV_OK);
    EXPECT_NE(h, 0u);
    // Starts at a value the event cannot have, so a query that left it unwritten would fail the
    // next check.
    uint32_t count = 99;
    EXPECT_EQ(ovEventQuery(h, &count), OV_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ovEventWait(h, 0), OV_ERROR_TIMEOUT);
    EXPECT_EQ(ovEventReset(h, &count), OV_ERROR_ALREADY_RESET);
    EXPECT_EQ(count, 0u);

    // Three posts take the count from 0 to 3: the first finds 0 and returns OV_OK, the other two
    // find it already posted and still add one each.
    EXPECT_EQ(ovEventPost(h), OV_OK);
    EXPECT_EQ(ovEventPost(h), OV_ERROR_ALREADY_POSTED);
    EXPECT_EQ(ovEventPost(h), OV_ERROR_ALREADY_POSTED);
    EXPECT_EQ(ovEventQuery(h, &count), OV_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ovEventWait(h, 0), OV_OK);  // waiting does not consume posts
    // An endless wait is usable here only because the event is still posted; if the wait before it
    // had used up a post state, this one would hang the test.
    EXPECT_EQ(ovEventWait(h, OV_WAIT_FOREVER), OV_OK);
    EXPECT_EQ(ovEventReset(h, &count), OV_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(ovEventReset(h, nullptr), OV_ERROR_ALREADY_RESET);
    EXPECT_EQ(ovEventClose(h), OV_OK);

    // The second argument is the starting count: with 1 the event is born posted, so a
    // zero-timeout wait succeeds without a post.
    ASSERT_EQ(ovEventCreate("\\SEM32\\INITIAL", 1, &h), OV_OK);
    EXPECT_EQ(ovEventWait(h, 0), OV_OK);
    EXPECT_EQ(ovEventQuery(h, &count), OV_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

TEST_F(CoreEvent, PostCountIsCapped) {
    OvHsem h = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &h), OV_OK);
    // Runs 65535 times and takes the count from 0 to 0xFFFF. The first post returns OV_OK and the
    // later ones OV_ERROR_ALREADY_POSTED, so the loop only rules out the cap being reported too
    // early.
    for (int i = 0; i < 0xFFFF; ++i) {
        ASSERT_NE(ovEventPost(h), OV_ERROR_TOO_MANY_POSTS) << i;
    }
    // Post number 65536 is refused and changes nothing: the reset below still reads 0xFFFF,
    // neither one more nor a wrap to 0.
    EXPECT_EQ(ovEventPost(h), OV_ERROR_TOO_MANY_POSTS);
    uint32_t count = 0;
    EXPECT_EQ(ovEventReset(h, &count), OV_OK);
    EXPECT_EQ(count, 0xFFFFu);
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

TEST_F(CoreEvent, NamesHandlesAndRemoval) {
    OvHsem h = 0, other = 0;
    EXPECT_EQ(ovEventOpen(kEvent, &other), OV_ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(ovEventCreate(kEvent, 0, &h), OV_OK);
    // Differs from kEvent only in case, so it collides with the event just created.
    EXPECT_EQ(ovEventCreate("\\sem32\\pipe\\lpd0\\lpr", 0, &other), OV_ERROR_DUPLICATE_NAME);
    EXPECT_EQ(other, 0u);  // untouched on failure
    EXPECT_EQ(ovEventCreate("\\SEM32\\..\\X", 0, &other), OV_ERROR_INVALID_NAME);
    EXPECT_EQ(ovEventCreate("", 0, &other), OV_ERROR_INVALID_NAME);
    EXPECT_EQ(ovEventCreate(kEvent, 0, nullptr), OV_ERROR_INVALID_PARAMETER);

    // An event and a mutex of one name are different objects.
    OvHsem m = 0;
    ASSERT_EQ(ovMutexCreate(kEvent, 0, &m), OV_OK);
    // A handle carries its kind: event calls refuse a mutex handle and mutex calls an event
    // handle, even though both objects share one name.
    EXPECT_EQ(ovEventPost(m), OV_ERROR_INVALID_HANDLE);
    EXPECT_EQ(ovMutexRequest(h, 0), OV_ERROR_INVALID_HANDLE);
    EXPECT_EQ(ovMutexClose(m), OV_OK);

    ASSERT_EQ(ovEventOpen("\\Sem32\\Pipe\\Lpd0\\Lpr", &other), OV_OK);
    // Each open yields a handle of its own onto the same object, which is why the post through one
    // shows up in a query through the other.
    EXPECT_NE(other, h);
    EXPECT_EQ(ovEventPost(other), OV_OK);
    uint32_t count = 0;
    EXPECT_EQ(ovEventQuery(h, &count), OV_OK);
    EXPECT_EQ(count, 1u);

    // Removal takes the name away; open handles go on working.
    EXPECT_EQ(ovEventRemove(kEvent), OV_OK);
    EXPECT_EQ(ovEventRemove(kEvent), OV_ERROR_FILE_NOT_FOUND);
    OvHsem third = 0;
    EXPECT_EQ(ovEventOpen(kEvent, &third), OV_ERROR_FILE_NOT_FOUND);
    // The count was 1 before the removal, so this post finds it posted and makes it 2. Reading
    // that through the other handle shows that both still share one object after the name is gone.
    EXPECT_EQ(ovEventPost(h), OV_ERROR_ALREADY_POSTED);
    EXPECT_EQ(ovEventQuery(other, &count), OV_OK);
    EXPECT_EQ(count, 2u);

    EXPECT_EQ(ovEventClose(other), OV_OK);
    // A closed handle is refused from then on, while the handle h to the same event stays valid
    // until its own close.
    EXPECT_EQ(ovEventClose(other), OV_ERROR_INVALID_HANDLE);
    EXPECT_EQ(ovEventPost(other), OV_ERROR_INVALID_HANDLE);
    EXPECT_EQ(ovEventPost(0), OV_ERROR_INVALID_HANDLE);
    EXPECT_EQ(ovEventPost(100000), OV_ERROR_INVALID_HANDLE);
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

// A semaphore file of another layout (an older kit's, magic "OVS1") is
// refused, not misread.
TEST_F(CoreEvent, FileOfAnotherLayoutIsRefused) {
    OvHsem h = 0, other = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &h), OV_OK);  // kept open: it lives while used
    char file[OV_MAX_PATH];
    ASSERT_EQ(ovObjectPath("sem", kEvent, file, sizeof file), OV_OK);
    // Opened without O_CREAT or O_TRUNC: the file must already exist, and everything behind the
    // first four bytes keeps its contents, so only the magic is wrong.
    int fd = open(file, O_WRONLY);
    ASSERT_GE(fd, 0);
    const uint32_t oldMagic = 0x4f565331;
    ASSERT_EQ(pwrite(fd, &oldMagic, sizeof oldMagic, 0), static_cast<ssize_t>(sizeof oldMagic));
    close(fd);
    EXPECT_EQ(ovEventOpen(kEvent, &other), OV_ERROR_CORRUPT);
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

// A wait for a change of the count ends on another process's reset as on
// its post, and at once when the count already differs.
TEST_F(CoreEvent, WaitChangeEndsOnResetAndOnPost) {
    OvHsem h = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 1, &h), OV_OK);
    // The count is 1 and the caller says it last saw 0, so the wait ends at once. The next call
    // names the true count and has nothing to wait for but the timeout.
    EXPECT_EQ(ovEventWaitChange(h, 0, 10000), OV_OK);
    EXPECT_EQ(ovEventWaitChange(h, 1, 0), OV_ERROR_TIMEOUT);
    // The order matters: the reset round takes the count from 1 to 0, then the post round starts
    // from seen = 0 and ends at 1.
    for (bool reset : {true, false}) {
        uint32_t seen = 0;  // read before the child can change it
        ASSERT_EQ(ovEventQuery(h, &seen), OV_OK);
        pid_t child = ovStartChild([reset] {
            OvHsem mine = 0;
            if (ovEventOpen(kEvent, &mine) != OV_OK) {
                return 1;
            }
            usleep(20000);  // the parent is waiting by then, most of the time; either way it sees the change
            OvRc rc = reset ? ovEventReset(mine, nullptr) : ovEventPost(mine);
            return rc == OV_OK || rc == OV_ERROR_ALREADY_POSTED ? 0 : 2;
        });
        // Passing the count read before the fork closes the gap between query and wait: if the
        // child acts first, the count already differs from seen and the call returns at once
        // instead of missing the change.
        EXPECT_EQ(ovEventWaitChange(h, seen, 10000), OV_OK) << (reset ? "reset" : "post");
        uint32_t now = 0;
        EXPECT_EQ(ovEventQuery(h, &now), OV_OK);
        EXPECT_EQ(now, reset ? 0u : seen + 1);
        EXPECT_EQ(ovWaitChild(child), 0);
    }
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

TEST_F(CoreEvent, PostInChildWakesWaitingParent) {
    OvHsem h = 0, go = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &h), OV_OK);
    ASSERT_EQ(ovEventCreate(kGo, 0, &go), OV_OK);
    pid_t child = ovStartChild([] {
        OvHsem mine = 0, told = 0;
        if (ovEventOpen("\\sem32\\pipe\\lpd0\\lpr", &mine) != OV_OK || ovEventOpen(kGo, &told) != OV_OK) {
            return 1;
        }
        // Holds the child back until the parent has seen its thread blocked, so the post has to
        // wake a sleeper and cannot merely be found by a late wait.
        if (ovEventWait(told, 10000) != OV_OK) {  // the parent sleeps in its wait now
            return 2;
        }
        return ovEventPost(mine) == OV_OK ? 0 : 3;
    });
    // The thread publishes its id here; 0 is no thread's id, so it serves as "not started yet" for
    // the loop below.
    std::atomic<pid_t> waiterTid{0};
    OvRc waited = OV_ERROR_GENERAL_FAILURE;
    std::thread waiter([&] {
        waiterTid = gettid();
        waited = ovEventWait(h, 10000);
    });
    while (waiterTid.load() == 0) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(ovWaitBlockedOnSharedFutex(waiterTid.load()));
    EXPECT_EQ(ovEventPost(go), OV_OK);
    // The join must come before the read of waited, which is a plain variable written by the
    // thread.
    waiter.join();
    EXPECT_EQ(waited, OV_OK);
    EXPECT_EQ(ovWaitChild(child), 0);
    EXPECT_EQ(ovEventClose(h), OV_OK);
    EXPECT_EQ(ovEventClose(go), OV_OK);
}

TEST_F(CoreEvent, CancelledWaiterLeavesEventUsable) {
    struct Waiter {
        OvHsem h;
        std::atomic<pid_t> tid;
    } w = {0, {0}};
    ASSERT_EQ(ovEventCreate(kEvent, 0, &w.h), OV_OK);
    OvHsem &h = w.h;
    pthread_t t;
    // A lambda converts to the plain function pointer pthread_create takes only if it captures
    // nothing, so the handle and thread id travel through w. It must outlive the thread, which the
    // join below ensures.
    ASSERT_EQ(pthread_create(
                  &t, nullptr,
                  [](void *p) -> void * {
                      Waiter *me = static_cast<Waiter *>(p);
                      me->tid = gettid();
                      ovEventWait(me->h, OV_WAIT_FOREVER);
                      return nullptr;
                  },
                  &w),
              0);
    while (w.tid.load() == 0) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(ovWaitBlockedOnSharedFutex(w.tid.load()));  // cancelled inside the wait itself
    ASSERT_EQ(pthread_cancel(t), 0);
    // Returns only if the cancellation really ended the endless wait, as nothing has posted the
    // event. The post and wait that follow would suffer if the cancelled waiter had left shared
    // state locked or half changed.
    ASSERT_EQ(pthread_join(t, nullptr), 0);
    EXPECT_EQ(ovEventPost(h), OV_OK);
    EXPECT_EQ(ovEventWait(h, 0), OV_OK);
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

TEST_F(CoreEvent, WaitTimesOutOnScaledTime) {
    OvScopedEnv scale("ORVANE_TIME_SCALE", "100");
    OvHsem h = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &h), OV_OK);
    int64_t start = ovNowMs();
    EXPECT_EQ(ovEventWait(h, 3000), OV_ERROR_TIMEOUT);  // 30 ms really
    // One millisecond below the scaled 30, as both readings are in whole milliseconds.
    EXPECT_GE(ovNowMs() - start, 29);
    EXPECT_EQ(ovEventClose(h), OV_OK);
}

// Every child tries to create the name and posts `tried`; the one that made
// it keeps it (and so keeps it alive) until the parent, having opened it,
// posts `go`.
TEST_F(CoreEvent, RacingCreatorsGetOneSuccess) {
    const int kChildren = 8;
    const char kTried[] = "\\SEM32\\TEST\\TRIED";
    OvHsem tried = 0, go = 0;
    ASSERT_EQ(ovEventCreate(kTried, 0, &tried), OV_OK);
    ASSERT_EQ(ovEventCreate(kGo, 0, &go), OV_OK);
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(ovStartChild([&kTried] {
            OvHsem h = 0, said = 0, told = 0;
            if (ovEventOpen(kTried, &said) != OV_OK || ovEventOpen(kGo, &told) != OV_OK) {
                return 3;
            }
            OvRc rc = ovEventCreate(kEvent, 0, &h);
            // Posted whatever the create returned, so the parent's count reaches 8 once all
            // children have made their attempt.
            ovEventPost(said);
            if (rc == OV_ERROR_DUPLICATE_NAME) {
                return 1;
            }
            // The winner must not exit yet: it may be the only user of the name, and the name ends
            // with its last user.
            return rc == OV_OK && ovEventWait(told, 10000) == OV_OK ? 0 : 2;
        }));
    }
    uint32_t count = 0;
    // Polls about once a millisecond, up to 10000 times, so a child that fails early makes the
    // assertion below fail instead of hanging the test.
    for (int i = 0; i < 10000 && ovEventQuery(tried, &count) == OV_OK && count < kChildren; ++i) {
        usleep(1000);
    }
    ASSERT_EQ(count, static_cast<uint32_t>(kChildren));
    OvHsem h = 0;
    EXPECT_EQ(ovEventOpen(kEvent, &h), OV_OK);  // and it is complete
    EXPECT_EQ(ovEventPost(h), OV_OK);
    EXPECT_EQ(ovEventPost(go), OV_OK);
    int created = 0, duplicate = 0;
    for (pid_t child : children) {
        // Exit code 0 is the creator and 1 a duplicate. Other codes add to neither sum, so a child
        // that failed in another way breaks the expected 1 and 7.
        int code = ovWaitChild(child);
        created += code == 0;
        duplicate += code == 1;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(duplicate, kChildren - 1);
    EXPECT_EQ(ovEventClose(h), OV_OK);
    EXPECT_EQ(ovEventClose(tried), OV_OK);
    EXPECT_EQ(ovEventClose(go), OV_OK);
}

TEST_F(CoreMutex, NestedRequestsAndRelease) {
    OvHsem h = 0;
    // Created with one request outstanding; the nested request makes two. The first release leaves
    // one, the second frees the mutex, and a third finds no owner to release for.
    ASSERT_EQ(ovMutexCreate(kMutex, 1, &h), OV_OK);  // initially owned
    int32_t owner = 0;
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, getpid());
    EXPECT_EQ(ovMutexRequest(h, 0), OV_OK);  // nested
    // A close by the owner is refused and leaves the handle usable, as the releases below rely on
    // it.
    EXPECT_EQ(ovMutexClose(h), OV_ERROR_SEM_BUSY);
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, getpid());  // one request still outstanding
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(ovMutexRelease(h), OV_ERROR_NOT_OWNER);
    EXPECT_EQ(ovMutexClose(h), OV_OK);
    // The last user's close ended it.
    EXPECT_EQ(ovMutexOpen(kMutex, &h), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ovMutexRemove(kMutex), OV_ERROR_FILE_NOT_FOUND);
}

TEST_F(CoreMutex, OtherProcessWaitsTimesOutAndTakesOver) {
    OvScopedEnv scale("ORVANE_TIME_SCALE", "100");
    OvHsem h = 0;
    ASSERT_EQ(ovMutexCreate(kMutex, 0, &h), OV_OK);
    // Held by the parent before the child starts, so the child's query, refused release and timed
    // request all meet a mutex owned by another process.
    ASSERT_EQ(ovMutexRequest(h, OV_WAIT_FOREVER), OV_OK);
    OvHsem timedOut = 0;
    ASSERT_EQ(ovEventCreate(kEvent, 0, &timedOut), OV_OK);
    pid_t parent = getpid();
    pid_t child = ovStartChild([parent] {
        OvHsem mine = 0, told = 0;
        int32_t owner = 0;
        if (ovMutexOpen(kMutex, &mine) != OV_OK || ovEventOpen(kEvent, &told) != OV_OK) {
            return 1;
        }
        if (ovMutexQuery(mine, &owner) != OV_OK || owner != parent) {
            return 2;
        }
        if (ovMutexRelease(mine) != OV_ERROR_NOT_OWNER) {
            return 3;
        }
        if (ovMutexRequest(mine, 1000) != OV_ERROR_TIMEOUT) {  // 10 ms really
            return 4;
        }
        // The parent lets go once it hears the wait above has ended.
        if (ovEventPost(told) != OV_OK || ovMutexRequest(mine, OV_WAIT_FOREVER) != OV_OK) {
            return 5;
        }
        if (ovMutexQuery(mine, &owner) != OV_OK || owner != getpid()) {
            return 6;
        }
        return ovMutexRelease(mine) == OV_OK ? 0 : 7;
    });
    // The limit is scaled too: 100000 ms at a scale of 100 is about one second, against the
    // child's 10 ms request.
    EXPECT_EQ(ovEventWait(timedOut, 100000), OV_OK);
    EXPECT_TRUE(ovWaitBlockedOnSharedFutex(child));  // inside its endless request
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovWaitChild(child), 0);
    int32_t owner = -1;
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(ovMutexClose(h), OV_OK);
    EXPECT_EQ(ovEventClose(timedOut), OV_OK);
}

// A child takes the mutex and ends without releasing it.
pid_t childDiesHolding(const char *name) {
    // Exit code 0 means the child got the mutex and ended as its holder. The caller must wait for
    // the returned pid before testing the mutex, else the holder may still be alive.
    pid_t child = ovStartChild([name] {
        OvHsem mine = 0;
        if (ovMutexOpen(name, &mine) != OV_OK || ovMutexRequest(mine, OV_WAIT_FOREVER) != OV_OK) {
            return 1;
        }
        return 0;
    });
    return child;
}

TEST_F(CoreMutex, RequestAfterHolderDiedReportsItAndOwns) {
    OvHsem h = 0;
    ASSERT_EQ(ovMutexCreate(kMutex, 0, &h), OV_OK);
    ASSERT_EQ(ovWaitChild(childDiesHolding(kMutex)), 0);
    // This code is still a grant: the caller now owns the mutex and must release it, as the query
    // and release below show.
    EXPECT_EQ(ovMutexRequest(h, 1000), OV_ERROR_OWNER_DIED);
    int32_t owner = 0;
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, getpid());
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovMutexRequest(h, 0), OV_OK);  // consistent again
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovMutexClose(h), OV_OK);
}

TEST_F(CoreMutex, QuerySeesDeadHolderUntilRequested) {
    OvHsem h = 0;
    ASSERT_EQ(ovMutexCreate(kMutex, 0, &h), OV_OK);
    pid_t child = childDiesHolding(kMutex);
    ASSERT_EQ(ovWaitChild(child), 0);
    int32_t owner = 0;
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_ERROR_OWNER_DIED);
    // The error comes with an answer: the owner field names the dead child, and querying again
    // does not clear that record. Only the request below takes it over.
    EXPECT_EQ(owner, child);
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_ERROR_OWNER_DIED);  // still on record
    EXPECT_EQ(ovMutexRequest(h, 1000), OV_ERROR_OWNER_DIED);
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, getpid());
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovMutexQuery(h, &owner), OV_OK);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(ovMutexClose(h), OV_OK);
}

TEST_F(CoreMutex, OwnershipBelongsToTheThread) {
    OvHsem h = 0;
    ASSERT_EQ(ovMutexCreate(kMutex, 0, &h), OV_OK);
    // Carries the handle in and the result out. It lives on this stack, so rc may be read only
    // after the join.
    struct Args {
        OvHsem h;
        OvRc rc;
    } args = {h, 0};
    pthread_t t;
    // The thread takes the mutex and ends holding it.
    ASSERT_EQ(pthread_create(
                  &t, nullptr,
                  [](void *p) -> void * {
                      Args *a = static_cast<Args *>(p);
                      a->rc = ovMutexRequest(a->h, 0);
                      return nullptr;
                  },
                  &args),
              0);
    pthread_join(t, nullptr);
    ASSERT_EQ(args.rc, OV_OK);
    // Same process, but not the thread that made the request, so the release is refused. The
    // request after it reports a dead owner although the process lives on: a thread's end counts
    // as the holder's death.
    EXPECT_EQ(ovMutexRelease(h), OV_ERROR_NOT_OWNER);
    EXPECT_EQ(ovMutexRequest(h, 1000), OV_ERROR_OWNER_DIED);
    EXPECT_EQ(ovMutexRelease(h), OV_OK);
    EXPECT_EQ(ovMutexClose(h), OV_OK);
}

}  // namespace
