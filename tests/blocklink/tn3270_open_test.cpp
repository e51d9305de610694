// Opening TN3270 objects through dkshell: the launcher named by the object's
// details reads the parameter string and starts the 3270 client, here a
// recorder script or the real c3270 connecting to a listener on 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "blocklink_fixture.h"

// Runs dkshell as a separate process on stored TN3270 objects and checks what reaches the 3270
// client. SetUp writes the recorder script and registers the class library with dkshell before a
// test body asks it to open anything. The objects are made in the test process and reach the child
// only as an id on its command line. Two tests name the client in an environment variable and
// check the recorded arguments or the error text; the last gives the real client a pseudo-terminal
// and waits for it to connect to a local socket.
class TN3270Open : public BlockTest {
protected:
    void SetUp() override {
        BlockTest::SetUp();
        // The recorder writes each argument on a line of its own.
        recorder_ = writeFile("recorder.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\n");
        chmod(recorder_.c_str(), 0755);
        ASSERT_EQ(ovRun({ovBin("dkshell"), "register", "TN3270", ovLib("libblocklink.so")}).exitCode, 0);
    }
    std::string recorder_;
};

TEST_F(TN3270Open, LauncherGetsTheClientCommandLine) {
    // A size with a terminal model of its own selects that model: 27 rows by 132 columns gives
    // 3279-5. 30 by 132 has none, so model 3279-2 is passed with "-oversize 132x30", columns
    // first. Without a size the model is 3279-2 as well.
    const struct {
        const char *exe;
        uint32_t category;
        const char *title;
        const char *params;
        const char *client;
        const char *args;
    } cases[] = {
        {"BLOCKTERMW.EXE", 3, "Main frame A", "-t Main_frame_A -ext -nb -ew -p 2323 hostA", "BLOCKTERMW_CLIENT",
         "-title\nMain_frame_A\n-model\n3279-2-E\n-xrm\nx3270.visualBell: true\n-xrm\nx3270.allowResize: false\n"
         "-port\n2323\nhostA\n"},
        {"BLOCKTERM.EXE", 2, "T", " -b -cols 132 -rows 27 hostB", "BLOCKTERM_CLIENT",
         "-model\n3279-5\n-codepage\nbracket\nhostB\n"},
        {"BLOCKTERM.EXE", 1, "T", " -tx cp1047 -cols 132 -rows 30 -p 23 hostC", "BLOCKTERM_CLIENT",
         "-model\n3279-2\n-oversize\n132x30\n-codepage\ncp1047\n-port\n23\nhostC\n"},
        {"BLOCKTERM.EXE", 2, "T", "", "BLOCKTERM_CLIENT", "-model\n3279-2\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.params);
        int64_t id = makeObject(c.exe, c.category, c.params, 0, c.title);
        std::string record = path("record.txt");
        // The path is the same for each case. A record left from the case before would hide a
        // launcher that started nothing.
        unlink(record.c_str());
        OvRunResult r = ovRun({ovBin("dkshell"), "open", std::to_string(id)}, "",
                              {"PATH=" + pathWithBin(), std::string(c.client) + "=" + recorder_, "RECORD=" + record},
                              30);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(ovReadFile(record), c.args);
    }
}

TEST_F(TN3270Open, MissingClientIsReported) {
    int64_t id = makeObject("BLOCKTERM.EXE", 2, " hostA");
    OvRunResult r = ovRun({ovBin("dkshell"), "open", std::to_string(id)}, "",
                          {"PATH=" + pathWithBin(), "BLOCKTERM_CLIENT=/nonexistent/client"}, 30);
    // The launcher's failure comes back as dkshell's own exit code, and the message names both the
    // stored program and the client path that was tried.
    EXPECT_EQ(r.exitCode, 127);
    EXPECT_NE(r.err.find("BLOCKTERM.EXE: cannot start /nonexistent/client"), std::string::npos) << r.err;
}

// The real console client, on a terminal of its own, connects to the host
// and port of the object.
TEST_F(TN3270Open, ConsoleClientConnectsToTheHost) {
    OV_REQUIRE(access("/usr/bin/c3270", X_OK) == 0, "/usr/bin/c3270");
    int port = 0;
    int lis = listenLoopback(&port);
    ASSERT_GE(lis, 0);
    std::string params = " -p " + std::to_string(port) + " 127.0.0.1";
    int64_t id = makeObject("BLOCKTERM.EXE", 2, params.c_str());

    std::string path = pathWithBin();
    std::string shell = ovBin("dkshell");
    std::string idText = std::to_string(id);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("PATH", path.c_str(), 1);
        setenv("TERM", "xterm", 1);
        // A value inherited from the caller's environment would replace the real client.
        unsetenv("BLOCKTERM_CLIENT");
        execl(shell.c_str(), shell.c_str(), "open", idText.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    // Keep the terminal's output drained while waiting for the connection.
    pollfd fds[2] = {{lis, POLLIN, 0}, {master, POLLIN, 0}};
    bool connected = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!connected && std::chrono::steady_clock::now() < end) {
        // The 200 ms limit brings the loop back to its deadline check even when neither descriptor
        // has anything to report.
        if (poll(fds, 2, 200) <= 0) {
            continue;
        }
        if (fds[1].revents & POLLIN) {
            char buf[512];
            if (read(master, buf, sizeof buf) <= 0) {
                // poll skips negative descriptors. Left in place, a closed terminal would be
                // reported at once on each call and the loop would spin.
                fds[1].fd = -1;
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            fds[1].fd = -1;
        }
        if (fds[0].revents & POLLIN) {
            int c = accept(lis, nullptr, nullptr);
            connected = c >= 0;
            if (c >= 0) {
                close(c);
            }
        }
    }
    EXPECT_TRUE(connected);
    // Hanging up the terminal ends the client; the session's group is ours.
    close(master);
    close(lis);
    int status = 0;
    bool ended = false;
    // Waits up to 100 times 50 ms, about five seconds, for the client to end by itself.
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (!ended) {
        // forkpty makes the child a session leader, so its pid is also its process group id and
        // the negative value signals the whole group. The blocking waitpid then collects the
        // child.
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}
