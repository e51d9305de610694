// The request exchange in-process: building requests, decoding answers into
// the variable table, traps and refused datagrams, and the three printers.
// A counter segment and semaphore are made in the test's own runtime
// directory, as reqrelayd would make them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "mibscan.h"
#include "orvane/byteorder.h"
#include "orvane/sem.h"
#include "orvane/shm.h"
#include "ovtest.h"
#include "tlv.h"

namespace {
struct Output {
    std::string out, err;
};

// Runs f with both output streams captured and returns the text of each. Calls must not be nested,
// since gtest allows one capture per stream at a time. A fatal ASSERT inside f leaves f alone, not
// the test that called capture.
Output capture(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    fflush(stdout);
    fflush(stderr);
    Output o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

class Exchange : public OvTempEnv {
protected:
    // The order matters: the base class sets up the runtime directory first, and the segment and
    // the mutex must exist before open_SNMP_reqid looks for them. The tables are global to the
    // process, so they are emptied here lest one test's entries show up in the next.
    void SetUp() override {
        OvTempEnv::SetUp();
        void *base = nullptr;
        ASSERT_EQ(ovShmCreate("\\SHAREMEM\\SNMPREQ", 16, &base), OV_OK);
        counter_ = static_cast<unsigned char *>(base);
        // The first request a test builds carries id 77 and leaves 78 in the counter.
        setCounter(77);
        OvHsem h = 0;
        ASSERT_EQ(ovMutexCreate("\\SEM\\SNMP\\REQ", 0, &h), OV_OK);
        open_SNMP_reqid();
        clear_SNMP_vars();
        snmp_answered.count = 0;
        // Only a response with request-id 5 counts as the awaited answer, which is why the tests
        // below build theirs with Response(5, ...).
        await_SNMP_reqid(5);
        // The prefix is the position, counted from 1, at which the kept part of a name starts, so
        // 1 keeps whole names.
        set_SNMP_prefix(1);
    }
    // The counter is kept in little-endian order in the segment, so tests reach it through these
    // two helpers and not through a uint32_t pointer.
    void setCounter(uint32_t v) { ovPutLe32(counter_, v); }
    uint32_t counter() const { return ovGetLe32(counter_); }
    int parse(const Bytes &b) { return parse_SNMP_packet(b.data(), static_cast<int>(b.size())); }
    // For entries whose value is held as NUL-terminated text: strings, object identifiers and
    // nulls. The index must be below snmp_vars.count.
    std::string text(unsigned i) const { return static_cast<const char *>(snmp_vars.value[i]); }
    // For entries held as four octets in host order. They are copied out because the value pointer
    // is untyped and its alignment is not known here.
    uint32_t number(unsigned i) const {
        uint32_t v;
        memcpy(&v, snmp_vars.value[i], sizeof v);
        return v;
    }
    unsigned char *counter_ = nullptr;
};

const char kIf1[] = "1.3.6.1.2.1.2.2.1.1";
const char kIf2[] = "1.3.6.1.2.1.2.2.1.2";

TEST_F(Exchange, GetNextRequestOnTheWire) {
    unsigned char buf[SNMP_PACKET_SIZE];
    const char *names[] = {kIf1, kIf2};
    int len = make_SNMP_packet(SNMP_GETNEXT, "secret", 2, names, buf, sizeof buf);
    Bytes want = Message(0xA1, 77, 0, 0, cat({VarBind(kIf1, Null()), VarBind(kIf2, Null())}), "secret");
    ASSERT_EQ(len, static_cast<int>(want.size()));
    EXPECT_EQ(Bytes(buf, buf + len), want);
    EXPECT_EQ(last_built_SNMP_reqid(), 77);
    EXPECT_EQ(counter(), 78u);

    // The counter is signed 32 bits and wraps like one.
    setCounter(0x7fffffff);
    // The value is handed out before the counter moves on: 0x7fffffff is returned first, and the
    // 0x80000000 then left there reads as INT32_MIN.
    EXPECT_EQ(next_SNMP_reqid(), INT32_MAX);
    EXPECT_EQ(next_SNMP_reqid(), INT32_MIN);
}

TEST_F(Exchange, IllegalNameEndsTheBindings) {
    unsigned char buf[SNMP_PACKET_SIZE];
    const char *names[] = {kIf1, "1.3.x", kIf2};
    int len = 0;
    // Three names go in, but building stops at the second: the good name after it is dropped too,
    // and the packet with one binding is still returned as a success.
    Output o = capture([&] { len = make_SNMP_packet(SNMP_GET, "public", 3, names, buf, sizeof buf); });
    EXPECT_EQ(o.err, "make_SNMP_request: illegal object identifier:  1.3.x\n");
    EXPECT_EQ(Bytes(buf, buf + len), Message(0xA0, 77, 0, 0, VarBind(kIf1, Null())));

    // A request type that cannot be built is refused even though the one name used here is legal.
    EXPECT_EQ(make_SNMP_packet(3, "public", 1, names, buf, sizeof buf), -1);
    EXPECT_EQ(make_SNMP_packet(SNMP_GET, "public", 1, names, buf, 20), -1);  // does not fit
}

TEST_F(Exchange, AnswerFillsTheTable) {
    const std::string phys = "1.3.6.1.2.1.2.2.1.6.";
    // The first string is given its length, 7, because it starts with a NUL octet that would
    // otherwise end it at once.
    Bytes binds = cat({
        VarBind(phys + "1", Str(std::string("\x00\x06\x29\x1a\x2b\x3c\x99", 7))),
        VarBind(phys + "2", Str("")),
        VarBind("1.3.6.1.2.1.4.22.1.2.1.10.0.0.1", Str("\x0a\x0b\x0c\x0d")),
        VarBind("1.3.6.1.2.1.4.20.1.1.9.67.20.1", Addr(9, 67, 20, 1)),
        VarBind("1.3.6.1.2.1.2.2.1.10.1", Counter(0xffffffffu)),
        VarBind("1.3.6.1.2.1.1.1.0", Opaque({1, 2})),
        VarBind("1.3.6.1.2.1.1.2.0", Oid("1.3.6.1.4.1.9")),
        VarBind("1.3.6.1.2.1.1.5.0", Null()),
        VarBind("1.3.6.1.2.1.1.4.0", Int(-5)),
    });
    int rc = 0;
    Output o = capture([&] { rc = parse(Response(5, binds)); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(o.err, "store_SNMP_var: unknown MIB type:  9\n");
    // Nine bindings go in and eight come out, as the Opaque one is reported and skipped. Both
    // tables skip it together, so an index means the same binding in either: the object
    // identifier, seventh in the answer, is at index 5.
    ASSERT_EQ(snmp_vars.count, 8);
    ASSERT_EQ(snmp_answered.count, 8);
    EXPECT_STREQ(snmp_answered.name[5], "1.3.6.1.2.1.1.2.0");  // the Opaque one left no gap
    // Physical addresses become twelve hex digits: the seventh octet, 99, is dropped here, and
    // shorter values below are filled up with blanks.
    EXPECT_EQ(text(0), "0006291a2b3c");
    EXPECT_EQ(text(1), "            ");
    EXPECT_EQ(text(2), "0a0b0c0d    ");
    EXPECT_EQ(snmp_vars.type[3], SNMP_SYNTAX_ADDRESS);
    // The first octet of an address is the highest: 9, 67, 20, 1 are 09, 43, 14, 01 in hex.
    EXPECT_EQ(number(3), 0x09431401u);
    EXPECT_EQ(number(4), 0xffffffffu);
    EXPECT_EQ(text(5), "1.3.6.1.4.1.9");
    // A null value is stored as empty text and not as a null pointer, so it can be read like any
    // other string.
    EXPECT_EQ(text(6), "");
    EXPECT_EQ(static_cast<int32_t>(number(7)), -5);
    EXPECT_EQ(last_received_SNMP_reqid(), 5);
}

TEST_F(Exchange, ErrorIndexLimitsWhatIsStored) {
    Bytes two = cat({VarBind("1.3.6.1.2.1.1.1.0", Str("a")), VarBind("1.3.6.1.2.1.1.2.0", Str("b"))});
    // The error-index counts from 1 and the bindings before it are stored: index 1 stores none,
    // index 2 below stores one. The return value is the error-status.
    EXPECT_EQ(parse(Response(5, two, 2, 1)), 2);
    EXPECT_EQ(snmp_vars.count, 0);
    EXPECT_EQ(snmp_answered.count, 0);
    EXPECT_EQ(parse(Response(5, two, 5, 2)), 5);
    EXPECT_EQ(snmp_vars.count, 1);
    EXPECT_EQ(parse(Response(5, two, -1, 0)), -1);  // a negative status ends the exchange
}

// An SNMPv2 exception in place of a value reads as noSuchName at its
// position: the bindings before it are stored, it and those after are not.
TEST_F(Exchange, ExceptionReadsAsNoSuchName) {
    const Bytes a = VarBind("1.3.6.1.2.1.1.1.0", Str("a")), c = VarBind("1.3.6.1.2.1.1.3.0", Str("c"));
    for (int which = 0; which < 3; which++) {
        SCOPED_TRACE(which);
        const Bytes binds = cat({a, VarBind("1.3.6.1.2.1.1.2.0", Exception(which)), c});
        // The 2 is the status noSuchName, not the position of the exception: the last case of the
        // loop has its exception in first place and returns 2 as well.
        EXPECT_EQ(parse(Response(5, binds)), 2);
        // The count stays at 1 through repeated calls because each awaited answer replaces the
        // table and does not add to it.
        EXPECT_EQ(snmp_vars.count, 1);
        ASSERT_EQ(snmp_answered.count, 1);
        EXPECT_STREQ(snmp_answered.name[0], "1.3.6.1.2.1.1.1.0");
        // An error the agent gave stands; the bindings still stop before
        // the exception, or before its own error-index when that comes first.
        EXPECT_EQ(parse(Response(5, binds, 5, 3)), 5);
        EXPECT_EQ(snmp_vars.count, 1);
        EXPECT_EQ(parse(Response(5, binds, 5, 1)), 5);
        EXPECT_EQ(snmp_vars.count, 0);
        EXPECT_EQ(parse(Response(5, binds, 5, -1)), 5);   // an index that names no binding
        EXPECT_EQ(snmp_vars.count, 1);
        EXPECT_EQ(parse(Response(5, VarBind("1.3.6.1.2.1.1.1.0", Exception(which)))), 2);
        EXPECT_EQ(snmp_vars.count, 0);
    }
}

TEST_F(Exchange, OtherAnswersAreNotTheAwaitedOne) {
    ASSERT_EQ(parse(Response(5, VarBind("1.3.6.1.2.1.1.1.0", Str("kept")))), 0);
    Output o = capture([&] {
        // A response with another id is passed over silently. The two messages after it have the
        // awaited id but are no responses, and each of them reports a corrupted packet, hence two
        // lines in the check below.
        EXPECT_EQ(parse(Response(4, VarBind("1.3.6.1.2.1.1.1.0", Str("stale")))), -2);
        EXPECT_EQ(parse(Message(0xA0, 5, 0, 0, VarBind("1.3.6.1.2.1.1.1.0", Null()))), -2);
        EXPECT_EQ(parse(Message(0xA3, 5, 0, 0, VarBind("1.3.6.1.2.1.1.1.0", Null()))), -2);
    });
    EXPECT_EQ(o.err, "parse_SNMP_packet:  corrupted packet\nparse_SNMP_packet:  corrupted packet\n");
    // The stale response was still noted as the last one received, while the two messages of the
    // wrong kind, both with id 5, were not.
    EXPECT_EQ(last_received_SNMP_reqid(), 4);
    // A message that is not awaited leaves the table as the last answer filled it.
    ASSERT_EQ(snmp_vars.count, 1);
    EXPECT_EQ(text(0), "kept");
}

TEST_F(Exchange, TrapLines) {
    const std::string ifIndex = "1.3.6.1.2.1.2.2.1.1.2";
    // The second number shown is normally the specific code. With generic 2 or 3 the value of the
    // first binding takes its place, printed unsigned, so 3000000000 does not turn negative. A
    // string there prints as nothing, and without a binding the specific code is back.
    struct {
        int generic, specific;
        Bytes binds;
        const char *shown;
    } cases[] = {
        {2, 9, VarBind(ifIndex, Int(2)), "2"},
        {3, 9, VarBind(ifIndex, Counter(3000000000u)), "3000000000"},
        {5, 9, VarBind(ifIndex, Addr(10, 1, 2, 3)), "9"},
        {2, 9, VarBind(ifIndex, Str("eth0")), ""},
        {2, 9, {}, "9"},
        {6, 17, VarBind(ifIndex, Int(2)), "17"},
        {0, -1, {}, "-1"},
    };
    for (auto &c : cases) {
        int rc = 0;
        Output o = capture([&] { rc = parse(Trap("1.3.6.1.4.1.2.6", Addr(9, 67, 20, 1), c.generic, c.specific,
                                                 0xfffffffeu, c.binds)); });
        // A trap returns the same -2 as an answer that is not awaited, so the caller goes on
        // waiting.
        EXPECT_EQ(rc, -2);
        EXPECT_EQ(o.out, "trap received from [1.3.6.1.4.1.2.6] 9.67.20.1:  (" + std::to_string(c.generic) + "," +
                             c.shown + ") time stamp=4294967294\n");
    }
}

// Datagrams that are not SNMPv1 messages: each is refused with the decoder's
// report, and nothing is read outside the datagram (the sanitizer build
// checks that, each datagram being a buffer of its own exact size).
TEST_F(Exchange, UndecodableDatagrams) {
    Bytes good = Response(5, VarBind("1.3.6.1.2.1.1.1.0", Str("x")));
    // The headers announce more than 2000 octets, so after the cut to SNMP_PACKET_SIZE the outer
    // element runs past the end of its data.
    Bytes oversized = Response(5, VarBind("1.3.6.1.2.1.1.1.0", Str(std::string(2000, 'x'))));
    oversized.resize(SNMP_PACKET_SIZE);  // what a receive of 1024 octets keeps of it
    struct {
        const char *title;
        Bytes in;
        bool element;  // an element is read, but it is no message
    } cases[] = {
        {"empty", {}, false},
        {"truncated", Bytes(good.begin(), good.end() - 1), false},
        {"oversized", oversized, false},
        {"negative length", {0x30, 0x84, 0xff, 0xff, 0xff, 0xff, 0x02, 0x01, 0x00}, false},
        {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, false},
        {"garbage", S("GET / HTTP/1.0\r\n\r\n"), false},
        {"wrongly nested", T(0x30, cat({Int(0), T(0xA2, cat({Int(5), Int(0), Int(0)})), Str("public")})), true},
        {"integer in place of a sequence", Int(5), true},
    };
    for (auto &c : cases) {
        Bytes copy = c.in;  // exact-size heap buffer
        int rc = 0;
        Output o = capture([&] { rc = parse_SNMP_packet(copy.data(), static_cast<int>(copy.size())); });
        EXPECT_EQ(rc, -1) << c.title;
        if (c.element) {
            EXPECT_NE(o.err.find("len="), std::string::npos) << c.title << ": " << o.err;
        } else {
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the report begins with the given text.
            EXPECT_EQ(o.err.rfind("parse_SNMP_packet: cannot parse packet (ps2pe)\n\t", 0), 0u) << c.title << ": "
                                                                                                << o.err;
        }
    }
}

TEST_F(Exchange, CapacitiesAreKept) {
    Bytes binds;
    for (int i = 1; i <= 31; i++) {
        binds = cat({binds, VarBind("1.3.6.1.2.1.2.2.1.1." + std::to_string(i), Int(i))});
    }
    ASSERT_EQ(parse(Response(5, binds)), 0);
    // A full table is no error: parse has returned 0, and both counts stand at the limit.
    EXPECT_EQ(snmp_answered.count, SNMP_MAX_ANSWERED);
    EXPECT_EQ(snmp_vars.count, SNMP_MAX_ANSWERED);

    std::string longName = "1.3.6.1.4.1.2";
    // Each round adds 11 characters to the first 13, so the name ends at 607. The arc 4000000000
    // needs all 32 bits, unsigned.
    while (longName.size() < 600) {
        longName += ".4000000000";
    }
    ASSERT_EQ(parse(Response(5, cat({VarBind(longName, Str(std::string(700, 'y'))),
                                     VarBind("1.3.6.1.2.1.1.1.0", Str(std::string(512, 'z')))}))),
              0);
    // The binding after the oversized one must come out whole in its own slot, which it would not
    // if the first had run over.
    ASSERT_EQ(snmp_vars.count, 2);
    // One place of the name buffer is kept for the closing NUL.
    EXPECT_EQ(strlen(snmp_answered.name[0]), static_cast<size_t>(SNMP_NAME_SIZE - 1));
    EXPECT_EQ(longName.compare(0, SNMP_NAME_SIZE - 1, snmp_answered.name[0]), 0);
    EXPECT_EQ(text(0), std::string(SNMP_MAX_STRING, 'y'));
    EXPECT_EQ(text(1), std::string(SNMP_MAX_STRING, 'z'));
}

TEST_F(Exchange, Printers) {
    // A table row as the table walker stores it: names from the column number.
    set_SNMP_prefix(static_cast<int>(strlen(kIf1)));
    int32_t n = -3;
    uint32_t big = 0x80000000u, addr = 0x0a000001u;
    save_SNMP_var("1.3.6.1.2.1.2.2.1.1.7", SNMP_SYNTAX_NUMBER, &n, 4);
    save_SNMP_var("1.3.6.1.2.1.2.2.1.10.7", SNMP_SYNTAX_COUNTER, &big, 4);
    save_SNMP_var("1.3.6.1.2.1.2.2.1.2.7", SNMP_SYNTAX_STRING, "lo", 2);
    save_SNMP_var("1.3.6.1.2.1.2.2.1.5.7", SNMP_SYNTAX_ADDRESS, &addr, 4);
    save_SNMP_var("1.3.6", SNMP_SYNTAX_NUMBER, &n, 4);  // too short: counted, empty
    // The short name still takes a slot, so later entries keep their places in the row. Code that
    // reads names must expect a null pointer there.
    ASSERT_EQ(snmp_vars.count, 5);
    EXPECT_EQ(snmp_vars.name[4], nullptr);
    EXPECT_STREQ(snmp_vars.name[1], "10.7");

    const char *const labels[] = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10"};
    // Six columns are asked for though five entries are held: the nameless one and the absent one
    // print no text.
    Output o = capture([&] { print_table_row(6); });
    EXPECT_EQ(o.out, "   -3 2147483648       lo        10.0.0.1         \n");
    // Printing a row also empties the table, ready for the next row.
    EXPECT_EQ(snmp_vars.count, 0);

    save_SNMP_var("1.3.6.1.2.1.2.2.1.1.7", SNMP_SYNTAX_NUMBER, &n, 4);
    save_SNMP_var("1.3.6.1.2.1.2.2.1.10.7", SNMP_SYNTAX_TICKS, &big, 4);
    save_SNMP_var("1.3.6", SNMP_SYNTAX_NUMBER, &n, 4);
    save_SNMP_var("1.3.6.1.2.1.2.2.1.5.7", SNMP_SYNTAX_ADDRESS, &addr, 4);
    o = capture([&] { print_labelled_row(4, labels, 10); });
    // The label comes from the column number that starts the stored name, not from the entry's
    // place: 10.7 takes the tenth label although it is the second entry. The nameless entry is
    // left out. Each line starts with its newline, so none follows the last.
    EXPECT_EQ(o.out, "\nL1  -3\nL10  2147483648\nL5  10.0.0.1");
    o = capture([&] { print_labelled_row(4, labels, 10); });
    EXPECT_EQ(o.out, "table empty\n");

    // The table is empty after the rows above, so the label stands alone with one blank.
    o = capture([&] { print_SNMP_var("Memory"); });
    EXPECT_EQ(o.out, "Memory \n");
    // The name below has 17 characters. With the prefix still at 19 it would be too short and be
    // stored without a name.
    set_SNMP_prefix(16);  // as get_SNMP_var sets it for a scalar
    save_SNMP_var("1.3.6.1.2.1.1.3.0", SNMP_SYNTAX_TICKS, &big, 4);
    o = capture([&] { print_SNMP_var("UpTime"); });
    EXPECT_EQ(o.out, "UpTime  2147483648\n");
}
}  // namespace
