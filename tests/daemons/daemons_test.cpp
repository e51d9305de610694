// The peer daemons' start-up rules, with the real programs: a second
// instance refuses and leaves the first one's objects alone, an instance
// killed at any step is replaced by the next start, and a planted pid-file
// link is replaced, never written through.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "ovtest.h"

namespace {

// Runs the two daemon programs as child processes and judges them from outside: by pid file or log
// text, by the files in the run directory, by exit status and by standard error. In the
// parameterized fixture the list of spawned pids ties the methods together: start adds to it,
// waitReady and stop take out what they have reaped, and TearDown kills the rest. A test therefore
// starts an instance under a tag, waits until it is ready and ends it through stop. The pid-file
// and command-line tests use none of this and run the programs directly.
constexpr int kStartWaitMs = 10000;
// Even rounds kill during start-up and odd ones after it, so six gives three of each.
constexpr int kKillRounds = 6;

struct DaemonCase {
    const char *prog;
    std::vector<std::string> objects;  // its object files in the runtime directory
    const char *lock;                  // its claim's lock file
};

const DaemonCase kDaemons[] = {
    {"reqrelayd", {"shm.!sharemem!snmpreq", "mtx.!sem!snmp!req"}, "claim.!sharemem!snmpreq"},
    {"slipd",
     {"sem.!sem32!slip!com!pause", "sem.!sem32!slip!com!paused", "sem.!sem32!slip!com!continue",
      "sem.!sem32!slip!monitor"},
     "claim.!sem32!slip!monitor"},
};

void PrintTo(const DaemonCase &d, std::ostream *os) { *os << d.prog; }

class Daemons : public OvTempEnv, public ::testing::WithParamInterface<DaemonCase> {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        writeFile("slip.cfg", "interface sl0 { device = com1 }\n");
        setenv("ORVANE_COM1", "/dev/null", 1);
    }
    void TearDown() override {
        // What is still listed belongs to a test that gave up early or timed out; reaped pids have
        // been taken out, so no signal goes to a number the system has since reused.
        for (pid_t p : running_) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        unsetenv("ORVANE_COM1");
        OvTempEnv::TearDown();
    }

    std::string runPath(const std::string &name) const { return path("run") + "/" + name; }

    // The daemon's command line; `tag` keeps the pid file and log of two
    // instances apart.
    std::vector<std::string> argv(const std::string &tag) const {
        const std::string prog = GetParam().prog;
        if (prog == "reqrelayd") {
            return {ovBin(prog), "-p", path(tag + ".pid")};
        }
        return {ovBin(prog), "-f", path("slip.cfg"), "-l", path(tag + ".log")};
    }

    // True once the instance tagged `tag` finished its start-up.
    bool ready(const std::string &tag) const {
        if (std::string(GetParam().prog) == "reqrelayd") {
            // lstat looks at the path itself, so a symbolic link at the pid file's place does not
            // count as ready.
            struct stat st;
            return lstat(path(tag + ".pid").c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        // The newline in the pattern asks for a line that begins with "ready ", not for the word
        // somewhere within one.
        return ovReadFile(path(tag + ".log")).find("\nready ") != std::string::npos;
    }

    pid_t start(const std::string &tag) {
        pid_t pid = ovSpawn(argv(tag), {}, [] {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
        });
        // A failed spawn must stay off the list: kill with pid -1 in TearDown would signal all
        // processes this user may signal.
        if (pid > 0) {
            running_.push_back(pid);
        }
        return pid;
    }

    // Polls every 5 ms, so at most 10000 / 5 = 2000 times. False means either that the daemon
    // ended, in which case it is reaped and forgotten here, or that time ran out, in which case it
    // stays listed for TearDown.
    bool waitReady(pid_t pid, const std::string &tag) {
        for (int waited = 0; waited < kStartWaitMs; waited += 5) {
            if (ready(tag)) {
                return true;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                forget(pid);
                return false;
            }
            usleep(5000);
        }
        return false;
    }

    // Exit code after a signal (-1 when killed by one, or not ended in time).
    int stop(pid_t pid, int sig) {
        kill(pid, sig);
        int status = 0;
        for (int waited = 0; waited < kStartWaitMs; waited += 5) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                forget(pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(5000);
        }
        return -1;
    }

    // Zero stands for a missing file, which is what exists() relies on.
    ino_t inode(const std::string &name) const {
        struct stat st;
        return lstat(runPath(name).c_str(), &st) == 0 ? st.st_ino : 0;
    }

    bool exists(const std::string &name) const { return inode(name) != 0; }

private:
    void forget(pid_t pid) {
        for (size_t i = 0; i < running_.size(); ++i) {
            if (running_[i] == pid) {
                running_.erase(running_.begin() + static_cast<long>(i));
                return;
            }
        }
    }
    std::vector<pid_t> running_;
};

TEST_P(Daemons, SecondInstanceRefusesAndLeavesTheFirstAlone) {
    const DaemonCase &d = GetParam();
    pid_t first = start("first");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitReady(first, "first")) << d.prog << " did not start";
    // A file deleted and made again under the same name would pass a test of existence; comparing
    // inode numbers can tell it from the first instance's own.
    std::vector<ino_t> before;
    for (const std::string &o : d.objects) {
        before.push_back(inode(o));
        EXPECT_NE(before.back(), 0u) << o;
    }

    OvRunResult second = ovRun(argv("second"), "", {}, 20);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find(std::string(d.prog) + ": already running (pid " + std::to_string(first) + ")"),
              std::string::npos)
        << second.err;
    EXPECT_FALSE(ready("second"));
    for (size_t i = 0; i < d.objects.size(); ++i) {
        EXPECT_EQ(inode(d.objects[i]), before[i]) << d.objects[i] << " was replaced";
    }
    // Signal 0 delivers nothing and asks whether the pid exists; the exit status 0 wanted after
    // SIGTERM then shows that the first instance could still end in order.
    EXPECT_EQ(kill(first, 0), 0) << "the first instance was harmed";

    EXPECT_EQ(stop(first, SIGTERM), 0);
    for (const std::string &o : d.objects) {
        EXPECT_FALSE(exists(o)) << o << " left after a clean stop";
    }
    EXPECT_FALSE(exists(d.lock));
    EXPECT_FALSE(exists("first.pid"));
}

TEST_P(Daemons, StartsAgainAfterSigkillAtAnyStep) {
    const DaemonCase &d = GetParam();
    // The fixed seed makes the generator give the same sequence in each run of the test.
    std::mt19937 random(7);
    for (int round = 0; round < kKillRounds; ++round) {
        pid_t pid = start("run");
        ASSERT_GT(pid, 0);
        if (round % 2 == 0) {
            // Somewhere inside start-up: between claim, objects and pid file.
            usleep(std::uniform_int_distribution<int>(0, 3000)(random));
        } else {
            ASSERT_TRUE(waitReady(pid, "run")) << d.prog << " did not start, round " << round;
        }
        // Any other value would be an exit code, meaning the daemon had ended by itself before the
        // signal, for instance by refusing to start.
        EXPECT_EQ(stop(pid, SIGKILL), -1);
    }
    unlink(path("run.pid").c_str());
    // A new tag gives this instance a pid file and log that no killed instance wrote, so ready()
    // speaks for this start.
    pid_t last = start("last");
    ASSERT_TRUE(waitReady(last, "last")) << d.prog << " did not start after its predecessors were killed";
    for (const std::string &o : d.objects) {
        EXPECT_TRUE(exists(o)) << o;
    }
    EXPECT_EQ(stop(last, SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Peers, Daemons, ::testing::ValuesIn(kDaemons),
                         [](const ::testing::TestParamInfo<DaemonCase> &info) { return std::string(info.param.prog); });

class PidFile : public OvTempEnv {};

TEST_F(PidFile, PlantedLinkIsReplacedNotFollowed) {
    std::string victim = writeFile("victim", "precious\n");
    std::string pidPath = path("d.pid");
    ASSERT_EQ(symlink(victim.c_str(), pidPath.c_str()), 0);
    pid_t pid = ovSpawn({ovBin("reqrelayd"), "-p", pidPath});
    ASSERT_GT(pid, 0);
    // Zeroed so that S_ISREG is false if lstat does not succeed once in the loop.
    struct stat st = {};
    for (int waited = 0; waited < kStartWaitMs; waited += 5) {
        if (lstat(pidPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            break;
        }
        usleep(5000);
    }
    // The checks here are EXPECTs so that a failure still reaches the kill and waitpid below; this
    // pid is on no list that a TearDown would clear.
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the pid file is not a file of its own";
    EXPECT_EQ(ovReadFile(pidPath), std::to_string(pid) + "\n");
    EXPECT_EQ(ovReadFile(victim), "precious\n");
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Looked at again after the exit, because the daemon's clean-up must not write through the
    // link either.
    EXPECT_EQ(ovReadFile(victim), "precious\n");
}

// The kit's command-line conventions for the daemons.
TEST(DaemonCommandLine, HelpVersionAndUsageErrors) {
    struct Case {
        const char *prog;
        std::vector<std::string> args;
        int exit;
        std::string outStart;  // standard output starts with this
        std::string errLine;   // first line of standard error
    } cases[] = {
        {"reqrelayd", {"--help"}, 0, "usage: reqrelayd ", ""},
        {"reqrelayd", {"-h"}, 0, "usage: reqrelayd ", ""},
        {"reqrelayd", {"--version"}, 0, "reqrelayd (Orvane network kit) ", ""},
        {"reqrelayd", {"-x"}, 2, "", "reqrelayd: unknown option -x"},
        {"reqrelayd", {"--frob"}, 2, "", "reqrelayd: unknown option --frob"},
        {"reqrelayd", {"-n"}, 2, "", "reqrelayd: option -n needs an argument"},
        {"reqrelayd", {"-n", "12x"}, 2, "", "reqrelayd: bad first-id '12x'"},
        {"reqrelayd", {"extra"}, 2, "", "reqrelayd: unexpected argument 'extra'"},
        {"slipd", {"--help"}, 0, "usage: slipd ", ""},
        {"slipd", {"--version"}, 0, "slipd (Orvane network kit) ", ""},
        {"slipd", {"-q"}, 2, "", "slipd: unknown option -q"},
        {"slipd", {"-f"}, 2, "", "slipd: option -f needs an argument"},
        {"slipd", {"-s", "soon"}, 2, "", "slipd: bad startup delay 'soon'"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {ovBin(c.prog)};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        OvRunResult r = ovRun(argv, "", {}, 20);
        std::string what = std::string(c.prog) + " " + c.args[0];
        EXPECT_EQ(r.exitCode, c.exit) << what << "\n" << r.err;
        // rfind from position 0 can match at the start alone, so this is a prefix test; an empty
        // outStart accepts any output.
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << what << ": " << r.out;
        // With no newline, find gives npos and substr takes the whole text, so an empty standard
        // error equals the empty errLine of the exit 0 cases.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.errLine) << what;
        if (c.exit == 2) {
            EXPECT_NE(r.err.find(std::string("\nusage: ") + c.prog), std::string::npos) << what;
        }
    }
}

}  // namespace
