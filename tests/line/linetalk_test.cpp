// linetalk as a real process: command line, configuration failures, wait
// mode, the driver's semaphores, and sessions on a real terminal over a
// pseudo-terminal line, with the slipd stand-in as the driver.
#include <csignal>
#include <thread>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "linefix.h"
#include "orvane/sem.h"
#include "ovtest.h"

namespace {

const char kUsage[] =
    "LINETALK: Tessel Version 2.0)\n"
    "Provides a simple terminal session with the COM port that is associated\n"
    "with the SLIP interface defined in the slip.cfg configuration file.\n"
    "Usage: linetalk [-d] [-w##]\n"
    "where: -d   = debug mode.  The SLIP driver does not need to be running.\n"
    "       -w## - wait mode.  LINETALK will wait ## seconds for the SLIP driver\n"
    "              to have completed startup.\n";
const char kPressAnyKey[] = "\n\n Press any key to continue\n";
const char kF1[] = "\x1bOP", kF2[] = "\x1bOQ", kF10[] = "\x1b[21~", kUp[] = "\x1b[A";

std::string keyTable(const std::string &shown) {
    return "+---------------------------------------------------------+\n"
           "| LINETALK - Tessel Version 2.0              (using " + shown + ") |\n"
           "+------------+--------------------------------------------+\n"
           "|    Key     |       Action                               |\n"
           "+------------+--------------------------------------------+\n"
           "| F10        | Successful exit (continues Tessel setup)   |\n"
           "| ESC        | Unsuccessful exit (aborts Tessel setup)    |\n"
           "| other      | Sent to COM port unchanged.                |\n"
           "+------------+--------------------------------------------+\n";
}

class LineTalk : public LineToolTest {
protected:
    std::vector<std::string> env(const std::string &scale = "20") const {
        return {"ORVANE_COM1=" + line.path, "ORVANE_TIME_SCALE=" + scale, "ETC=" + path("etc"), "SLIP.COM"};
    }
    OvRunResult run(const std::vector<std::string> &args, const std::string &input = "",
                    const std::vector<std::string> &extra = {}, const std::string &scale = "20") {
        std::vector<std::string> e = env(scale);
        e.insert(e.end(), extra.begin(), extra.end());
        return runTool("linetalk", args, input, e);
    }
    // Starts linetalk on a terminal of its own.
    void startOnTerminal(const std::vector<std::string> &args, const std::vector<std::string> &extra = {}) {
        std::vector<std::string> argv = {ovBin("linetalk")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> e = env();
        e.insert(e.end(), extra.begin(), extra.end());
        ASSERT_TRUE(term.start(argv, e));
    }
    void startDriver(int delayMs = 0) { ASSERT_TRUE(slipd.start(path("slipd.log"), env(), {}, delayMs)); }
    // Bytes that reached the far end of the line.
    std::string farEnd(size_t want) { return readOctets(line.master, want, 5000); }
    void expectTerminalRestored() {
        EXPECT_TRUE(sameTermios(term.initial, term.now())) << "terminal left changed";
    }

    TermRun term;
    SlipdRun slipd;
};

TEST_F(LineTalk, UsageOnlyForOneArgumentStartingWithQuestionMark) {
    for (const char *arg : {"?", "?help"}) {
        OvRunResult r = run({arg});
        EXPECT_EQ(r.out, kUsage) << arg;
        EXPECT_EQ(r.exitCode, 0) << arg;
    }
    OvRunResult r = run({"?", "x"});  // two arguments: a normal run (no file here)
    EXPECT_EQ(r.out, "Unable to locate configuration file slip.cfg (rc=2).\n");
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(LineTalk, ConfigurationFailuresEndWithOne) {
    struct Case {
        const char *title;
        const char *config;  // nullptr: no slip.cfg along ETC
        std::vector<std::string> args;
        std::string out;
        const char *errHas;
    } cases[] = {
        {"no file", nullptr, {}, "Unable to locate configuration file slip.cfg (rc=2).\n", ""},
        {"no file, -w", nullptr, {"-w3"}, "Unable to locate configuration file slip.cfg (rc=2).\n", ""},
        {"no file, debug, no SLIP.COM", nullptr, {"-d"},
         std::string("Unable to locate configuration file slip.cfg (rc=2).\n"
                     "Checking environment variable slip.com\n"
                     "Unable to determine COM port to use.\n") + kPressAnyKey, ""},
        {"-d -w10: debug mode, no wait", nullptr, {"-d", "-w10"},
         std::string("Unable to locate configuration file slip.cfg (rc=2).\n"
                     "Checking environment variable slip.com\n"
                     "Unable to determine COM port to use.\n") + kPressAnyKey, ""},
        {"parse error", "interface sl1 { }\n", {}, "", "Invalid interface \"sl1\" (use sl0 or 'default')"},
        {"parse error, debug", "interface sl0 { mtu = 5x }\n", {"-d"}, "", "Invalid parameter value \"5x\""},
        {"no interface", "interface default { mtu = 1500 }\n", {},
         std::string("No interfaces defined in configuration file\n") + kPressAnyKey, ""},
    };
    for (const Case &c : cases) {
        std::remove(path("etc/slip.cfg").c_str());
        if (c.config != nullptr) {
            config(c.config);
        }
        OvRunResult r = run(c.args, "x");
        EXPECT_EQ(r.out, c.out) << c.title;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.title << ": " << r.err;
        EXPECT_EQ(r.exitCode, 1) << c.title;
    }
}

TEST_F(LineTalk, WaitModeCountsDownAndGivesUp) {
    config("interface sl0 { }\n");
    struct Case {
        const char *arg;
        int seconds;
    } cases[] = {{"-w5", 5}, {"-w", 30}, {"-w0", 30}, {"-wabc", 30}, {"-w10s", 10}, {"-w 7", 7}, {"-w+3", 3}};
    for (const Case &c : cases) {
        OvRunResult r = run({c.arg}, "x", {}, "1000");
        EXPECT_EQ(r.out, "[ Waiting for SLIP - maximum wait = " + std::to_string(c.seconds) +
                             " seconds ]\nThe SLIP driver does not seem to be running\n" + kPressAnyKey)
            << c.arg;
        EXPECT_EQ(r.exitCode, 1) << c.arg;
    }
}

TEST_F(LineTalk, WaitModeTriesOncePerSecond) {
    // Five tries one (scaled) second apart: at least five seconds in all.
    config("interface sl0 { }\n");
    auto start = std::chrono::steady_clock::now();
    OvRunResult r = run({"-w5"}, "x", {}, "20");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_GE(ms.count(), 5 * 1000 / 20);
}

TEST_F(LineTalk, WaitModeFailureWaitsForAKey) {
    config("interface sl0 { }\n");
    // One key with no line end goes on; a termination while waiting for it
    // runs the exit handler. The terminal comes back either way.
    for (bool signalled : {false, true}) {
        TermRun t;
        ASSERT_TRUE(t.start({ovBin("linetalk"), "-w2"}, env()));
        ASSERT_TRUE(t.waitFor("Press any key to continue"));
        EXPECT_TRUE(t.running());
        if (signalled) {
            kill(t.pid, SIGTERM);
        } else {
            t.type("q");
        }
        EXPECT_EQ(t.waitExit(), signalled ? 0 : 1);
        EXPECT_TRUE(sameTermios(t.initial, t.now())) << "terminal left changed";
        std::string shown = withoutCr(t.screen);
        EXPECT_EQ(shown.find("[ Waiting for SLIP - maximum wait = 2 seconds ]\n"), 0u);
        EXPECT_EQ(shown.find("\n\nExiting...") != std::string::npos, signalled) << shown;
    }
}

TEST_F(LineTalk, MissingDriverSemaphoreIsNamed) {
    config("interface sl0 { }\n");
    const char *names[] = {"\\sem32\\slip\\com\\pause", "\\sem32\\slip\\com\\paused", "\\sem32\\slip\\com\\continue"};
    const char *labels[] = {"pause", "paused", "continue"};
    for (int missing = 0; missing < 3; ++missing) {
        OvHsem h[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (i != missing) {
                ASSERT_EQ(ovEventCreate(names[i], 0, &h[i]), OV_OK);
            }
        }
        OvRunResult r = run({}, "x");
        EXPECT_EQ(r.out, std::string("Error 2 accessing ") + labels[missing] + " - is SLIP running?\n" + kPressAnyKey);
        EXPECT_EQ(r.exitCode, 1);
        for (int i = 0; i < 3; ++i) {
            if (h[i] != 0) {
                uint32_t posts = 9;
                EXPECT_EQ(ovEventQuery(h[i], &posts), OV_OK);
                EXPECT_EQ(posts, 0u) << "linetalk posted " << names[i];
                ovEventClose(h[i]);
                ovEventRemove(names[i]);
            }
        }
    }
}

TEST_F(LineTalk, KeyTableShowsFourCharactersOfThePortName) {
    struct Case {
        const char *device;
        const char *shown;
    } cases[] = {{"com12345", "com1"}, {"ab", "ab  "}, {"c", "c   "}, {"com9", "com9"}};
    for (const Case &c : cases) {
        config(std::string("interface sl0 { device = ") + c.device + " }\n");
        OvRunResult r = run({"-d"}, "", {"ORVANE_COM9=" + path("absent")});
        // No such port here: the key table, the open failure, the exit handler.
        EXPECT_EQ(r.out, keyTable(c.shown) + "Error 2 opening COM port \"" + c.device + "\"\n\n\nExiting...")
            << c.device;
        EXPECT_EQ(r.exitCode, 0) << c.device;
    }
}

TEST_F(LineTalk, DebugSessionWithPortFromEnvironment) {
    // No slip.cfg: SLIP.COM names the port. The driver's semaphores exist
    // but debug mode leaves them alone.
    const char *names[] = {"\\sem32\\slip\\monitor", "\\sem32\\slip\\com\\pause",
                           "\\sem32\\slip\\com\\paused", "\\sem32\\slip\\com\\continue"};
    OvHsem sems[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(ovEventCreate(names[i], 0, &sems[i]), OV_OK);
    }
    startOnTerminal({"-d"}, {"SLIP.COM=com2", "ORVANE_COM2=" + line.path, "ORVANE_COM1=/nonexistent"});
    ASSERT_TRUE(term.waitBinary());
    ASSERT_TRUE(term.waitFor("[ Startup Complete ]\r\n\r\n"));
    std::string shown = withoutCr(term.screen);
    EXPECT_EQ(shown, "Unable to locate configuration file slip.cfg (rc=2).\n"
                     "Checking environment variable slip.com\n" + keyTable("com2") + "[ Startup Complete ]\n\n");

    // Every octet but the terminal's interrupt and break keys and ESC
    // reaches the far end as typed; F1 and F2 send nothing, cursor up 0x48.
    std::string typed;
    for (int c = 0; c < 256; ++c) {
        if (c != 0x1B && c != 0x03 && c != 0x1C) {
            typed += static_cast<char>(c);
        }
    }
    // A report that is no key (a focus report here, like a shift key alone)
    // sends nothing either.
    term.type(std::string(kF1) + kF2 + "\x1b[I" + typed + kUp);
    EXPECT_EQ(farEnd(typed.size() + 1), typed + "\x48");

    // The far end's octets reach the screen unchanged.
    std::string remote;
    for (int c = 255; c >= 0; --c) {
        remote += static_cast<char>(c);
    }
    size_t before = term.screen.size();
    writeAll(line.master, remote);
    ASSERT_TRUE(term.waitFor(remote));
    EXPECT_EQ(term.screen.substr(before), remote);

    term.type(kF10);
    EXPECT_EQ(term.waitExit(), 0);
    expectTerminalRestored();
    for (int i = 0; i < 4; ++i) {
        uint32_t posts = 9;
        EXPECT_EQ(ovEventQuery(sems[i], &posts), OV_OK);
        EXPECT_EQ(posts, 0u) << names[i];
        ovEventClose(sems[i]);
    }
}

TEST_F(LineTalk, KeysTypedBeforeAReportThatIsNoKeyGoOutAtOnce) {
    // A report that is no key (a focus report) read together with the keys
    // before it: those keys must not wait for the next key to be typed.
    config("interface sl0 { }\n");
    startOnTerminal({"-d"});
    ASSERT_TRUE(term.waitBinary());
    ASSERT_TRUE(term.waitFor("[ Startup Complete ]"));
    for (const char *keys : {"ab\x1b[I", "c\x1b[I\x1b[O"}) {
        term.type(keys);
        std::string sent(keys, strcspn(keys, "\x1b"));
        EXPECT_EQ(farEnd(sent.size()), sent) << "after " << sent;
    }
    term.type(kF10);
    EXPECT_EQ(term.waitExit(), 0);
}

TEST_F(LineTalk, KeyboardWithoutTerminalIsStandardAndItsEndIsATermination) {
    // No controlling terminal: the keys come from standard input, the type
    // cannot be asked, so cursor up is the character 0xE0 of a standard
    // keyboard. The end of the input ends the program like a termination.
    config("interface sl0 { }\n");
    std::vector<std::string> argv = {"setsid", "-w", ovBin("linetalk"), "-d"};
    std::vector<std::string> e = env();
    OvRunResult r = ovRun(argv, std::string("ab") + kUp + kF1 + "c", e, 30);
    EXPECT_NE(r.out.find(" opening keyboard to determine type\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 12), "\n\nExiting...");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(farEnd(4), "ab\xE0" "c");
}

TEST_F(LineTalk, ReaderReportsReadErrorsAndRetries) {
    config("interface sl0 { }\n");
    startOnTerminal({"-d"});
    ASSERT_TRUE(term.waitBinary());
    // Hang the line up under the program: its reads fail from now on.
    OV_REQUIRE(ioctl(line.slave, TIOCVHANGUP) == 0, "a line that can be hung up here: " << strerror(errno));
    const std::string report = "\n[Error 109 while reading COM port]\n";
    ASSERT_TRUE(term.waitFor(report)) << term.screen;
    size_t first = term.screen.find(report);
    EXPECT_TRUE(term.waitFor(term.screen.substr(first, report.size()) + report)) << "no retry";
    term.type(kF10);
    EXPECT_EQ(term.waitExit(), 0);
    expectTerminalRestored();
}

TEST_F(LineTalk, DebugModeControlBlockFailureIsReportedAndTheSessionGoesOn) {
    // A port that is no serial device (a FIFO): the control block cannot be
    // read, which is reported, and the session runs all the same.
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int keep = open(fifo.c_str(), O_RDWR | O_NONBLOCK);  // a writer for the program's reads
    ASSERT_GE(keep, 0);
    config("interface sl0 { device = com3 }\n");
    startOnTerminal({"-d"}, {"ORVANE_COM3=" + fifo});
    ASSERT_TRUE(term.waitFor("[ Startup Complete ]\r\n\r\n"));
    EXPECT_EQ(withoutCr(term.screen), keyTable("com3") + "Error 6 during GETDCBINFO IOCtl\n[ Startup Complete ]\n\n");
    writeAll(keep, "hi");
    EXPECT_TRUE(term.waitFor("hi"));
    ASSERT_TRUE(term.waitBinary());
    term.type(kF10);
    EXPECT_EQ(term.waitExit(), 0);
    close(keep);
}

TEST_F(LineTalk, DebugModeSetsReadModeOnCanonicalLine) {
    // A line left in canonical mode: debug mode's read mode must make single
    // octets arrive without a line end.
    termios t;
    tcgetattr(line.slave, &t);
    t.c_lflag |= ICANON;
    t.c_lflag &= ~ECHO;
    tcsetattr(line.slave, TCSANOW, &t);
    config("interface sl0 { }\n");
    startOnTerminal({"-d"});
    ASSERT_TRUE(term.waitBinary());
    writeAll(line.master, "Z");
    EXPECT_TRUE(term.waitFor("Z"));
    term.type("\x1b");
    EXPECT_EQ(term.waitExit(), 2);
    EXPECT_EQ(term.screen.substr(term.screen.size() - 2), "\r\n");
    expectTerminalRestored();
}

TEST_F(LineTalk, SessionWithDriverBothDirectionsAtOnce) {
    config("interface sl0 { device = com1 }\n");
    startDriver();
    startOnTerminal({});
    ASSERT_TRUE(term.waitBinary());
    ASSERT_TRUE(term.waitFor("[ Startup Complete ]\r\n\r\n"));
    EXPECT_EQ(withoutCr(term.screen), keyTable("com1") +
                                          "[ Requesting COM port access from SLIP driver ]\n"
                                          "[ SLIP driver granted access ]\n"
                                          "[ Startup Complete ]\n\n");
    EXPECT_TRUE(slipd.waitLog("pause"));

    // 64 KiB each way at the same time.
    std::string up, down;
    for (int i = 0; i < 65536; ++i) {
        up += static_cast<char>('a' + i % 26);
        down += static_cast<char>(i % 251);
    }
    size_t before = term.screen.size();
    std::string far, screen;
    exchange(term.master, up, line.master, down, &far, &screen, 10000);
    EXPECT_EQ(far, up);
    EXPECT_EQ(screen, down);
    term.screen += screen;
    (void)before;

    term.type("\x1b");
    EXPECT_EQ(term.waitExit(), 2);
    EXPECT_TRUE(slipd.waitLog("continue"));
    EXPECT_TRUE(slipd.stop());
    expectTerminalRestored();
    OvHsem gone = 0;  // the driver removed its semaphores when it stopped
    EXPECT_EQ(ovEventOpen("\\sem32\\slip\\monitor", &gone), OV_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ovEventOpen("\\sem32\\slip\\com\\continue", &gone), OV_ERROR_FILE_NOT_FOUND);
}

TEST_F(LineTalk, WaitModeGoesOnWhenTheDriverComesUp) {
    config("interface sl0 { }\n");
    startDriver(3000);  // up after three (scaled) seconds
    startOnTerminal({"-w10"});
    ASSERT_TRUE(term.waitFor("[ Startup Complete ]", 10000));
    ASSERT_TRUE(term.waitBinary());
    EXPECT_NE(withoutCr(term.screen).find("[ Waiting for SLIP - maximum wait = 10 seconds ]\n+---"), std::string::npos);
    term.type(kF10);
    EXPECT_EQ(term.waitExit(), 0);
    EXPECT_TRUE(slipd.waitLog("continue"));
    EXPECT_TRUE(slipd.stop());
}

TEST_F(LineTalk, SignalsEndTheSessionAndGiveThePortBack) {
    config("interface sl0 { }\n");
    struct Case {
        const char *title;
        int signal;       // sent to the process, or 0
        const char *key;  // typed on the terminal
    } cases[] = {
        {"SIGTERM", SIGTERM, nullptr},
        {"SIGQUIT (break)", SIGQUIT, nullptr},
        {"SIGHUP", SIGHUP, nullptr},
        {"Ctrl-C", 0, "\x03"},
        {"Ctrl-\\ (break)", 0, "\x1c"},
        {"Ctrl-C after keys typed with it", 0, "ab\x03"},
    };
    for (const Case &c : cases) {
        SlipdRun driver;
        std::remove(path("slipd.log").c_str());
        ASSERT_TRUE(driver.start(path("slipd.log"), env(), {}));
        TermRun t;
        ASSERT_TRUE(t.start({ovBin("linetalk")}, env()));
        ASSERT_TRUE(t.waitFor("[ Startup Complete ]")) << c.title;
        ASSERT_TRUE(t.waitBinary()) << c.title;
        if (c.signal != 0) {
            kill(t.pid, c.signal);
        } else {
            t.type(c.key);
        }
        EXPECT_EQ(t.waitExit(), 0) << c.title;
        EXPECT_NE(withoutCr(t.screen).find("\n\nExiting..."), std::string::npos) << c.title;
        EXPECT_TRUE(driver.waitLog("continue")) << c.title << "\n" << driver.log();
        if (c.key != nullptr && strlen(c.key) > 1) {  // keys before the interrupt still went out
            EXPECT_EQ(readOctets(line.master, strlen(c.key) - 1, 2000), std::string(c.key, strlen(c.key) - 1));
        }
        EXPECT_TRUE(sameTermios(t.initial, t.now())) << c.title;
        EXPECT_TRUE(driver.stop());
    }
}

TEST_F(LineTalk, PortMissingAfterPauseStillGivesItBack) {
    config("interface sl0 { device = com7 }\n");
    // The driver holds com1 (its own -f file), linetalk wants com7, absent.
    std::string driverCfg = writeFile("driver.cfg", "interface sl0 { }\n");
    ASSERT_TRUE(slipd.start(path("slipd.log"), env(), {"-f", driverCfg}));
    OvRunResult r = run({}, "", {"ORVANE_COM7=" + path("no-such-tty")});
    EXPECT_EQ(r.out, keyTable("com7") +
                         "[ Requesting COM port access from SLIP driver ]\n"
                         "[ SLIP driver granted access ]\n"
                         "Error 2 opening COM port \"com7\"\n\n\nExiting...");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(slipd.waitLog("continue"));
    EXPECT_TRUE(slipd.stop());
    struct stat st;
    EXPECT_NE(stat(path("no-such-tty").c_str(), &st), 0) << "the open created a file";
}

}  // namespace
