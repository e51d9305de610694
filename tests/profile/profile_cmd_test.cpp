// The profile command end to end: a real program on the test's own profile.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "orvane/profile.h"
#include "ovtest.h"

namespace {
// Drives the built profile command as a separate program and checks its exit code, standard output
// and standard error. Each test starts with no profile, and run() puts the program's path before
// the given arguments, so the tables list just what a user would type. The rows of a table share
// one profile, so a row can depend on what earlier rows stored. Exit code 0 means success, 1 an
// absent application or key, 2 wrong usage and 3 a profile that cannot be used. Some results are
// checked once more through the library or in the file system.
class ProfileCmdTest : public OvTempEnv {
protected:
    OvRunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), ovBin("orvane-profile"));
        return ovRun(args, "", {}, 20);
    }
};

TEST_F(ProfileCmdTest, SetListGetAndDeleteThroughTheCommand) {
    // The rows run in order on one profile. TIMEOUT is deleted twice, giving 0 and then 1;
    // DESCRIPTION still keeps the application alive until it is deleted whole, which leaves
    // SPOOLBRIDGE alone in the list.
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
    // Read through the library, to show that setint stored a value that the library reads as the
    // number 12.
    EXPECT_EQ(ovProfileQueryInt(OV_PROFILE_SYSTEM, "SPOOLBRIDGE", "MAXPORTS", &n), OV_OK);
    EXPECT_EQ(n, 12);
}

TEST_F(ProfileCmdTest, BinaryValuesShowAsHexAndTheFileOptionWins) {
    // Eighteen octets give one full row of 16 and a second row of two, which shows how a short row
    // is padded and how NULs print as dots.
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
    EXPECT_NE(r.err.find("orvane-profile:"), std::string::npos) << r.err;
}

// The conventions of the kit's own commands, and messages that name what
// failed.
TEST_F(ProfileCmdTest, HelpVersionUsageErrorsAndMessages) {
    // Needed by the NOKEY row below: the application must exist for the message to be about the
    // key rather than the application.
    ASSERT_EQ(run({"set", "SPOOLBRIDGE", "MAXPORTS", "12"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string outStart;  // standard output starts with this
        std::string errLine;   // first line of standard error
    } cases[] = {
        {{"--help"}, 0, "usage: orvane-profile ", ""},
        {{"-h"}, 0, "usage: orvane-profile ", ""},
        {{"--version"}, 0, "orvane-profile (Orvane network kit) ", ""},
        {{"-z", "list"}, 2, "", "orvane-profile: unknown option -z"},
        {{"-f"}, 2, "", "orvane-profile: option -f needs an argument"},
        {{"frobnicate"}, 2, "", "orvane-profile: unknown command 'frobnicate'"},
        {{"get", "A"}, 2, "", "orvane-profile: get needs an application and a key"},
        {{"get", "NOAPP", "K"}, 1, "", "orvane-profile: no such application: NOAPP"},
        {{"list", "NOAPP"}, 1, "", "orvane-profile: no such application: NOAPP"},
        {{"get", "SPOOLBRIDGE", "NOKEY"}, 1, "", "orvane-profile: SPOOLBRIDGE: no such key: NOKEY"},
        {{"set", "A", "K", "--help"}, 0, "", ""},  // a value is any text
        {{"get", "A", "K"}, 0, "--help\n", ""},
    };
    for (const Case &c : cases) {
        OvRunResult r = run(c.args);
        std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.exitCode, c.exit) << what << "\n" << r.err;
        // rfind from position 0 tests for a prefix. An empty outStart matches any output, so rows
        // with one say nothing about standard output.
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << what << ": " << r.out;
        // Without a newline find gives npos and substr keeps the whole text, so an empty errLine
        // demands an empty first line.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.errLine) << what;
        if (c.exit == 2) {
            EXPECT_NE(r.err.find("\nusage: orvane-profile "), std::string::npos) << what;
        }
    }
}

TEST_F(ProfileCmdTest, ReadCommandsNeverMakeAProfile) {
    std::string file = path("system.prf");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"list"}, {"get", "A", "K"}, {"list", "A"}, {"path"}}) {
        // The exit code is not judged here; what counts is that no file appears after a read.
        run(args);
        struct stat st;
        EXPECT_NE(stat(file.c_str(), &st), 0) << args[0] << " made the profile";
    }
    EXPECT_EQ(run({"list"}).exitCode, 0);  // a missing profile lists as empty

    // A named profile in a missing directory is an error, read or write.
    std::string missing = path("nodir/system.prf");
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-f", missing, "list"}, {"-f", missing, "set", "A", "K", "v"}}) {
        OvRunResult r = run(args);
        EXPECT_EQ(r.exitCode, 3) << args[2];
        EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("directory does not exist"), std::string::npos) << r.err;
    }
    // The failed set did not create the missing directory either.
    struct stat st;
    EXPECT_NE(stat(path("nodir").c_str(), &st), 0);
}

TEST_F(ProfileCmdTest, AProfileTheUserMayOnlyReadIsReadAndWritesSayWhy) {
    OV_REQUIRE(geteuid() == 0, "root, to run the command as another user");
    OV_REQUIRE(access("/usr/bin/setpriv", X_OK) == 0, "setpriv (util-linux)");
    // The other user must be able to pass through the scratch directory to reach the profile.
    chmod(dir().c_str(), 0755);
    std::string ro = path("ro");
    // Root owns this directory with mode 0755, so the other user can read there but cannot create
    // files beside the profile, such as SQLite's journal files.
    ASSERT_EQ(mkdir(ro.c_str(), 0755), 0);
    std::string file = ro + "/system.prf";
    ASSERT_EQ(run({"-f", file, "set", "SPOOLBRIDGE", "MAXPORTS", "12"}).exitCode, 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // setpriv changes user and group and drops the supplementary groups before the command starts,
    // so no group of root's can grant access.
    auto asNobody = [&](std::vector<std::string> args) {
        std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                         ovBin("orvane-profile"), "-f", file};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {}, 20);
    };
    OvRunResult r = asNobody({"get", "SPOOLBRIDGE", "MAXPORTS"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "12\n");
    r = asNobody({"list"});
    EXPECT_EQ(r.out, "SPOOLBRIDGE\n") << r.err;
    r = asNobody({"set", "SPOOLBRIDGE", "MAXPORTS", "13"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "orvane-profile: cannot write " + file + ": " + ovErrorText(OV_ERROR_ACCESS_DENIED) + " (5)\n");
    // Read again as root: the refused write left 12 in place.
    EXPECT_EQ(run({"-f", file, "get", "SPOOLBRIDGE", "MAXPORTS"}).out, "12\n");
}
}  // namespace
