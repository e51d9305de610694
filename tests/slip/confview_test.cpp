// confview run as a process: its command line, its exact output on standard
// output and standard error, and its exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovtest.h"

namespace {

const char kUsageTail[] = " filename\n";

const char kDefaultSl0[] =
    "  INTERFACE:\n"
    "    Name = sl0\n"
    "    Device = com1\n"
    "    MTU = 296\n"
    "    RTT (rtt,var,min) = 0, 0, 0\n"
    "    Pipe (send, recv) = 0, 4096\n"
    "    SSThresh = 0\n"
    "    MaxQueue = 12\n"
    "    MaxFastQ = 24\n"
    "    UseFastQ = 1\n"
    "    Compression = 0\n"
    "    Attachcmd = '(None)'\n"
    "    Attachparms = '(None)'\n";

class Confview : public OvTempEnv {
protected:
    OvRunResult run(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {ovBin("confview")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {}, 30);
    }
};

TEST_F(Confview, UsageTextAndExitCodeOne) {
    const std::string bin = ovBin("confview");
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"?"}, {"?anything"}}) {
        OvRunResult r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "CONFVIEW: Tessel Version 2.0 \nUsage: " + bin + kUsageTail);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Confview, PrintsEveryField) {
    std::string f = writeFile("a.cfg",
                              "interface default { attachparms = \"x, y\" }\n"
                              "interface sl0 { device = com2 mtu = 1006 rtt = 65535 rttvar = 2 rttmin = 3\n"
                              "  sendpipe = 4 recvpipe = 5 ssthresh = 6 queuesize = 7 fastqueuesize = 8\n"
                              "  nofastqueue compression = auto attachcmd = dial }\n");
    OvRunResult r = run({f});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Parsing file:\n"
              "  INTERFACE:\n"
              "    Name = sl0\n"
              "    Device = com2\n"
              "    MTU = 1006\n"
              "    RTT (rtt,var,min) = 65535, 2, 3\n"
              "    Pipe (send, recv) = 4, 5\n"
              "    SSThresh = 6\n"
              "    MaxQueue = 7\n"
              "    MaxFastQ = 8\n"
              "    UseFastQ = 0\n"
              "    Compression = 2\n"
              "    Attachcmd = 'dial'\n"
              "    Attachparms = 'x, y'\n");
}

TEST_F(Confview, OutputByFile) {
    struct Case {
        const char *title;
        const char *content;
        std::string out;
    } cases[] = {
        {"all defaults", "interface sl0 { }", std::string("Parsing file:\n") + kDefaultSl0},
        {"empty file", "", "Parsing file:\n"},
        {"only a default block", "interface default { mtu = 100 }", "Parsing file:\n"},
    };
    for (const Case &c : cases) {
        OvRunResult r = run({writeFile("c.cfg", c.content)});
        EXPECT_EQ(r.exitCode, 0) << c.title;
        EXPECT_EQ(r.out, c.out) << c.title;
        EXPECT_EQ(r.err, "") << c.title;
    }
}

TEST_F(Confview, ErrorsGoToStandardErrorAndExitZero) {
    std::string f = writeFile("bad.cfg", "interface sl0 {\n  mtu = 63 }\n");
    OvRunResult r = run({f});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Parsing file:\n\n(Error parsing file)\n");
    EXPECT_EQ(r.err, "SL-Config: Error Parsing File \"" + f +
                         "\" (Line=2, Position=9)\nSL-Config: Parameter value (63) out of range (64-2048)\n");

    // A file that cannot be opened has no report; "-d" alone is a file name.
    for (const std::string &name : {path("missing.cfg"), std::string("-d"), dir()}) {
        OvRunResult m = run({name});
        EXPECT_EQ(m.exitCode, 0) << name;
        EXPECT_EQ(m.out, "Parsing file:\n\n(Error parsing file)\n") << name;
        EXPECT_EQ(m.err, "") << name;
    }
}

TEST_F(Confview, DebugOptionOnlyAsTheLastOfSeveralArguments) {
    std::string f = writeFile("d.cfg", "interface sl0 { }");
    const std::string trace =
        "[slcParse] Starting config parse for file " + f + "\n"
        "[_slcGetToken] Returning type 11, length 9, value 'interface'\n"
        "[_slcGetToken] Returning type 11, length 3, value 'sl0'\n"
        "[slcParse] Process new interface 'sl0'\n"
        "[_slcGetToken] Returning type 13, length 1, value '{'\n"
        "[_slcGetToken] Returning type 14, length 1, value '}'\n"
        "[_slcGetToken] Returning type 10, length 0, value ''\n"
        "[slcParse] Got valid EOF\n";
    struct Case {
        std::vector<std::string> args;
        bool debug;
    } cases[] = {
        {{f, "-d"}, true},
        {{f, "ignored", "-d"}, true},
        {{f, "-d", "ignored"}, false},
        {{f, "-D"}, false},
        {{f, "-dd"}, false},
    };
    for (const Case &c : cases) {
        OvRunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "Parsing file:\n" + (c.debug ? trace : std::string()) + kDefaultSl0)
            << c.args.back();
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Confview, DebugTraceWithAnError) {
    std::string f = writeFile("e.cfg", "bogus");
    OvRunResult r = run({f, "-d"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Parsing file:\n"
                     "[slcParse] Starting config parse for file " + f + "\n"
                     "[_slcGetToken] Returning type 11, length 5, value 'bogus'\n"
                     "\n(Error parsing file)\n");
    EXPECT_EQ(r.err, "SL-Config: Error Parsing File \"" + f +
                         "\" (Line=1, Position=1)\nSL-Config: Invalid command encountered - \"bogus\"\n");
}

TEST_F(Confview, ShippedSampleParsesCleanly) {
    OvRunResult r = run({ovSrc("slip/slip.cfg")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Parsing file:\n  INTERFACE:\n    Name = sl0\n", 0), 0u) << r.out;
}

}  // namespace
