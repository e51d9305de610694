// Every job's fate under real use, with real `spooler` processes, the real
// jobrelayd and a scripted LPD server: jobs on one port run one at a time
// in the order they came, each as its own job; a job that was not
// delivered ends `orvane-spooler print` with 1 and the daemon's text, whether the
// server is down, refuses, answers junk, closes early or is too slow for
// the port's time-out; a sender killed in the middle of its job leaves
// nothing behind; a daemon that never took the start fails the job.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lpdscript.h"
#include "orvane/profile.h"
#include "spoolfix.h"

namespace {
const char kPort[] = "\\PIPE\\LPD0";

class JobFateTest : public SpoolFixture {
protected:
    // `orvane-spooler print PORT FILE` in the background, its output in files
    // named after tag; its pid.
    pid_t spawnPrint(const std::string &file, const std::string &tag) {
        std::string out = path(tag + ".out"), err = path(tag + ".err");
        return ovSpawn({ovBin("orvane-spooler"), "print", kPort, file}, {}, [out, err] {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            close(o);
            close(e);
        });
    }
    // Its exit status once it ends (60 s at most, then it is killed).
    static int exitOf(pid_t pid) {
        int status = 0;
        if (!reap(pid, 60000, &status)) {
            return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Waits (10 s at most) until the file holds needle.
    bool awaitLine(const std::string &file, const std::string &needle) {
        for (int i = 0; i < 1000; ++i) {
            if (ovReadFile(file).find(needle) != std::string::npos) {
                return true;
            }
            usleep(10 * 1000);
        }
        return false;
    }
};

// A job's data: its tag, then octets of every value, of its own length.
std::string jobData(const std::string &tag, size_t size) {
    std::string s = tag + ":";
    unsigned x = static_cast<unsigned>(std::hash<std::string>()(tag));
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += static_cast<char>(x >> 16);
    }
    return s;
}

TEST_F(JobFateTest, JobsOnOnePortRunOneAtATimeInArrivalOrder) {
    // Answers paced so that each job holds the port a while.
    ScriptedLpd lpd(LpdMode::Slow, 100);
    installPort(kPort, lpd.address().c_str(), "lp");
    startDaemon();
    const char *tags[] = {"first", "second", "third", "fourth"};
    std::vector<std::string> data;
    std::vector<pid_t> pids;
    for (int i = 0; i < 4; ++i) {
        data.push_back(jobData(tags[i], (1 << 20) + 977 * i));
        pids.push_back(spawnPrint(writeFile(std::string(tags[i]) + ".bin", data.back()), tags[i]));
        if (i == 0) {
            // The first job has arrived once its daemon reaches the server;
            // only then do the others start, so the order is the test's.
            for (int k = 0; k < 3000 && lpd.connections() == 0; ++k) {
                usleep(10 * 1000);
            }
        } else {
            // Each later job says it waits, behind every job before it.
            std::string ahead = std::to_string(i) + " earlier job" + (i > 1 ? "s" : "");
            EXPECT_TRUE(awaitLine(path(std::string(tags[i]) + ".err"), "waiting for " + ahead))
                << ovReadFile(path(std::string(tags[i]) + ".err"));
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(exitOf(pids[i]), 0) << ovReadFile(path(std::string(tags[i]) + ".err"));
    }
    std::vector<LpdJob> got = lpd.jobs();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(got[i].data == data[i]) << "job " << i << " holds " << got[i].data.substr(0, 12);
    }
}

TEST_F(JobFateTest, ConcurrentJobsAreEachDeliveredWhole) {
    ScriptedLpd lpd(LpdMode::Accept);
    installPort(kPort, lpd.address().c_str(), "lp");
    startDaemon();
    constexpr int kJobs = 6;
    std::vector<std::string> data;
    std::vector<pid_t> pids;
    for (int i = 0; i < kJobs; ++i) {
        data.push_back(jobData("job" + std::to_string(i), (1 << 20) + 4099 * i));
        std::string file = writeFile("job" + std::to_string(i) + ".bin", data.back());
        pids.push_back(spawnPrint(file, "job" + std::to_string(i)));
    }
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(exitOf(pids[i]), 0) << ovReadFile(path("job" + std::to_string(i) + ".err"));
    }
    std::vector<LpdJob> got = lpd.jobs();
    ASSERT_EQ(got.size(), static_cast<size_t>(kJobs));
    std::vector<int> times(kJobs, 0);
    for (const LpdJob &j : got) {
        for (int i = 0; i < kJobs; ++i) {
            times[i] += j.data == data[i] ? 1 : 0;
        }
    }
    for (int i = 0; i < kJobs; ++i) {
        EXPECT_EQ(times[i], 1) << "job " << i;
    }
}

// Every way a job can fail at the server ends `orvane-spooler print` with 1 and
// the daemon's text on standard error; a delivered one with 0.
TEST_F(JobFateTest, SpoolerPrintExitsOneUnlessTheJobWasDelivered) {
    startDaemon();
    struct Case {
        const char *what;
        LpdMode mode;
        int paceMs;
        int exitCode;
        const char *text;
    };
    // The port's time-out is 20 s, 1 s at the tests' time scale; the slow
    // server answers each step well within its own limit, but its five
    // answers take longer than that.
    const Case cases[] = {
        {"delivered", LpdMode::Accept, 0, 0, nullptr},
        {"refused queue", LpdMode::RefuseQueue, 0, 1, "704: LPD server 127.0.0.1 refused print queue lp."},
        {"junk answer", LpdMode::Junk, 0, 1, "706: LPD server 127.0.0.1 refused the data file."},
        {"closed early", LpdMode::CloseEarly, 0, 1, "707: The connection to LPD server 127.0.0.1 broke"},
        {"closed after data", LpdMode::CloseAfterData, 0, 1, "707: The connection to LPD server 127.0.0.1 broke"},
        {"too slow", LpdMode::Slow, 400, 1, "710: LPD server 127.0.0.1 did not take the job within 20 seconds."},
        {"down", LpdMode::Accept, -1, 1, "703: Cannot connect to LPD server 127.0.0.1 port"},
    };
    std::string file = writeFile("job.bin", jobData("case", 70000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLpd lpd(c.mode, c.paceMs);
        std::string server = c.paceMs < 0 ? "127.0.0.1:" + std::to_string(freePort()) : lpd.address();
        installPort(kPort, server.c_str(), "lp");
        ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD0", "TIMEOUT", "20;"), OV_OK);
        OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, file});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
        if (c.text != nullptr) {
            EXPECT_NE(r.err.find(std::string("orvane-spooler: job on \\PIPE\\LPD0 failed: ") + c.text), std::string::npos)
                << r.err;
            EXPECT_TRUE(lpd.jobs().empty());
        } else {
            ASSERT_EQ(lpd.jobs().size(), 1u);
            EXPECT_TRUE(lpd.jobs()[0].data == ovReadFile(file));
        }
    }
}

// A sender killed while the pipe is full of its job: the daemon never
// delivers that part, and the next job goes out whole and alone.
TEST_F(JobFateTest, ASenderKilledMidJobLeavesNothingBehind) {
    ScriptedLpd lpd(LpdMode::Accept);
    installPort(kPort, lpd.address().c_str(), "lp");
    pid_t daemon = startDaemon();
    // The daemon is held still so that the sender fills the pipe and waits.
    kill(daemon, SIGSTOP);
    pid_t killed = spawnPrint(writeFile("big.bin", jobData("killed", 16 << 20)), "killed");
    usleep(500 * 1000);
    kill(killed, SIGKILL);
    EXPECT_EQ(exitOf(killed), 128 + SIGKILL);
    kill(daemon, SIGCONT);
    std::string next = jobData("next", 300000);
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, writeFile("next.bin", next)});
    EXPECT_EQ(r.exitCode, 0) << r.err << ovReadFile(path("jobrelayd.log"));
    std::vector<LpdJob> got = lpd.jobs();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].data == next) << got[0].data.size() << " octets, starting " << got[0].data.substr(0, 8);
}

// A daemon that dies after the job started but before it took the start:
// the driver's own start post is not taken for the daemon's verdict.
TEST_F(JobFateTest, ADaemonThatNeverTookTheStartFailsTheJob) {
    ScriptedLpd lpd(LpdMode::Accept);
    installPort(kPort, lpd.address().c_str(), "lp");
    pid_t daemon = startDaemon();
    kill(daemon, SIGSTOP);
    pid_t sender = spawnPrint(writeFile("job.bin", jobData("orphan", 5000)), "orphan");
    usleep(300 * 1000);
    stopDaemon(SIGKILL);
    EXPECT_EQ(exitOf(sender), 1);
    EXPECT_NE(ovReadFile(path("orphan.err")).find("orvane-spooler: job on \\PIPE\\LPD0 failed: JOBRELAYD not running."),
              std::string::npos)
        << ovReadFile(path("orphan.err"));
    EXPECT_TRUE(lpd.jobs().empty());
}
}  // namespace
