// Further checks of the configuration parser and confview: the character
// reader and the store step called on their own, every number parameter at
// and past both of its bounds, state carried from a flag into the next
// block, and confview's whole output for the edge-case files and command
// lines that the other tests reach only through the library.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ovtest.h"
#include "slcprivate.h"
#include "slipconfig.h"

namespace {

// A process that reads tokens before any parse or reset starts at line 1
// of an empty buffer. Run in a fresh copy of this program, since every other
// test leaves the reader state behind.
TEST(SlipReview, FirstReadWithoutAResetStartsAtLineOne) {
    if (getenv("SLIP_REVIEW_FRESH") == nullptr) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = '\0';
        OvRunResult r = ovRun({self, "--gtest_filter=SlipReview.FirstReadWithoutAResetStartsAtLineOne"}, "",
                              {"SLIP_REVIEW_FRESH=1"}, 30);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        return;
    }
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("  ab\ncd", f);
    rewind(f);
    SlcToken t;
    int line = 0, col = 0;
    _slcGetToken(f, &t, &line, &col);
    EXPECT_EQ(t.type, SLC_TOK_WORD);
    EXPECT_STREQ(t.text, "ab");
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 3);
    _slcGetToken(f, &t, &line, &col);
    EXPECT_STREQ(t.text, "cd");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(col, 1);
    fclose(f);
}

// One call of _slcGetChar and what it must give.
struct CharStep {
    int plain;
    int ch;
    int line;
    int col;
};

TEST(SlipReview, GetCharFoldsBlankRunsOnlyInPlainMode) {
    EXPECT_EQ(_slcGetChar(nullptr, 0, nullptr, nullptr), 0);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("a  \tb\"\t \nc", f);
    rewind(f);
    const CharStep steps[] = {
        {1, 'a', 1, 1},
        {1, ' ', 1, 2},    // two blanks and a tab: one space, the tab goes to column 8
        {1, 'b', 1, 9},
        {0, '"', 1, 10},
        {0, '\t', 1, 11},  // raw: a tab is itself and one column
        {0, ' ', 1, 12},
        {1, ' ', 1, 13},   // the line end arrives as a blank; the run crosses the line
        {1, 'c', 2, 1},
        {1, -1, 2, 1},     // the end leaves the outputs as they were
        {0, -1, 2, 1},
    };
    int line = 0, col = 0;
    for (const CharStep &s : steps) {
        int ch = _slcGetChar(f, s.plain, &line, &col);
        EXPECT_EQ(ch, s.ch) << s.line << ":" << s.col;
        EXPECT_EQ(line, s.line) << static_cast<char>(s.ch);
        EXPECT_EQ(col, s.col) << static_cast<char>(s.ch);
    }
    // Positions are optional, and a reset starts over at line 1.
    rewind(f);
    EXPECT_EQ(_slcGetChar(nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(_slcGetChar(f, 1, nullptr, nullptr), 'a');
    EXPECT_EQ(_slcGetChar(f, 1, &line, nullptr), ' ');
    EXPECT_EQ(line, 1);
    fclose(f);
}

// Keyword entries that the store step has no field for.
const SlcKeyword kUnknownFlag = {99, "bogusflag", SLC_KIND_FLAG, 0, 0};
const SlcKeyword kUnknownNumber = {98, "bogusnumber", SLC_KIND_NUMBER, 0, 100};

SlcToken word(const char *text) {
    SlcToken t = {SLC_TOK_WORD, static_cast<int32_t>(strlen(text)), {}};
    memcpy(t.text, text, strlen(text) + 1);
    return t;
}

TEST(SlipReview, SetParmResultsTracesAndNothingStoredOnFailure) {
    struct Case {
        const SlcKeyword *parm;
        const char *value;   // nullptr for a flag
        int rc;
        const char *trace;   // the line after "Checking parm", or ""
    } cases[] = {
        {&kUnknownFlag, nullptr, SLC_SET_UNKNOWN, "[_slcSetParm] Unknown boolean setting\n"},
        {&kUnknownNumber, "50", SLC_SET_UNKNOWN, "[_slcSetParm] Unknown numeric setting\n"},
        {&kUnknownNumber, "101", SLC_SET_RANGE, "[_slcSetParm] Value 101 is out of range\n"},
        {&slcParmTable[SLC_PARM_QUEUESIZE], "300", SLC_SET_RANGE,
         "[_slcSetParm] Value 300 is out of range\n"},
        {&slcParmTable[SLC_PARM_RTT], "+5", SLC_SET_INVALID,
         "[_slcSetParm] Non numeric char in numeric value\n"},
        {&slcParmTable[SLC_PARM_COMPRESSION], "autox", SLC_SET_INVALID,
         "[_slcSetParm] Invalid compression value\n"},
        {&slcParmTable[SLC_PARM_COMPRESSION], "oN", SLC_SET_OK, ""},
        {&slcParmTable[SLC_PARM_NOFASTQUEUE], nullptr, SLC_SET_OK, ""},
    };
    for (const Case &c : cases) {
        SlcInterface r = {};
        r.queuesize = 12;
        r.rtt = 7;
        r.fastqueue = 1;
        r.compression = 2;
        SlcToken v = word(c.value ? c.value : "");
        slcDebug = 1;
        testing::internal::CaptureStdout();
        int rc = _slcSetParm(&r, c.parm, c.value ? &v : nullptr);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        slcDebug = 0;
        EXPECT_EQ(rc, c.rc) << c.parm->keyword;
        char check[128];
        snprintf(check, sizeof check, "[_slcSetParm] Checking parm '%s' (type=%d,min=%d,max=%d)\n",
                 c.parm->keyword, c.parm->kind, c.parm->min, c.parm->max);
        EXPECT_EQ(out, std::string(check) + c.trace) << c.parm->keyword;
        if (rc != SLC_SET_OK) {
            EXPECT_EQ(r.queuesize, 12) << c.parm->keyword;
            EXPECT_EQ(r.rtt, 7) << c.parm->keyword;
            EXPECT_EQ(r.compression, 2) << c.parm->keyword;
        }
    }
}

// Every number parameter of the table takes both of its bounds and refuses
// one past each; a value that is stored is read back from its own field.
TEST(SlipReview, EveryNumberBoundIsInclusive) {
    uint16_t SlcInterface::*const field[] = {
        nullptr, &SlcInterface::mtu, &SlcInterface::rtt, &SlcInterface::rttvar,
        &SlcInterface::rttmin, &SlcInterface::sendpipe, &SlcInterface::recvpipe,
        &SlcInterface::ssthresh, &SlcInterface::queuesize, &SlcInterface::fastqueuesize,
    };
    const struct {
        int id;
        int min;
        int max;
    } bounds[] = {
        {SLC_PARM_MTU, 64, 2048}, {SLC_PARM_RTT, 0, 65535}, {SLC_PARM_RTTVAR, 0, 65535},
        {SLC_PARM_RTTMIN, 0, 65535}, {SLC_PARM_SENDPIPE, 0, 65535}, {SLC_PARM_RECVPIPE, 0, 65535},
        {SLC_PARM_SSTHRESH, 0, 65535}, {SLC_PARM_QUEUESIZE, 4, 52}, {SLC_PARM_FASTQUEUESIZE, 4, 52},
    };
    for (const auto &b : bounds) {
        const SlcKeyword *parm = &slcParmTable[b.id];
        ASSERT_EQ(parm->kind, SLC_KIND_NUMBER) << parm->keyword;
        EXPECT_EQ(parm->min, b.min) << parm->keyword;
        EXPECT_EQ(parm->max, b.max) << parm->keyword;
        const struct {
            long long value;
            int rc;
        } tries[] = {{b.min, SLC_SET_OK}, {b.max, SLC_SET_OK}, {b.max + 1LL, SLC_SET_RANGE},
                     {b.min - 1LL, b.min > 0 ? SLC_SET_RANGE : SLC_SET_INVALID}};
        for (const auto &t : tries) {
            SlcInterface r = {};
            r.*field[b.id] = 1;
            SlcToken v = word(std::to_string(t.value).c_str());
            EXPECT_EQ(_slcSetParm(&r, parm, &v), t.rc) << parm->keyword << " " << t.value;
            EXPECT_EQ(r.*field[b.id], t.rc == SLC_SET_OK ? t.value : 1) << parm->keyword << " " << t.value;
        }
    }
}

class ConfviewReview : public OvTempEnv {
protected:
    OvRunResult run(const std::vector<std::string> &args) {
        std::vector<std::string> argv = {ovBin("confview")};
        argv.insert(argv.end(), args.begin(), args.end());
        return ovRun(argv, "", {}, 30);
    }
};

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
TEST_F(ConfviewReview, EdgeCaseFiles) {
    const std::string failed = "Parsing file:\n\n(Error parsing file)\n";
    struct Case {
        const char *title;
        std::string content;
        std::string out;
        int line;          // position of the report; 0 for no report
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
TEST_F(ConfviewReview, QuestionMarkWithMoreArgumentsIsAFileName) {
    OvRunResult r = run({"?", "-d"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "Parsing file:\n[slcParse] Starting config parse for file ?\n"
              "[slcParse] Can't open file\n\n(Error parsing file)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ConfviewReview, ShippedSampleListing) {
    OvRunResult r = run({ovSrc("slip/slip.cfg")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Parsing file:\n" + listing("sl0", "com2", 1006, "3000, 500, 100", "4096, 8192",
                                                 2048, 16, 32, 0, 2, "dial.cmd", "atdt555,0100 user"));
}

}  // namespace
