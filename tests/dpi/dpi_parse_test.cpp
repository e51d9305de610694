// The parser: the level check, each body kind, integer conversion, the
// refusals (including packets that lie about their contents), and the trace,
// compared octet for octet.
#include "dpi_internal.h"
#include "dpi_test_util.h"

#include <memory>

namespace {

// Feeds hand-written packets to pDPIpacket and checks the record, the error text and the trace it
// produces. Hdr owns a record and releases it through fDPIparse, so pointers taken from a record
// die when its Hdr is reassigned or leaves scope. A packet refused at its header gives a null Hdr,
// while one refused in its body gives a header whose packet_body is null. The trace switch set by
// DPIdebug outlives a test, so tests that turn it on turn it off again for the others, which
// expect silence.
struct HdrDeleter {
    void operator()(snmp_dpi_hdr *h) const { fDPIparse(h); }
};
using Hdr = std::unique_ptr<snmp_dpi_hdr, HdrDeleter>;

// Parses a copy of the packet in a heap block of exactly its size, so any read
// past it is caught by the sanitizer build.
Hdr parse(const Bytes &b) {
    std::unique_ptr<unsigned char[]> copy(new unsigned char[b.size()]);
    memcpy(copy.get(), b.data(), b.size());
    // The copy is freed on return, so the record must hold its own copies of texts and values; a
    // pointer into the packet would dangle in the tests that read them afterwards.
    return Hdr(pDPIpacket(copy.get()));
}

// The cast is unchecked: h must be non-null and hold a SET, or the body is read as the wrong type.
// A refused body comes back as null.
snmp_dpi_set_packet *setList(const Hdr &h) {
    return static_cast<snmp_dpi_set_packet *>(h->packet_body);
}

// The length field is 27: 4 for version and type, 18 for the oid with its NUL, 3 for type and
// length, 2 for the value. It is parsed with the trace on and with it off.
const Bytes kSetAb = packet(3, varBind("1.3.6.1.2.1.1.5.0", 2, {'a', 'b'}));

TEST(DpiParse, LevelCheck) {
    // Only 2.1 is accepted, with release 0 or 1. Each row that is refused differs from an accepted
    // one in a single number, so each comparison is tested by itself.
    struct Case {
        unsigned major, minor, release;
        bool accepted;
    } const cases[] = {
        {2, 1, 0, true},  {2, 1, 1, true},  {2, 0, 1, false},
        {2, 1, 2, false}, {3, 1, 1, false}, {1, 1, 1, false},
    };
    for (const Case &c : cases) {
        Hdr h = parse(packet(c.major, c.minor, c.release, 1, text("1.3.6")));
        EXPECT_EQ(h != nullptr, c.accepted) << c.major << c.minor << c.release;
        if (h) {
            EXPECT_EQ(h->proto_major, 2);
            EXPECT_EQ(h->proto_minor, 1);
            // The release is kept as sent, not normalised, because trap bodies are laid out
            // differently in release 0 and release 1.
            EXPECT_EQ(h->proto_release, c.release);
            EXPECT_EQ(h->packet_type, 1);
        }
    }
}

// Packets whose header is read but whose body is refused, or that are
// refused whole. 'body' tells whether packet_body must be set.
TEST(DpiParse, BodyRefusals) {
    // The order of checks matters in two rows. An integer of stated length 2 with no octets left
    // is reported as a bad integer length, not as truncated, so the type's length rule comes
    // before the bounds check. A length field of 0 arrives in a block of two octets, so the parser
    // must refuse it before reading any version octet.
    struct Case {
        const char *title;
        Bytes in;
        bool header;
        bool body;
        // The exact error text, empty where the refusal is silent: unknown types, an empty SET and
        // a length field below 4. REGISTER errors carry the name pDPIget because both types share
        // that body reader.
        const char *err;
    } const cases[] = {
        {"type 7", packet(7, text("1.3")), true, false, ""},
        {"type 0", packet(0, {}), true, false, ""},
        {"SET with empty body", packet(3, {}), true, false, ""},
        {"SET integer of length 2", packet(3, varBind("1.1", 0x81, {0, 1})), true, false,
         "pDPIset: Invalid packet, integer length 2\n"},
        {"SET integer of length 2 at the packet's end",
         packet(3, cat({text("1.1"), {0x81, 0, 2}})), true, false,
         "pDPIset: Invalid packet, integer length 2\n"},
        {"SET second bind bad, first freed",
         packet(3, cat({varBind("1.1", 2, {'x'}), varBind("1.2", 0x88, {1, 2, 3, 4, 5})})), true,
         false, "pDPIset: Invalid packet, integer length 5\n"},
        {"GET text without NUL", packet(1, {'1', '.', '3'}), true, false,
         "pDPIget: Invalid packet, truncated\n"},
        {"GET with empty body", packet(1, {}), true, false, "pDPIget: Invalid packet, truncated\n"},
        {"REGISTER without NUL", packet(6, {'1', '.'}), true, false,
         "pDPIget: Invalid packet, truncated\n"},
        {"GET_NEXT without group", packet(2, text("1.3")), true, false,
         "pDPInext: Invalid packet, truncated\n"},
        {"SET value past the end", packet(3, cat({text("1.1"), {2, 0, 9, 'a', 'b'}})), true,
         false, "pDPIset: Invalid packet, truncated\n"},
        {"SET length field cut", packet(3, cat({text("1.1"), {2, 0}})), true, false,
         "pDPIset: Invalid packet, truncated\n"},
        {"SET oid without NUL", packet(3, {'1', '.', '1'}), true, false,
         "pDPIset: Invalid packet, truncated\n"},
        {"TRAP release 1 too short", packet(4, {0, 0, 0, 6, 0, 0}), true, false,
         "pDPItrap: Invalid packet, truncated\n"},
        {"TRAP release 1 enterprise without NUL", packet(4, cat({be32(6), be32(1), {'1'}})), true,
         false, "pDPItrap: Invalid packet, truncated\n"},
        {"TRAP release 0 too short", packet(2, 1, 0, 4, {6}), true, false,
         "pDPItrap: Invalid packet, truncated\n"},
        {"RESPONSE empty", packet(5, {}), true, false, "pDPIresponse: Invalid packet, truncated\n"},
        {"length field below the header", {0x00, 0x03, 2, 1, 1, 1, '1', 0}, false, false, ""},
        {"length field 0", {0x00, 0x00}, false, false, ""},
    };
    for (const Case &c : cases) {
        Capture cap;
        Hdr h = parse(c.in);
        // Taken before the first expectation, so that only the parser's own output is compared.
        const Capture::Text t = cap.take();
        EXPECT_EQ(h != nullptr, c.header) << c.title;
        if (h) {
            EXPECT_EQ(h->packet_body != nullptr, c.body) << c.title;
        }
        EXPECT_EQ(t.err, c.err) << c.title;
        // The trace is off here, so even a refusal must leave standard output empty.
        EXPECT_EQ(t.out, "") << c.title;
    }
}

// The stated length bounds every read: octets after it are never looked at,
// even when they would complete a text.
TEST(DpiParse, ReadsOnlyTheStatedLength) {
    // The stated length drops from 10 (4 plus six octets of text) to 9. The NUL is still inside
    // the heap block, so the sanitizer would not notice a read of it; the null body is what proves
    // the bound.
    Bytes b = packet(1, text("1.3.6"));
    b[1] -= 1;  // the NUL now lies outside the packet
    Capture cap;
    Hdr h = parse(b);
    cap.take();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->packet_body, nullptr);

    // A var bind list stops exactly at the end; a trailing extra bind outside
    // the stated length is not read.
    Bytes two = packet(3, cat({varBind("1.1", 2, {'x'}), varBind("1.2", 2, {'y'})}));
    // The second bind takes 8 octets (4 of oid, 3 of type and length, 1 of value), so the length
    // goes from 20 to 12. Changing the low octet alone is enough because nothing is borrowed from
    // the high one.
    two[1] -= (unsigned char)varBind("1.2", 2, {'y'}).size();
    h = parse(two);
    ASSERT_TRUE(h);
    ASSERT_NE(setList(h), nullptr);
    EXPECT_EQ(setList(h)->next, nullptr);
}

TEST(DpiParse, GetNextAndRegister) {
    // On the wire the object comes first and the group second; swapped fields would show because
    // only the group ends in a dot.
    Hdr h = parse(packet(2, cat({text("1.3.6.1.2.1.1"), text("1.3.6.1.2.1.")})));
    ASSERT_TRUE(h && h->packet_body);
    auto *next = static_cast<snmp_dpi_next_packet *>(h->packet_body);
    EXPECT_STREQ(next->object_id, "1.3.6.1.2.1.1");
    EXPECT_STREQ(next->group_id, "1.3.6.1.2.1.");
    h = parse(packet(6, text("1.3.6.1.4.1.2.")));
    ASSERT_TRUE(h && h->packet_body);
    // REGISTER is read into the same one-text record as GET.
    EXPECT_STREQ(static_cast<snmp_dpi_get_packet *>(h->packet_body)->object_id, "1.3.6.1.4.1.2.");
}

TEST(DpiParse, SetChainInOrderWithConvertedValues) {
    Hdr h = parse(packet(3, cat({varBind("1.1", 0x81, {0xff, 0xff, 0xff, 0xff}),
                                 varBind("1.2", 0x85, {0x0a, 0, 0, 1}),
                                 varBind("1.3", 0x86, {0x01, 0x02, 0x03, 0x04}),
                                 varBind("1.4", 0x04, {})})));
    ASSERT_TRUE(h);
    snmp_dpi_set_packet *vb = setList(h);
    ASSERT_NE(vb, nullptr);
    int32_t n;
    // The value is a plain octet pointer, so it is copied out instead of being read through a
    // cast, which could be misaligned. All ones give -1 in either byte order; the order itself is
    // proved by the third bind.
    memcpy(&n, vb->value, 4);
    EXPECT_EQ(n, -1);
    EXPECT_STREQ(vb->object_id, "1.1");
    vb = vb->next;
    ASSERT_NE(vb, nullptr);
    // Type 0x85 also has four octets but is not converted: it stays in wire order.
    EXPECT_EQ(Bytes(vb->value, vb->value + 4), (Bytes{0x0a, 0, 0, 1}));
    vb = vb->next;
    ASSERT_NE(vb, nullptr);
    uint32_t u;
    memcpy(&u, vb->value, 4);
    // Octets 01 02 03 04 become the host integer 0x01020304, whatever the host's byte order.
    EXPECT_EQ(u, 0x01020304u);
    vb = vb->next;
    ASSERT_NE(vb, nullptr);
    EXPECT_STREQ(vb->object_id, "1.4");
    EXPECT_EQ(vb->value_len, 0);
    // A zero-length value is a null pointer, not an empty block, so users must look at value_len
    // before reading.
    EXPECT_EQ(vb->value, nullptr);
    EXPECT_EQ(vb->next, nullptr);
}

TEST(DpiParse, Traps) {
    // release 0: one-octet numbers, then the binds
    Hdr h = parse(packet(2, 1, 0, 4, cat({{6, 1}, varBind("1.1", 2, {'z'})})));
    ASSERT_TRUE(h && h->packet_body);
    auto *trap = static_cast<snmp_dpi_trap_packet *>(h->packet_body);
    EXPECT_EQ(trap->generic, 6u);
    EXPECT_EQ(trap->specific, 1u);
    // Release 0 has no enterprise field: the binds follow directly after the two octets.
    EXPECT_EQ(trap->enterprise, nullptr);
    ASSERT_NE(trap->info, nullptr);
    EXPECT_STREQ(trap->info->object_id, "1.1");

    // Release 1 sends both numbers as four octets, followed by a text that must be there even when
    // empty. Reassigning h frees the first record, so trap has to be fetched again before use.
    h = parse(packet(4, cat({be32(0xfffffffe), be32(1), text("")})));
    ASSERT_TRUE(h && h->packet_body);
    trap = static_cast<snmp_dpi_trap_packet *>(h->packet_body);
    EXPECT_EQ(trap->generic, 0xfffffffeu);
    // An empty enterprise text is stored as null, so a user sees the same thing as with a release
    // 0 trap.
    EXPECT_EQ(trap->enterprise, nullptr);
    EXPECT_EQ(trap->info, nullptr);

    // a bad list leaves the trap record with an empty list
    Capture cap;
    // Type 0x87 needs four octets and gets one. Unlike a SET, where a bad bind costs the whole
    // body, the trap keeps its numbers and enterprise. The capture holds back the error line this
    // causes.
    h = parse(packet(4, cat({be32(6), be32(3), text("1.3.6.1.4.1.2"), varBind("1", 0x87, {1})})));
    cap.take();
    ASSERT_TRUE(h && h->packet_body);
    trap = static_cast<snmp_dpi_trap_packet *>(h->packet_body);
    EXPECT_STREQ(trap->enterprise, "1.3.6.1.4.1.2");
    EXPECT_EQ(trap->info, nullptr);
}

// What the builders make, the parser reads back.
TEST(DpiParse, ReadsBuiltPackets) {
    const uint32_t ticks = 123456;
    // mkDPIlist appends and returns the head, so the ticks bind comes first, and the response
    // builder takes the finished list over.
    Hdr h = parse(built(mkDPIresponse(
        3, mkDPIlist(mkDPIset("1.3.6.1.2.1.1.3.0", SNMP_TYPE_TICKS, 4, &ticks), "1.3.6.1.2.1.1.5.0",
                     SNMP_TYPE_TEXT, 4, "host"))));
    ASSERT_TRUE(h && h->packet_body);
    EXPECT_EQ(h->packet_type, SNMP_DPI_RESPONSE);
    auto *resp = static_cast<snmp_dpi_resp_packet *>(h->packet_body);
    EXPECT_EQ(resp->ret_code, 3);
    ASSERT_NE(resp->ret_data, nullptr);
    uint32_t v;
    memcpy(&v, resp->ret_data->value, 4);
    // Equality needs both directions to agree: the builder writes the number in network order and
    // the parser turns it back into host order.
    EXPECT_EQ(v, ticks);
    ASSERT_NE(resp->ret_data->next, nullptr);
    // Compared by length, since value_len is 4 and counts no terminator.
    EXPECT_EQ(Bytes(resp->ret_data->next->value, resp->ret_data->next->value + 4),
              (Bytes{'h', 'o', 's', 't'}));
}

struct TraceCase {
    const char *title;
    Bytes in;
    const char *out;
};

TEST(DpiParse, TraceOutput) {
    // A refused level still prints its header line before the refusal. GET_NEXT prints the group
    // first although it comes second on the wire. In the integers row, all ones print as -1 for
    // type 0x81 and as 4294967295 for 0x86. Type 0x85 keeps its wire octets 0a 00 00 01, which a
    // little-endian host prints as 0x100000a, or 16777226, so that expected line depends on the
    // host.
    const TraceCase cases[] = {
        {"set of a text", kSetAb,
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_SET\n"
         "pDPIset: oid=1.3.6.1.2.1.1.5.0, type='02'H, value_len=2\n"
         "         value='6162'H\n"},
        {"refused level", packet(2, 0, 1, 3, {}),
         "pDPIpacket: Major=2, Minor=0, Release=1, Type=SNMP_DPI_SET\n"
         "pDPIpacket: No support for this level of DPI\n"},
        {"unknown types", packet(7, {}), "pDPIpacket: Major=2, Minor=1, Release=1, Type=Unknown\n"},
        {"type 0", packet(0, {}), "pDPIpacket: Major=2, Minor=1, Release=1, Type=Unknown\n"},
        {"type 255", packet(2, 1, 0, 255, {}),
         "pDPIpacket: Major=2, Minor=1, Release=0, Type=Unknown\n"},
        {"get", packet(1, text("1.3.6.1.2.1.1.1.0")),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET\n"
         "pDPIget: oid=1.3.6.1.2.1.1.1.0\n"},
        {"register", packet(6, text("1.3.6.1.4.1.2.")),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_REGISTER\n"
         "pDPIget: oid=1.3.6.1.4.1.2.\n"},
        {"get next, group first", packet(2, cat({text("1.3.6.1.2.1.1"), text("1.3.6.1.2.1.")})),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_GET_NEXT\n"
         "pDPInext: group_id=1.3.6.1.2.1., oid=1.3.6.1.2.1.1\n"},
        {"integers",
         packet(3, cat({varBind("1.1", 0x81, {0xff, 0xff, 0xff, 0xff}),
                        varBind("1.2", 0x86, {0xff, 0xff, 0xff, 0xff}),
                        varBind("1.3", 0x85, {0x0a, 0, 0, 1}), varBind("1.4", 4, {})})),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_SET\n"
         "pDPIset: oid=1.1, type='81'H, value_len=4\n"
         "         value=-1 [0xffffffff]\n"
         "pDPIset: oid=1.2, type='86'H, value_len=4\n"
         "         value=4294967295 [0xffffffff]\n"
         "pDPIset: oid=1.3, type='85'H, value_len=4\n"
         "         value=16777226 [0x100000a]\n"
         "pDPIset: oid=1.4, type='04'H, value_len=0\n"
         "         value=''H\n"},
        {"trap release 0", packet(2, 1, 0, 4, {6, 200}),
         "pDPIpacket: Major=2, Minor=1, Release=0, Type=SNMP_DPI_TRAP\n"
         "pDPItrap: generic=6 [0x6], specific=200 [0xc8]\n"},
        {"trap release 1 with enterprise",
         packet(4, cat({be32(6), be32(0xffffffff), text("1.3.6.1.4.1.2"),
                        varBind("1.5", 0x88, {0, 0, 1, 0})})),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_TRAP\n"
         "pDPItrap: generic=6 [0x6], specific=4294967295 [0xffffffff], enterpise=1.3.6.1.4.1.2\n"
         "pDPIset: oid=1.5, type='88'H, value_len=4\n"
         "         value=256 [0x100]\n"},
        {"trap release 1 without enterprise", packet(4, cat({be32(1), be32(0), text("")})),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_TRAP\n"
         "pDPItrap: generic=1 [0x1], specific=0 [0x0], no enterprise specified\n"},
        {"response", packet(5, cat({{2}, varBind("1.6", 2, {0x00, 0xab})})),
         "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_RESPONSE\n"
         "pDPIresponse: ret_code=2\n"
         "pDPIset: oid=1.6, type='02'H, value_len=2\n"
         "         value='00ab'H\n"},
    };
    for (const TraceCase &c : cases) {
        DPIdebug(1);
        Capture cap;
        Hdr h = parse(c.in);
        const Capture::Text t = cap.take();
        // Switched off before the expectations, none of which ends the loop early, so the switch
        // cannot stay on for later tests.
        DPIdebug(0);
        EXPECT_EQ(t.out, c.out) << c.title;
        EXPECT_EQ(t.err, "") << c.title;
    }
}

// Trace and error lines sent to one file keep the order they were made in,
// although standard output is buffered there and standard error is not.
TEST(DpiParse, TraceAndErrorsKeepTheirOrderInOneFile) {
    // Text still buffered from earlier must go to the real streams now, or it would land in the
    // file and spoil the comparison.
    fflush(stdout);
    fflush(stderr);
    char tmpl[] = "/tmp/dpiorder-XXXXXX";
    const int file = mkstemp(tmpl);
    ASSERT_GE(file, 0);
    // The open descriptor keeps the file alive, so nothing is left behind in /tmp however the test
    // ends.
    unlink(tmpl);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(file, 1);
    // Both streams are duplicates of one descriptor and share its offset, so their writes follow
    // each other instead of overwriting.
    dup2(file, 2);
    DPIdebug(1);
    {
        // The first bind is traced and the second fails on its length, so a trace line must come
        // before an error line. The trace waits in a buffer while standard error is written at
        // once, so the order holds only if the parser flushes standard output before it reports
        // the error.
        Hdr h = parse(packet(3, cat({varBind("1.1", 2, {'x'}), varBind("1.2", 0x81, {0, 1})})));
        // An ASSERT here would return with both streams still pointing at the file.
        EXPECT_TRUE(h);
    }
    DPIdebug(0);
    // Must come before the streams are restored, or trace text still buffered would go to the real
    // output and be missing from the file.
    fflush(stdout);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::string all;
    char buf[512];
    ssize_t n;
    // The shared offset stands at the end after the writes, so pread is given its own, starting at
    // 0.
    for (off_t off = 0; (n = pread(file, buf, sizeof buf, off)) > 0; off += n) {
        all.append(buf, (size_t)n);
    }
    close(file);
    EXPECT_EQ(all,
              "pDPIpacket: Major=2, Minor=1, Release=1, Type=SNMP_DPI_SET\n"
              "pDPIset: oid=1.1, type='02'H, value_len=1\n"
              "         value='78'H\n"
              "pDPIset: Invalid packet, integer length 2\n");
}

TEST(DpiParse, SilentWithTheSwitchOff) {
    Capture cap;
    Hdr a = parse(kSetAb);
    // Level 3.1 is refused without a word on either stream, so the null record is the caller's
    // only sign of it.
    Hdr b = parse(packet(3, 1, 1, 3, {}));
    const Capture::Text t = cap.take();
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_EQ(t.out, "");
    EXPECT_EQ(t.err, "");
}

}  // namespace
