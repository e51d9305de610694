// Every job's fate under real use, with real `spooler` processes, the real
// jobrelayd and a scripted LPD server: jobs on one port run one at a time
// in the order they came, each as its own job; a job that was not
// delivered ends `orvane-spooler print` with 1 and the daemon's text, whether the
// server is down, refuses, answers junk, closes early or is too slow for
// the port's time-out; a sender killed in the middle of its job leaves
// nothing behind; a daemon that never took the start fails the job.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lpdscript.h"
#include "orvane/byteorder.h"
#include "orvane/names.h"
#include "orvane/profile.h"
#include "orvane/sem.h"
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
    // Waits (10 s at most) until the port's pipe is full: its reader is
    // held still and a sender waits to write more.
    bool awaitPipeFull() {
        char name[OV_MAX_PATH];
        int fd = -1;
        if (ovObjectPath("pipe", kPort, name, sizeof name) != OV_OK ||
            ovObjectFileOpen(name, O_RDONLY | O_NONBLOCK, 0, 1, &fd) != OV_OK) {
            return false;
        }
        int capacity = fcntl(fd, F_GETPIPE_SZ);
        int held = 0;
        for (int i = 0; i < 1000 && held < capacity; ++i) {
            usleep(10 * 1000);
            ioctl(fd, FIONREAD, &held);
        }
        close(fd);
        return held >= capacity;
    }
    // Waits (10 s at most) until the port's start signal is posted: a
    // driver started a job that no daemon took yet.
    bool awaitStartPosted() {
        OvHsem start = 0;
        if (ovEventOpen("\\SEM32\\PIPE\\LPD0\\LPR", &start) != OV_OK) {
            return false;
        }
        uint32_t count = 0;
        for (int i = 0; i < 1000 && ovEventQuery(start, &count) == OV_OK && count == 0; ++i) {
            ovEventWaitChange(start, 0, 200);
        }
        ovEventClose(start);
        return count > 0;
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
    // The port's time-out is 20 s, 1 s at the tests' time scale. A server
    // that answers each step within it keeps the job going however long
    // its five answers take together; one that lets a step wait longer
    // stalls the job. Each pace is far from the second on either side, so
    // a late wake-up of a loaded machine changes no verdict.
    const Case cases[] = {
        {"delivered", LpdMode::Accept, 0, 0, nullptr},
        {"refused queue", LpdMode::RefuseQueue, 0, 1, "704: LPD server 127.0.0.1 refused print queue lp."},
        {"junk answer", LpdMode::Junk, 0, 1, "706: LPD server 127.0.0.1 refused the data file."},
        {"closed early", LpdMode::CloseEarly, 0, 1, "707: The connection to LPD server 127.0.0.1 broke"},
        {"closed after data", LpdMode::CloseAfterData, 0, 1, "707: The connection to LPD server 127.0.0.1 broke"},
        {"slow answers, each in time", LpdMode::Slow, 400, 0, nullptr},
        {"stalled", LpdMode::Slow, 3000, 1, "710: LPD server 127.0.0.1 neither took data nor answered for 20 seconds."},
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

// The rate floor: a server that reads steadily well above it gets a job
// many time-outs long whole, one that trickles below it (answering every
// step just in time) fails the job with its text, whether the job is kept
// whole first (3 MB) or streamed as it comes (6 MB, announced).
TEST_F(JobFateTest, AJobLastsWhileItsServerKeepsPaceAndFailsBelowTheFloor) {
    startDaemon();
    struct Case {
        const char *what;
        size_t size;
        int paceMs;        // before each answer
        size_t readRate;   // octets per second the server reads
        const char *text;  // nullptr: delivered
    };
    // At the time scale of 20 the port's 20 s are 1 s and the floor of
    // 16 KiB/s is 320 KiB a (real) second: 2 MB/s is far above it, 64 KiB/s
    // far below. The answers come at 400 ms, well inside the second, so
    // only the floor fails the trickle, even on a loaded machine.
    const char *kSlow = "711: LPD server 127.0.0.1 took the job's data slower than 16 KiB/s for 20 seconds.";
    const Case cases[] = {
        {"steady, kept whole", 3 << 20, 0, 2 << 20, nullptr},
        {"steady, streamed", 6 << 20, 0, 2 << 20, nullptr},
        {"trickle, kept whole", 3 << 20, 400, 64 << 10, kSlow},
        {"trickle, streamed", 6 << 20, 400, 64 << 10, kSlow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedLpd lpd(LpdMode::Slow, c.paceMs, 1, c.readRate);
        installPort(kPort, lpd.address().c_str(), "lp");
        ASSERT_EQ(ovProfileWriteString(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD0", "TIMEOUT", "20;"), OV_OK);
        std::string data = jobData(c.what, c.size);
        OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, writeFile("paced.bin", data)});
        if (c.text == nullptr) {
            EXPECT_EQ(r.exitCode, 0) << r.err << ovReadFile(path("jobrelayd.log"));
            ASSERT_EQ(lpd.jobs().size(), 1u);
            EXPECT_TRUE(lpd.jobs()[0].data == data) << lpd.jobs()[0].data.size() << " octets";
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find(std::string("orvane-spooler: job on \\PIPE\\LPD0 failed: ") + c.text), std::string::npos)
                << r.err;
            EXPECT_TRUE(lpd.jobs().empty());
        }
    }
}

// Job numbers go on across a daemon's restart, and a server that still
// holds a job of a number refuses it: the job goes again with the next one.
TEST_F(JobFateTest, JobNumbersLastAcrossRestartsAndAHeldNumberIsSkipped) {
    ScriptedLpd lpd(LpdMode::HeldNumber);
    installPort(kPort, lpd.address().c_str(), "lp");
    std::string file = writeFile("job.bin", jobData("numbered", 2000));
    startDaemon();
    ASSERT_EQ(ovRun({ovBin("orvane-spooler"), "print", kPort, file}).exitCode, 0);
    stopDaemon(SIGKILL);
    startDaemon();
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, file});
    EXPECT_EQ(r.exitCode, 0) << r.err << ovReadFile(path("jobrelayd.log"));
    ASSERT_EQ(lpd.jobs().size(), 2u);
    auto number = [](const LpdJob &j) { return j.control.substr(j.control.find("\nldfA") + 5, 3); };
    EXPECT_NE(number(lpd.jobs()[0]), number(lpd.jobs()[1]));
    EXPECT_EQ(lpd.connections(), 2) << "the restarted daemon's first number was new";
    // The counter is put back to the first job's number: that one and the
    // second job's (the next) are refused, the third try is taken.
    uint8_t raw[4];
    ovPutLe32(raw, static_cast<uint32_t>(std::stoi(number(lpd.jobs()[0]))));
    FILE *counter = fopen(path("run/jobrelayd.jobnumber").c_str(), "r+");
    ASSERT_NE(counter, nullptr);
    fwrite(raw, 1, sizeof raw, counter);
    fclose(counter);
    r = ovRun({ovBin("orvane-spooler"), "print", kPort, file});
    EXPECT_EQ(r.exitCode, 0) << r.err << ovReadFile(path("jobrelayd.log"));
    EXPECT_EQ(lpd.jobs().size(), 3u);
    EXPECT_EQ(lpd.connections(), 5);
    EXPECT_NE(ovReadFile(path("jobrelayd.log")).find("705: LPD server 127.0.0.1 refused the control file.; again as the next number"),
              std::string::npos);
}

// A counter file cut short (a writer killed, a full disk) or holding a
// number past three digits still gives jobs numbers, and the file is
// whole again after the next job.
TEST_F(JobFateTest, AShortOrOutOfRangeJobCounterStillNumbersJobs) {
    ScriptedLpd lpd(LpdMode::Accept);
    installPort(kPort, lpd.address().c_str(), "lp");
    std::string file = writeFile("job.bin", jobData("counted", 1000));
    startDaemon();
    ASSERT_EQ(ovRun({ovBin("orvane-spooler"), "print", kPort, file}).exitCode, 0);
    std::string counter = path("run/jobrelayd.jobnumber");
    const std::string contents[] = {std::string(), std::string("\x07\x00", 2), std::string("\xff\xff\xff\xff", 4)};
    for (const std::string &c : contents) {
        SCOPED_TRACE(c.size());
        FILE *f = fopen(counter.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fwrite(c.data(), 1, c.size(), f);
        fclose(f);
        OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, file});
        EXPECT_EQ(r.exitCode, 0) << r.err << ovReadFile(path("jobrelayd.log"));
        EXPECT_EQ(ovReadFile(counter).size(), 4u);
    }
    ASSERT_EQ(lpd.jobs().size(), 4u);
    for (const LpdJob &j : lpd.jobs()) {
        EXPECT_TRUE(j.data == ovReadFile(file));
    }
}

// The document's name goes as N and J, from a file's base name or for
// standard input; a J of the port's own lines stays the only one.
TEST_F(JobFateTest, TheJobCarriesTheDocumentsName) {
    startDaemon();
    ScriptedLpd lpd(LpdMode::Accept);
    std::string file = writeFile("report.pdf", jobData("named", 5000));
    installPort(kPort, lpd.address().c_str(), "lp");
    ASSERT_EQ(ovRun({ovBin("orvane-spooler"), "print", kPort, file}).exitCode, 0);
    installPort(kPort, lpd.address().c_str(), "lp", 0, "JFrom the port\n");
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, "-"}, jobData("piped", 3000));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("3000 octets, 1 run, 0 restarts\n"), std::string::npos) << r.out;
    std::vector<LpdJob> got = lpd.jobs();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].control.find("\nJreport.pdf\n"), std::string::npos) << got[0].control;
    EXPECT_NE(got[0].control.find("\nNreport.pdf\n"), std::string::npos) << got[0].control;
    EXPECT_TRUE(got[1].data == jobData("piped", 3000));
    EXPECT_NE(got[1].control.find("\nN(standard input)\n"), std::string::npos) << got[1].control;
    EXPECT_NE(got[1].control.find("\nJFrom the port\n"), std::string::npos) << got[1].control;
    EXPECT_EQ(got[1].control.find("\nJ(standard input)"), std::string::npos) << got[1].control;
}

// A document's name with a line feed and other control characters stays
// one N and one J line: it adds no line of its own to the control file.
TEST_F(JobFateTest, AnOddDocumentNameAddsNoControlLine) {
    startDaemon();
    ScriptedLpd lpd(LpdMode::Accept);
    installPort(kPort, lpd.address().c_str(), "lp");
    std::string file = writeFile("a\nPintruder\r\tb\x7f", jobData("odd", 1000));
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<LpdJob> got = lpd.jobs();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].control.find("\nPintruder"), std::string::npos) << got[0].control;
    EXPECT_NE(got[0].control.find("\nNa Pintruder  b \n"), std::string::npos) << got[0].control;
    EXPECT_NE(got[0].control.find("\nJa Pintruder  b \n"), std::string::npos) << got[0].control;
    EXPECT_TRUE(got[0].data == jobData("odd", 1000));
}

// Standard input handed over part-read (its first line taken by the
// shell) is printed from where it stands, not from the file's start.
TEST_F(JobFateTest, APartReadStandardInputIsPrintedFromWhereItStands) {
    startDaemon();
    ScriptedLpd lpd(LpdMode::Accept);
    installPort(kPort, lpd.address().c_str(), "lp");
    std::string rest = jobData("rest", 4000);
    std::string file = writeFile("partread.txt", "header line\n" + rest);
    OvRunResult r = ovRun({"/bin/sh", "-c", "exec <\"$2\"; read -r line; exec \"$0\" print \"$1\" -",
                           ovBin("orvane-spooler"), kPort, file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<LpdJob> got = lpd.jobs();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].data == rest) << got[0].data.size() << " octets";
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
    EXPECT_TRUE(awaitPipeFull()) << "the sender never filled the pipe";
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
    EXPECT_TRUE(awaitStartPosted()) << "the sender never started its job";
    stopDaemon(SIGKILL);
    EXPECT_EQ(exitOf(sender), 1);
    EXPECT_NE(ovReadFile(path("orphan.err")).find("orvane-spooler: job on \\PIPE\\LPD0 failed: JOBRELAYD not running."),
              std::string::npos)
        << ovReadFile(path("orphan.err"));
    EXPECT_TRUE(lpd.jobs().empty());
}
}  // namespace
