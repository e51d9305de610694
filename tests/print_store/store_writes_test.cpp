// Every command that stores a port's settings says whether it did: the
// spooler's install, remove and settings and lpdconfig, run as programs
// against a profile they cannot change (root's 0644 profile read by another
// user, a truncated file) and on ports that were never installed. The
// driver's answers stay as they are; the commands' exit codes and messages
// tell the truth, and the profile is left as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "orvane/errors.h"
#include "ovtest.h"

namespace {
const char kInstalled[] = "\\PIPE\\LPD0";
const char kOther[] = "\\PIPE\\LPD1";
const char kNever[] = "\\PIPE\\LPD5";
const char kNoSuchPort[] = "no such port: \\PIPE\\LPD5; install it with orvane-spooler install\n";

// A file script that presses OK in the settings dialog and prints the
// message box that may follow before answering it.
const char kOkScript[] = "dialog 257\nclick 1\nmsgbox\ndump\nanswer 1\n";

struct Case {
    std::vector<std::string> args;
    const char *out;       // standard output, exactly
    const char *err;       // standard error after the program's name; "%s" stands for
                           // the profile's path, ": " and the cause
};

class StoreWrites : public OvTempEnv {
protected:
    // Runs build/bin/PROGRAM with the profile at `profile`; as user nobody
    // when asked (by setpriv, as the profile command's tests do).
    OvRunResult run(const std::string &profile, bool asNobody, const std::vector<std::string> &args) {
        std::vector<std::string> argv;
        if (asNobody) {
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        argv.push_back(ovBin(args[0]));
        argv.insert(argv.end(), args.begin() + 1, args.end());
        return ovRun(argv, "", {"ORVANE_PROFILE=" + profile, "ORVANE_USER_SCRIPT=" + script_}, 30);
    }
    // A profile in a directory every user may enter, with kInstalled
    // installed and configured.
    std::string makeProfile() {
        std::string d = path("shared");
        mkdir(d.c_str(), 0755);
        chmod(dir().c_str(), 0755);
        std::string file = d + "/system.prf";
        EXPECT_EQ(run(file, false, {"orvane-spooler", "install", kInstalled}).exitCode, 0);
        EXPECT_EQ(run(file, false, {"lpdconfig", kInstalled, "server=first"}).exitCode, 0);
        return file;
    }
    void SetUp() override {
        OvTempEnv::SetUp();
        script_ = writeFile("ok.script", kOkScript);
        chmod(script_.c_str(), 0644);
    }
    // Runs each case: exit code 1, its output and message, and the profile
    // file keeps every octet.
    void expectRefused(const std::string &profile, bool asNobody, const std::vector<Case> &cases,
                       const char *cause) {
        std::string before = ovReadFile(profile);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.args[0] + " " + c.args[1]);
            OvRunResult r = run(profile, asNobody, c.args);
            EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
            EXPECT_EQ(r.out, c.out);
            std::string err = c.args[0] + ": " + c.err;
            size_t at = err.find("%s");
            if (at != std::string::npos) {
                err.replace(at, 2, profile + ": " + cause);
            }
            EXPECT_EQ(r.err, err + "\n");
        }
        EXPECT_EQ(ovReadFile(profile), before) << "the profile changed";
    }

    std::string script_;
};

TEST_F(StoreWrites, AnotherUserCannotChangeRootsProfileAndIsTold) {
    OV_REQUIRE(geteuid() == 0, "root, to run the commands as another user");
    OV_REQUIRE(access("/usr/bin/setpriv", X_OK) == 0, "setpriv (util-linux)");
    std::string profile = makeProfile();
    ASSERT_EQ(chmod(profile.c_str(), 0644), 0);
    std::string before = ovReadFile(profile);
    expectRefused(profile, true,
                  {
                      {{"orvane-spooler", "install", kOther}, "SPLPDINSTALLPORT \\PIPE\\LPD1: 0\n", "cannot change %s"},
                      {{"orvane-spooler", "install", kInstalled}, "SPLPDINSTALLPORT \\PIPE\\LPD0: 0\n",
                       "cannot change %s"},
                      {{"orvane-spooler", "remove", kInstalled}, "SPLPDREMOVEPORT \\PIPE\\LPD0: 0\n", "cannot change %s"},
                      {{"lpdconfig", kInstalled, "server=second"}, "", "cannot change %s"},
                  },
                  ovErrorText(OV_ERROR_ACCESS_DENIED));
    // The settings dialog reads the port, and pressing OK shows why nothing
    // was stored instead of reporting new settings; the command fails too.
    OvRunResult r = run(profile, true, {"orvane-spooler", "settings", kInstalled});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find("The settings of \\PIPE\\LPD0 were not stored: cannot change " + profile + ": " +
                         ovErrorText(OV_ERROR_ACCESS_DENIED) + "."),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("SPLPDSETPORT \\PIPE\\LPD0: 0\nmodified 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "orvane-spooler: the settings of \\PIPE\\LPD0 were not stored: cannot change " + profile + ": " +
                         ovErrorText(OV_ERROR_ACCESS_DENIED) + "\n");
    EXPECT_EQ(ovReadFile(profile), before) << "the profile changed";
    // Root still can.
    r = run(profile, false, {"lpdconfig", kInstalled, "server=second"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(StoreWrites, ATruncatedProfileChangesNothingAndIsTold) {
    std::string profile = makeProfile();
    ASSERT_EQ(truncate(profile.c_str(), 100), 0);  // the database header cut short
    expectRefused(profile, false,
                  {
                      {{"orvane-spooler", "install", kOther}, "SPLPDINSTALLPORT \\PIPE\\LPD1: 87\n", "cannot change %s"},
                      {{"orvane-spooler", "remove", kInstalled}, "SPLPDREMOVEPORT \\PIPE\\LPD0: 0\n", "cannot change %s"},
                      {{"orvane-spooler", "settings", kInstalled}, "", "cannot read %s"},
                      {{"lpdconfig", kInstalled, "server=second"}, "", "cannot read %s"},
                  },
                  ovErrorText(OV_ERROR_CORRUPT));
}

TEST_F(StoreWrites, PortsThatWereNeverInstalledHaveNoSettings) {
    std::string profile = makeProfile();
    auto expectNoSuchPort = [&]() {
        OvRunResult r = run(profile, false, {"lpdconfig", kNever, "server=x"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("lpdconfig: ") + kNoSuchPort);
        r = run(profile, false, {"orvane-spooler", "settings", kNever});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("orvane-spooler: ") + kNoSuchPort);
        r = run(profile, false, {"orvane-profile", "list", std::string("PM_") + kNever});
        EXPECT_EQ(r.exitCode, 1) << "nothing stored for the port: " << r.out;
    };
    {
        SCOPED_TRACE("never installed");
        expectNoSuchPort();
    }
    // Installed, the port takes settings.
    OvRunResult r = run(profile, false, {"orvane-spooler", "install", kNever});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = run(profile, false, {"lpdconfig", kNever, "server=x"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = run(profile, false, {"orvane-spooler", "settings", kNever});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "SPLPDSETPORT \\PIPE\\LPD5: 0\nmodified 1\n");
    r = run(profile, false, {"orvane-spooler", "remove", kNever});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    {
        SCOPED_TRACE("removed again");
        expectNoSuchPort();
    }
}
}  // namespace
