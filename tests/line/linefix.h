// Real serial lines and real terminals for the line tools' tests.
//
// LinePty is a pseudo-terminal pair standing for a COM line: the program
// opens the slave by its path (through ORVANE_COMn), the test is the far end
// on the master. The slave is made raw, as the line driver leaves a line, and
// kept open by the test so that the far end never sees a hang-up.
//
// TermRun starts a program on a pseudo-terminal of its own, as its
// controlling terminal, standard input, output and error: the test types on
// the master and reads the screen from it. SlipdRun is the line driver's
// stand-in, a real process with a log. LineToolTest is the fixture of the
// line tools' tests: a scratch environment with a line and a configuration
// directory.
#pragma once
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "ovtest.h"

struct LinePty {
    int master = -1;
    int slave = -1;
    std::string path;   // the slave's device path
    bool open();
    ~LinePty();
};

// A scratch environment with a line open and an "etc" directory for
// slip.cfg.
class LineToolTest : public OvTempEnv {
protected:
    void SetUp() override;
    // Writes etc/slip.cfg.
    void config(const std::string &text) { writeFile("etc/slip.cfg", text); }
    // Runs the built tool with args, input and env entries.
    OvRunResult runTool(const std::string &tool, const std::vector<std::string> &args, const std::string &input,
                        const std::vector<std::string> &env);
    LinePty line;
};

// Reads from fd until `want` octets have come or waitMs has passed.
std::string readOctets(int fd, size_t want, int waitMs);

// Writes all of text to fd.
void writeAll(int fd, const std::string &text);

// Waits until the terminal device at path has canonical input off.
bool waitTerminalBinary(const std::string &path, int waitMs = 5000);

// True when termios a and b are the same settings.
bool sameTermios(const termios &a, const termios &b);

struct TermRun {
    pid_t pid = -1;
    int master = -1;
    termios initial{};  // the terminal's settings at the start
    std::string screen; // everything read from the terminal so far
    int exitCode = -1;  // once ended: exit code, or 128 + signal

    // Starts argv (a path) with the current environment plus env entries.
    bool start(const std::vector<std::string> &argv, const std::vector<std::string> &env);
    // Reads the screen until it holds text (true) or waitMs has passed.
    bool waitFor(const std::string &text, int waitMs = 5000);
    void type(const std::string &keys);
    // Waits until the program has put its terminal into binary input (keys
    // typed before that are still the terminal's to edit and echo).
    bool waitBinary(int waitMs = 5000);
    // Waits for the end; -1 (and the program killed) after waitMs.
    int waitExit(int waitMs = 5000);
    bool running();
    // The terminal's settings now (the master shares the slave's termios).
    termios now() const;
    ~TermRun();
};

struct SlipdRun {
    pid_t pid = -1;
    std::string logPath;
    // Starts slipd with its log at logPath; waits for "ready" unless the
    // start-up is delayed (delayMs > 0).
    bool start(const std::string &logPath, const std::vector<std::string> &env,
               const std::vector<std::string> &args, int delayMs = 0);
    std::string log() const;
    // Waits until the log holds line (a whole line).
    bool waitLog(const std::string &line, int waitMs = 5000) const;
    // SIGTERM and wait; true when it stopped with exit code 0.
    bool stop();
    ~SlipdRun();
};

// Texts the programs print, with "\r" removed (the terminal adds it before
// each line end while in its normal mode).
std::string withoutCr(const std::string &s);

// Writes toKeyboard into the terminal (kbd) and toLine into the far end of
// the line (farEnd) at the same time, while collecting what comes out at the
// far end (into *fromLine) and on the screen (into *fromScreen), until both
// are as long as what was written into the other side or waitMs has passed.
void exchange(int kbd, const std::string &toKeyboard, int farEnd, const std::string &toLine,
              std::string *fromLine, std::string *fromScreen, int waitMs);
