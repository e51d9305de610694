// portkeep as a real process: usage, configuration failures, holding the port
// shared, and the ways it lets go.
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linefix.h"
#include "ovtest.h"

namespace {

const char kUsage[] =
    "PORTKEEP: Tessel Version 2.0\n"
    "  Keeps a COM port connection active, allowing the SLIP driver to be\n"
    "  stopped and started without interrupting a COM device.\n";

// Runs portkeep against the pseudo-terminal line. run() suits tests whose whole input is known
// beforehand; tests that must act while the port is held start the program on a terminal of its
// own with a TermRun.
class PortKeep : public LineToolTest {
protected:
    std::vector<std::string> env() const {
        return {"ORVANE_COM1=" + line.path, "ORVANE_TIME_SCALE=20", "ETC=" + path("etc")};
    }
    OvRunResult run(const std::vector<std::string> &args, const std::string &input = "") {
        return runTool("portkeep", args, input, env());
    }
    // True when process pid has the line's device open.
    bool holdsLine(pid_t pid) {
        // Links in /proc/pid/fd name the open files. Numbers that are not open make readlink fail
        // and are passed over. Only descriptors 0 to 63 are looked at, and the match is exact, so
        // line.path has to be the device's own name.
        std::string dir = "/proc/" + std::to_string(pid) + "/fd";
        for (int fd = 0; fd < 64; ++fd) {
            char target[PATH_MAX];
            ssize_t n = readlink((dir + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<size_t>(n)) == line.path) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PortKeep, UsageOnlyForASingleQuestionMarkArgument) {
    OvRunResult r = run({"?"});
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.exitCode, 0);

    config("interface sl0 { }\n");
    // The second argument takes the program past the usage check, so it needs the slip.cfg written
    // above. The line end in the input is the ENTER that releases the port.
    r = run({"?", "x"}, "\n");  // more than one argument: held as usual
    EXPECT_EQ(r.out, "PORTKEEP: Holding COM port \"com1\" active - press ENTER to release\n\nExiting...");
    EXPECT_EQ(r.exitCode, 0);
}

// Configuration failures end with 1. A port that cannot be opened ends through the exit handler
// instead, hence the "Exiting..." text and exit code 0.
TEST_F(PortKeep, FailuresAndTheirExitCodes) {
    struct Case {
        const char *title;
        const char *config;
        std::string out;
        int exitCode;
        const char *errHas;
    } cases[] = {
        {"no file", nullptr, "Unable to locate configuration file slip.cfg (rc=2).\n", 1, ""},
        {"default block only", "interface default { mtu = 576 }\n",
         "No interfaces defined in configuration file\n", 1, ""},
        {"parse error", "interface sl0 { mtu = 63 }\n", "", 1, "Parameter value (63) out of range (64-2048)"},
        {"port missing", "interface sl0 { device = com9 }\n",
         "Error 2 opening COM port \"com9\"\ncom9 is " + path("absent") +
             ": No such file or directory; set ORVANE_COM9 to use another device\n\nExiting...",
         0, ""},
    };
    for (const Case &c : cases) {
        // Without this a case would find the slip.cfg of the case before it; a null config stands
        // for no file.
        std::remove(path("etc/slip.cfg").c_str());
        if (c.config != nullptr) {
            config(c.config);
        }
        // Standard input stays open and empty: none of these may wait on it.
        std::vector<std::string> e = env();
        // Ties com9 to a path that does not exist, so the open fails with error 2 whatever serial
        // devices the machine has.
        e.push_back("ORVANE_COM9=" + path("absent"));
        TermRun t;
        ASSERT_TRUE(t.start({ovBin("portkeep")}, e));
        EXPECT_EQ(t.waitExit(5000), c.exitCode) << c.title;
        // Only the start of the screen is compared, so an empty out checks nothing and errHas does
        // the work, as in the parse error case. An empty errHas is in turn found at once.
        EXPECT_EQ(withoutCr(t.screen).substr(0, c.out.size()), c.out) << c.title;
        EXPECT_NE(t.screen.find(c.errHas), std::string::npos) << c.title;
    }
}

TEST_F(PortKeep, HoldsTheDefaultPortSharedUntilEnter) {
    config("interface sl0 { mtu = 1006 }\n");  // no device: com1
    termios before;
    // Taken before the program starts, so the comparison at the end covers its open as well as its
    // close.
    tcgetattr(line.slave, &before);
    TermRun t;
    ASSERT_TRUE(t.start({ovBin("portkeep")}, env()));
    ASSERT_TRUE(t.waitFor("PORTKEEP: Holding COM port \"com1\" active - press ENTER to release"));
    EXPECT_TRUE(holdsLine(t.pid));

    // Another program opens the same port while it is held, and uses it.
    int other = open(line.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    writeAll(other, "ping");
    EXPECT_EQ(readOctets(line.master, 4, 2000), "ping");
    close(other);

    // The other program's close must not end the hold.
    EXPECT_TRUE(t.running());
    t.type("\r");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_NE(withoutCr(t.screen).find("release\n\n\nExiting..."), std::string::npos);
    termios after;
    tcgetattr(line.slave, &after);
    EXPECT_TRUE(sameTermios(before, after)) << "the line's settings changed";
}

TEST_F(PortKeep, SignalsRunTheExitHandler) {
    config("interface sl0 { }\n");
    struct Case {
        const char *title;
        int signal;
        const char *key;
    } cases[] = {
        {"SIGINT", SIGINT, nullptr}, {"SIGTERM", SIGTERM, nullptr}, {"SIGQUIT (break)", SIGQUIT, nullptr},
        {"SIGHUP", SIGHUP, nullptr}, {"Ctrl-C", 0, "\x03"},         {"Ctrl-\\ (break)", 0, "\x1c"},
    };
    // A case has either a signal for kill() or a key. The keys test the terminal's side too: its
    // driver must turn 0x03 into SIGINT and 0x1C into SIGQUIT for the program.
    for (const Case &c : cases) {
        TermRun t;
        ASSERT_TRUE(t.start({ovBin("portkeep")}, env()));
        ASSERT_TRUE(t.waitFor("press ENTER to release")) << c.title;
        if (c.signal != 0) {
            kill(t.pid, c.signal);
        } else {
            t.type(c.key);
        }
        EXPECT_EQ(t.waitExit(), 0) << c.title;
        // The default action of these signals would end the process without this text, so it shows
        // that the handler ran.
        EXPECT_NE(withoutCr(t.screen).find("\nExiting..."), std::string::npos) << c.title;
    }
}

}  // namespace
