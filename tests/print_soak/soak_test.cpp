// The print path under load and faults, about a minute: four ports (two on
// a real LPD server, one on a scripted server that fails at random, one on
// a scripted server that takes everything), jobs of binary contents and
// different sizes from up to eight `spooler` processes at a time, random
// SIGKILLs of spoolers and one of the daemon, which is then started again.
// Every job must end accounted for: delivered exactly once, byte for byte
// and as its own job, or reported failed to its sender (a killed sender's
// job at most once); nothing hangs. The tally is printed.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>

#include "lpdport.h"
#include "lpdscript.h"
#include "spoolfix.h"

namespace {
constexpr int kJobs = 400;
constexpr int kParallel = 8;
constexpr int kKillPercent = 12;        // spoolers killed at random
constexpr int kDaemonKillAfter = kJobs / 3;  // finished jobs before the daemon is killed
constexpr int kJobLimitMs = 60000;      // a spooler still running after this hangs

const char *const kPorts[] = {"\\PIPE\\LPD0", "\\PIPE\\LPD1", "\\PIPE\\LPD2", "\\PIPE\\LPD3"};

struct Job {
    int port = 0;
    std::string data;
    std::string file;
    pid_t pid = -1;
    int64_t startedMs = 0, endedMs = 0;
    int64_t killAtMs = -1;      // when the soak kills it, -1 never
    bool killed = false;
    int exitCode = -1;          // -1 while running or when it hung
    bool hung = false;
};

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class SoakTest : public SpoolFixture {
protected:
    // The port's settings with a source name of its own, so that the real
    // server's file names of two ports, or of two lives of the daemon,
    // never meet.
    void setPort(const char *port, const std::string &server, const std::string &source) {
        PLPDPORT rec = LpdGetPort(port);
        ASSERT_NE(rec, nullptr);
        snprintf(rec->Server, sizeof rec->Server, "%s", server.c_str());
        snprintf(rec->Printer, sizeof rec->Printer, "lp");
        snprintf(rec->Source, sizeof rec->Source, "%s", source.c_str());
        EXPECT_EQ(LpdSetPort(rec, nullptr, nullptr, nullptr, nullptr), OV_OK);
        LpdFreePort(rec);
    }

    pid_t spawn(const Job &job, int index) {
        std::string err = path("job" + std::to_string(index) + ".err");
        return ovSpawn({ovBin("spooler"), "print", kPorts[job.port], job.file}, {}, [err] {
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int n = open("/dev/null", O_WRONLY);
            dup2(n, 1);
            dup2(e, 2);
            close(e);
            close(n);
        });
    }
};

TEST_F(SoakTest, EveryJobIsDeliveredOnceOrReportedFailed) {
    OV_REQUIRE(access("/usr/sbin/lpd", X_OK) == 0 && geteuid() == 0, "lprng's lpd and root (for its namespace)");
    int64_t began = nowMs();
    startLpd();
    ASSERT_NE(lpdPort_, 0);
    ScriptedLpd faulty(LpdMode::Random, 0, 20261221);
    ScriptedLpd taker(LpdMode::Accept);
    const std::string servers[] = {lpdAddress(), lpdAddress(), faulty.address(), taker.address()};
    for (int p = 0; p < 4; ++p) {
        ASSERT_EQ(drv.installPort(0, kPorts[p]), OV_OK);
        setPort(kPorts[p], servers[p], "soak" + std::to_string(p));
    }
    startDaemon({kPorts[0], kPorts[1], kPorts[2], kPorts[3]});

    std::mt19937 rng(4242);
    std::vector<Job> jobs(kJobs);
    for (int i = 0; i < kJobs; ++i) {
        Job &j = jobs[i];
        j.port = static_cast<int>(rng() % 4);
        // Sizes from a few octets to past the daemon's 4 MiB memory part.
        static const size_t kSizes[] = {7, 1000, 65536, 300000, 1 << 20, 3 << 20, 5 << 20};
        size_t size = kSizes[rng() % (sizeof kSizes / sizeof kSizes[0])] + rng() % 4096;
        j.data = "job " + std::to_string(i) + ":";
        while (j.data.size() < size) {
            j.data += static_cast<char>(rng());
        }
        j.file = writeFile("job" + std::to_string(i) + ".bin", j.data);
        if (static_cast<int>(rng() % 100) < kKillPercent) {
            j.killAtMs = static_cast<int64_t>(rng() % 80);
        }
    }

    int next = 0, running = 0, finished = 0;
    int64_t daemonKilledMs = -1;
    int64_t daemonBackMs = -1;
    while (finished < kJobs) {
        while (running < kParallel && next < kJobs) {
            Job &j = jobs[next];
            j.startedMs = nowMs();
            j.pid = spawn(j, next);
            ASSERT_GT(j.pid, 0);
            ++running;
            ++next;
        }
        usleep(5 * 1000);
        int64_t now = nowMs();
        for (Job &j : jobs) {
            if (j.pid <= 0 || j.endedMs != 0) {
                continue;
            }
            int status = 0;
            if (waitpid(j.pid, &status, WNOHANG) == j.pid) {
                j.endedMs = now;
                j.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                --running;
                ++finished;
            } else if (j.killAtMs >= 0 && !j.killed && now - j.startedMs >= j.killAtMs) {
                kill(j.pid, SIGKILL);
                j.killed = true;
            } else if (now - j.startedMs > kJobLimitMs) {
                j.hung = true;
                kill(j.pid, SIGKILL);
            }
        }
        if (daemonKilledMs < 0 && finished >= kDaemonKillAfter) {
            daemonKilledMs = nowMs();
            stopDaemon(SIGKILL);
            // A new life of the daemon: its job numbers start afresh.
            for (int p = 0; p < 4; ++p) {
                setPort(kPorts[p], servers[p], "soak" + std::to_string(p) + "b");
            }
            startDaemon({kPorts[0], kPorts[1], kPorts[2], kPorts[3]});
            daemonBackMs = nowMs();
        }
    }

    // Deliveries: the real server's data files (once it has written them
    // all) and the scripted servers' jobs.
    std::vector<std::string> delivered;
    int expectLpd = 0;
    for (const Job &j : jobs) {
        expectLpd += j.exitCode == 0 && j.port < 2 ? 1 : 0;
    }
    for (const std::string &f : awaitSpool("dfA", static_cast<size_t>(expectLpd))) {
        delivered.push_back(ovReadFile(f));
    }
    for (ScriptedLpd *s : {&faulty, &taker}) {
        for (const LpdJob &lj : s->jobs()) {
            delivered.push_back(lj.data);
        }
    }
    std::map<std::string, int> byData;
    for (int i = 0; i < kJobs; ++i) {
        byData[jobs[i].data] = i;
    }
    std::vector<int> times(kJobs, 0);
    int strangers = 0;
    for (const std::string &d : delivered) {
        auto it = byData.find(d);
        if (it == byData.end()) {
            ++strangers;
            ADD_FAILURE() << "delivered data of no job (merged or cut): " << d.size() << " octets, starting "
                          << d.substr(0, 10);
        } else {
            ++times[it->second];
        }
    }
    int ok = 0, failed = 0, killed = 0, killedDelivered = 0, failedDelivered = 0, hung = 0;
    for (int i = 0; i < kJobs; ++i) {
        const Job &j = jobs[i];
        SCOPED_TRACE("job " + std::to_string(i) + " on " + kPorts[j.port] + ", " + std::to_string(j.data.size()) +
                     " octets: " + ovReadFile(path("job" + std::to_string(i) + ".err")));
        bool duringDaemonKill = j.startedMs <= daemonBackMs && j.endedMs >= daemonKilledMs;
        EXPECT_LE(times[i], 1) << "delivered more than once";
        if (j.hung) {
            ++hung;
            ADD_FAILURE() << "the spooler hung";
        } else if (j.killed && j.exitCode == 128 + SIGKILL) {
            ++killed;
            killedDelivered += times[i];
        } else if (j.exitCode == 0) {
            ++ok;
            EXPECT_EQ(times[i], 1) << "reported delivered";
        } else {
            ++failed;
            EXPECT_EQ(j.exitCode, 1);
            failedDelivered += times[i];
            // Only the daemon's death can hide a delivery from its sender.
            if (times[i] > 0) {
                EXPECT_TRUE(duringDaemonKill) << "reported failed, yet delivered";
            }
        }
    }
    printf("soak: %d jobs on 4 ports in %.1f s: %d delivered, %d reported failed (%d of them delivered while the "
           "daemon was killed), %d senders killed (%d of their jobs delivered), %d hung, %d strange deliveries; "
           "scripted faulty server: %d connections\n",
           kJobs, (nowMs() - began) / 1000.0, ok, failed, failedDelivered, killed, killedDelivered, hung, strangers,
           faulty.connections());
    EXPECT_GT(ok, kJobs / 3);  // the soak did deliver, not only fail
}
}  // namespace
