// The profile command end to end: a real program on the test's own profile.
#include <string>
#include <vector>

#include "orvane/profile.h"
#include "ovtest.h"

namespace {
class ProfileCmdTest : public OvTempEnv {
protected:
    OvRunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), ovBin("profile"));
        return ovRun(args, "", {}, 20);
    }
};

TEST_F(ProfileCmdTest, SetListGetAndDeleteThroughTheCommand) {
    struct Step {
        std::vector<std::string> args;
        int exit;
        std::string out;
    } steps[] = {
        {{"list"}, 0, ""},
        {{"set", "PM_\\PIPE\\LPD0", "TIMEOUT", "45;"}, 0, ""},
        {{"setint", "SPOOLBRIDGE", "MAXPORTS", "12"}, 0, ""},
        {{"set", "PM_\\PIPE\\LPD0", "DESCRIPTION", ";"}, 0, ""},
        {{"list"}, 0, "PM_\\PIPE\\LPD0\nSPOOLBRIDGE\n"},
        {{"list", "PM_\\PIPE\\LPD0"}, 0, "DESCRIPTION\nTIMEOUT\n"},
        {{"get", "PM_\\PIPE\\LPD0", "TIMEOUT"}, 0, "45;\n"},
        {{"get", "SPOOLBRIDGE", "MAXPORTS"}, 0, "12\n"},
        {{"get", "-x", "SPOOLBRIDGE", "MAXPORTS"}, 0,
         "00000000  31 32 00                                         |12.|\n"},
        {{"get", "SPOOLBRIDGE", "NOKEY"}, 1, ""},
        {{"list", "NOAPP"}, 1, ""},
        {{"delete", "PM_\\PIPE\\LPD0", "TIMEOUT"}, 0, ""},
        {{"delete", "PM_\\PIPE\\LPD0", "TIMEOUT"}, 1, ""},
        {{"delete", "PM_\\PIPE\\LPD0"}, 0, ""},
        {{"list"}, 0, "SPOOLBRIDGE\n"},
        {{"setint", "A", "B", "12x"}, 2, ""},
        {{"get", "A"}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Step &s : steps) {
        OvRunResult r = run(s.args);
        std::string what = s.args.empty() ? "(none)" : s.args[0] + (s.args.size() > 1 ? " " + s.args[1] : "");
        EXPECT_EQ(r.exitCode, s.exit) << what << "\n" << r.err;
        EXPECT_EQ(r.out, s.out) << what;
        if (s.exit != 0) {
            EXPECT_NE(r.err, "") << what;
        }
    }
    long n = 0;
    EXPECT_EQ(ovProfileQueryInt(OV_PROFILE_SYSTEM, "SPOOLBRIDGE", "MAXPORTS", &n), OV_OK);
    EXPECT_EQ(n, 12);
}

TEST_F(ProfileCmdTest, BinaryValuesShowAsHexAndTheFileOptionWins) {
    const unsigned char data[18] = {'\\', 'P', 'I', 'P', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x00};
    std::string other = path("other.prf");
    OvProfile *prf = nullptr;
    ASSERT_EQ(ovProfileOpen(other.c_str(), &prf), OV_OK);
    ASSERT_EQ(ovProfileWrite(prf, "PM_X", "LPDDATA", data, sizeof data), OV_OK);
    ovProfileClose(prf);
    OvRunResult r = run({"-f", other, "get", "PM_X", "LPDDATA"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "00000000  5c 50 49 50 45 00 00 00 00 00 00 00 00 00 00 00  |\\PIPE...........|\n"
              "00000010  21 00                                            |!.|\n");
    EXPECT_EQ(run({"list"}).out, "");  // $ORVANE_PROFILE was not touched
    EXPECT_EQ(run({"-f", other, "path"}).out, other + "\n");
    EXPECT_EQ(run({"path"}).out, path("system.prf") + "\n");
}

TEST_F(ProfileCmdTest, AnUnusableProfileExitsWithThree) {
    std::string garbage = writeFile("garbage.prf", std::string(4096, 'G'));
    OvRunResult r = run({"-f", garbage, "list"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("profile:"), std::string::npos) << r.err;
}
}  // namespace
