// The print path under load and faults, about a minute: four ports (two on
// a real LPD server, one on a scripted server that fails at random, one on
// a scripted server that takes everything), jobs of binary contents and
// different sizes from up to eight `spooler` processes at a time, random
// SIGKILLs of spoolers and one of the daemon, which is then started again.
// Every job must end accounted for: delivered exactly once, byte for byte
// and as its own job, or reported failed to its sender (a killed sender's
// job at most once); nothing hangs. The tally is printed.
//
// ORVANE_SOAK_JOBS sets the number of jobs (bench/print/soak.sh runs
// thousands); past the first kill the daemon is killed again every 1000
// finished jobs.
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
constexpr int kDefaultJobs = 400;
constexpr int kMaxJobs = 1000000;
constexpr int kParallel = 8;
constexpr int kKillPercent = 12;        // spoolers killed at random
constexpr int kDaemonKillEvery = 1000;  // finished jobs between later kills of the daemon
// The real server's job names hold a 3-digit number; a source name of its
// own for every so many jobs keeps names from repeating.
constexpr int kSourceEvery = 300;
constexpr int kJobLimitMs = 60000;      // a spooler still running after this hangs

int jobCount() {
    const char *v = getenv("ORVANE_SOAK_JOBS");
    long n = v != nullptr ? strtol(v, nullptr, 10) : 0;
    return n > 0 && n <= kMaxJobs ? static_cast<int>(n) : kDefaultJobs;
}

const char *const kPorts[] = {"\\PIPE\\LPD0", "\\PIPE\\LPD1", "\\PIPE\\LPD2", "\\PIPE\\LPD3"};

struct Job {
    int port = 0;
    size_t size = 0;
    size_t hash = 0;            // of its data, which only its file keeps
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

// A failed job's cause as its sender told it: the daemon's code, or the
// sentence of the spooler.
std::string failureCause(const std::string &err) {
    size_t at = err.find(" failed: ");
    if (at != std::string::npos) {
        std::string rest = err.substr(at + 9);
        return isdigit(static_cast<unsigned char>(rest[0])) ? rest.substr(0, 3) : rest.substr(0, rest.find('\n'));
    }
    at = err.find("cannot open");
    return at != std::string::npos ? "cannot open the port" : "other";
}

class SoakTest : public SpoolFixture {
protected:
    // The port's settings with a queue and a source name of its own, so that
    // the real server's file names of two ports, or of two lives of the
    // daemon, never meet.
    void setPort(const char *port, const std::string &server, const std::string &queue, const std::string &source) {
        PLPDPORT rec = LpdGetPort(port);
        ASSERT_NE(rec, nullptr);
        snprintf(rec->Server, sizeof rec->Server, "%s", server.c_str());
        snprintf(rec->Printer, sizeof rec->Printer, "%s", queue.c_str());
        snprintf(rec->Source, sizeof rec->Source, "%s", source.c_str());
        EXPECT_EQ(LpdSetPort(rec, nullptr, nullptr, nullptr, nullptr), OV_OK);
        LpdFreePort(rec);
    }

    pid_t spawn(const Job &job, int index) {
        std::string err = path("job" + std::to_string(index) + ".err");
        return ovSpawn({ovBin("orvane-spooler"), "print", kPorts[job.port], job.file}, {}, [err] {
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
    printf("soak: scratch directory %s\n", dir().c_str());
    fflush(stdout);
    const int kJobs = jobCount();
    // The real server's job numbers have 3 digits and repeat; each epoch
    // (a life of the daemon, or kSourceEvery jobs) has queues of its own.
    const int kEpochs = kJobs / kSourceEvery + kJobs / kDaemonKillEvery + 3;
    std::vector<std::string> queues;
    for (int e = 0; e < kEpochs; ++e) {
        queues.push_back("e" + std::to_string(e));
    }
    startLpd(queues);
    ASSERT_NE(lpdPort_, 0);
    ScriptedLpd faulty(LpdMode::Random, 0, 20261221);
    ScriptedLpd taker(LpdMode::Accept);
    const std::string servers[] = {lpdAddress(), lpdAddress(), faulty.address(), taker.address()};
    int epoch = 0;
    auto newSources = [&] {
        ASSERT_LT(epoch, kEpochs);
        for (int p = 0; p < 4; ++p) {
            setPort(kPorts[p], servers[p], p < 2 ? queues[epoch] : "lp", "soak" + std::to_string(p));
        }
        ++epoch;
    };
    for (int p = 0; p < 4; ++p) {
        ASSERT_EQ(drv.installPort(0, kPorts[p]), OV_OK);
    }
    newSources();
    startDaemon({kPorts[0], kPorts[1], kPorts[2], kPorts[3]});

    std::mt19937 rng(4242);
    std::vector<Job> jobs(kJobs);
    for (int i = 0; i < kJobs; ++i) {
        Job &j = jobs[i];
        j.port = static_cast<int>(rng() % 4);
        // Sizes from a few octets to past the daemon's 4 MiB memory part.
        static const size_t kSizes[] = {7, 1000, 65536, 300000, 1 << 20, 3 << 20, 5 << 20};
        size_t size = kSizes[rng() % (sizeof kSizes / sizeof kSizes[0])] + rng() % 4096;
        std::string data = "job " + std::to_string(i) + ":";
        while (data.size() < size) {
            data += static_cast<char>(rng());
        }
        j.size = data.size();
        j.hash = std::hash<std::string>()(data);
        j.file = writeFile("job" + std::to_string(i) + ".bin", data);
        if (static_cast<int>(rng() % 100) < kKillPercent) {
            j.killAtMs = static_cast<int64_t>(rng() % 80);
        }
    }

    int next = 0, running = 0, finished = 0;
    int nextDaemonKill = kJobs / 3, nextSources = kSourceEvery, daemonKills = 0;
    std::vector<std::pair<int64_t, int64_t>> daemonDown;  // from its kill to its new start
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
        if (finished >= nextDaemonKill) {
            int64_t killed = nowMs();
            stopDaemon(SIGKILL);
            newSources();  // a new life of the daemon: its job numbers start again
            startDaemon({kPorts[0], kPorts[1], kPorts[2], kPorts[3]});
            daemonDown.emplace_back(killed, nowMs());
            ++daemonKills;
            nextDaemonKill += kDaemonKillEvery;
        } else if (finished >= nextSources) {
            newSources();
            nextSources += kSourceEvery;
        }
    }

    // Deliveries: the real server's data files (once it has written them
    // all) and the scripted servers' jobs.
    std::map<std::pair<size_t, size_t>, int> byData;
    for (int i = 0; i < kJobs; ++i) {
        byData[{jobs[i].size, jobs[i].hash}] = i;
    }
    std::vector<int> times(kJobs, 0);
    int strangers = 0;
    auto account = [&](const std::string &d) {
        auto it = byData.find({d.size(), std::hash<std::string>()(d)});
        if (it == byData.end()) {
            ++strangers;
            ADD_FAILURE() << "delivered data of no job (merged or cut): " << d.size() << " octets, starting "
                          << d.substr(0, 10);
        } else {
            ++times[it->second];
        }
    };
    int expectLpd = 0;
    for (const Job &j : jobs) {
        expectLpd += j.exitCode == 0 && j.port < 2 ? 1 : 0;
    }
    // The server writes a job's files after its connection ends: first wait
    // (bounded) until all delivered ones are there.
    for (int i = 0; i < 1000; ++i) {
        size_t have = 0;
        for (int e = 0; e < epoch; ++e) {
            have += spoolFiles("dfA", queues[e]).size();
        }
        if (have >= static_cast<size_t>(expectLpd)) {
            break;
        }
        usleep(10 * 1000);
    }
    for (int e = 0; e < epoch; ++e) {
        for (const std::string &f : spoolFiles("dfA", queues[e])) {
            account(ovReadFile(f));
        }
    }
    for (ScriptedLpd *s : {&faulty, &taker}) {
        for (const LpdJob &lj : s->jobs()) {
            account(lj.data);
        }
    }
    std::map<std::string, int> causes;
    int ok = 0, failed = 0, killed = 0, killedDelivered = 0, failedDelivered = 0, hung = 0;
    for (int i = 0; i < kJobs; ++i) {
        const Job &j = jobs[i];
        SCOPED_TRACE("job " + std::to_string(i) + " on " + kPorts[j.port] + ", " + std::to_string(j.size) +
                     " octets: " + ovReadFile(path("job" + std::to_string(i) + ".err")));
        bool duringDaemonKill = false;
        for (const auto &down : daemonDown) {
            duringDaemonKill = duringDaemonKill || (j.startedMs <= down.second && j.endedMs >= down.first);
        }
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
            std::string cause = failureCause(ovReadFile(path("job" + std::to_string(i) + ".err")));
            ++causes[cause];
            EXPECT_EQ(j.exitCode, 1);
            failedDelivered += times[i];
            // A delivery hidden from its sender: only when its outcome was
            // open, the data all sent and the answer lost (the connection
            // broke, the server stalled or fell below the rate floor in the
            // last wait) or the daemon died.
            if (times[i] > 0) {
                bool open = cause == "707" || cause == "710" || cause == "711" || cause == "JOBRELAYD not running.";
                EXPECT_TRUE(open || duringDaemonKill) << "reported failed (" << cause << "), yet delivered";
            }
        }
    }
    double seconds = (nowMs() - began) / 1000.0;
    printf("soak: %d jobs on 4 ports in %.1f s (%.1f jobs/s): %d delivered, %d reported failed (%d of them "
           "delivered all the same: daemon killed, or the server's last answer lost), %d senders killed (%d of "
           "their jobs delivered), %d hung, %d strange deliveries; daemon killed %d times; scripted faulty "
           "server: %d connections\n",
           kJobs, seconds, kJobs / seconds, ok, failed, failedDelivered, killed, killedDelivered, hung, strangers,
           daemonKills, faulty.connections());
    printf("soak: failures by cause:");
    for (const auto &c : causes) {
        printf(" %s %d;", c.first.c_str(), c.second);
    }
    printf("\n");
    EXPECT_GT(ok, kJobs / 3);  // the soak did deliver, not only fail
}
}  // namespace
