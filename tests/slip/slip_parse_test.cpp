// Tests of slcParse and slcFree: the records a file makes, the default
// record, the block machine's carried-over state, ranges, the two-line error
// reports with their positions, and the trace lines; and of the store step
// _slcSetParm called on its own.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "ovtest.h"
#include "slcprivate.h"
#include "slipconfig.h"

namespace {

// Runs the parser inside the test process and compares return codes, records and captured output.
// parse() empties list_, writes the text to a file and calls parsePath(), which sets slcDebug and
// captures both output streams around slcParse. list_ outlives the call, so a test can inspect the
// records even after a failed parse; the next parse() or TearDown() frees them. Later tests go
// past the file: a custom stream fails reads, a counting allocator fails allocations, and
// _slcSetParm gets hand-made tokens. slcDebug and slcAlloc are globals shared by the whole
// process, so they must be put back after use.
class SlipParse : public OvTempEnv {
protected:
    struct Result {
        int rc;
        std::string out;   // trace lines
        std::string err;   // error report
    };

    // TraceLines ends with slcDebug still at 1, so the flag is cleared here; otherwise later tests
    // in the same process would print trace lines into their captures.
    void TearDown() override {
        slcFree(&list_);
        slcDebug = 0;
        OvTempEnv::TearDown();
    }

    // Parses `content` from a fresh file, keeping the list in list_.
    Result parse(const std::string &content, bool debug = false) {
        // Freed first so that the cases of a table start from an empty list and count() sees the
        // records of one parse.
        slcFree(&list_);
        file_ = writeFile("slip.cfg", content);
        return parsePath(file_, debug);
    }

    // Neither frees list_ nor sets file_. A test that calls it directly cannot use report(), which
    // would name the file of an earlier parse().
    Result parsePath(const std::string &path, bool debug = false) {
        slcDebug = debug ? 1 : 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int rc = slcParse(path.c_str(), &list_);
        fflush(stdout);
        Result r{rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
        slcDebug = 0;
        return r;
    }

    // The report of an error at `line`, `col` in the last file parsed.
    std::string report(int line, int col, const std::string &msg) const {
        // Both lines of the report with their newlines, so comparing it with Result::err also
        // shows that nothing else was written to standard error.
        return "SL-Config: Error Parsing File \"" + file_ + "\" (Line=" + std::to_string(line) +
               ", Position=" + std::to_string(col) + ")\nSL-Config: " + msg + "\n";
    }

    int count() const {
        int n = 0;
        for (SlcInterface *r = list_; r; r = r->next) {
            n++;
        }
        return n;
    }

    // Must be null before the first parse(), because slcFree() runs on it before slcParse() does.
    SlcInterface *list_ = nullptr;
    std::string file_;
};

TEST_F(SlipParse, EmptyAndCommentOnlyFilesGiveAnEmptyList) {
    for (const char *text : {"", "   \n\n", "# only a comment\n\t  # and another", "interface default { }"}) {
        Result r = parse(text);
        EXPECT_EQ(r.rc, 0) << text;
        EXPECT_EQ(r.err, "") << text;
        EXPECT_EQ(list_, nullptr) << text;
    }
}

// The receive pipe starts at 4096 while the send pipe starts at 0, and an attach string that was
// not set is a null pointer, not an empty string.
TEST_F(SlipParse, InterfaceStartsWithTheStartingDefaults) {
    ASSERT_EQ(parse("interface sl0 { }").rc, 0);
    ASSERT_NE(list_, nullptr);
    EXPECT_STREQ(list_->name, "sl0");
    EXPECT_STREQ(list_->device, "com1");
    EXPECT_EQ(list_->mtu, 296);
    EXPECT_EQ(list_->rtt, 0);
    EXPECT_EQ(list_->rttvar, 0);
    EXPECT_EQ(list_->rttmin, 0);
    EXPECT_EQ(list_->sendpipe, 0);
    EXPECT_EQ(list_->recvpipe, 4096);
    EXPECT_EQ(list_->ssthresh, 0);
    EXPECT_EQ(list_->queuesize, 12);
    EXPECT_EQ(list_->fastqueuesize, 24);
    EXPECT_EQ(list_->fastqueue, 1);
    EXPECT_EQ(list_->compression, 0);
    EXPECT_EQ(list_->attachcmd, nullptr);
    EXPECT_EQ(list_->attachparms, nullptr);
    EXPECT_EQ(list_->next, nullptr);
}

TEST_F(SlipParse, EveryParameterIsStored) {
    Result r = parse(
        "INTERFACE SL0 { MTU=1006, FastQueue Device = com3\n"
        " rtt=1 rttvar=2 rttmin=3 sendpipe=4 recvpipe=5 ssthresh=6 queuesize=7 fastqueuesize=8\n"
        " nofastqueue compression = On attachcmd = \"dial it, now\" attachparms = a\\ b }");
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_NE(list_, nullptr);
    EXPECT_STREQ(list_->name, "sl0");
    EXPECT_STREQ(list_->device, "com3");
    EXPECT_EQ(list_->mtu, 1006);
    EXPECT_EQ(list_->rtt, 1);
    EXPECT_EQ(list_->rttvar, 2);
    EXPECT_EQ(list_->rttmin, 3);
    EXPECT_EQ(list_->sendpipe, 4);
    EXPECT_EQ(list_->recvpipe, 5);
    EXPECT_EQ(list_->ssthresh, 6);
    EXPECT_EQ(list_->queuesize, 7);
    EXPECT_EQ(list_->fastqueuesize, 8);
    EXPECT_EQ(list_->fastqueue, 0);
    EXPECT_EQ(list_->compression, 1);
    EXPECT_STREQ(list_->attachcmd, "dial it, now");
    EXPECT_STREQ(list_->attachparms, "a b");
}

// Accepted files and the one value each case looks at.
TEST_F(SlipParse, AcceptedValues) {
    struct Case {
        const char *text;
        // A pointer to member lets one table test different fields. It fits the uint16_t fields
        // alone, so device and the attach strings need tests of their own.
        uint16_t SlcInterface::*field;
        int value;
    } cases[] = {
        {"interface default { mtu = 1500 } interface sl0 { }", &SlcInterface::mtu, 1500},
        {"interface sl0 { } interface default { mtu = 1500 }", &SlcInterface::mtu, 296},
        {"interface sl0 { mtu = 64 }", &SlcInterface::mtu, 64},
        {"interface sl0 { mtu = 2048 }", &SlcInterface::mtu, 2048},
        {"interface sl0 { mtu = 0064 }", &SlcInterface::mtu, 64},
        {"interface sl0 { rtt = 65535 }", &SlcInterface::rtt, 65535},
        {"interface sl0 { queuesize = 4 fastqueuesize = 52 }", &SlcInterface::fastqueuesize, 52},
        {"interface sl0 { mtu = \"1006\" }", &SlcInterface::mtu, 1006},
        // "=" twice after one keyword stores twice.
        {"interface sl0 { mtu = 500 = 600 }", &SlcInterface::mtu, 600},
        // A value keyword followed by another keyword or "}" changes nothing.
        {"interface sl0 { mtu rtt = 5 mtu }", &SlcInterface::mtu, 296},
        // The last value keyword carries into the next block, for its record.
        {"interface default { mtu = 500 } interface sl0 { = 700 }", &SlcInterface::mtu, 700},
        {"interface default { rtt } interface sl0 { =9 }", &SlcInterface::rtt, 9},
        {"interface DeFaUlT { recvpipe=1 }\ninterface sl0{}", &SlcInterface::recvpipe, 1},
    };
    // The first two rows differ in block order alone. With the default block first, sl0 gets 1500;
    // with it last, sl0 keeps 296, because a record takes its defaults when it is made and is not
    // updated later.
    for (const Case &c : cases) {
        Result r = parse(c.text);
        ASSERT_EQ(r.rc, 0) << c.text << "\n" << r.err;
        ASSERT_NE(list_, nullptr) << c.text;
        EXPECT_EQ(list_->*c.field, c.value) << c.text;
    }
}

// The second default block replaces attachcmd and leaves the other defaults of the first in force,
// so defaults add up over blocks. A device in a default block is accepted but not passed on: sl0
// has com1, not com7.
TEST_F(SlipParse, DefaultBlocksReachOnlyLaterInterfacesAndNeverTheDevice) {
    Result r = parse(
        "interface default { device = com7 attachcmd = first attachparms = p compression = auto\n"
        "  nofastqueue }\n"
        "interface default { attachcmd = second }\n"
        "interface sl0 { }\n");
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_NE(list_, nullptr);
    EXPECT_STREQ(list_->device, "com1");
    EXPECT_STREQ(list_->attachcmd, "second");
    EXPECT_STREQ(list_->attachparms, "p");
    EXPECT_EQ(list_->compression, 2);
    EXPECT_EQ(list_->fastqueue, 0);
}

TEST_F(SlipParse, CompressionWords) {
    struct {
        const char *word;
        int value;
    } cases[] = {{"on", 1}, {"OFF", 0}, {"Auto", 2}, {"\"auto\"", 2}};
    for (const auto &c : cases) {
        // Sets compression to on first, so that "OFF" has something to undo; without that, its 0
        // would look the same as the starting value.
        std::string text = std::string("interface sl0 { compression = on compression = ") + c.word + " }";
        Result r = parse(text);
        ASSERT_EQ(r.rc, 0) << text << r.err;
        EXPECT_EQ(list_->compression, c.value) << text;
    }
}

TEST_F(SlipParse, CommentInsideAQuotedValueDropsTheRestOfTheLine) {
    Result r = parse("interface sl0 { attachcmd = \"dial # not this\nnow\" }");
    ASSERT_EQ(r.rc, 0) << r.err;
    // A "#" starts a comment even between quotes, and the newline then counts as a blank inside
    // the value. That gives two blanks: one from before the "#" and one from the line end.
    EXPECT_STREQ(list_->attachcmd, "dial  now");
}

TEST_F(SlipParse, WordsOfSixtyFourCharactersAreValues) {
    std::string v(64, 'v');
    ASSERT_EQ(parse("interface sl0 { attachcmd = " + v + " }").rc, 0);
    EXPECT_EQ(std::string(list_->attachcmd), v);
}

// Rejected files: exact report, line and position.
TEST_F(SlipParse, Reports) {
    // A word may have 64 characters. What one of 65 leads to depends on its place: as a command it
    // is refused with its first 64 characters shown, as an interface name it counts as missing,
    // and after "=" it gives the tokenize error.
    const std::string w65(65, 'w');
    const std::string w64(64, 'w');
    struct Case {
        // A std::string and not a C string, because the last two cases hold a null byte. They are
        // built with a byte count, 31 and 26, so that the text behind that byte reaches the file.
        std::string text;
        int line;
        // Position of the token that was refused. For a quoted value it is the first character
        // inside the quotes: in mtu = " 64" the quote is at 23 and the report says 24. A flag
        // followed by "=" is reported at the "=", so "fastqueue = 1" gives 27 and not 17.
        int col;
        // Numbers are shown as they were written, however long. 4294967360 is 2^32 + 64 and would
        // become a valid mtu of 64 if cut to 32 bits; 18446744073709551616 is 2^64 and would
        // become 0, which is valid for rtt.
        std::string msg;
    } cases[] = {
        {"interface sl1 { }", 1, 11, "Invalid interface \"sl1\" (use sl0 or 'default')"},
        {"interface sl00 { }", 1, 11, "Invalid interface \"sl00\" (use sl0 or 'default')"},
        {"interface sl0 { }\ninterface SL0 { }", 2, 11, "Duplicate interface \"sl0\""},
        {"interfaces sl0 { }", 1, 1, "Invalid command encountered - \"interfaces\""},
        {"{", 1, 1, "Invalid command encountered - \"{\""},
        {w65, 1, 1, "Invalid command encountered - \"" + w64 + "\""},
        {"interface {", 1, 11, "Missing interface name"},
        {"interface", 1, 1, "Missing interface name"},
        {"interface " + w65, 1, 11, "Missing interface name"},
        {"interface sl0 mtu", 1, 15, "Expecting {, read \"mtu\""},
        {"interface sl0", 1, 11, "Expecting {, read \"\""},
        {"interface sl0\n{\n\tbogus }", 3, 9, "Invalid parameter \"bogus\""},
        {"interface sl0 { mtu 1006 }", 1, 21, "Invalid parameter \"1006\""},
        {"interface sl0 { mtu = 63 }", 1, 23, "Parameter value (63) out of range (64-2048)"},
        {"interface sl0 { mtu = 2049 }", 1, 23, "Parameter value (2049) out of range (64-2048)"},
        {"interface sl0 { queuesize = 53 }", 1, 29, "Parameter value (53) out of range (4-52)"},
        {"interface sl0 { fastqueuesize = 3 }", 1, 33, "Parameter value (3) out of range (4-52)"},
        {"interface sl0 { rtt = 65536 }", 1, 23, "Parameter value (65536) out of range (0-65535)"},
        // Values past 32 bits are out of range, not wrapped into it.
        {"interface sl0 { mtu = 4294967360 }", 1, 23,
         "Parameter value (4294967360) out of range (64-2048)"},
        {"interface sl0 { rtt = 18446744073709551616 }", 1, 23,
         "Parameter value (18446744073709551616) out of range (0-65535)"},
        {"interface sl0 { rtt = " + std::string(64, '9') + " }", 1, 23,
         "Parameter value (" + std::string(64, '9') + ") out of range (0-65535)"},
        {"interface sl0 { mtu = -5 }", 1, 23, "Invalid parameter value \"-5\""},
        {"interface sl0 { mtu = 5x }", 1, 23, "Invalid parameter value \"5x\""},
        {"interface sl0 { mtu = \" 64\" }", 1, 24, "Invalid parameter value \" 64\""},
        {"interface sl0 { compression = yes }", 1, 31, "Invalid parameter value \"yes\""},
        {"interface sl0 { compression = o }", 1, 31, "Invalid parameter value \"o\""},
        {"interface sl0 { fastqueue = 1 }", 1, 27, "Parameter \"fastqueue\" does not require a value"},
        {"interface sl0 { mtu = }", 1, 23, "Expecting parameter value, read \"}\""},
        {"interface sl0 { mtu = = 5 }", 1, 23, "Expecting parameter, read \"=\""},
        {"interface sl0 { mtu { }", 1, 21, "Expecting } or =, read \"{\""},
        {"interface sl0 { mtu = { }", 1, 23, "Expecting }, read \"{\""},
        {"interface sl0 { mtu", 1, 17, "Expecting } or =, got End-Of-File"},
        {"interface sl0 { mtu =\n", 1, 22, "Expecting }, got End-Of-File"},
        // "=" before any parameter keyword of the parse.
        {"interface sl0 { = 5 }", 1, 17, "Expecting parameter, read \"=\""},
        {"interface sl0 { attachcmd = " + w65 + " }", 1, 29,
         "Tokenize error 1 (Token too long) while reading file."},
        {"interface sl0 { attachcmd = \"" + w65 + "\" }", 1, 30,
         "Tokenize error 1 (Token too long) while reading file."},
        {"interface sl0 { attachcmd = \"open", 1, 30,
         "Tokenize error 1 (Token too long) while reading file."},
        {"interface sl0 { attachcmd = open\\", 1, 29,
         "Tokenize error 1 (Token too long) while reading file."},
        {std::string("interface sl0 { device = co\0m }", 31), 1, 26, "Invalid parameter value \"co\""},
        {std::string("interface sl0 { mt\0u = 5 }", 26), 1, 17, "Invalid parameter \"mt\""},
    };
    for (const Case &c : cases) {
        Result r = parse(c.text);
        EXPECT_EQ(r.rc, 1) << c.text;
        EXPECT_EQ(r.err, report(c.line, c.col, c.msg)) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
    }
}

// A line or position of 0 means unknown and is left out, and the brackets go when both are. The
// message is a printf format with arguments, and the path of 5000 characters must come out uncut.
TEST_F(SlipParse, ReportFirstLineShowsOnlyKnownPositions) {
    testing::internal::CaptureStderr();
    _slcError("a.cfg", 3, 9, "m%d", 1);
    _slcError("a.cfg", 3, 0, "x");
    _slcError("a.cfg", 0, 4, "y");
    _slcError("a.cfg", 0, 0, "z");
    const std::string longPath(5000, 'p');
    _slcError(longPath.c_str(), 1, 1, "%s", "w");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "SL-Config: Error Parsing File \"a.cfg\" (Line=3, Position=9)\nSL-Config: m1\n"
              "SL-Config: Error Parsing File \"a.cfg\" (Line=3)\nSL-Config: x\n"
              "SL-Config: Error Parsing File \"a.cfg\" (Position=4)\nSL-Config: y\n"
              "SL-Config: Error Parsing File \"a.cfg\"\nSL-Config: z\n"
              "SL-Config: Error Parsing File \"" + longPath + "\" (Line=1, Position=1)\nSL-Config: w\n");
}

// sl0 is complete when sl1 is refused and stays in the list, so a caller has to call slcFree after
// a failed parse as well. slcFree also sets the list pointer back to null.
TEST_F(SlipParse, FailedParseKeepsEarlierRecordsForSlcFree) {
    Result r = parse("interface sl0 { attachcmd = x } interface sl1 { }");
    EXPECT_EQ(r.rc, 1);
    ASSERT_EQ(count(), 1);
    EXPECT_STREQ(list_->attachcmd, "x");
    slcFree(&list_);
    EXPECT_EQ(list_, nullptr);
    slcFree(&list_);   // an empty list is fine too
}

TEST_F(SlipParse, FilesThatCannotBeReadGiveOneWithoutAReport) {
    mkdir(path("adir").c_str(), 0700);
    for (const std::string &p : {path("missing.cfg"), path("adir")}) {
        Result r = parsePath(p, true);
        EXPECT_EQ(r.rc, 1) << p;
        EXPECT_EQ(r.err, "") << p;
        // A directory gives the same trace as a missing file. With the trace off, the return code
        // is the one sign of either failure.
        EXPECT_EQ(r.out, "[slcParse] Starting config parse for file " + p + "\n[slcParse] Can't open file\n")
            << p;
        EXPECT_EQ(list_, nullptr);
    }
}

// A stream that hands out its text once, then fails every read.
struct FailingStream {
    std::string text;
    // Set by the first read; from then on failingRead returns an error.
    bool given = false;
};
// Read callback for fopencookie. It must return the number of bytes stored, 0 at the end of the
// data or -1 on an error, and it is the -1 that sets the error flag of the stream.
ssize_t failingRead(void *cookie, char *buf, size_t size) {
    FailingStream *s = static_cast<FailingStream *>(cookie);
    if (s->given) {
        errno = EIO;
        return -1;
    }
    s->given = true;
    // Text beyond the size of the first read would be lost, as the second read fails. The texts
    // used here are a few dozen bytes at most.
    size_t n = std::min(size, s->text.size());
    memcpy(buf, s->text.data(), n);
    return static_cast<ssize_t>(n);
}

TEST_F(SlipParse, ReadErrorIsNotTakenForTheEndOfTheFile) {
    // The first text is a complete file, so a parser that took the failure for the end of the file
    // would return 0. Both reports point at the last token read: the "}" at 17 and the 100 at 23.
    struct {
        const char *text;
        int line, col;
    } cases[] = {
        {"interface sl0 { }", 1, 17},      // where a statement may end
        {"interface sl0 { mtu = 100", 1, 23},  // inside a block
    };
    for (const auto &c : cases) {
        FailingStream stream{c.text};
        // With just a read callback set, closing the stream runs no code on the cookie. The cookie
        // is a local variable and must live until fclose().
        FILE *f = fopencookie(&stream, "r", {failingRead, nullptr, nullptr, nullptr});
        ASSERT_NE(f, nullptr);
        testing::internal::CaptureStderr();
        // Takes a stream that is already open; the name serves the report and no such file exists.
        // The stream stays open, so the test closes it.
        EXPECT_EQ(_slcParseOpen(f, "gone.cfg", &list_), 1) << c.text;
        fclose(f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "SL-Config: Error Parsing File \"gone.cfg\" (Line=" + std::to_string(c.line) +
                      ", Position=" + std::to_string(c.col) + ")\nSL-Config: Error reading file\n")
            << c.text;
        // parse() is not used in this test, so the list has to be emptied by hand between the
        // cases.
        slcFree(&list_);
    }
}

TEST_F(SlipParse, BinaryInputIsReportedNotTrusted) {
    // The literal is split after \x7f because the "E" would otherwise be read as another hex
    // digit. The count of 24 keeps the null bytes, at which a C string would end.
    std::string bin("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24);
    for (int i = 0; i < 2000; i++) {
        // 131 is odd, so the low eight bits run through all 256 byte values before they repeat: 7,
        // 138, 13 and so on. The data is the same on every run.
        bin.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    }
    Result r = parse(bin);
    EXPECT_EQ(r.rc, 1);
    // rfind with position 0 tests whether the report begins with this text. The refused word is
    // shown up to the first null byte, with its control bytes unchanged.
    EXPECT_EQ(r.err.rfind("SL-Config: Error Parsing File \"" + file_ + "\" (Line=1, Position=1)\n"
                          "SL-Config: Invalid command encountered - \"\x7f" "ELF\x02\x01\x01\"\n", 0),
              0u)
        << r.err;
}

TEST_F(SlipParse, LinesOfMegabytes) {
    // A comment line of 4 MB, then 200000 items on one line, then an error
    // 3 MB into the next line.
    std::string text = "#" + std::string(4 << 20, 'c') + "\ninterface sl0 {";
    for (int i = 0; i < 200000; i++) {
        text += " mtu = 100,";
    }
    text += " }\ninterface default {" + std::string(3000000, ' ') + "bogus }";
    Result r = parse(text);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, report(3, 3000020, "Invalid parameter \"bogus\""));
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(list_->mtu, 100);
}

TEST_F(SlipParse, TraceLines) {
    // In the "Checking parm" lines, type is the kind of the parameter: 0 for a flag, 2 for a
    // number and 1 for compression, whose word is checked by the store step. In the token lines,
    // 12 is "=". The trace has no "Got valid EOF" because the value "x" is refused.
    Result r = parse("interface default { rtt=1 }\ninterface sl0 { nofastqueue compression = \"x\" }", true);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out,
              "[slcParse] Starting config parse for file " + file_ + "\n"
              "[_slcGetToken] Returning type 11, length 9, value 'interface'\n"
              "[_slcGetToken] Returning type 11, length 7, value 'default'\n"
              "[slcParse] Processsing default interface\n"
              "[_slcGetToken] Returning type 13, length 1, value '{'\n"
              "[_slcGetToken] Returning type 11, length 3, value 'rtt'\n"
              "[_slcGetToken] Returning type 12, length 1, value '='\n"
              "[_slcGetToken] Returning type 11, length 1, value '1'\n"
              "[_slcSetParm] Checking parm 'rtt' (type=2,min=0,max=65535)\n"
              "[_slcGetToken] Returning type 14, length 1, value '}'\n"
              "[_slcGetToken] Returning type 11, length 9, value 'interface'\n"
              "[_slcGetToken] Returning type 11, length 3, value 'sl0'\n"
              "[slcParse] Process new interface 'sl0'\n"
              "[_slcGetToken] Returning type 13, length 1, value '{'\n"
              "[_slcGetToken] Returning type 11, length 11, value 'nofastqueue'\n"
              "[_slcSetParm] Checking parm 'nofastqueue' (type=0,min=0,max=0)\n"
              "[_slcGetToken] Returning type 11, length 11, value 'compression'\n"
              "[_slcGetToken] Returning type 12, length 1, value '='\n"
              "[_slcGetToken] Returning type 11, length 1, value 'x'\n"
              "[_slcSetParm] Checking parm 'compression' (type=1,min=0,max=0)\n"
              "[_slcSetParm] Invalid compression value\n");

    struct {
        const char *text;
        // The trace shows the converted number, which stops at 2147483647 for 99999999999, while
        // the error report shows the word as written.
        const char *tail;   // the trace lines after the value token
    } cases[] = {
        {"interface sl0 { mtu = 12a }",
         "[_slcSetParm] Checking parm 'mtu' (type=2,min=64,max=2048)\n"
         "[_slcSetParm] Non numeric char in numeric value\n"},
        {"interface sl0 { mtu = 9 }",
         "[_slcSetParm] Checking parm 'mtu' (type=2,min=64,max=2048)\n"
         "[_slcSetParm] Value 9 is out of range\n"},
        {"interface sl0 { mtu = 99999999999 }",
         "[_slcSetParm] Checking parm 'mtu' (type=2,min=64,max=2048)\n"
         "[_slcSetParm] Value 2147483647 is out of range\n"},
        {"interface sl0 { }",
         "[_slcGetToken] Returning type 10, length 0, value ''\n"
         "[slcParse] Got valid EOF\n"},
    };
    for (const auto &c : cases) {
        Result t = parse(c.text, true);
        const std::string tail = c.tail;
        // Guards the subtraction below: the sizes are unsigned, so a trace shorter than the tail
        // would wrap round and make substr() throw.
        ASSERT_GE(t.out.size(), tail.size()) << c.text;
        EXPECT_EQ(t.out.substr(t.out.size() - tail.size()), tail) << c.text << "\n" << t.out;
    }

    // The last case parsed a good file, so there is a record to free.
    slcDebug = 1;
    testing::internal::CaptureStdout();
    slcFree(&list_);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[slcFree] Freeing interfaces\n[slcFree] Done\n");
}

// Allocator that fails its n-th call from the start of a parse.
int allocCalls;
// Counts from 1. A number above the calls a parse makes lets them all succeed.
int allocFailAt;
// Fails one call and serves the later ones again, so a parser that went on after a failed
// allocation would be noticed.
void *failingAlloc(size_t size) {
    return ++allocCalls == allocFailAt ? nullptr : malloc(size);
}

TEST_F(SlipParse, AllocationFailuresAreReportedAndLeakNothing) {
    // Allocations in order: attachcmd, attachparms of the default block; the
    // record, its device and its copies of both; then device "d".
    const std::string text =
        "interface default { attachcmd = a attachparms = b }\ninterface sl0 { device = d }";
    const std::string newIntf = "Error allocating space for new interface";
    const std::string parm = "Memory allocation failure while parsing parameter";
    struct Case {
        int failAt;
        int line, col;
        std::string msg;
        std::string trace;   // the trace line for it, if any
    } cases[] = {
        {1, 1, 33, parm, "[_slcSetParm] Allocation error - attachcmd\n"},
        {2, 1, 49, parm, "[_slcSetParm] Allocation error - attachparms\n"},
        {3, 2, 11, newIntf, ""}, {4, 2, 11, newIntf, ""},
        {5, 2, 11, newIntf, ""}, {6, 2, 11, newIntf, ""},
        {7, 2, 26, parm, "[_slcSetParm] Allocation error - device\n"},
    };
    for (const Case &c : cases) {
        // The count has to restart before the parse, and malloc goes back right after it, so that
        // a later test does not allocate through the counter.
        allocCalls = 0;
        allocFailAt = c.failAt;
        slcAlloc = failingAlloc;
        Result r = parse(text, true);
        slcAlloc = malloc;
        EXPECT_EQ(r.rc, 1) << c.failAt;
        EXPECT_EQ(r.err, report(c.line, c.col, c.msg)) << c.failAt;
        if (!c.trace.empty()) {
            EXPECT_NE(r.out.find(c.trace), std::string::npos) << c.failAt << r.out;
        }
        // The record enters the list once its copies are made. A failure in calls 3 to 6 therefore
        // leaves the list empty, while in call 7 sl0 is already in it.
        EXPECT_EQ(count(), c.failAt == 7 ? 1 : 0) << c.failAt;
    }
    allocCalls = 0;
    // One more than the parse needs, so nothing fails. The count of 7 checked below proves that
    // the table above covers every allocation of this text.
    allocFailAt = 8;
    slcAlloc = failingAlloc;
    Result ok = parse(text);
    slcAlloc = malloc;
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(allocCalls, 7);
    ASSERT_EQ(count(), 1);
    EXPECT_STREQ(list_->device, "d");
    EXPECT_STREQ(list_->attachparms, "b");
}

TEST_F(SlipParse, ReaderStateIsResetBetweenParses) {
    // The first parse stops with "=" held back and inside a comment; the
    // second must start clean at line 1.
    EXPECT_EQ(parse("interface sl0 { x=").rc, 1);
    EXPECT_EQ(parse("interface default { rtt # " + std::string(700, 'c')).rc, 1);
    Result r = parse("  bogus");
    EXPECT_EQ(r.err, report(1, 3, "Invalid command encountered - \"bogus\""));
}

// Keyword entries that the store step has no field for.
const SlcKeyword kUnknownFlag = {99, "bogusflag", SLC_KIND_FLAG, 0, 0};
// The range of 0 to 100 lets 50 pass and stops 101. The two different results show that the range
// is checked before the field is looked up.
const SlcKeyword kUnknownNumber = {98, "bogusnumber", SLC_KIND_NUMBER, 0, 100};

// Builds a word token as the tokenizer would. The copy includes the terminating null and is not
// checked against the size of the token's text, so callers must keep the text short.
SlcToken word(const char *text) {
    SlcToken t = {SLC_TOK_WORD, static_cast<int32_t>(strlen(text)), {}};
    memcpy(t.text, text, strlen(text) + 1);
    return t;
}

TEST(SlipSetParm, ResultsTracesAndNothingStoredOnFailure) {
    // A sign is refused as a character that is not a digit, so "+5" is invalid and not 5.
    // Compression words must match as a whole, which rules out "autox", but in any case, so "oN"
    // passes.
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
        // Marks the fields with known values, so that the checks after a refused value can tell an
        // untouched field from an overwritten one.
        r.queuesize = 12;
        r.rtt = 7;
        r.fastqueue = 1;
        r.compression = 2;
        SlcToken v = word(c.value ? c.value : "");
        slcDebug = 1;
        testing::internal::CaptureStdout();
        // A flag has no value token and gets a null pointer; the token made above is then not
        // used.
        int rc = _slcSetParm(&r, c.parm, c.value ? &v : nullptr);
        fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout();
        // This test has no fixture to reset the flag, so it does it here.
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
TEST(SlipSetParm, EveryNumberBoundIsInclusive) {
    // Indexed by parameter id, so the order must follow the SLC_PARM_ numbers. Slot 0 is null and
    // must not be reached from the rows of bounds.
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
        // One below the minimum depends on the sign: for mtu it is 63, a number out of range, but
        // for a minimum of 0 it is -1, whose "-" is not a digit, so the value is invalid instead.
        const struct {
            long long value;
            int rc;
        } tries[] = {{b.min, SLC_SET_OK}, {b.max, SLC_SET_OK}, {b.max + 1LL, SLC_SET_RANGE},
                     {b.min - 1LL, b.min > 0 ? SLC_SET_RANGE : SLC_SET_INVALID}};
        for (const auto &t : tries) {
            SlcInterface r = {};
            // 1 differs from each bound in the table, so it shows whether a value was stored. For
            // mtu and the queue sizes it lies below the range, and for the others it is neither 0
            // nor 65535.
            r.*field[b.id] = 1;
            SlcToken v = word(std::to_string(t.value).c_str());
            EXPECT_EQ(_slcSetParm(&r, parm, &v), t.rc) << parm->keyword << " " << t.value;
            // Reads the field named by the id, so an accepted value that went into another field
            // fails here, and a refused one must leave the 1 in place.
            EXPECT_EQ(r.*field[b.id], t.rc == SLC_SET_OK ? t.value : 1) << parm->keyword << " " << t.value;
        }
    }
}

}  // namespace
