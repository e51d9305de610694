// The SLIP line tools' own options: -h/--help and --version on each, only in
// the place of the first argument; confview --check and its exit codes; and
// the line on standard error that names the device and the cause when the
// COM port cannot be opened, beside the unchanged message and exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ovtest.h"

namespace {

class SlipCli : public OvTempEnv {
protected:
    OvRunResult run(const std::string &tool, const std::vector<std::string> &args,
                    const std::vector<std::string> &env = {}) {
        std::vector<std::string> argv = {ovBin(tool)};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> e = {"ETC=" + path("etc")};
        e.insert(e.end(), env.begin(), env.end());
        return ovRun(argv, "", e, 30);
    }
};

TEST_F(SlipCli, HelpAndVersionOnStandardOutput) {
    for (const char *tool : {"confview", "linetalk", "portkeep"}) {
        for (const char *opt : {"-h", "--help"}) {
            OvRunResult r = run(tool, {opt});
            EXPECT_EQ(r.exitCode, 0) << tool << " " << opt;
            EXPECT_EQ(r.out.rfind(std::string("usage: ") + tool, 0), 0u) << tool << " " << opt << ": " << r.out;
            EXPECT_NE(r.out.find(std::string("See ") + tool + "(1)."), std::string::npos) << tool;
            EXPECT_EQ(r.err, "") << tool << " " << opt;
        }
        OvRunResult r = run(tool, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << tool;
        EXPECT_EQ(r.out.rfind(std::string(tool) + " (Orvane network kit) ", 0), 0u) << r.out;
    }
}

TEST_F(SlipCli, OptionsCountOnlyAsTheFirstArgument) {
    // Behind the file name, confview ignores every argument but a last -d.
    std::string f = writeFile("a.cfg", "interface sl0 { }\n");
    OvRunResult r = run("confview", {f, "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("Parsing file:\n  INTERFACE:\n    Name = sl0\n", 0), 0u) << r.out;
    // portkeep with more than one argument holds the port as usual.
    writeFile("etc/slip.cfg", "interface sl0 { device = com9 }\n");
    r = run("portkeep", {"?", "--help"}, {"ORVANE_COM9=" + path("absent")});
    EXPECT_EQ(r.out, "Error 2 opening COM port \"com9\"\n\nExiting...");
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(SlipCli, CheckExitsOneOnAnyParseError) {
    ASSERT_EQ(mkdir(path("adir").c_str(), 0700), 0);
    struct Case {
        const char *title;
        std::string file;
        int exitCode;
        const char *err;   // standard error begins with this
    } cases[] = {
        {"parses", writeFile("good.cfg", "interface default { } interface sl0 { mtu = 64 }\n"), 0, ""},
        {"empty", writeFile("empty.cfg", ""), 0, ""},
        {"parse error", writeFile("bad.cfg", "interface sl0 { mtu = 63 }\n"), 1, "SL-Config: Error Parsing File"},
        {"missing", path("missing.cfg"), 1, "confview: cannot open "},
        {"directory", path("adir"), 1, "confview: cannot read "},
    };
    for (const Case &c : cases) {
        OvRunResult r = run("confview", {"--check", c.file});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.title;
        EXPECT_EQ(r.out, "") << c.title;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.title << ": " << r.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(r.err, "") << c.title;
        }
        // The listing form keeps exit code 0 for the same file.
        EXPECT_EQ(run("confview", {c.file}).exitCode, 0) << c.title;
    }
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--check"}, {"--check", "a", "b"}}) {
        OvRunResult r = run("confview", args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.rfind("confview: --check takes one file name\nusage: confview", 0), 0u) << r.err;
    }
}

TEST_F(SlipCli, PortFailureNamesTheDeviceAndTheCause) {
    const std::string absent = path("absent");
    struct Case {
        const char *tool;
        std::vector<std::string> args;
        const char *device;
        std::string out;
        std::string err;
    } cases[] = {
        {"portkeep", {}, "com9", "Error 2 opening COM port \"com9\"\n\nExiting...",
         "com9 is " + absent + ": No such file or directory; set ORVANE_COM9 to use another device\n"},
        {"linetalk", {"-d"}, "COM9", "Error 2 opening COM port \"COM9\"\n\n\nExiting...",
         "COM9 is " + absent + ": No such file or directory; set ORVANE_COM9 to use another device\n"},
        {"portkeep", {}, absent.c_str(), "Error 2 opening COM port \"" + absent + "\"\n\nExiting...",
         absent + ": No such file or directory\n"},
    };
    for (const Case &c : cases) {
        writeFile("etc/slip.cfg", std::string("interface sl0 { device = \"") + c.device + "\" }\n");
        OvRunResult r = run(c.tool, c.args, {"ORVANE_COM9=" + absent});
        EXPECT_EQ(r.exitCode, 0) << c.tool << " " << c.device;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.tool << " " << c.device << ": " << r.out;
        EXPECT_EQ(r.err, c.err) << c.tool << " " << c.device;
    }
}

}  // namespace
