// dkshell's own command line and the terminal launchers': help, version,
// usage errors that name what is wrong (exit 2), failures that name the
// object and the cause; a new object that opens at once with its pages'
// defaults; the windowed Telnet client without a terminal window program;
// and the sample scripts shipped with the kit, which store the same settings
// however often they run.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop_fixture.h"

namespace {

// Runs the built command-line programs as separate processes and compares exit code, output,
// standard error and what was stored. The fixture's helper starts dkshell with a controlled
// environment; since one call shares nothing with the next but the files on disk, tests register a
// class, create an object, take its id from the output and pass that id to later commands. Stored
// settings are read back through the show command. Where a client program would be launched, a
// small recording script takes its place and writes down its arguments.
class DkshellCli : public DesktopTest {
protected:
    // An entry with "=" sets a variable, even to nothing, as "DISPLAY=" does; a bare name such as
    // ORVANE_HELP takes the variable out of the environment, so a value in the tester's own shell
    // does not leak in. The caller's extra entries come after the fixed ones.
    OvRunResult dkshell(const std::vector<std::string> &args, const std::vector<std::string> &extra = {}) {
        std::vector<std::string> argv = {ovBin("dkshell")};
        argv.insert(argv.end(), args.begin(), args.end());
        // Help libraries from the build tree's share/orvane, as installed.
        std::vector<std::string> env = {"PATH=" + pathWithBin(), "DISPLAY=", "ORVANE_DISPLAY=none", "ORVANE_HELP"};
        env.insert(env.end(), extra.begin(), extra.end());
        return ovRun(argv, "", env, 30);
    }
    // Text without a newline comes back whole, because find then gives npos.
    static std::string firstLine(const std::string &s) { return s.substr(0, s.find('\n')); }
    std::string parameters(const std::string &id) {
        std::string out = dkshell({"show", id}).out;
        // The label is 12 characters long. For "parameters: -p 23" at offset 0 the newline is at
        // 17, and 17 - 0 - 12 = 5 characters are taken. A missing label gives "?", which keeps it
        // apart from an object whose parameters are empty.
        size_t at = out.find("parameters: ");
        return at == std::string::npos ? "?" : out.substr(at + 12, out.find('\n', at) - at - 12);
    }
};

TEST_F(DkshellCli, ConventionsOfTheCommandLine) {
    ASSERT_EQ(dkshell({"register", "Telnet", "HOSTLINK"}).exitCode, 0);
    // The cases below need this object to exist as number 1. Their order matters too: the list
    // case comes last and shows the object still there with its class and title after the failing
    // commands before it.
    ASSERT_EQ(dkshell({"create", "Telnet", "T"}).out, "1\n");
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char *out;    // start of standard output
        const char *err;    // first line of standard error
    } cases[] = {
        {{"--help"}, 0, "usage: dkshell", ""},
        {{"-h"}, 0, "usage: dkshell", ""},
        {{"--version"}, 0, "dkshell (Orvane network kit) ", ""},
        {{}, 2, "", "dkshell: no command given"},
        {{"-x", "list"}, 2, "", "dkshell: unknown option -x"},
        {{"-T"}, 2, "", "dkshell: option -T needs an argument"},
        {{"-T", "many", "list"}, 2, "", "dkshell: bad trace level many"},
        {{"frobnicate"}, 2, "", "dkshell: unknown command frobnicate"},
        {{"show"}, 2, "", "dkshell: show: missing argument"},
        {{"show", "1", "2"}, 2, "", "dkshell: show: too many arguments"},
        {{"show", "one"}, 2, "", "dkshell: bad object id one"},
        {{"open", "1", "-x"}, 2, "", "dkshell: open: unknown option -x"},
        {{"create", "Telnet", "T", "-y"}, 2, "", "dkshell: create: unknown option -y"},
        {{"register", "Telnet"}, 2, "", "dkshell: register: missing argument"},
        {{"show", "7"}, 1, "", "dkshell: object 7: no such object"},
        {{"delete", "7"}, 1, "", "dkshell: object 7: no such object"},
        {{"create", "Nothing", "T"}, 1, "", "class Nothing: not registered"},
        {{"register", "Telnet", "NOSUCH"}, 1, "", "class library NOSUCH: not found: no libnosuch.so along"},
        {{"settings", "1", "missing.txt"}, 1, "", "dkshell: script missing.txt: No such file or directory"},
        {{"list"}, 0, "1\tTelnet\tT\tHOSTTERMW.EXE\n", ""},
    };
    for (const Case &c : cases) {
        std::string shown;
        for (const std::string &a : c.args) {
            shown += " " + a;
        }
        SCOPED_TRACE("dkshell" + shown);
        OvRunResult r = dkshell(c.args);
        EXPECT_EQ(r.exitCode, c.rc) << r.err;
        // Both texts are compared as prefixes, so version numbers and the tail of a long message
        // may vary. An empty expectation matches anything: the failing cases do not check standard
        // output, nor the succeeding ones standard error.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_EQ(firstLine(r.err).rfind(c.err, 0), 0u) << r.err;
        if (c.rc == 2) {
            EXPECT_NE(r.err.find("\nusage: dkshell"), std::string::npos) << "usage follows the error";
        }
    }
}

TEST_F(DkshellCli, NewObjectsOpenWithTheirPagesDefaults) {
    ASSERT_EQ(dkshell({"register", "Telnet", "HOSTLINK"}).exitCode, 0);
    ASSERT_EQ(dkshell({"register", "TN3270", "BLOCKLINK"}).exitCode, 0);
    // create prints the new object's id, which the later commands take as text.
    std::string tel = firstLine(dkshell({"create", "Telnet", "Fresh"}).out);
    std::string tn = firstLine(dkshell({"create", "TN3270", "Fresh frame"}).out);
    std::string tmpl = firstLine(dkshell({"create", "Telnet", "Pattern", "-t"}).out);
    // What the first page stores when it is opened and closed untouched.
    EXPECT_EQ(parameters(tel), " -k 1");
    // The space in the title is stored as an underscore, which keeps the title a single word in
    // the parameter string.
    EXPECT_EQ(parameters(tn), "-t Fresh_frame");
    EXPECT_EQ(parameters(tmpl), "");   // templates get no details

    std::string record = path("args.txt");
    // The script writes its own path and then one argument to a line. Its ">" empties the file
    // first, so a record holds the latest launch alone; a launch without arguments leaves just the
    // path.
    std::string rec = writeFile("rec.sh", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record + "'\n");
    chmod(rec.c_str(), 0755);
    OvRunResult r = dkshell({"open", tel}, {"HOSTTERM_CLIENT=" + rec});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ovReadFile(record), rec + "\n");   // no host: the client alone
    r = dkshell({"open", tn}, {"BLOCKTERMW_CLIENT=" + rec});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The stored "-t Fresh_frame" reaches the client as -title with the same value, and a model is
    // passed although the stored parameters name none.
    EXPECT_EQ(ovReadFile(record), rec + "\n-title\nFresh_frame\n-model\n3279-2\n");
    r = dkshell({"open", tmpl});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Pattern: no program to start\n");
}

// A file at the store's place whose tables have other columns: every
// command fails, naming the store and what is wrong with it.
TEST_F(DkshellCli, AStoreOfAnotherLayoutIsNamedWithTheCause) {
    std::string store = path("foreign.db");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    // The table has the name the store uses but lacks the class column, which is the very cause
    // the message must give.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE objects(id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // This is the complete text with its newline, so the equality checks below also fail if a
    // command prints a second message.
    const std::string why = "desktop store " + store +
                            ": not a desktop store (no such column: class); move it away or name another in "
                            "ORVANE_DESKTOP\n";
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"classes"}, {"show", "1"}, {"delete", "1"}, {"create", "Telnet", "T"}, {"settings", "1"},
    };
    for (const std::vector<std::string> &args : commands) {
        SCOPED_TRACE(args[0]);
        OvRunResult r = dkshell(args, {"ORVANE_DESKTOP=" + store});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, why);
    }
    // Register stands outside the loop because just the start of its standard error is compared;
    // more text may follow the store's message.
    OvRunResult r = dkshell({"register", "Telnet", "HOSTLINK"}, {"ORVANE_DESKTOP=" + store});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(why, 0), 0u) << r.err;
}

// A store path too long to keep whole is refused rather than cut to a
// path naming another file; no directory of it is made.
TEST_F(DkshellCli, AStorePathTooLongToKeepIsRefused) {
    std::string deep;
    // 1100 rounds of 4 characters make 4400, which is past the 4095 limit before the rest of the
    // path is added.
    for (int i = 0; i < 1100; ++i) {
        deep += "ddd/";
    }
    std::string store = path(deep + "x.db");
    for (const char *cmd : {"list", "classes"}) {
        SCOPED_TRACE(cmd);
        OvRunResult r = dkshell({cmd}, {"ORVANE_DESKTOP=" + store});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(": the path is longer than 4095 characters\n"), std::string::npos) << r.err;
    }
    struct stat st;
    // The first component is enough to look at: no deeper directory could exist without it.
    EXPECT_NE(stat(path("ddd").c_str(), &st), 0) << "a directory of the cut path was made";
}

// Every sample sets its values rather than adding to them: a second run
// stores exactly what the first did.
TEST_F(DkshellCli, ShippedSampleScriptsFillInThePagesTheSameEveryRun) {
    ASSERT_EQ(dkshell({"register", "Telnet", "HOSTLINK"}).exitCode, 0);
    ASSERT_EQ(dkshell({"register", "TN3270", "BLOCKLINK"}).exitCode, 0);
    struct Case {
        const char *cls, *title, *script;
        bool asFile;    // ORVANE_USER_SCRIPT for the notebook opened without a script
        const char *params;
    } cases[] = {
        {"Telnet", "Main host", "telnet-settings.txt", false,
         "-s -k 1 -c XLT8859 -p 2323 -w 132 -h 43 -e TERM=vt100;LANG=C 127.0.0.1"},
        {"TN3270", "Main frame A", "tn3270-settings.txt", false,
         "-t Main_frame_A -ext -nb -cols 80 -rows 32 -p 23 127.0.0.1"},
        {"Telnet", "By file", "notebook.script", true, " -k 1 127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        // The object is created once, outside the run loop, so that the second run meets the
        // values the first one stored. A script that added to a field instead of setting it would
        // show here.
        std::string id = firstLine(dkshell({"create", c.cls, c.title}).out);
        std::string script = ovSrc(std::string("desktop/shell/samples/") + c.script);
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            // The script reaches dkshell in one of two ways: as an argument of the settings
            // command, or through the environment with no script argument.
            OvRunResult r = c.asFile ? dkshell({"settings", id}, {"ORVANE_USER_SCRIPT=" + script})
                                     : dkshell({"settings", id, script});
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (c.asFile) {
                EXPECT_NE(r.out.find("103 entry    on  focus \""), std::string::npos) << r.out;
            }
            // The whole string is compared, so a repeated word or a changed order fails as well as
            // a wrong value.
            EXPECT_EQ(parameters(id), c.params);
        }
    }
}

// A store that refuses the pages' saves (a trigger aborting every update):
// the settings command fails with the store's cause and nothing changes.
TEST_F(DkshellCli, SettingsWhoseSavesFailExitOne) {
    ASSERT_EQ(dkshell({"register", "Telnet", "HOSTLINK"}).exitCode, 0);
    // The object has to be created before the trigger is in place, so that there are stored
    // parameters to compare with afterwards.
    std::string id = firstLine(dkshell({"create", "Telnet", "Main host"}).out);
    std::string before = parameters(id);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path("desktop.db").c_str(), &db), SQLITE_OK);
    // A trigger is kept in the database file, so it also acts on the connections that the dkshell
    // processes open later. RAISE(ABORT) undoes the update and hands its text to the caller, which
    // is why the expected message ends in "refused".
    ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE UPDATE ON objects BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string script = ovSrc("desktop/shell/samples/telnet-settings.txt");
    for (bool asFile : {false, true}) {
        SCOPED_TRACE(asFile ? "notebook by file script" : "settings script");
        OvRunResult r = asFile ? dkshell({"settings", id}, {"ORVANE_USER_SCRIPT=" + ovSrc("desktop/shell/samples/notebook.script")})
                               : dkshell({"settings", id, script});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("desktop store " + path("desktop.db") + ": cannot save an object: refused\n"),
                  std::string::npos)
            << r.err;
        // Reading back works in spite of the trigger, which fires on updates of the table and not
        // on queries.
        EXPECT_EQ(parameters(id), before);
    }
}

// The print settings sample, run twice on one port, stores the same
// settings both times.
TEST_F(DkshellCli, PrintSettingsSampleStoresTheSameEveryRun) {
    std::string port = "\\PIPE\\LPD0";
    // The port must be installed before its settings can be opened; both runs then work on this
    // one port.
    ASSERT_EQ(ovRun({ovBin("orvane-spooler"), "install", port}, "", {}, 30).exitCode, 0);
    std::string script = "ORVANE_USER_SCRIPT=" + ovSrc("desktop/shell/samples/print-settings.script");
    std::string first;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Help libraries from the build tree, as installed.
        OvRunResult r = ovRun({ovBin("orvane-spooler"), "settings", port}, "", {script, "ORVANE_HELP"}, 30);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The second run must report the same as the first, including "modified 1", although what
        // ends up stored is no different.
        EXPECT_EQ(r.out, "SPLPDSETPORT \\PIPE\\LPD0: 0\nmodified 1\n");
        EXPECT_EQ(r.err, "");
        std::string app = "PM_" + port;
        EXPECT_EQ(ovRun({ovBin("orvane-profile"), "get", app, "CONTROLFILE"}, "", {}, 30).out, "Jreport\nLbanner\n\n");
        // The record is not compared with a fixed text: the first run's dump becomes the expected
        // value for the second.
        std::string record = ovRun({ovBin("orvane-profile"), "get", "-x", app, "LPDDATA"}, "", {}, 30).out;
        if (run == 1) {
            first = record;
        } else {
            EXPECT_EQ(record, first) << "the record (class, flags, server) changed";
        }
    }
}

TEST_F(DkshellCli, LaunchersAnswerHelpVersionAndBadWords) {
    struct Case {
        std::vector<std::string> args;
        int rc;
        const char *out;    // start of standard output ("" none)
        const char *err;    // first line of standard error, after "NAME: "
    } cases[] = {
        {{"--help"}, 0, "usage: ", ""},
        {{"--version"}, 0, "", ""},
        {{"-x"}, 2, "", "unknown option -x"},
        {{"-p"}, 2, "", "option -p needs a value"},
        {{"-p", "-s", "h"}, 2, "", "option -p needs a value"},
        {{"hostA", "hostB"}, 2, "", "unexpected argument hostB (the host is hostA)"},
    };
    for (const char *name : {"HOSTTERM.EXE", "HOSTTERMW.EXE", "BLOCKTERM.EXE", "BLOCKTERMW.EXE"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.args[0]);
            std::vector<std::string> argv = {ovBin(name)};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            // The bare DISPLAY removes the variable, so these answers must come without a display,
            // from the windowed launchers too.
            OvRunResult r = ovRun(argv, "", {"DISPLAY"}, 30);
            EXPECT_EQ(r.exitCode, c.rc) << r.err;
            // The version line begins with the launcher's own name, which a table shared by four
            // launchers cannot hold, so it is put together here.
            if (c.args[0] == "--version") {
                EXPECT_EQ(r.out.rfind(std::string(name) + " (Orvane network kit) ", 0), 0u) << r.out;
            } else {
                EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
            }
            if (c.rc == 0) {
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_EQ(firstLine(r.err), std::string(name) + ": " + c.err);
                EXPECT_NE(r.err.find("\nusage: " + std::string(name)), std::string::npos);
            }
        }
        // The help says what is started and how.
        OvRunResult r = ovRun({ovBin(name), "--help"}, "", {}, 30);
        EXPECT_NE(r.out.find("Starts "), std::string::npos) << r.out;
        // Names that begin with HOST must mention telnet in their help; the two BLOCK launchers
        // must mention 3270.
        EXPECT_NE(r.out.find(std::string(name).rfind("HOST", 0) == 0 ? "telnet" : "3270"), std::string::npos);
    }
}

TEST_F(DkshellCli, WindowedTelnetRunsInTheConsoleWithoutAWindow) {
    std::string record = path("args.txt");
    std::string rec = writeFile("rec.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + "'\n");
    chmod(rec.c_str(), 0755);
    struct Case {
        // display and xterm are environment entries, not plain values. The first case has a
        // display but names a terminal program that does not exist; the second, with bare names,
        // removes both variables, so the missing display is the cause to report.
        const char *display, *xterm, *why;
    } cases[] = {
        {"DISPLAY=:71", "HOSTTERM_XTERM=no-such-terminal",
         "no terminal window program no-such-terminal on PATH (install xterm, or name one in HOSTTERM_XTERM)"},
        {"DISPLAY", "HOSTTERM_XTERM", "no display (DISPLAY is not set)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Without this, the record of the case before could pass for a launch that did not happen.
        unlink(record.c_str());
        OvRunResult r = ovRun({ovBin("HOSTTERMW.EXE"), "-p", "23", "hostA"}, "",
                              {c.display, c.xterm, "HOSTTERM_CLIENT=" + rec}, 30);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, std::string("HOSTTERMW.EXE: ") + c.why + "; the session runs in this console\n");
        // The launcher was given "-p 23 hostA", but the client gets the host first and then the
        // bare port number.
        EXPECT_EQ(ovReadFile(record), "hostA\n23\n");
    }
}

}  // namespace
