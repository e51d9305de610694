// linetalk and portkeep on a real terminal: a tmux pane of a tmux server of
// the test's own (its own socket, killed at the end). Keys go in with
// send-keys, so they arrive as the terminal's own escape sequences; the
// screen is read with capture-pane; a wrapper records the exit code and the
// terminal's stty state before and after.
#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "linefix.h"
#include "ovtest.h"

namespace {

std::atomic<int> g_serial{0};

class OnTmux : public LineToolTest {
protected:
    void SetUp() override {
        LineToolTest::SetUp();
        socket = "ovline-" + std::to_string(getpid()) + "-" + std::to_string(g_serial.fetch_add(1));
        writeFile("wrap.sh",
                  "cd \"$1\"; shift\n"
                  "trap true INT QUIT\n"  // the shell outlives a Ctrl-C meant for the program
                  "stty -g > before\n"
                  "\"$@\"\n"
                  "code=$?\n"
                  "stty -g > after\n"
                  "echo $code > rc\n"
                  "exec sleep 60\n");
    }
    void TearDown() override {
        if (started) {
            tmux({"kill-server"});
        }
        OvTempEnv::TearDown();
    }
    OvRunResult tmux(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {"tmux", "-L", socket, "-f", "/dev/null"};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {}, 20);
    }
    // Runs program (and its arguments) in a new pane with the env entries.
    void start(const std::vector<std::string> &env, const std::vector<std::string> &program) {
        std::string cmd = "sh " + path("wrap.sh") + " " + dir() + " env ORVANE_RUNTIME_DIR=" + path("run");
        for (const std::string &e : env) {
            cmd += " " + e;
        }
        for (const std::string &p : program) {
            cmd += " " + p;
        }
        OvRunResult r = tmux({"new-session", "-d", "-x", "100", "-y", "40", "-s", "t", cmd});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        started = true;
    }
    // Waits until the program in the pane has its terminal in binary input.
    bool paneBinary() {
        std::string tty = tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"}).out;
        while (!tty.empty() && tty.back() == '\n') {
            tty.pop_back();
        }
        return waitTerminalBinary(tty);
    }
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "t"}).out; }
    bool waitScreen(const std::string &text, int waitMs = 5000) {
        for (int waited = 0; waited < waitMs; waited += 20) {
            if (screen().find(text) != std::string::npos) {
                return true;
            }
            usleep(20000);
        }
        return false;
    }
    void keys(const std::vector<std::string> &names) {
        std::vector<std::string> args = {"send-keys", "-t", "t"};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_EQ(tmux(args).exitCode, 0);
    }
    // The wrapped program's exit code, -1 if it has not ended within waitMs.
    int exitCode(int waitMs = 5000) {
        for (int waited = 0; waited < waitMs; waited += 20) {
            std::string rc = ovReadFile(path("rc"));
            if (!rc.empty()) {
                return std::stoi(rc);
            }
            usleep(20000);
        }
        return -1;
    }
    void expectTerminalRestored() {
        std::string before = ovReadFile(path("before"));
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(ovReadFile(path("after")), before) << "stty state changed";
    }
    std::vector<std::string> lineEnv() const {
        return {"ORVANE_COM1=" + line.path, "ORVANE_TIME_SCALE=20", "ETC=" + path("etc")};
    }

    std::string socket;
    bool started = false;
};

TEST_F(OnTmux, LineTalkDebugSessionWithRealTerminalKeys) {
    std::vector<std::string> env = lineEnv();
    env.push_back("SLIP.COM=com2");
    env.push_back("ORVANE_COM2=" + line.path);
    start(env, {ovBin("linetalk"), "-d"});
    ASSERT_TRUE(waitScreen("[ Startup Complete ]")) << screen();
    ASSERT_TRUE(paneBinary());
    EXPECT_NE(screen().find("| LINETALK - Tessel Version 2.0              (using com2) |"), std::string::npos);

    keys({"F1", "F2", "Up", "a", "b", "c", "Enter"});
    EXPECT_EQ(readOctets(line.master, 5, 5000), "\x48" "abc\r");

    writeAll(line.master, "REMOTE-TEXT\r\n");
    EXPECT_TRUE(waitScreen("REMOTE-TEXT")) << screen();

    keys({"F10"});
    EXPECT_EQ(exitCode(), 0);
    expectTerminalRestored();
}

TEST_F(OnTmux, LineTalkEscapeWithDriver) {
    config("interface sl0 { device = com1 }\n");
    SlipdRun slipd;
    ASSERT_TRUE(slipd.start(path("slipd.log"), lineEnv(), {}));
    start(lineEnv(), {ovBin("linetalk")});
    ASSERT_TRUE(waitScreen("[ Startup Complete ]")) << screen();
    ASSERT_TRUE(paneBinary());
    EXPECT_NE(screen().find("[ SLIP driver granted access ]"), std::string::npos);
    keys({"Escape"});
    EXPECT_EQ(exitCode(), 2);
    EXPECT_TRUE(slipd.waitLog("continue")) << slipd.log();
    EXPECT_TRUE(slipd.stop());
    expectTerminalRestored();
}

TEST_F(OnTmux, PortKeepReleasesOnEnterAndOnCtrlC) {
    config("interface sl0 { }\n");
    start(lineEnv(), {ovBin("portkeep")});
    ASSERT_TRUE(waitScreen("PORTKEEP: Holding COM port \"com1\" active - press ENTER to release")) << screen();
    keys({"Enter"});
    EXPECT_EQ(exitCode(), 0);
    EXPECT_TRUE(waitScreen("Exiting..."));
    expectTerminalRestored();
    tmux({"kill-server"});

    std::remove(path("rc").c_str());
    socket += "-b";
    start(lineEnv(), {ovBin("portkeep")});
    ASSERT_TRUE(waitScreen("press ENTER to release")) << screen();
    keys({"C-c"});
    EXPECT_EQ(exitCode(), 0);
    EXPECT_TRUE(waitScreen("Exiting..."));
}

}  // namespace
