// confview run as a process: its command line, its exact output on standard
// output and standard error, and its exit codes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "ovtest.h"

namespace {

// Starts confview as a process and compares its standard output, standard error and exit code with
// literal text. A test writes a config file with writeFile(), passes its path through run(), and
// checks the OvRunResult that comes back. Expected listings come from kDefaultSl0 for a block
// without settings, and from listing() where fields differ. Whole strings are compared, so a
// changed blank, label or message in the listing, the trace or the error report fails here.
const char kUsageTail[] = " filename\n";

// Listing of an sl0 block that sets nothing, so it pins the parser's starting values. An attach
// string that was not set is printed as '(None)'.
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
    // Puts the program's path in front of args. The usage text repeats that path, so the usage
    // test builds its expectation from ovBin() as well.
    OvRunResult run(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {ovBin("confview")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {}, 30);
    }
};

TEST_F(Confview, UsageTextAndExitCodeOne) {
    const std::string bin = ovBin("confview");
    // The first element spells out its type so that the braced list can be deduced as a list of
    // vectors; the bare braces after it rely on that.
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"?"}, {"?anything"}}) {
        OvRunResult r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "CONFVIEW: Tessel Version 2.0 \nUsage: " + bin + kUsageTail);
        EXPECT_EQ(r.err, "");
    }
}

// The numbers from rttvar to fastqueuesize run from 2 to 8, so a value printed under a neighbour's
// label shows up.
TEST_F(Confview, PrintsEveryField) {
    // The default block has to stand first, since an interface takes over the defaults known when
    // its own block begins.
    std::string f = writeFile("a.cfg",
                              "interface default { attachparms = \"x, y\" }\n"
                              "interface sl0 { device = com2 mtu = 1006 rtt = 65535 rttvar = 2 rttmin = 3\n"
                              "  sendpipe = 4 recvpipe = 5 ssthresh = 6 queuesize = 7 fastqueuesize = 8\n"
                              "  nofastqueue compression = auto attachcmd = dial }\n");
    OvRunResult r = run({f});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // nofastqueue is listed as UseFastQ 0 and auto as Compression 2; the quotes keep the comma
    // inside attachparms.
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

// A default block makes no interface of its own, so a file with nothing else lists like an empty
// one: the heading and no INTERFACE section.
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

// The exit code of the listing form does not tell a bad file from a good one; confview --check is
// the form that does.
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
    // Token types in this trace are 11 for a word, 13 for "{", 14 for "}" and 10 for the end of
    // the file, which has an empty value.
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
        // The option counts as the exact text "-d" in the last place behind the file name.
        // Elsewhere it is passed over like any other extra argument, and "-D" and "-dd" do not
        // match.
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
        // The trace shares standard output with the listing and comes before it, because the file
        // is parsed to its end before an interface is printed.
        EXPECT_EQ(r.out, "Parsing file:\n" + (c.debug ? trace : std::string()) + kDefaultSl0)
            << c.args.back();
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Confview, DebugTraceWithAnError) {
    std::string f = writeFile("e.cfg", "bogus");
    OvRunResult r = run({f, "-d"});
    EXPECT_EQ(r.exitCode, 0);
    // The trace breaks off at the refused word, with no "Got valid EOF" line, while the report
    // still goes to standard error.
    EXPECT_EQ(r.out, "Parsing file:\n"
                     "[slcParse] Starting config parse for file " + f + "\n"
                     "[_slcGetToken] Returning type 11, length 5, value 'bogus'\n"
                     "\n(Error parsing file)\n");
    EXPECT_EQ(r.err, "SL-Config: Error Parsing File \"" + f +
                         "\" (Line=1, Position=1)\nSL-Config: Invalid command encountered - \"bogus\"\n");
}


// Builds the expected listing of one interface. rtt and pipe are passed as finished text, such as
// "0, 0, 0" and "0, 4096", since their lines hold several numbers.
std::string listing(const char *name, const char *device, int mtu, const char *rtt, const char *pipe,
                    int ssthresh, int queue, int fastq, int usefastq, int compression,
                    const char *attachcmd, const char *attachparms) {
    char buf[1024];
    snprintf(buf, sizeof buf,
             "  INTERFACE:\n    Name = %s\n    Device = %s\n    MTU = %d\n"
             "    RTT (rtt,var,min) = %s\n    Pipe (send, recv) = %s\n    SSThresh = %d\n"
             "    MaxQueue = %d\n    MaxFastQ = %d\n    UseFastQ = %d\n    Compression = %d\n"
             "    Attachcmd = '%s'\n    Attachparms = '%s'\n",
             name, device, mtu, rtt, pipe, ssthresh, queue, fastq, usefastq, compression, attachcmd,
             attachparms);
    return buf;
}

// confview over edge-case files: the exact standard output and, for a bad
// file, the exact two-line report on standard error.
TEST_F(Confview, EdgeCaseFiles) {
    // A failed parse lists no interface, even when the block of sl0 had already begun, so the
    // rejected cases share this output.
    const std::string failed = "Parsing file:\n\n(Error parsing file)\n";
    struct Case {
        const char *title;
        std::string content;
        std::string out;
        int line;          // position of the report; 0 for no report
        // Positions count from 1, and a leading tab takes eight, so "bogus" behind it is at 9. A
        // brace that ends a word without a blank is held back and keeps the word's position: in
        // "mtu{" the brace is the 20th character but is reported at 17, where mtu starts. With a
        // blank run after "=", the end of the file is reported where that run starts, at 22.
        int col;
        std::string msg;
    } cases[] = {
        {"case-blind keywords, '=' without blanks, comma separates",
         "INTERFACE SL0 { MTU=1006, FastQueue }",
         "Parsing file:\n" + listing("sl0", "com1", 1006, "0, 0, 0", "0, 4096", 0, 12, 24, 1, 0,
                                     "(None)", "(None)"),
         0, 0, ""},
        {"quoted value with blanks and commas, one escaped blank, auto compression",
         "interface sl0 { attachcmd = \"a b, c\" attachparms = a\\ b compression = AUTO }",
         "Parsing file:\n" + listing("sl0", "com1", 296, "0, 0, 0", "0, 4096", 0, 12, 24, 1, 2,
                                     "a b, c", "a b"),
         0, 0, ""},
        {"largest numbers listed unsigned",
         "interface sl0 { rtt = 65535 rttvar = 65535 rttmin = 65535 sendpipe = 65535\n"
         " recvpipe = 65535 ssthresh = 65535 }",
         "Parsing file:\n" + listing("sl0", "com1", 296, "65535, 65535, 65535", "65535, 65535", 65535,
                                     12, 24, 1, 0, "(None)", "(None)"),
         0, 0, ""},
        {"error on line 3 behind a tab", "interface sl0 {\n\n\tbogus }", failed, 3, 9,
         "Invalid parameter \"bogus\""},
        {"held-back brace reported at the word it ended", "interface sl0 { mtu{ }", failed, 1, 17,
         "Expecting } or =, read \"{\""},
        {"end of file after a brace that a name ended", "interface sl0{", failed, 1, 11,
         "Expecting } or =, got End-Of-File"},
        {"end of file at the blank run after '='", "interface sl0 { mtu = \n\n  ", failed, 1, 22,
         "Expecting }, got End-Of-File"},
        {"a flag's entry carries into the next block",
         "interface default { nofastqueue }\ninterface sl0 { = 5 }", failed, 2, 17,
         "Parameter \"nofastqueue\" does not require a value"},
        {"a value after the first stored one is checked as well",
         "interface sl0 { mtu = 500 = 63 }", failed, 1, 29,
         "Parameter value (63) out of range (64-2048)"},
        {"too-long word after '='", "interface sl0 { device = " + std::string(65, 'd') + " }", failed,
         1, 26, "Tokenize error 1 (Token too long) while reading file."},
        {"a comment hides the rest of a long line, the next line keeps its number",
         "interface sl0 { # " + std::string(1200, '}') + "\n mtu = 5 }", failed, 2, 8,
         "Parameter value (5) out of range (64-2048)"},
    };
    for (const Case &c : cases) {
        const std::string f = writeFile("e.cfg", c.content);
        OvRunResult r = run({f});
        EXPECT_EQ(r.exitCode, 0) << c.title;
        EXPECT_EQ(r.out, c.out) << c.title;
        std::string err;
        if (c.line > 0) {
            err = "SL-Config: Error Parsing File \"" + f + "\" (Line=" + std::to_string(c.line) +
                  ", Position=" + std::to_string(c.col) + ")\nSL-Config: " + c.msg + "\n";
        }
        EXPECT_EQ(r.err, err) << c.title;
    }
}

// "?" asks for the usage text only as the one argument; "-d" behind it
// makes "?" a file name and turns the trace on.
TEST_F(Confview, QuestionMarkWithMoreArgumentsIsAFileName) {
    OvRunResult r = run({"?", "-d"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "Parsing file:\n[slcParse] Starting config parse for file ?\n"
              "[slcParse] Can't open file\n\n(Error parsing file)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Confview, ShippedSampleListsEveryValue) {
    // Reads the sample from the source tree, so a value changed in slip/slip.cfg has to be changed
    // in this expectation too.
    OvRunResult r = run({ovSrc("slip/slip.cfg")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Parsing file:\n" + listing("sl0", "com2", 1006, "3000, 500, 100", "4096, 8192",
                                                 2048, 16, 32, 0, 2, "dial.cmd", "atdt555,0100 user"));
}

}  // namespace
