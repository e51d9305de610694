// Jobs from end to end: the spooler writes a file into the port, the driver
// frames it, jobrelayd delivers it to a private LPD server; and every way
// it can fail: no daemon, a daemon killed while it works, a server that is
// down or refuses, with the error dialog's Retry and Setup.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "handoff.h"
#include "orvane/sem.h"
#include "orvane/shm.h"
#include "orvane/windowuser.h"
#include "spbui.h"
#include "spoolfix.h"

namespace {
const char kPort[] = "\\PIPE\\LPD0";

class SpoolTest : public SpoolFixture {};

// A job's data with every octet value, NULs included.
std::string jobData(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        s[i] = static_cast<char>((i * 31) ^ (i >> 9));
    }
    return s;
}

TEST_F(SpoolTest, SpoolerPrintDeliversTheFileWithTheSettingsLines) {
    startLpd();
    startDaemon();
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "install", kPort});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The source host is one the hosts file answers: lpd looks it up before
    // it answers, and a name only a name server could answer may hold the job
    // for seconds, past the scaled time limit.
    r = ovRun({ovBin("lpdconfig"), kPort, "server=" + lpdAddress(), "printer=lp", "source=localhost",
               "user=alice", "mailto=bob", "class=ACCOUNTS", "flags=0x43", "filter=p", "control=Zextra one\\nYline two"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Larger than the pipe and than the daemon's memory part.
    std::string data = jobData(5 << 20);
    std::string file = writeFile("job.bin", data);
    r = ovRun({ovBin("orvane-spooler"), "print", kPort, file});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err << ovReadFile(path("jobrelayd.log"));
    EXPECT_NE(r.out.find("SPLPDINITPORT \\PIPE\\LPD0: 0\nSPLPDTERMPORT \\PIPE\\LPD0: 0\n"), std::string::npos);
    EXPECT_EQ(r.err, "");  // no dialog was shown

    std::vector<std::string> df = awaitSpool("dfA", 1);
    std::vector<std::string> hf = awaitSpool("hfA", 1);
    ASSERT_EQ(df.size(), 1u);
    ASSERT_EQ(hf.size(), 1u);
    EXPECT_TRUE(ovReadFile(df[0]) == data);
    EXPECT_NE(df[0].find("localhost"), std::string::npos);
    // lpd keeps each control-file line as "letter=value" (N, the document's
    // name, as "filenames").
    std::string control = awaitText(hf[0], "\nZ=extra one\n");  // the last line lpd writes
    for (const char *line : {"\nH=localhost\n", "\nP=alice\n", "\nC=ACCOUNTS\n", "\nL=alice\n", "\nM=bob\n",
                             "\nZ=extra one\n", "\nY=line two\n", "format=p",
                             "\nfilenames=job.bin\n", "\nJ=job.bin\n"}) {
        EXPECT_NE(control.find(line), std::string::npos) << line << " in\n" << control;
    }
}

TEST_F(SpoolTest, NoDaemonAtJobStart) {
    installPort(kPort, "127.0.0.1", "lp");
    EXPECT_EQ(drv.initPort(OV_PIPE_NONE, kPort), OV_ERROR_INVALID_PARAMETER);
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, writeFile("job.txt", "x")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot open \\PIPE\\LPD0"), std::string::npos) << r.err;
    // Ending a job whose daemon objects are gone still answers 0, after the dialog.
    EXPECT_EQ(drv.termPort(OV_PIPE_NONE, kPort), OV_OK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "\\PIPE\\LPD0 - Error");
    EXPECT_EQ(seen[0].text, "JOBRELAYD not running.");
}

// A server that accepts and never answers keeps the daemon in the job.
class StallServer {
public:
    StallServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(fd_, 4);
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    }
    ~StallServer() {
        if (conn_ >= 0) {
            close(conn_);
        }
        close(fd_);
    }
    const std::string &address() const { return address_; }
    // Waits (10 s at most) for the daemon to connect.
    bool accepted() {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) != 1) {
            return false;
        }
        conn_ = accept(fd_, nullptr, nullptr);
        return conn_ >= 0;
    }
private:
    int fd_ = -1, conn_ = -1;
    std::string address_;
};

TEST_F(SpoolTest, DaemonKilledWhileItHoldsTheLock) {
    StallServer stall;
    installPort(kPort, stall.address().c_str(), "lp");
    pid_t daemon = startDaemon();
    std::string file = writeFile("job.txt", "stuck job\n");
    std::atomic<bool> done{false};
    OvSplJobReport rep{};
    std::thread job([&] {
        ovSplPrintFile(&drv, kPort, file.c_str(), 3, &rep);
        done = true;
    });
    ASSERT_TRUE(stall.accepted());
    OvHsem lock = 0;
    ASSERT_EQ(ovMutexOpen("\\SEM32\\PIPE\\LPD0\\LPRRC", &lock), OV_OK);
    int32_t owner = 0;
    EXPECT_EQ(ovMutexQuery(lock, &owner), OV_OK);
    EXPECT_EQ(owner, daemon);
    // The driver keeps waiting, slice after slice, while the lock is held.
    usleep(4 * 50 * 1000);
    EXPECT_FALSE(done.load());
    stopDaemon(SIGKILL);
    job.join();
    EXPECT_EQ(rep.termRc, OV_OK);
    EXPECT_EQ(rep.restarts, 0u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "\\PIPE\\LPD0 - Error");
    EXPECT_EQ(seen[0].text, "JOBRELAYD not running.");
    ovMutexClose(lock);
}

TEST_F(SpoolTest, DaemonStoppedDuringAJobEndsItCleanly) {
    StallServer stall;
    installPort(kPort, stall.address().c_str(), "lp");
    startDaemon();
    std::string file = writeFile("job.txt", "job cut short\n");
    OvSplJobReport rep{};
    std::thread job([&] { ovSplPrintFile(&drv, kPort, file.c_str(), 3, &rep); });
    ASSERT_TRUE(stall.accepted());
    int status = stopDaemon(SIGTERM);
    job.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(rep.termRc, OV_OK);
    ASSERT_EQ(seen.size(), 1u);
    // The text is there if the driver read it before the daemon was gone.
    EXPECT_TRUE(seen[0].text == "JOBRELAYD stopped before the job was delivered." ||
                seen[0].text == "JOBRELAYD not running.")
        << seen[0].text;
    OvHsem h = 0;
    EXPECT_EQ(ovEventOpen("\\SEM32\\PIPE\\LPD0\\LPR", &h), OV_ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolTest, PortsProceedIndependently) {
    // Port 0's job hangs at its server; port 1's goes through meanwhile.
    StallServer stall;
    startLpd();
    installPort(kPort, stall.address().c_str(), "lp");
    installPort("\\PIPE\\LPD1", lpdAddress().c_str(), "lp");
    startDaemon({kPort, "\\PIPE\\LPD1"});
    std::string stuck = writeFile("stuck.txt", "port 0\n");
    std::atomic<bool> stuckDone{false};
    std::thread job0([&] {
        OvSplJobReport rep{};
        ovSplPrintFile(&drv, kPort, stuck.c_str(), 0, &rep);
        stuckDone = true;
    });
    ASSERT_TRUE(stall.accepted());
    OvSplJobReport rep1{};
    EXPECT_EQ(ovSplPrintFile(&drv, "\\PIPE\\LPD1", writeFile("free.txt", "port 1\n").c_str(), 0, &rep1), OV_OK);
    std::vector<std::string> df = awaitSpool("dfA", 1);
    ASSERT_EQ(df.size(), 1u);
    EXPECT_EQ(ovReadFile(df[0]), "port 1\n");
    EXPECT_FALSE(stuckDone.load());
    EXPECT_TRUE(seen.empty());
    stopDaemon(SIGTERM);
    job0.join();
    EXPECT_EQ(seen.size(), 1u);  // port 0's job ends with the error dialog
}

TEST_F(SpoolTest, ServerDownOrRefusingShowsTheDaemonsText) {
    startLpd();
    startDaemon();
    struct Case {
        std::string server, printer, number, sentence;
    };
    const Case cases[] = {
        {"127.0.0.1:" + std::to_string(freePort()), "lp", "703", "Cannot connect to LPD server 127.0.0.1 port"},
        {lpdAddress(), "nosuch", "704", "LPD server 127.0.0.1 refused print queue nosuch."},
        {"", "lp", "701", "No LPD server is set for port \\PIPE\\LPD0."},
    };
    std::string file = writeFile("job.txt", "refused job\n");
    uint32_t before = ovSplRestartCount(kPort);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        seen.clear();
        installPort(kPort, c.server.c_str(), c.printer.c_str());
        OvSplJobReport rep{};
        EXPECT_EQ(ovSplPrintFile(&drv, kPort, file.c_str(), 3, &rep), OV_ERROR_GENERAL_FAILURE);  // cancelled
        EXPECT_EQ(rep.termRc, OV_OK);
        EXPECT_TRUE(rep.outcomeKnown);
        EXPECT_EQ(std::to_string(rep.jobRc), c.number);
        EXPECT_EQ(std::string(rep.jobText).rfind(c.number + ": " + c.sentence, 0), 0u) << rep.jobText;
        EXPECT_EQ(rep.runs, 1u);
        EXPECT_EQ(ovSplRestartCount(kPort), before);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, "\\PIPE\\LPD0 - Error " + c.number);
        EXPECT_EQ(seen[0].text.rfind(c.sentence, 0), 0u) << seen[0].text;
    }
    EXPECT_TRUE(spoolFiles("dfA").empty());
}

TEST_F(SpoolTest, RetryRestartsTheJobOnce) {
    int port = freePort();
    installPort(kPort, ("127.0.0.1:" + std::to_string(port)).c_str(), "lp");
    startDaemon();
    // The server is down for the first run; the person starts it and retries.
    onError = [&](OvHwnd frame) {
        OvRunResult r = ovRun({ovSrc("peers/lpdserver/lpdserver.sh"), "start", path("lpd"), std::to_string(port)});
        lpdPort_ = r.exitCode == 0 ? port : 0;
        EXPECT_NE(lpdPort_, 0);
        ovUserClickId(frame, ID_ERR_RETRY);
    };
    OvSplJobReport rep{};
    std::string file = writeFile("job.txt", "retried job\n");
    uint32_t before = ovSplRestartCount(kPort);
    EXPECT_EQ(ovSplPrintFile(&drv, kPort, file.c_str(), 3, &rep), OV_OK);
    EXPECT_EQ(rep.runs, 2u);
    EXPECT_EQ(rep.restarts, 1u);
    EXPECT_EQ(ovSplRestartCount(kPort) - before, 1u);
    ASSERT_EQ(seen.size(), 1u);
    std::vector<std::string> df = awaitSpool("dfA", 1);
    ASSERT_EQ(df.size(), 1u);
    EXPECT_EQ(ovReadFile(df[0]), "retried job\n");
}

TEST_F(SpoolTest, SpoolerCommandRestartsWhenThePersonRetries) {
    installPort(kPort, ("127.0.0.1:" + std::to_string(freePort())).c_str(), "lp");
    startDaemon();
    // Retry in the first error dialog; the second is left to be cancelled.
    std::string script = writeFile("answers.txt", "dialog 100\nclick 102\n");
    OvRunResult r = ovRun({ovBin("orvane-spooler"), "print", kPort, writeFile("job.txt", "x\n")}, "",
                          {"ORVANE_USER_SCRIPT=" + script});
    EXPECT_EQ(r.exitCode, 1) << r.err;  // cancelled the second time: not delivered
    EXPECT_NE(r.out.find("2 octets, 2 runs, 1 restarts"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("orvane-spooler: job on \\PIPE\\LPD0 failed: 703: Cannot connect"), std::string::npos) << r.err;
}

TEST_F(SpoolTest, RestartsAreBoundedByTheSpooler) {
    installPort(kPort, ("127.0.0.1:" + std::to_string(freePort())).c_str(), "lp");
    startDaemon();
    onError = [](OvHwnd frame) { ovUserClickId(frame, ID_ERR_RETRY); };
    OvSplJobReport rep{};
    std::string file = writeFile("job.txt", "never delivered\n");
    EXPECT_EQ(ovSplPrintFile(&drv, kPort, file.c_str(), 2, &rep), OV_ERROR_GENERAL_FAILURE);
    EXPECT_EQ(rep.runs, 3u);
    EXPECT_EQ(rep.restarts, 2u);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(ovSplTakeRestart(kPort));  // the last request was taken, not left for the next job
}

TEST_F(SpoolTest, SetupStoresNewSettingsBeforeTheRestart) {
    startLpd();
    installPort(kPort, ("127.0.0.1:" + std::to_string(freePort())).c_str(), "lp");
    startDaemon();
    std::string serverAtRetry;
    uint32_t restartsAtRetry = 99;
    uint32_t before = ovSplRestartCount(kPort);
    onSettings = [&](OvHwnd frame) {
        OvHwnd server = ovWinFromId(frame, ID_SERVER);
        ovUserClear(server);
        ovUserType(server, lpdAddress().c_str());
        ovUserClickId(frame, ID_OK);
    };
    onError = [&](OvHwnd frame) {
        ovUserClickId(frame, ID_ERR_SETUP);
        PLPDPORT rec = LpdGetPort(kPort);
        serverAtRetry = rec->Server;
        LpdFreePort(rec);
        restartsAtRetry = ovSplRestartCount(kPort) - before;
        ovUserClickId(frame, ID_ERR_RETRY);
    };
    OvSplJobReport rep{};
    std::string file = writeFile("job.txt", "job after setup\n");
    EXPECT_EQ(ovSplPrintFile(&drv, kPort, file.c_str(), 3, &rep), OV_OK);
    EXPECT_EQ(serverAtRetry, lpdAddress());
    EXPECT_EQ(restartsAtRetry, 0u);
    EXPECT_EQ(rep.restarts, 1u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].templateId, static_cast<uint32_t>(IDD_ERROR));
    EXPECT_EQ(seen[1].templateId, static_cast<uint32_t>(IDD_SETTINGS));
    std::vector<std::string> df = awaitSpool("dfA", 1);
    ASSERT_EQ(df.size(), 1u);
    EXPECT_EQ(ovReadFile(df[0]), "job after setup\n");
}

TEST_F(SpoolTest, PortTwelveWithSettingsShownAtEveryJob) {
    const char port12[] = "\\PIPE\\LPD12";
    startLpd();
    installPort(port12, lpdAddress().c_str(), "lp", FLAG_SHOW_SETTINGS);
    startDaemon({port12});
    // Entry 0 holds a failure: reading it instead of entry 12 would show it.
    void *table = nullptr;
    size_t size = 0;
    ASSERT_EQ(ovShmOpen(LprRcName, &table, &size), OV_OK);
    ASSERT_GE(size, 13u * LPR_ENTRY_SIZE);
    ovPutLe32(static_cast<uint8_t *>(table), 999);
    onSettings = [](OvHwnd frame) { ovUserClickId(frame, ID_CANCEL); };
    std::string file = writeFile("job.txt", "port twelve\n");
    for (int job = 0; job < 2; ++job) {
        OvSplJobReport rep{};
        EXPECT_EQ(ovSplPrintFile(&drv, port12, file.c_str(), 0, &rep), OV_OK);
    }
    ASSERT_EQ(seen.size(), 2u);  // one settings dialog per job, no error dialog
    for (const SeenDialog &d : seen) {
        EXPECT_EQ(d.templateId, static_cast<uint32_t>(IDD_SETTINGS));
        EXPECT_EQ(d.title, "\\PIPE\\LPD12 - Settings");
    }
    EXPECT_EQ(ovGetLe32(static_cast<uint8_t *>(table) + 12 * LPR_ENTRY_SIZE), 0u);
    EXPECT_EQ(awaitSpool("dfA", 2).size(), 2u);
    std::vector<std::string> hf = awaitSpool("hfA", 2);
    ASSERT_FALSE(hf.empty());
    EXPECT_NE(awaitText(hf[0], "format=l").find("format=l"), std::string::npos);  // no filter: printed as it is
    ovShmClose(table);
}

TEST_F(SpoolTest, AJobItsSpoolerAbandonedIsNotMixedIntoTheNext) {
    startLpd();
    installPort(kPort, lpdAddress().c_str(), "lp");
    startDaemon();
    // A spooler that dies between start and end of its job.
    OvHpipe port = OV_PIPE_NONE;
    ASSERT_EQ(ovPipeOpen(kPort, &port), OV_OK);
    ASSERT_EQ(drv.initPort(port, kPort), OV_OK);
    ASSERT_EQ(ovPipeWrite(port, "half a job ", 11, nullptr), OV_OK);
    ASSERT_EQ(ovPipeFlush(port), OV_OK);
    ovPipeClose(port);
    OvSplJobReport rep{};
    std::string file = writeFile("job.txt", "the whole next job\n");
    EXPECT_EQ(ovSplPrintFile(&drv, kPort, file.c_str(), 0, &rep), OV_OK);
    EXPECT_TRUE(seen.empty());
    std::vector<std::string> df = awaitSpool("dfA", 1);
    ASSERT_EQ(df.size(), 1u);
    EXPECT_EQ(ovReadFile(df[0]), "the whole next job\n");

    // An empty job has nothing to send and is no failure.
    EXPECT_EQ(ovSplPrintFile(&drv, kPort, writeFile("empty.txt", "").c_str(), 0, &rep), OV_OK);
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(ovReadFile(path("jobrelayd.log")).find("is empty, nothing sent"), std::string::npos);
}

TEST_F(SpoolTest, DaemonRemovesItsObjectsOnSigterm) {
    startDaemon({"\\PIPE\\LPD0", "\\PIPE\\LPD3"});
    OvHsem h = 0;
    ASSERT_EQ(ovEventOpen("\\SEM32\\PIPE\\LPD3\\TERM", &h), OV_OK);
    ovEventClose(h);
    stopDaemon(SIGTERM);
    EXPECT_EQ(ovEventOpen("\\SEM32\\PIPE\\LPD0\\LPR", &h), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ovMutexOpen("\\SEM32\\PIPE\\LPD3\\LPRRC", &h), OV_ERROR_FILE_NOT_FOUND);
    void *table = nullptr;
    EXPECT_EQ(ovShmOpen(LprRcName, &table, nullptr), OV_ERROR_FILE_NOT_FOUND);
    OvHpipe pipe = OV_PIPE_NONE;
    EXPECT_EQ(ovPipeOpen("\\PIPE\\LPD3", &pipe), OV_ERROR_FILE_NOT_FOUND);
}
}  // namespace

namespace {
// A second daemon for a served port refuses and touches nothing; a daemon
// of another port shares the result table, which outlives the first
// daemon's stop and goes with the last; a daemon killed with SIGKILL is
// replaced by a new one on the next start.
TEST_F(SpoolTest, DaemonsOfOnePortAndOfSeveralPorts) {
    startLpd();
    installPort(kPort, lpdAddress().c_str(), "lp");
    installPort("\\PIPE\\LPD1", ("127.0.0.1:" + std::to_string(freePort())).c_str(), "lp");
    startDaemon({kPort});
    OvRunResult second = ovRun({ovBin("jobrelayd"), "-P", kPort}, "", {}, 10);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;

    auto startOther = [&] {
        std::string pidFile = path("other.pid");
        unlink(pidFile.c_str());
        pid_t pid = ovSpawn({ovBin("jobrelayd"), "-P", "\\PIPE\\LPD1", "-p", pidFile});
        for (int i = 0; i < 500 && access(pidFile.c_str(), F_OK) != 0; ++i) {
            usleep(10 * 1000);
        }
        EXPECT_EQ(access(pidFile.c_str(), F_OK), 0);
        return pid;
    };
    pid_t other = startOther();
    std::string file = writeFile("job.txt", "shared table\n");
    OvSplJobReport rep{};
    EXPECT_EQ(ovSplPrintFile(&drv, kPort, file.c_str(), 0, &rep), OV_OK);
    stopDaemon(SIGTERM);  // the first daemon goes; the table stays for port 1
    void *table = nullptr;
    ASSERT_EQ(ovShmOpen(LprRcName, &table, nullptr), OV_OK);
    ovShmClose(table);
    EXPECT_EQ(ovSplPrintFile(&drv, "\\PIPE\\LPD1", file.c_str(), 0, &rep), OV_ERROR_GENERAL_FAILURE);
    EXPECT_EQ(rep.jobRc, 703u);  // its failure is read from the table, not lost

    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    other = startOther();  // takes over what the killed one left
    EXPECT_EQ(ovSplPrintFile(&drv, "\\PIPE\\LPD1", file.c_str(), 0, &rep), OV_ERROR_GENERAL_FAILURE);
    EXPECT_EQ(rep.jobRc, 703u);
    kill(other, SIGTERM);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ovShmOpen(LprRcName, &table, nullptr), OV_ERROR_FILE_NOT_FOUND);  // the last user removed it
}
}  // namespace
