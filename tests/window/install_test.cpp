// The installed kit finds its help libraries from where it lies: the build
// is installed under one prefix, the tree is moved to another, and the
// programs there read their help from <prefix>/share/orvane with no
// ORVANE_HELP, while ORVANE_HELP, when set, still comes first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ovtest.h"

namespace {

class InstalledKit : public OvTempEnv {
protected:
    void SetUp() override {
        OvTempEnv::SetUp();
        std::string first = path("first");
        OvRunResult r = ovRun({OV_CMAKE, "--install", OV_BUILD_DIR, "--prefix", first}, "", {}, 120);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        prefix_ = path("moved");
        std::filesystem::rename(first, prefix_);
    }
    OvRunResult run(const std::vector<std::string> &args, const std::vector<std::string> &env) {
        std::vector<std::string> argv = args;
        argv[0] = prefix_ + "/bin/" + argv[0];
        std::vector<std::string> all = {"ORVANE_HELP", "DISPLAY", "ORVANE_DISPLAY=none"};
        all.insert(all.end(), env.begin(), env.end());
        return ovRun(argv, "", all, 30);
    }
    std::string prefix_;
};

TEST_F(InstalledKit, MovedToAnotherPrefixItFindsItsHelp) {
    ASSERT_TRUE(std::filesystem::exists(prefix_ + "/share/orvane/HOSTLINK.HLP"));
    ASSERT_EQ(run({"dkshell", "register", "Telnet", "HOSTLINK"}, {}).exitCode, 0);
    ASSERT_EQ(run({"dkshell", "create", "Telnet", "T"}, {}).out, "1\n");
    std::string script = writeFile("keys.txt", "type 103 h\n");
    // The notebook's pages tie their help library; one that cannot be read
    // is reported.
    OvRunResult r = run({"dkshell", "settings", "1", script}, {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    r = run({"dkshell", "settings", "1", script}, {"ORVANE_HELP=" + path("nowhere")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("help library HOSTLINK.HLP: cannot be read"), std::string::npos) << r.err;

    // The port driver opens its help as its settings dialog starts; without
    // it a message box would come first and the dialog's section not match.
    ASSERT_EQ(run({"orvane-spooler", "install", "\\PIPE\\LPD0"}, {}).exitCode, 0);
    std::string answers = writeFile("answers.txt", "dialog 257\nclick 2\n");
    r = run({"orvane-spooler", "settings", "\\PIPE\\LPD0"}, {"ORVANE_USER_SCRIPT=" + answers});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
