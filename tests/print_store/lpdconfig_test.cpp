// lpdconfig, run as a program against the test's own profile: what it
// stores and keeps, the command lines it refuses whole, and failures that
// name the port and the cause.
#include <string>
#include <vector>

#include "lpdport.h"
#include "orvane/profile.h"
#include "ovtest.h"

namespace {
const char kPort[] = "\\PIPE\\LPD0";

class LpdConfigTest : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        ASSERT_EQ(LpdAddPort(kPort), 0u);  // settings are kept for installed ports only
    }
    static OvRunResult config(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) {
        std::vector<std::string> argv = {ovBin("lpdconfig")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", env);
    }
    static std::string firstLine(const std::string &text) { return text.substr(0, text.find('\n')); }
};

TEST_F(LpdConfigTest, StoresTheNamedValuesAndKeepsTheRest) {
    OvRunResult r = config({kPort, "server=host:5515", "flags=0x41", "filter=p", "control=Aone\\nBtwo",
                            "qprefix=--Q", "sprefix=--S"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    PLPDPORT rec = LpdGetPort(kPort);
    EXPECT_STREQ(rec->Server, "host:5515");
    EXPECT_EQ(rec->Flags, 0x41u);
    EXPECT_STREQ(rec->DataFilter, "p");
    EXPECT_STREQ(rec->ControlFile, "Aone\nBtwo\n");
    EXPECT_STREQ(rec->QueueParamPrefix, "--Q");
    EXPECT_STREQ(rec->SpoolerParamPrefix, "--S");
    LpdFreePort(rec);

    // A second line changes only what it names; an empty text is removed
    // from the profile, and a value that fills its field to the last
    // character before the NUL is taken.
    const std::string longest(LPD_PRINTER_SIZE - 1, 'q');
    r = config({kPort, "printer=" + longest, "qprefix=", "flags=7"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    rec = LpdGetPort(kPort);
    EXPECT_STREQ(rec->Server, "host:5515");
    EXPECT_EQ(std::string(rec->Printer), longest);
    EXPECT_EQ(rec->Flags, 7u);
    EXPECT_STREQ(rec->ControlFile, "Aone\nBtwo\n");
    EXPECT_STREQ(rec->SpoolerParamPrefix, "--S");
    EXPECT_EQ(rec->QueueParamPrefix, nullptr);
    LpdFreePort(rec);
    size_t size = 0;
    EXPECT_EQ(ovProfileQuerySize(OV_PROFILE_SYSTEM, "PM_\\PIPE\\LPD0", "QPARAMPREFIX", &size),
              OV_ERROR_FILE_NOT_FOUND);
}

TEST_F(LpdConfigTest, RefusesABadLineWholeAndNamesTheArgument) {
    ASSERT_EQ(config({kPort, "server=first", "control=C1"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        const char *named;  // what the first line of the message must name
    } cases[] = {
        {{kPort, "printer=p", "server=" + std::string(LPD_SERVER_SIZE, 'h')}, "server takes at most 127"},
        {{kPort, "printer=p", "colour=blue"}, "colour=blue"},
        {{kPort, "printer=p", "flags=lots"}, "lots"},
        {{kPort, "flags=0x100000000"}, "0x100000000"},
        {{kPort, "flags=-1"}, "-1"},
        {{kPort, "server"}, "server is not key=value"},
        {{kPort, "=x"}, "=x"},
        {{kPort}, "no settings given for \\PIPE\\LPD0"},
        {{}, "no port"},
        {{"-x", kPort, "server=a"}, "-x"},
        {{"--colour", kPort, "server=a"}, "--colour"},
    };
    for (const Case &c : cases) {
        OvRunResult r = config(c.args);
        std::string line = firstLine(r.err);
        EXPECT_EQ(r.exitCode, 2) << c.named;
        EXPECT_EQ(line.rfind("lpdconfig: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.named), std::string::npos) << line;
        EXPECT_NE(r.err.find("usage: lpdconfig PORT key=value"), std::string::npos) << c.named;
    }
    PLPDPORT rec = LpdGetPort(kPort);
    EXPECT_STREQ(rec->Server, "first");
    EXPECT_STREQ(rec->Printer, "");
    EXPECT_STREQ(rec->ControlFile, "C1\n");
    LpdFreePort(rec);
}

TEST_F(LpdConfigTest, HelpAndVersionOnStandardOutput) {
    for (const char *opt : {"-h", "--help"}) {
        OvRunResult r = config({opt});
        EXPECT_EQ(r.exitCode, 0) << opt;
        EXPECT_EQ(r.out.rfind("usage: lpdconfig PORT key=value...\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    OvRunResult r = config({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("lpdconfig (Orvane network kit) ", 0), 0u) << r.out;
}

TEST_F(LpdConfigTest, FailuresNameThePortAndTheCause) {
    // A name whose profile application would not fit: refused by the store.
    OvRunResult r = config({"\\PIPE\\LPD1234567", "server=a"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "lpdconfig: \\PIPE\\LPD1234567: port name refused (1 to 12 characters)\n");
    // A profile that cannot be made: its directory is a file.
    std::string blocker = writeFile("blocker", "");
    r = config({kPort, "server=a"}, {"ORVANE_PROFILE=" + blocker + "/system.prf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("lpdconfig: cannot read " + blocker + "/system.prf: ", 0), 0u) << r.err;
}
}  // namespace
