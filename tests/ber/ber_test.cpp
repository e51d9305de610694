// The BER layer against tables of byte vectors: messages that must decode
// (and re-encode to the same octets), datagrams that must be refused, every
// truncation of a good message, and the text and chain helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "octets.h"
#include "orvane/ber.h"

namespace {
// The first octet packs two arcs as 40 * 1 + 3 = 43, which is 0x2b; the other arcs here are below
// 128 and take one octet each.
const Bytes kSysDescrOid = {0x2b, 6, 1, 2, 1, 1, 1, 0};  // 1.3.6.1.2.1.1.1.0
Bytes vb(const Bytes &oid, const Bytes &value) { return T(0x30, cat({T(0x06, oid), value})); }
// The three integers are given as raw contents octets, not as numbers, so that a case can write an
// empty, padded or oversized one. A trap has other members and is put together by hand in
// decodeCases.
Bytes pdu(unsigned char tag, const Bytes &reqid, const Bytes &status, const Bytes &index, const Bytes &binds) {
    return T(tag, cat({T(0x02, reqid), T(0x02, status), T(0x02, index), T(0x30, binds)}));
}
Bytes message(const Bytes &pdus) { return T(0x30, cat({T(0x02, {0}), T(0x04, S("public")), pdus})); }
Bytes response(const Bytes &binds) { return message(pdu(0xA2, {0x12, 0x34}, {0}, {0}, binds)); }

// Reads one element and decodes it; the message or NULL.
SnmpMessage *decode(const Bytes &in, int *psErr = nullptr) {
    OvPs *ps = ps_alloc(str_open);
    EXPECT_NE(ps, nullptr);
    // An empty vector may give a null data pointer; setup still has to succeed with length 0, so
    // that the failure comes from reading.
    EXPECT_EQ(str_setup(ps, const_cast<unsigned char *>(in.data()), in.size(), 1), OV_BER_OK);
    OvPe *pe = ps2pe(ps);
    // The error has to be fetched before ps_free releases the stream that holds it. It tells of
    // reading only: a refusal by decode_SNMP_Message further down does not show in it.
    if (psErr != nullptr) {
        *psErr = ps->ps_errno;
    }
    ps_free(ps);
    SnmpMessage *msg = nullptr;
    if (pe != nullptr && decode_SNMP_Message(pe, &msg) != OV_BER_OK) {
        msg = nullptr;
    }
    // pe is NULL here when reading failed, so this relies on pe_free taking NULL. For a good
    // message the tree goes away before the caller looks at the result, so the message must not
    // point into it.
    pe_free(pe);
    return msg;
}

// Gives an empty vector when encoding fails. DecodeTable then reports a mismatch, because none of
// its accepted cases expects empty output.
Bytes encode(const SnmpMessage *msg) {
    OvPe *pe = nullptr;
    if (encode_SNMP_Message(&pe, msg) != OV_BER_OK) {
        return {};
    }
    // ps_get_abs gives the size of the whole encoding, outer header included, so the buffer has
    // exactly the room pe2ps needs.
    Bytes out(ps_get_abs(pe));
    OvPs *ps = ps_alloc(str_open);
    str_setup(ps, out.data(), out.size(), 1);
    EXPECT_EQ(pe2ps(ps, pe), OV_BER_OK);
    ps_free(ps);
    pe_free(pe);
    return out;
}

// A refused case leaves reencoded unused. An accepted one is decoded, encoded again and compared;
// reencoded is filled in only where the encoder's form differs from the input.
struct DecodeCase {
    const char *title;
    Bytes input;
    bool mustFail;
    Bytes reencoded;  // empty: the input itself
};

// The get-response with every syntax has to stay first: two tests below take it as
// decodeCases()[0].
std::vector<DecodeCase> decodeCases() {
    // DecodedValuesKeepTheirRange walks these nine by position and expects offsets 1 to 9, so
    // their order matters. BER integers are signed, so Counter 2^32-1 needs a leading zero octet:
    // ff alone would be -1. The arc 81 00 is 1 * 128 + 0 = 128.
    const Bytes allSyntaxes = cat({
        vb(kSysDescrOid, T(0x02, {0x80, 0, 0, 0})),            // INTEGER -2^31
        vb(kSysDescrOid, T(0x04, S("hello"))),                  // OCTET STRING
        vb(kSysDescrOid, T(0x06, {0x2b, 6, 1, 4, 1, 0x81, 0x00})),  // OID with a two-octet arc
        vb(kSysDescrOid, T(0x05, {})),                          // NULL
        vb(kSysDescrOid, T(0x40, {9, 67, 20, 1})),              // IpAddress
        vb(kSysDescrOid, T(0x41, {0x00, 0xff, 0xff, 0xff, 0xff})),  // Counter 2^32-1
        vb(kSysDescrOid, T(0x42, {0})),                         // Gauge 0
        vb(kSysDescrOid, T(0x43, {0x00, 0x80, 0, 0, 0})),       // TimeTicks 2^31
        vb(kSysDescrOid, T(0x44, {1, 2, 3})),                   // Opaque
    });
    // A trap carries enterprise, agent address, generic and specific trap numbers and a time stamp
    // in place of the request-id and error fields. The time stamp 01 00 is 256.
    const Bytes trap = T(0xA4, cat({T(0x06, {0x2b, 6, 1, 4, 1, 2}), T(0x40, {127, 0, 0, 1}), T(0x02, {2}),
                                    T(0x02, {0}), T(0x43, {0x01, 0x00}),
                                    T(0x30, vb(kSysDescrOid, T(0x02, {7})))}));
    // response({}) starts 30 19, as its contents are 25 octets. Putting 81 between the tag and
    // that length octet gives 30 81 19, the same length in long form.
    const Bytes longLen = [] {  // 0x81 form for a short length is BER, re-encoded short
        Bytes m = response({});
        Bytes out{0x30, 0x81};
        out.insert(out.end(), m.begin() + 1, m.end());
        return out;
    }();
    // Sixteen constructed wrappers around one primitive string. The message, PDU, binding list and
    // binding lie outside them, so the innermost string sits at level 21.
    Bytes deep = T(0x04, S("x"));
    for (int i = 0; i < 16; i++) {
        deep = T(0x24, deep);
    }
    // Many cases sit right at a limit. 00 80 00 00 00 is 2^31, too big for the signed request-id
    // but good as TimeTicks. Ticks 01 00 00 00 00 are 2^32, one too many. In the arc 90 80 80 80
    // 00 the first octet gives 16 * 2^28 = 2^32, again one past the range. The counter ff 7f ff ff
    // ff is -2^31 - 1, just below the lowest value accepted. Bit 0x20 of a tag marks a constructed
    // element, hence 24 against 04 and A2 against 82.
    return {
        {"get-response with every syntax", response(allSyntaxes), false, {}},
        {"get-request", message(pdu(0xA0, {1}, {0}, {0}, vb(kSysDescrOid, T(0x05, {})))), false, {}},
        {"get-next-request, negative id", message(pdu(0xA1, {0xff}, {0}, {0}, {})), false, {}},
        {"set-request", message(pdu(0xA3, {1}, {0}, {0}, vb(kSysDescrOid, T(0x02, {1})))), false, {}},
        {"trap", message(trap), false, {}},
        {"long-form length", longLen, false, response({})},
        {"constructed octet string", response(vb(kSysDescrOid, T(0x24, cat({T(0x04, S("ab")), T(0x04, S("c"))})))),
         false, response(vb(kSysDescrOid, T(0x04, S("abc"))))},
        {"error-status 5 and negative", message(pdu(0xA2, {1}, {5}, {1}, {})), false, {}},
        // SNMPv2 exceptions in place of a value: read in a GetResponse only.
        {"get-response with the three exceptions",
         response(cat({vb(kSysDescrOid, T(0x80, {})), vb(kSysDescrOid, T(0x81, {})), vb(kSysDescrOid, T(0x82, {}))})),
         false, {}},
        {"exception with contents", response(vb(kSysDescrOid, T(0x82, {0}))), true, {}},
        {"constructed exception", response(vb(kSysDescrOid, T(0xA2, {}))), true, {}},
        {"context tag [3] as a value", response(vb(kSysDescrOid, T(0x83, {}))), true, {}},
        {"exception in a get-request", message(pdu(0xA0, {1}, {0}, {0}, vb(kSysDescrOid, T(0x80, {})))), true, {}},
        {"exception in a trap",
         message(T(0xA4, cat({T(0x06, {0x2b, 6}), T(0x40, {1, 2, 3, 4}), T(0x02, {2}), T(0x02, {0}), T(0x43, {0}),
                              T(0x30, vb(kSysDescrOid, T(0x82, {})))}))),
         true, {}},
        {"negative error-status", message(pdu(0xA2, {1}, {0xff}, {0}, {})), false, {}},

        {"empty datagram", {}, true, {}},
        {"garbage", S("GET / HTTP/1.0\r\n\r\n"), true, {}},
        {"length past the end", {0x30, 0x7f, 0x02, 0x01, 0x00}, true, {}},
        {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, true, {}},
        {"five length octets", {0x30, 0x85, 0, 0, 0, 0, 3, 2, 1, 0}, true, {}},
        {"huge (negative) length", {0x30, 0x84, 0xff, 0xff, 0xff, 0xfe, 2, 1, 0}, true, {}},
        {"reserved length octet", {0x30, 0xff, 2, 1, 0}, true, {}},
        {"high tag number", {0x3f, 0x81, 0x00, 0x00}, true, {}},
        {"member longer than its parent", {0x30, 0x03, 0x02, 0x05, 0x00}, true, {}},
        {"request-id of five octets", message(pdu(0xA2, {1, 0, 0, 0, 0}, {0}, {0}, {})), true, {}},
        // Integers with redundant leading octets, as some agents write them,
        // are read by value and re-encoded in the shortest form.
        {"padded integers", message(pdu(0xA2, {0, 0, 0, 0, 1}, {0xff, 0xff}, {0, 0, 0, 0}, {})), false,
         message(pdu(0xA2, {1}, {0xff}, {0}, {}))},
        {"padded request-id of 2^31", message(pdu(0xA2, {0, 0x80, 0, 0, 0}, {0}, {0}, {})), true, {}},
        {"empty integer", message(pdu(0xA2, {}, {0}, {0}, {})), true, {}},
        {"error-status 6", message(pdu(0xA2, {1}, {6}, {0}, {})), true, {}},
        // A Counter written as a negative number keeps its 32-bit pattern:
        // 80 00 00 00 is 2^31, ff is 2^32-1.
        {"counter 2^31 in four octets", response(vb(kSysDescrOid, T(0x41, {0x80, 0, 0, 0}))), false,
         response(vb(kSysDescrOid, T(0x41, {0, 0x80, 0, 0, 0})))},
        {"negative counter", response(vb(kSysDescrOid, T(0x41, {0xff}))), false,
         response(vb(kSysDescrOid, T(0x41, {0, 0xff, 0xff, 0xff, 0xff})))},
        {"counter below -2^31", response(vb(kSysDescrOid, T(0x41, {0xff, 0x7f, 0xff, 0xff, 0xff}))), true, {}},
        {"counter of six octets", response(vb(kSysDescrOid, T(0x41, {0, 1, 0, 0, 0, 0}))), true, {}},
        {"ticks of five octets above 2^32", response(vb(kSysDescrOid, T(0x43, {1, 0, 0, 0, 0}))), true, {}},
        {"address of three octets", response(vb(kSysDescrOid, T(0x40, {1, 2, 3}))), true, {}},
        {"NULL with contents", response(vb(kSysDescrOid, T(0x05, {0}))), true, {}},
        {"OID arc padded with 0x80", response(vb({0x2b, 0x80, 0x01}, T(0x05, {}))), true, {}},
        {"OID cut inside an arc", response(vb({0x2b, 0x06, 0x81}, T(0x05, {}))), true, {}},
        {"empty OID", response(vb({}, T(0x05, {}))), true, {}},
        {"OID arc above 2^32-1", response(vb({0x2b, 0x90, 0x80, 0x80, 0x80, 0x00}, T(0x05, {}))), true, {}},
        {"unknown value tag", response(vb(kSysDescrOid, T(0x45, {1}))), true, {}},
        {"primitive PDU", message(T(0x82, {0})), true, {}},
        {"PDU tag [5]", message(pdu(0xA5, {1}, {0}, {0}, {})), true, {}},
        {"PDU with a fifth member", message(T(0xA2, cat({T(2, {1}), T(2, {0}), T(2, {0}), T(0x30, {}), T(5, {})}))),
         true, {}},
        {"message without PDU", T(0x30, cat({T(0x02, {0}), T(0x04, S("public"))})), true, {}},
        {"message with an extra member", T(0x30, cat({T(0x02, {0}), T(0x04, S("p")), pdu(0xA2, {1}, {0}, {0}, {}),
                                                      T(0x05, {})})), true, {}},
        {"binding of three members", response(T(0x30, cat({T(0x06, kSysDescrOid), T(0x05, {}), T(0x05, {})}))), true,
         {}},
        {"binding not a sequence", response(T(0x31, cat({T(0x06, kSysDescrOid), T(0x05, {})}))), true, {}},
        {"bindings not a sequence", message(T(0xA2, cat({T(2, {1}), T(2, {0}), T(2, {0}), T(0x05, {})}))), true, {}},
        {"constructed integer", message(T(0xA2, cat({T(0x22, T(2, {1})), T(2, {0}), T(2, {0}), T(0x30, {})}))), true,
         {}},
        {"constructed IpAddress", response(vb(kSysDescrOid, T(0x60, T(0x04, {1, 2, 3, 4})))), true, {}},
        {"nested too deeply", response(vb(kSysDescrOid, deep)), true, {}},
        {"generic-trap 7", message(T(0xA4, cat({T(0x06, {0x2b, 6}), T(0x40, {1, 2, 3, 4}), T(0x02, {7}),
                                                 T(0x02, {0}), T(0x43, {0}), T(0x30, {})}))), true, {}},
        {"community as integer", T(0x30, cat({T(0x02, {0}), T(0x02, {1}), pdu(0xA2, {1}, {0}, {0}, {})})), true, {}},
    };
}

TEST(BerMessage, DecodeTable) {
    for (const DecodeCase &c : decodeCases()) {
        // The checks of all cases share the same source lines, so a failure needs the title and
        // the octets to tell which case it was.
        SCOPED_TRACE(std::string(c.title) + ": " + hex(c.input));
        SnmpMessage *msg = decode(c.input);
        if (c.mustFail) {
            EXPECT_EQ(msg, nullptr);
            free_SNMP_Message(msg);
            continue;
        }
        // ASSERT rather than EXPECT, since encode would be handed a NULL message; the remaining
        // cases are not run after such a failure.
        ASSERT_NE(msg, nullptr);
        Bytes out = encode(msg);
        const Bytes &want = c.reencoded.empty() ? c.input : c.reencoded;
        EXPECT_EQ(out, want) << "re-encoded: " << hex(out);
        free_SNMP_Message(msg);
    }
}

TEST(BerMessage, DecodedValuesKeepTheirRange) {
    SnmpMessage *msg = decode(decodeCases()[0].input);
    ASSERT_NE(msg, nullptr);
    // The union member read next is valid only for this offset, so a mismatch has to end the test.
    ASSERT_EQ(msg->data->offset, SNMP_PDUS_GET_RESPONSE);
    const SnmpPdu *p = msg->data->un.get_response;
    EXPECT_EQ(p->request_id, 0x1234);
    std::vector<int> types;
    for (const SnmpVarBindList *l = p->variable_bindings; l != nullptr; l = l->next) {
        types.push_back(l->VarBind->value->offset);
    }
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const SnmpVarBindList *l = p->variable_bindings;
    EXPECT_EQ(l->VarBind->value->un.number, INT32_MIN);
    EXPECT_STREQ(sprintoid(l->next->next->VarBind->value->un.object), "1.3.6.1.4.1.128");
    // Five steps from the first binding lead to the sixth, the Counter; two more reach the eighth,
    // the TimeTicks. Both values are above INT32_MAX, so clipping them to a signed 32-bit range
    // would show here.
    const SnmpVarBindList *c = l->next->next->next->next->next;
    EXPECT_EQ(c->VarBind->value->un.counter, 0xFFFFFFFFu);
    EXPECT_EQ(c->next->next->VarBind->value->un.ticks, 0x80000000u);
    free_SNMP_Message(msg);
}

// Every proper prefix of a good message is refused, without reading past it:
// each prefix is copied into a buffer of exactly its size.
TEST(BerMessage, EveryTruncationIsRefused) {
    Bytes good = decodeCases()[0].input;
    for (size_t n = 0; n < good.size(); n++) {
        Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        int err = 0;
        SnmpMessage *msg = decode(cut, &err);
        EXPECT_EQ(msg, nullptr) << "prefix of " << n;
        // The outer header announces the full length, so a cut anywhere, even inside that header,
        // has to run out of octets while reading, before any contents are judged.
        EXPECT_EQ(err, OV_PS_ERR_EOF) << "prefix of " << n;
        free_SNMP_Message(msg);
    }
}

TEST(BerStream, ErrorCodesOfRefusedStreams) {
    // Length octet 80 is the indefinite form, 85 announces five length octets, 1f has all five
    // tag-number bits set and so starts a high tag number, and 04 05 promises five octets where
    // two follow.
    struct {
        Bytes in;
        int err;
    } cases[] = {
        {{0x30, 0x80, 0, 0}, OV_PS_ERR_INDEF},
        {{0x30, 0x85, 0, 0, 0, 0, 0}, OV_PS_ERR_LONGLEN},
        {{0x1f, 0x01, 0x00}, OV_PS_ERR_TAG},
        {{0x04, 0x05, 1, 2}, OV_PS_ERR_EOF},
    };
    for (auto &c : cases) {
        int err = 0;
        EXPECT_EQ(decode(c.in, &err), nullptr);
        EXPECT_EQ(err, c.err) << hex(c.in);
        // Both texts are compared at once, so this also fails if ps_error writes each of them into
        // one shared buffer.
        EXPECT_STRNE(ps_error(err), ps_error(OV_PS_ERR_NONE));
    }
    // A NULL inside OV_BER_MAX_DEPTH sequences lies one level deeper than that number. The nesting
    // is otherwise well formed, so depth is the only ground for refusal.
    Bytes deep = {0x05, 0x00};
    for (int i = 0; i < OV_BER_MAX_DEPTH; i++) {
        deep = T(0x30, deep);
    }
    int err = 0;
    EXPECT_EQ(decode(deep, &err), nullptr);
    EXPECT_EQ(err, OV_PS_ERR_DEPTH);
}

// Writing checks the room first: a buffer one octet short gets nothing, one
// of exactly the size gets the message and nothing after it.
TEST(BerStream, WriteNeverPassesTheBuffer) {
    // 300 is 0x12c, so the string's length is written 82 01 2c, and the elements around it need
    // that longer form too.
    Bytes big = response(vb(kSysDescrOid, T(0x04, Bytes(300, 'a'))));
    SnmpMessage *msg = decode(big);
    ASSERT_NE(msg, nullptr);
    OvPe *pe = nullptr;
    ASSERT_EQ(encode_SNMP_Message(&pe, msg), OV_BER_OK);
    ASSERT_EQ(ps_get_abs(pe), big.size());
    // The buffer has big.size() + 7 octets. The stream is first told of big.size() - 1, which
    // leaves 8 guard octets, and later of big.size(), which leaves the 7 compared at the end.
    Bytes buf(big.size() - 1 + 8, 0xEE);
    OvPs *ps = ps_alloc(str_open);
    ASSERT_EQ(str_setup(ps, buf.data(), big.size() - 1, 1), OV_BER_OK);
    EXPECT_EQ(pe2ps(ps, pe), OV_BER_NOTOK);
    EXPECT_EQ(ps->ps_errno, OV_PS_ERR_OVERFLOW);
    EXPECT_EQ(buf, Bytes(buf.size(), 0xEE));
    // Exactly the room: four nested two-octet lengths, and nothing past them.
    ASSERT_EQ(str_setup(ps, buf.data(), big.size(), 1), OV_BER_OK);
    // The same stream and tree are used again after the overflow: the new setup has to reset the
    // stream's position and error, and the failed write must have left the tree intact.
    EXPECT_EQ(pe2ps(ps, pe), OV_BER_OK);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<long>(big.size())), big);
    EXPECT_EQ(Bytes(buf.begin() + static_cast<long>(big.size()), buf.end()), Bytes(7, 0xEE));
    ps_free(ps);
    pe_free(pe);
    free_SNMP_Message(msg);
    EXPECT_EQ(ber_set_len_strategy(1), OV_BER_NOTOK);
    EXPECT_EQ(ber_len_strategy(), OV_BER_LEN_DEFINITE);
}

TEST(BerOid, TextConversions) {
    // The first two arcs are encoded as one number, 40 * first + second, which explains several
    // refusals: a lone "1" has no second arc, and 1.40 would give 80, the same as 2.0. Under 2 the
    // second arc may pass 39, so 2.999.3 is good.
    struct {
        const char *text;
        bool ok;
    } cases[] = {
        {"1.3.6.1.2.1.1.1.0", true}, {"0.0", true}, {"2.999.3", true}, {"1.3.6.1.4.1.4294967295", true},
        {"", false}, {"1", false}, {"1..3", false}, {"1.3.", false}, {".1.3", false}, {"1.3a", false},
        {"3.1", false}, {"1.40", false}, {"1.3.6.1.4.1.4294967296", false}, {"1.3 .6", false},
    };
    for (auto &c : cases) {
        OvOid *oid = str2oid(c.text);
        EXPECT_EQ(oid != nullptr, c.ok) << c.text;
        if (oid != nullptr) {
            OvOid *copy = oid_cpy(oid);
            str2oid("1.1");  // the converter's storage is reused; the copy is not
            EXPECT_STREQ(sprintoid(copy), c.text);
            oid_free(copy);
        }
    }
    // Two arcs to start with and OV_BER_MAX_OID - 2 added make exactly the maximum count. Each
    // added arc has ten digits, the most a 32-bit arc can have, so sprintoid is also tried with a
    // very long text.
    std::string tooLong = "1.3";
    for (int i = 2; i < OV_BER_MAX_OID; i++) {
        tooLong += ".4294967295";
    }
    ASSERT_NE(str2oid(tooLong.c_str()), nullptr);
    EXPECT_EQ(sprintoid(str2oid(tooLong.c_str())), tooLong);
    // One arc past the maximum gives NULL, not a shortened name.
    EXPECT_EQ(str2oid((tooLong + ".1").c_str()), nullptr);
}

TEST(BerQbuf, ChainsAndFlattening) {
    OvQbuf *q = str2qb("public", 6, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->len, 0u);  // the head
    EXPECT_EQ(qb_len(q), 6u);
    // The literal is a NUL followed by x, since x is no octal digit and ends the escape. The head
    // is followed by the buffer with the text, so the new piece is linked behind that one.
    q->next->next = str2qb("\0x", 2, 0);
    EXPECT_EQ(qb_len(q), 8u);
    char *flat = qb2str(q);
    // The length is given because the data itself holds a NUL: 6 + 2 octets and the ending NUL
    // make 9. A plain C-string comparison would stop after "public".
    EXPECT_EQ(std::string(flat, 9), std::string("public\0x\0", 9));
    free(flat);
    qb_free(q);
}
}  // namespace
