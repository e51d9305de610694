// The builders: exact octets of every packet kind, the refusals with their
// messages, the buffer limit, and the hand-over of var-bind lists (the
// sanitizer build reports any list that is leaked or freed twice).
#include "dpi_internal.h"
#include "dpi_test_util.h"

#include <arpa/inet.h>

#include <functional>

namespace {

// Compares what the packet builders produce, octet for octet, and what they print when they
// refuse. Values become var binds through mkDPIset and mkDPIlist, and a builder such as
// mkDPIresponse takes the list over, encodes it and frees it whether or not the packet can be
// built. The builders return a pointer into one shared buffer, so a result must be copied with
// built before the next build. Capture collects the two output streams, while lists that never
// reach a builder are released through a header with fDPIparse.
snmp_dpi_set_packet *number(const char *oid, uint32_t v, int type = SNMP_TYPE_NUMBER) {
    return mkDPIset(oid, type, 4, &v);
}

// The build is kept as a function and run inside the loop. Pointers collected in advance would all
// show the last packet, because the buffer is shared.
struct BuildCase {
    const char *title;
    std::function<unsigned char *()> build;
    Bytes expect;
};

// The first two octets hold the length of what follows them. For the register packet that is 4
// header octets plus 14 characters and a NUL, 19 or 0x13. A plain trap has 4 + 4 + 4 + 1 = 13 or
// 0x0d, where the last octet is the NUL of the empty enterprise.
TEST(DpiBuild, PacketOctets) {
    // big has its top bit set, so counter and ticks must come out as ff ff ff fe without being
    // clipped to a signed range.
    const uint32_t one = 1, big = 0xfffffffe;
    const unsigned char addr[4] = {10, 0, 0, 1};
    const BuildCase cases[] = {
        {"register", [] { return mkDPIregister("1.3.6.1.2.1.1."); },
         cat({{0x00, 0x13, 2, 1, 1, 6}, text("1.3.6.1.2.1.1.")})},
        {"empty response", [] { return mkDPIresponse(0, nullptr); },
         {0x00, 0x05, 2, 1, 1, 5, 0}},
        {"response code keeps its low 8 bits", [] { return mkDPIresponse(0x102, nullptr); },
         {0x00, 0x05, 2, 1, 1, 5, 2}},
        {"trap without binds", [] { return mkDPItrap(6, 1, nullptr); },
         {0x00, 0x0d, 2, 1, 1, 4, 0, 0, 0, 6, 0, 0, 0, 1, 0}},
        {"trap numbers are 32-bit", [] { return mkDPItrap(-1, 0x01020304, nullptr); },
         {0x00, 0x0d, 2, 1, 1, 4, 0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4, 0}},
        {"trape with enterprise", [] { return mkDPItrape(6, 2, nullptr, "1.3.6.1.4.1.2"); },
         packet(4, cat({be32(6), be32(2), text("1.3.6.1.4.1.2")}))},
        {"trape with empty enterprise is a plain trap",
         [] { return mkDPItrape(6, 1, nullptr, ""); },
         {0x00, 0x0d, 2, 1, 1, 4, 0, 0, 0, 6, 0, 0, 0, 1, 0}},
        {"response with every value type",
         [&] {
             snmp_dpi_set_packet *l = mkDPIset("1.1", SNMP_TYPE_NUMBER, 4, &one);
             // The append returns the list's head, so l keeps pointing to the first var bind, and
             // the packet shows the binds in the order they were added.
             l = mkDPIlist(l, "1.2", SNMP_TYPE_INTERNET, 4, addr);
             l = mkDPIlist(l, "1.3", SNMP_TYPE_COUNTER, 4, &big);
             l = mkDPIlist(l, "1.4", SNMP_TYPE_GAUGE, 4, &one);
             l = mkDPIlist(l, "1.5", SNMP_TYPE_TICKS, 4, &big);
             l = mkDPIlist(l, "1.6", SNMP_TYPE_STRING, 2, "ab");
             l = mkDPIlist(l, "1.7", SNMP_TYPE_TEXT, 3, "xyz");
             l = mkDPIlist(l, "1.8", SNMP_TYPE_OBJECT, 3, "1.3");
             // A null value is accepted here because the length is 0; with a length of 3 it is
             // refused, as the refusal cases show.
             l = mkDPIlist(l, "1.9", SNMP_TYPE_EMPTY, 0, nullptr);
             return mkDPIresponse(0, l);
         },
         packet(5, cat({{0},
                        varBind("1.1", 0x81, {0, 0, 0, 1}),
                        varBind("1.2", 0x85, {0x0a, 0, 0, 1}),
                        varBind("1.3", 0x86, {0xff, 0xff, 0xff, 0xfe}),
                        varBind("1.4", 0x87, {0, 0, 0, 1}),
                        varBind("1.5", 0x88, {0xff, 0xff, 0xff, 0xfe}),
                        varBind("1.6", 0x02, {'a', 'b'}),
                        varBind("1.7", 0x00, {'x', 'y', 'z'}),
                        varBind("1.8", 0x03, {'1', '.', '3'}),
                        varBind("1.9", 0x04, {})}))},
        {"trape with binds",
         [] { return mkDPItrape(6, 7, number("1.3.6.1.4.1.2.1.0", 300), "1.3.6.1.4.1.2"); },
         packet(4, cat({be32(6), be32(7), text("1.3.6.1.4.1.2"),
                        varBind("1.3.6.1.4.1.2.1.0", 0x81, be32(300))}))},
        {"GET through the internal builder",
         [] { return mkMIBquery(SNMP_DPI_GET, "1.3.6.1.2.1.1.1.0", nullptr, 0, 0, nullptr); },
         packet(1, text("1.3.6.1.2.1.1.1.0"))},
        {"GET_NEXT carries both texts",
         [] { return mkMIBquery(SNMP_DPI_GET_NEXT, "1.3.6.1.2.1.1", "1.3.6.1.2.1.", 0, 0, nullptr); },
         packet(2, cat({text("1.3.6.1.2.1.1"), text("1.3.6.1.2.1.")}))},
        {"SET of one var bind",
         [&] { return mkMIBquery(SNMP_DPI_SET, "1.3.6.1.2.1.1.5.0", nullptr, SNMP_TYPE_STRING, 2, "ab"); },
         packet(3, varBind("1.3.6.1.2.1.1.5.0", 2, {'a', 'b'}))},
    };
    for (const BuildCase &c : cases) {
        // Copied out at once, since the next case overwrites the buffer.
        const Bytes got = built(c.build());
        EXPECT_EQ(got, c.expect) << c.title << "\n got:    " << hex(got)
                                 << "\n expect: " << hex(c.expect);
    }
}

// Builders of packets and of var binds return different pointer types, so both are held as const
// void *; only null or not null matters here.
struct RefusalCase {
    const char *title;
    std::function<const void *()> build;  // must give NULL
    const char *err;
};

// An empty err means a refusal without a message. Types are compared in full and not by their low
// octet: 0x181 and -127 both end in 0x81, a valid type, and are still refused.
TEST(DpiBuild, RefusalsAndTheirMessages) {
    const RefusalCase cases[] = {
        {"register without trailing dot", [] { return mkDPIregister("1.3.6.1"); }, ""},
        {"register of empty name", [] { return mkDPIregister(""); }, ""},
        {"integer of length 2, list freed all the same",
         [] {
             const uint16_t two = 2;
             snmp_dpi_set_packet *l = mkDPIset("1.1", SNMP_TYPE_STRING, 1, "x");
             // mkDPIlist accepts an integer of length 2; the refusal comes only when the packet is
             // encoded. By then the list belongs to mkDPIresponse, which must free both var binds
             // although it returns null.
             l = mkDPIlist(l, "1.2", SNMP_TYPE_NUMBER, 2, &two);
             return mkDPIresponse(0, l);
         },
         "cDPIset: Invalid packet, integer length 2\n"},
        {"trap with bad integer", [] { return mkDPItrape(1, 2, mkDPIset("1", 0x86, 0, nullptr), "1.3"); },
         "cDPIset: Invalid packet, integer length 0\n"},
        {"set type 1", [] { return (const void *)mkDPIset("1.1", 1, 0, nullptr); },
         "mkDPIset: Unknown SNMP_TYPE: 1\n"},
        {"set type 0x181", [] { return (const void *)mkDPIset("1.1", 0x181, 4, "abcd"); },
         "mkDPIset: Unknown SNMP_TYPE: 385\n"},
        {"list type -127", [] { return (const void *)mkDPIlist(nullptr, "1.1", -127, 0, nullptr); },
         "mkDPIlist: Unknown SNMP_TYPE: -127\n"},
        {"value_len above 65535",
         [] {
             // 65536 is one more than the 16-bit length field of a var bind can hold.
             static unsigned char big[65536];
             return (const void *)mkDPIset("1.1", SNMP_TYPE_STRING, 65536, big);
         },
         "mkDPIset: Invalid value_len: 65536\n"},
        {"negative value_len", [] { return (const void *)mkDPIlist(nullptr, "1", 2, -1, "x"); },
         "mkDPIlist: Invalid value_len: -1\n"},
        {"value missing", [] { return (const void *)mkDPIset("1.1", SNMP_TYPE_STRING, 3, nullptr); },
         "mkDPIset: No value for value_len: 3\n"},
        {"var bind without object id", [] { return mkDPIresponse(0, mkDPIset(nullptr, 2, 1, "x")); }, ""},
        {"internal builder, unknown type",
         [] { return mkMIBquery(SNMP_DPI_RESPONSE, "1.1", nullptr, 0, 0, nullptr); },
         "mkMIBquery: Unknown packet_type: 5\n"},
        {"internal builder, GET_NEXT without group",
         [] { return mkMIBquery(SNMP_DPI_GET_NEXT, "1.1", nullptr, 0, 0, nullptr); }, ""},
        {"internal builder, SET of unknown type",
         [] { return mkMIBquery(SNMP_DPI_SET, "1.1", nullptr, 9, 0, nullptr); },
         "mkDPIset: Unknown SNMP_TYPE: 9\n"},
    };
    for (const RefusalCase &c : cases) {
        Capture cap;
        const void *got = c.build();
        // Taken before the checks, so a failure report from the test framework does not end up in
        // the captured text.
        const Capture::Text t = cap.take();
        EXPECT_EQ(got, nullptr) << c.title;
        EXPECT_EQ(t.err, c.err) << c.title;
        EXPECT_EQ(t.out, "") << c.title;
    }
}

TEST(DpiBuild, RegisterRefusalIsTracedOnlyWithTheSwitchOn) {
    DPIdebug(1);
    Capture cap;
    EXPECT_EQ(mkDPIregister("1.3.6.1"), nullptr);
    EXPECT_EQ(mkDPIregister(""), nullptr);
    const Capture::Text t = cap.take();
    // The switch is global. Left on, it would add trace lines to the output of later tests, which
    // expect none for a refused register.
    DPIdebug(0);
    EXPECT_EQ(t.out,
              "mkDPIregister: missing trailing dot in oid_name 1.3.6.1\n"
              "mkDPIregister: missing trailing dot in oid_name \n");
    EXPECT_EQ(t.err, "");
}

// Headers the exported builders never make reach the encoder's and the
// release's own checks.
TEST(DpiBuild, EncoderRefusesUnknownTypesAndMissingParts) {
    // cDPIpacket does not free a header it refuses, so each header in this test is released by its
    // own fDPIparse call.
    snmp_dpi_hdr *odd = dpiNewHeader(9);
    Capture cap;
    EXPECT_EQ(cDPIpacket(odd), nullptr);
    fDPIparse(odd);
    Capture::Text t = cap.take();
    EXPECT_EQ(t.err, "cDPIpacket: Unknown packet_type: 9\nfDPIparse: Unknown packet_type: 9\n");

    EXPECT_EQ(cDPIpacket(nullptr), nullptr);
    // Relies on the packet types being consecutive numbers from GET to REGISTER. Both the encoder
    // and the release have to cope with a missing body.
    for (int type = SNMP_DPI_GET; type <= SNMP_DPI_REGISTER; type++) {
        snmp_dpi_hdr *bare = dpiNewHeader(type);  // no body
        EXPECT_EQ(cDPIpacket(bare), nullptr) << type;
        fDPIparse(bare);
    }
    snmp_dpi_hdr *get = dpiNewHeader(SNMP_DPI_GET);
    // Zeroed, so the object id is null. It has to come from the heap because fDPIparse releases
    // the body together with the header.
    get->packet_body = calloc(1, sizeof(snmp_dpi_get_packet));  // no object id
    EXPECT_EQ(cDPIpacket(get), nullptr);
    fDPIparse(get);
    // cDPIset reports a refusal as -1, where the packet encoder returns null.
    EXPECT_EQ(cDPIset(nullptr), -1);
}

// A packet that fills the buffer exactly is built; one octet more is refused
// and the next build still works from the buffer's start.
TEST(DpiBuild, BufferLimit) {
    // response: 6 header + 1 code; var bind: "1\0" + type + length = 5
    const int fits = DPI_PACKET_BUFFER_SIZE - 12;
    static unsigned char fill[DPI_PACKET_BUFFER_SIZE];
    memset(fill, 0x5a, sizeof fill);
    unsigned char *p = mkDPIresponse(0, mkDPIset("1", SNMP_TYPE_STRING, fits, fill));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(built(p).size(), (size_t)DPI_PACKET_BUFFER_SIZE);
    // The length is big-endian and does not count its own two octets, hence the buffer size minus
    // 2.
    EXPECT_EQ(p[0] << 8 | p[1], DPI_PACKET_BUFFER_SIZE - 2);
    EXPECT_EQ(mkDPIresponse(0, mkDPIset("1", SNMP_TYPE_STRING, fits + 1, fill)), nullptr);
    static unsigned char largest[65535];
    // 65535 is the largest value a 16-bit length can express, so the limit on a single value and
    // the limit of the buffer are tested apart.
    snmp_dpi_set_packet *vb = mkDPIset("1", SNMP_TYPE_STRING, 65535, largest);
    ASSERT_NE(vb, nullptr);  // the constructor takes the largest length
    EXPECT_EQ(mkDPIresponse(0, vb), nullptr);  // the buffer does not
    snmp_dpi_set_packet *many = nullptr;
    // One var bind takes 16 octets of name, 1 of type, 2 of length and 4 of value, 23 in all. 400
    // of them need 9200 octets, so the sum crosses the limit though no single value is large.
    for (int i = 0; i < 400; i++) {
        many = mkDPIlist(many, "1.3.6.1.4.1.2.3", SNMP_TYPE_NUMBER, 4, &i);
    }
    EXPECT_EQ(mkDPItrap(6, 1, many), nullptr);
    // A refused build must leave no trace in the buffer position; this packet has to start at the
    // front again.
    EXPECT_EQ(built(mkDPIresponse(0, nullptr)), (Bytes{0, 5, 2, 1, 1, 5, 0}));
}

TEST(DpiBuild, BuildsShareTheOneBuffer) {
    unsigned char *first = mkDPIregister("1.3.6.1.4.1.2.");
    // A copy is needed because first itself will show the second packet after the next build.
    const Bytes kept = built(first);
    unsigned char *second = mkDPIresponse(2, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(built(first), kept);
    EXPECT_EQ(built(first), (Bytes{0, 5, 2, 1, 1, 5, 2}));
}

TEST(DpiBuild, ListAppendsAtTheEndAndCopies) {
    char oid[] = "1.1";
    const uint32_t v = 7;
    snmp_dpi_set_packet *head = mkDPIset(oid, SNMP_TYPE_GAUGE, 4, &v);
    ASSERT_NE(head, nullptr);
    // Appending returns the head it was given, not the new element.
    EXPECT_EQ(mkDPIlist(head, "1.2", SNMP_TYPE_STRING, 1, "b"), head);
    EXPECT_EQ(mkDPIlist(head, "1.3", SNMP_TYPE_STRING, 1, "c"), head);
    EXPECT_EQ(mkDPIlist(head, "1.4", SNMP_TYPE_EMPTY, 0, nullptr), head);
    oid[2] = '9';  // the list holds its own copies
    const char *expect[] = {"1.1", "1.2", "1.3", "1.4"};
    int n = 0;
    for (snmp_dpi_set_packet *vb = head; vb != nullptr; vb = vb->next, n++) {
        // Stops before expect is read past its four entries if the list is longer than it should
        // be.
        ASSERT_LT(n, 4);
        EXPECT_STREQ(vb->object_id, expect[n]);
    }
    EXPECT_EQ(n, 4);
    EXPECT_EQ(head->value_len, 4);
    // The value is kept in the machine's own byte order; it is turned to big-endian only when the
    // packet is encoded.
    EXPECT_EQ(*reinterpret_cast<uint32_t *>(head->value), 7u);
    EXPECT_EQ(head->next->next->next->value, nullptr);
    // A failed append leaves the list as it was, still the caller's.
    Capture cap;
    // Null is returned although the list still exists. A caller that assigns the result straight
    // to its only head pointer loses the list on failure.
    EXPECT_EQ(mkDPIlist(head, "1.5", 1, 0, nullptr), nullptr);
    cap.take();
    EXPECT_EQ(head->next->next->next->next, nullptr);
    // A list never handed to a builder is freed through a header.
    snmp_dpi_hdr *hdr = dpiNewHeader(SNMP_DPI_SET);
    // From here the header owns the list, so head must not be used after fDPIparse.
    hdr->packet_body = head;
    fDPIparse(hdr);
    fDPIparse(nullptr);
}

// Numbers are converted when encoded, addresses are copied unchanged. A caller must therefore pass
// an address in network order already: 0x0a000001 as a number and htonl(0x0a000001) as an address
// both give 0a 00 00 01.
TEST(DpiBuild, IntegersAreWrittenBigEndianAddressesAsStored) {
    const uint32_t host = 0x0a000001;
    const uint32_t net = htonl(0x0a000001);
    EXPECT_EQ(built(mkDPIresponse(0, mkDPIset("1", SNMP_TYPE_NUMBER, 4, &host))),
              packet(5, cat({{0}, varBind("1", 0x81, {0x0a, 0, 0, 1})})));
    EXPECT_EQ(built(mkDPIresponse(0, mkDPIset("1", SNMP_TYPE_INTERNET, 4, &net))),
              packet(5, cat({{0}, varBind("1", 0x85, {0x0a, 0, 0, 1})})));
}

}  // namespace
