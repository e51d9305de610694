// Test support shared by every test program of the kit.
//
// OvTempEnv gives each test its own scratch directory and points the
// platform's runtime directory, system profile and desktop store into it, so
// tests running in parallel never meet; it also keeps dialogs headless
// (ORVANE_DISPLAY=none) even where $DISPLAY is set. ovRun starts a real program with
// arguments, standard input and extra environment, and collects its output;
// ovSpawn starts one the same way and leaves it running.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Scratch directory made for the test; removed in TearDown.
class OvTempEnv : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Path of a file inside the scratch directory.
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    const std::string &dir() const { return dir_; }
    // Writes a file below the scratch directory and returns its path.
    std::string writeFile(const std::string &name, const std::string &content) const;
private:
    std::string dir_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

struct OvRunResult {
    int exitCode = -1;      // exit status, or 128+signal when killed
    bool timedOut = false;  // killed after the time limit
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs argv[0] (a path, or a name searched on PATH) with the current
// environment plus `env` ("NAME=value" entries override), feeding `input` to
// standard input and closing it. Kills the program after timeoutSec.
OvRunResult ovRun(const std::vector<std::string> &argv, const std::string &input = "",
                  const std::vector<std::string> &env = {}, int timeoutSec = 60);

// Starts argv[0] (a path, or a name searched on PATH) in a child process
// with the current environment plus `env`, by the rules of ovRun. `inChild`,
// when given, runs in the child first (standard handles, session, process
// group). Returns the child's pid, or -1; the caller collects the child.
pid_t ovSpawn(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
              const std::function<void()> &inChild = nullptr);

// Path of a built program in build/bin, of a built library in build/lib, and
// of a file in the source tree.
std::string ovBin(const std::string &name);
std::string ovLib(const std::string &name);
std::string ovSrc(const std::string &relative);

// Reads a whole file ("" when it cannot be read).
std::string ovReadFile(const std::string &path);

// True when the suite runs under CI (CI=true in the environment).
bool ovInCi();

// Ends the current test when a prerequisite (a tool, root, a display) is
// missing. Elsewhere the test is skipped with a message naming what is
// missing; under CI a missing prerequisite is a failure, so nothing is
// skipped there in silence.
#define OV_REQUIRE(cond, what)                                             \
    do {                                                                   \
        if (!(cond)) {                                                     \
            if (ovInCi()) {                                                \
                FAIL() << "missing prerequisite: " << what;                \
            } else {                                                       \
                GTEST_SKIP() << "missing prerequisite: " << what;          \
            }                                                              \
        }                                                                  \
    } while (0)
