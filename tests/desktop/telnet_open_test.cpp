// dkshell end to end: registering hostlink, the settings notebook without a
// screen, and opening an object, which starts the launcher and through it a
// Telnet client (a recorder, and the real telnet against a listener on
// 127.0.0.1).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "desktop_fixture.h"

namespace {

// Each step of these tests is a separate run of the dkshell program, so what one command stores
// must be found again by the next.
class TelnetOpen : public DesktopTest {
protected:
    // Empty values switch off whatever the machine running the tests has set, so no real display
    // or client is picked up by accident.
    std::vector<std::string> env() {
        return {"PATH=" + pathWithBin(), "DISPLAY=", "ORVANE_DISPLAY=none", "HOSTTERM_CLIENT=", "HOSTTERM_XTERM="};
    }
    // The extra settings come after the defaults, and the tests count on the later entry of a name
    // being the one that holds, as with DISPLAY=:99 after an empty DISPLAY.
    OvRunResult dkshell(const std::vector<std::string> &args, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {ovBin("dkshell")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> e = env();
        e.insert(e.end(), extra.begin(), extra.end());
        return ovRun(argv, "", e, 30);
    }
    // A client stand-in that records its arguments and two variables.
    std::string recorder() {
        std::string out = path("args.txt");
        // The script empties the file before writing, so a second run replaces the record of the
        // first. Each argument gets its own line, which shows where one ends even if it holds
        // blanks, and the variables come last.
        std::string script = "#!/bin/sh\n: > '" + out + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + out +
                             "'; done\necho \"TERM=$TERM COLUMNS=$COLUMNS\" >> '" + out + "'\n";
        std::string p = writeFile("recorder.sh", script);
        chmod(p.c_str(), 0755);
        return p;
    }
};

TEST_F(TelnetOpen, RegisterCreateListShow) {
    OvRunResult r = dkshell({"register", "Telnet", "HOSTLINK"});  // found beside the shell library
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Telnet 1.2 \"Telnet\" module HOSTLINK icon 2/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("help 2004 HOSTLINK.HLP"), std::string::npos) << r.out;
    r = dkshell({"create", "Telnet", "Main host"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The first object gets number 1, which the commands below use.
    EXPECT_EQ(r.out, "1\n");
    r = dkshell({"list"});
    EXPECT_EQ(r.out, "1\tTelnet\tMain host\tHOSTTERMW.EXE\n");   // made with its pages' defaults
    // No screen and no script: the notebook is cancelled, the one created
    // page applies and saves.
    r = dkshell({"settings", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("no screen"), std::string::npos) << r.err;
    r = dkshell({"show", "1"});
    EXPECT_NE(r.out.find("executable: HOSTTERMW.EXE\n"), std::string::npos) << r.out;
    // The first blank belongs to the label and the second to the stored string, whose leading "-s"
    // is missing for the windowed program.
    EXPECT_NE(r.out.find("parameters:  -k 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("title: Main host\n"), std::string::npos) << r.out;
}

TEST_F(TelnetOpen, OpenStartsTheLauncherWithTheParameterString) {
    ASSERT_EQ(dkshell({"register", "Telnet", ovLib("libhostlink.so")}).exitCode, 0);
    // In the first case "-d T.TRC" turns into "-n T.TRC", the port moves behind the host, "-e"
    // replaces TERM and "-w 132" becomes COLUMNS; -s, -k, -c and -h add no client argument. The
    // second case sets neither terminal nor width, so TERM stays "dumb" and COLUMNS empty.
    struct Case {
        const char *exe;
        uint32_t category;
        const char *params;
        std::vector<std::string> extra;
        const char *args;
    } cases[] = {
        {"HOSTTERM.EXE", 2, "-s -k 3 -d T.TRC -c XLT8859 -w 132 -h 43 -e TERM=vt220 127.0.0.1 -p 2323", {},
         "-n\nT.TRC\n127.0.0.1\n2323\nTERM=vt220 COLUMNS=132\n"},
        {"HOSTTERMW.EXE", 3, " -p 23 host.example", {}, "host.example\n23\nTERM=dumb COLUMNS=\n"},
    };
    std::string rec = recorder();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.params);
        // The object gets the string directly and not through the pages, which would rewrite it
        // when they save.
        int64_t id = makeObject(TelnetClassData.classObject, k.exe, k.category, k.params);
        OvRunResult r = dkshell({"open", std::to_string(id)}, {"HOSTTERM_CLIENT=" + rec, "TERM=dumb"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The two cases expect different text, so a record left over from the first cannot pass
        // for the second.
        EXPECT_EQ(ovReadFile(path("args.txt")), k.args);
    }
}

TEST_F(TelnetOpen, WindowedClientUsesATerminalWindowWithADisplay) {
    ASSERT_EQ(dkshell({"register", "Telnet", ovLib("libhostlink.so")}).exitCode, 0);
    int64_t id = makeObject(TelnetClassData.classObject, "HOSTTERMW.EXE", 3, " -w 132 -h 43 -p 23 h");
    // No display :99 has to exist, because the recorder runs in place of the terminal program.
    OvRunResult r = dkshell({"open", std::to_string(id)}, {"HOSTTERM_XTERM=" + recorder(), "DISPLAY=:99"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The geometry is columns by rows, so "-w 132 -h 43" gives 132x43. TERM is not set by the
    // object and comes through from the environment of the test itself.
    EXPECT_EQ(ovReadFile(path("args.txt")), "-geometry\n132x43\n-T\nh\n-e\ntelnet\nh\n23\nTERM=" +
                                                std::string(getenv("TERM") != nullptr ? getenv("TERM") : "") +
                                                " COLUMNS=132\n");
}

TEST_F(TelnetOpen, RealTelnetConnectsToTheHost) {
    ASSERT_EQ(dkshell({"register", "Telnet", ovLib("libhostlink.so")}).exitCode, 0);
    int port = 0;
    int srv = listenLoopback(&port);
    ASSERT_GE(srv, 0);
    // Written by the server thread and read only after join, which orders the two without a lock.
    bool accepted = false;
    std::thread server([&] {
        // Waits at most 20 seconds, so the join below returns even if no client ever connects.
        pollfd p = {srv, POLLIN, 0};
        if (poll(&p, 1, 20000) == 1) {
            int s = accept(srv, nullptr, nullptr);
            if (s >= 0) {
                accepted = true;
                // The write leaves out the terminating zero. The short sleep after it gives the
                // client time to show the text before the close ends its session.
                const char hello[] = "hello from the host\r\n";
                (void)!write(s, hello, sizeof hello - 1);
                usleep(200000);
                close(s);
            }
        }
    });
    // All through the command line: make the object, fill in its pages, open it.
    ASSERT_EQ(dkshell({"create", "Telnet", "Loopback"}).out, "1\n");
    // The first two lines act on the page the notebook opens with: 103 takes the host and 127 the
    // port. Pages count from 0, so "page 1" is the second one, and the click there brings the "-s"
    // seen in the parameters.
    std::string script = writeFile("edit.txt", "# the Telnet page\ntype 103 127.0.0.1\ntype 127 " +
                                                   std::to_string(port) + "\npage 1\nclick 108\n");
    OvRunResult r = dkshell({"settings", "1", script});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(dkshell({"show", "1"}).out.find("parameters: -s -k 1 -p " + std::to_string(port) + " 127.0.0.1\n"),
              std::string::npos);
    r = dkshell({"open", "1"});
    // The thread still uses srv until it ends, so the socket may be closed only after the join.
    server.join();
    close(srv);
    EXPECT_TRUE(accepted);
    EXPECT_NE(r.out.find("Connected to 127.0.0.1"), std::string::npos) << r.out << r.err;
}

TEST_F(TelnetOpen, SettingsScriptFailsOnARefusedLine) {
    ASSERT_EQ(dkshell({"register", "Telnet", ovLib("libhostlink.so")}).exitCode, 0);
    ASSERT_EQ(dkshell({"create", "Telnet", "T"}).exitCode, 0);
    // One script that passes, then one of each refusal: a value that differs, an unknown control,
    // a page that does not exist and an unknown command.
    struct Case {
        const char *script;
        int rc;
    } cases[] = {
        {"type 103 h\nexpect 105 default\n", 0},
        {"expect 106 British\n", 1},
        {"click 999\n", 1},
        {"page 9\n", 1},
        {"frobnicate 103\n", 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.script);
        OvRunResult r = dkshell({"settings", "1", writeFile("s.txt", k.script)});
        EXPECT_EQ(r.exitCode, k.rc) << r.err;
    }
    // A script that cannot be read fails the same way as one with a bad line.
    EXPECT_EQ(dkshell({"settings", "1", path("missing.txt")}).exitCode, 1);
}

TEST_F(TelnetOpen, ObjectWithoutProgramCannotBeOpened) {
    ASSERT_EQ(dkshell({"register", "Telnet", ovLib("libhostlink.so")}).exitCode, 0);
    int64_t id = makeObject(TelnetClassData.classObject, "", 0, "");
    OvRunResult r = dkshell({"open", std::to_string(id)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no program to start"), std::string::npos) << r.err;
}

}  // namespace
