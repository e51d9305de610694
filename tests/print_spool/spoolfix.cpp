// The print tests' fixture: peers, port set-up and the scripted user.
#include "spoolfix.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orvane/windowuser.h"
#include "spbui.h"

// Drives real child processes and simulated dialogs for the print tests. SetUp loads the driver
// and registers script, through which dialogs are recorded in seen and passed to the test's hooks.
// startDaemon and startLpd keep what they started in daemon_ and lpdPort_, and TearDown ends
// whatever those still name. Readiness, exits and spooled files are awaited by polling in 10 ms
// steps, each wait with an upper limit.
extern char **environ;

namespace {
// Looks ms / 10 times, so 5000 gives 500 looks; under 10 ms it returns false without looking.
bool waitForFile(const std::string &path, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (access(path.c_str(), F_OK) == 0) {
            return true;
        }
        usleep(10 * 1000);
    }
    return false;
}

std::string textOf(OvHwnd hwnd) {
    char buf[1024] = "";
    ovWinQueryText(hwnd, buf, sizeof buf);
    return buf;
}
}  // namespace

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The port
// is released before returning, so another process can take it before the caller uses it.
int freePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

void SpoolFixture::SetUp() {
    OvTempEnv::SetUp();
    // One wait slice is 50 ms, the retry pause too.
    setenv("ORVANE_TIME_SCALE", "20", 1);
    setenv("ORVANE_HELP", ovSrc("print").c_str(), 1);
    ASSERT_EQ(ovSplDriverLoad(ovLib("libspoolbridge.so").c_str(), nullptr, &drv), OV_OK);
    ovScriptSet(&SpoolFixture::script, this);
}

void SpoolFixture::TearDown() {
    // The script holds a pointer to this fixture, so it is unregistered before anything is torn
    // down.
    ovScriptSet(nullptr, nullptr);
    stopDaemon(SIGTERM);
    if (lpdPort_ != 0) {
        ovRun({ovSrc("peers/lpdserver/lpdserver.sh"), "stop", path("lpd")});
    }
    ovSplDriverUnload(&drv);
    unsetenv("ORVANE_TIME_SCALE");
    unsetenv("ORVANE_HELP");
    OvTempEnv::TearDown();
}

void SpoolFixture::script(OvHwnd frame, void *ctx) {
    SpoolFixture *f = static_cast<SpoolFixture *>(ctx);
    SeenDialog d;
    d.templateId = ovDlgQueryTemplateId(frame);
    d.title = textOf(frame);
    if (d.templateId == IDD_ERROR) {
        d.text = textOf(ovWinFromId(frame, ID_ERR_TEXT));
    }
    // Recorded before the hook runs, because a hook can open a further dialog and re-enter here:
    // Setup clicked in an error dialog must leave the error first in seen and the settings second.
    f->seen.push_back(d);
    if (d.templateId == IDD_ERROR && f->onError) {
        f->onError(frame);
    } else if (d.templateId == IDD_SETTINGS && f->onSettings) {
        f->onSettings(frame);
    }
}

pid_t SpoolFixture::startDaemon(const std::vector<std::string> &ports) {
    std::string pidFile = path("jobrelayd.pid");
    // A pid file left by an earlier daemon would end the wait below at once.
    unlink(pidFile.c_str());
    std::vector<std::string> args = {ovBin("jobrelayd"), "-p", pidFile};
    for (const std::string &p : ports) {
        args.push_back("-P");
        args.push_back(p);
    }
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, path("jobrelayd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(waitForFile(pidFile, 5000)) << ovReadFile(path("jobrelayd.log"));
    // Only one daemon is tracked, so a running one must be stopped before the next start.
    daemon_ = pid;
    return pid;
}

int SpoolFixture::stopDaemon(int sig) {
    // kill with -1 or 0 would signal whole groups of processes instead of one child.
    if (daemon_ <= 0) {
        return -1;
    }
    kill(daemon_, sig);
    int status = 0;
    reap(daemon_, 5000, &status);
    // Keeps TearDown from signalling a pid that is already reaped and may be reused.
    daemon_ = -1;
    return status;
}

bool SpoolFixture::reap(pid_t pid, int timeoutMs, int *status) {
    *status = 0;
    for (int i = 0; i < timeoutMs / 10 && waitpid(pid, status, WNOHANG) == 0; ++i) {
        usleep(10 * 1000);
    }
    // 0 means the child still runs. If the loop already reaped it, this call returns -1 and leaves
    // the stored status alone.
    if (waitpid(pid, status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
        return false;
    }
    return true;
}

int SpoolFixture::startLpd(const std::vector<std::string> &queues) {
    // A port taken in between makes lpd fail to start: then another one.
    for (int attempt = 0; attempt < 3 && lpdPort_ == 0; ++attempt) {
        int port = freePort();
        std::vector<std::string> args = {ovSrc("peers/lpdserver/lpdserver.sh"), "start", path("lpd"),
                                         std::to_string(port)};
        args.insert(args.end(), queues.begin(), queues.end());
        OvRunResult r = ovRun(args, "", {}, 30);
        if (r.exitCode == 0) {
            lpdPort_ = port;
        }
    }
    EXPECT_NE(lpdPort_, 0) << ovReadFile(path("lpd/log"));
    return lpdPort_;
}

void SpoolFixture::installPort(const char *port, const char *server, const char *printer, uint32_t flags,
                               const char *control) {
    ASSERT_EQ(drv.installPort(0, port), OV_OK);
    PLPDPORT rec = LpdGetPort(port);
    ASSERT_NE(rec, nullptr);
    snprintf(rec->Server, sizeof rec->Server, "%s", server);
    snprintf(rec->Printer, sizeof rec->Printer, "%s", printer);
    rec->Flags = flags;
    EXPECT_EQ(LpdSetPort(rec, control, nullptr, nullptr, nullptr), OV_OK);
    LpdFreePort(rec);
}

std::vector<std::string> SpoolFixture::spoolFiles(const std::string &prefix, const std::string &queue) const {
    std::vector<std::string> out;
    std::string dir = path("lpd/spool/" + queue + "/");
    DIR *d = opendir(dir.c_str());
    // A missing queue directory counts as empty, so awaitSpool keeps polling.
    if (d == nullptr) {
        return out;
    }
    while (dirent *e = readdir(d)) {
        if (std::string(e->d_name).rfind(prefix, 0) == 0) {
            out.push_back(dir + e->d_name);
        }
    }
    closedir(d);
    return out;
}

std::vector<std::string> SpoolFixture::awaitSpool(const std::string &prefix, size_t count,
                                                  const std::string &queue) const {
    std::vector<std::string> files = spoolFiles(prefix, queue);
    for (int i = 0; i < 1000 && files.size() < count; ++i) {
        usleep(10 * 1000);
        files = spoolFiles(prefix, queue);
    }
    return files;
}

// The result may lack needle after the time limit, so callers search it again.
std::string SpoolFixture::awaitText(const std::string &file, const std::string &needle) {
    std::string text = ovReadFile(file);
    for (int i = 0; i < 1000 && text.find(needle) == std::string::npos; ++i) {
        usleep(10 * 1000);
        text = ovReadFile(file);
    }
    return text;
}
