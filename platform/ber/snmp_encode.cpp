// SNMPv1 message records to an element tree (RFC 1157 grammar).
#include "orvane/ber.h"

#include <stdlib.h>
#include <string.h>

#include "snmp_tags.h"
#include "wire.h"

namespace {
// Appends m to parent's members; false (freeing nothing) when m is NULL.
bool add(OvPe *parent, OvPe *m) {
    // Taking NULL here lets callers pass a builder's result straight in and test once. After true,
    // parent owns m, and pe_free on the parent releases it too.
    if (m == nullptr) {
        return false;
    }
    OvPe **tail = &parent->child;
    while (*tail != nullptr) {
        tail = &(*tail)->next;
    }
    *tail = m;
    return true;
}

OvPe *primitive(int cls, unsigned id, const unsigned char *data, size_t len) {
    OvPe *pe = berPrimitive(cls, id, len);
    // berPrimitive leaves data null for zero length, and BER_NULL passes a null source, so the
    // copy is skipped.
    if (pe != nullptr && len > 0) {
        memcpy(pe->data, data, len);
    }
    return pe;
}

// Two's complement in the fewest octets: a leading octet is dropped while it
// only repeats the sign of the next one.
OvPe *integer(int cls, unsigned id, int64_t v) {
    unsigned char be[8];
    for (int i = 0; i < 8; i++) {
        // The cast to unsigned makes the shift of a negative value well defined; the octets come
        // out most significant first.
        be[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * (7 - i)));
    }
    size_t start = 0;
    // Stopping at 7 always leaves one octet, so 0 becomes 00 and -1 becomes FF. For 128 the scan
    // stops at the 00 before 80, since dropping it would turn the value negative: the contents are
    // 00 80.
    while (start < 7 && ((be[start] == 0x00 && (be[start + 1] & 0x80) == 0) ||
                         (be[start] == 0xFF && (be[start + 1] & 0x80) != 0))) {
        start++;
    }
    return primitive(cls, id, be + start, 8 - start);
}

// The chain's octets, copied buffer by buffer into one primitive.
OvPe *octets(int cls, unsigned id, const OvQbuf *q) {
    // Sizing the element by qb_len first guarantees room for every copy below. A null chain has
    // length 0 and gives an empty element, not a failure.
    OvPe *pe = berPrimitive(cls, id, qb_len(q));
    if (pe == nullptr) {
        return nullptr;
    }
    size_t at = 0;
    for (; q != nullptr; q = q->next) {
        if (q->len > 0) {
            memcpy(pe->data + at, q->data, q->len);
            at += q->len;
        }
    }
    return pe;
}

OvPe *objectId(const OvOid *oid) {
    // The same limits as in str2oid: they keep 40 * X + Y within 32 bits and let a reader split it
    // back into the two arcs without doubt.
    if (oid == nullptr || oid->count < 2 || oid->count > OV_BER_MAX_OID || oid->elems[0] > 2 ||
        (oid->elems[0] < 2 && oid->elems[1] > 39) ||
        (oid->elems[0] == 2 && oid->elems[1] > 0xFFFFFFFFu - 80)) {
        return nullptr;
    }
    // A 32-bit value needs at most five groups of seven bits, so five octets for each arc are
    // enough.
    unsigned char buf[OV_BER_MAX_OID * 5];
    size_t n = 0;
    for (unsigned i = 1; i < oid->count; i++) {
        // Starts at index 1 because the first two arcs merge: 1.3 becomes the single value 43.
        uint32_t v = i == 1 ? oid->elems[0] * 40 + oid->elems[1] : oid->elems[i];
        unsigned char tmp[5];
        int k = 0;
        // Groups are gathered lowest first, then written in reverse with the top bit set on all
        // but the last. For 300, tmp holds 2C 02 and the output is 82 2C. The do loop makes a zero
        // arc still produce one octet.
        do {
            tmp[k++] = static_cast<unsigned char>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (k > 0) {
            k--;
            buf[n++] = static_cast<unsigned char>(tmp[k] | (k > 0 ? 0x80 : 0));
        }
    }
    return primitive(OV_PE_UNIV, BER_OID, buf, n);
}

OvPe *syntax(const SnmpObjectSyntax *v) {
    if (v == nullptr) {
        return nullptr;
    }
    switch (v->offset) {
    case SNMP_SYNTAX_NUMBER:
        return integer(OV_PE_UNIV, BER_INTEGER, v->un.number);
    case SNMP_SYNTAX_STRING:
        return octets(OV_PE_UNIV, BER_OCTETS, v->un.string);
    case SNMP_SYNTAX_OBJECT:
        return objectId(v->un.object);
    case SNMP_SYNTAX_EMPTY:
        return primitive(OV_PE_UNIV, BER_NULL, nullptr, 0);
    case SNMP_SYNTAX_ADDRESS:
        // octets accepts any length, so the four-octet rule for an address has to be checked here.
        return qb_len(v->un.address) == 4 ? octets(OV_PE_APPL, APP_IPADDRESS, v->un.address) : nullptr;
    case SNMP_SYNTAX_COUNTER:
        // The unsigned value widens to a positive int64_t, so 4294967295 is written in five
        // octets, 00 FF FF FF FF, and never as a negative number.
        return integer(OV_PE_APPL, APP_COUNTER, v->un.counter);
    case SNMP_SYNTAX_GAUGE:
        return integer(OV_PE_APPL, APP_GAUGE, v->un.gauge);
    case SNMP_SYNTAX_TICKS:
        return integer(OV_PE_APPL, APP_TICKS, v->un.ticks);
    case SNMP_SYNTAX_ARBITRARY:
        return octets(OV_PE_APPL, APP_OPAQUE, v->un.arbitrary);
    case SNMP_SYNTAX_EXCEPTION:
        // The exception number is itself the context tag, so its range is checked before the cast
        // to unsigned.
        return v->un.exception >= SNMP_EXCEPTION_NO_SUCH_OBJECT && v->un.exception <= SNMP_EXCEPTION_END_OF_MIB_VIEW
                   ? primitive(OV_PE_CONT, static_cast<unsigned>(v->un.exception), nullptr, 0)
                   : nullptr;
    default:
        return nullptr;
    }
}

// An empty list gives an empty SEQUENCE; NULL means failure only.
OvPe *varBinds(const SnmpVarBindList *list) {
    OvPe *seq = pe_alloc(OV_PE_UNIV, 1, BER_SEQUENCE);
    if (seq == nullptr) {
        return nullptr;
    }
    for (; list != nullptr; list = list->next) {
        OvPe *vb = pe_alloc(OV_PE_UNIV, 1, BER_SEQUENCE);
        // vb is linked into seq before it is filled, so freeing seq also releases a half-built
        // binding. If vb is NULL, the first add fails and the later ones are not reached.
        if (!add(seq, vb) || list->VarBind == nullptr || !add(vb, objectId(list->VarBind->name)) ||
            !add(vb, syntax(list->VarBind->value))) {
            pe_free(seq);
            return nullptr;
        }
    }
    return seq;
}

OvPe *pdu(unsigned tag, const SnmpPdu *p) {
    OvPe *pe = pe_alloc(OV_PE_CONT, 1, tag);
    if (pe == nullptr || p == nullptr) {
        pe_free(pe);
        return nullptr;
    }
    // The calls run left to right, so their order is the member order on the wire, which pduOf
    // reads back by position. The first failure stops the chain.
    if (!add(pe, integer(OV_PE_UNIV, BER_INTEGER, p->request_id)) ||
        !add(pe, integer(OV_PE_UNIV, BER_INTEGER, p->error_status)) ||
        !add(pe, integer(OV_PE_UNIV, BER_INTEGER, p->error_index)) ||
        !add(pe, varBinds(p->variable_bindings))) {
        pe_free(pe);
        return nullptr;
    }
    return pe;
}

OvPe *trap(const SnmpTrapPdu *t) {
    OvPe *pe = pe_alloc(OV_PE_CONT, 1, PDU_TRAP);
    // A missing agent address counts as length 0 and is refused here too.
    if (pe == nullptr || t == nullptr || qb_len(t->agent_addr) != 4) {
        pe_free(pe);
        return nullptr;
    }
    if (!add(pe, objectId(t->enterprise)) || !add(pe, octets(OV_PE_APPL, APP_IPADDRESS, t->agent_addr)) ||
        !add(pe, integer(OV_PE_UNIV, BER_INTEGER, t->generic_trap)) ||
        !add(pe, integer(OV_PE_UNIV, BER_INTEGER, t->specific_trap)) ||
        !add(pe, integer(OV_PE_APPL, APP_TICKS, t->time_stamp)) ||
        !add(pe, varBinds(t->variable_bindings))) {
        pe_free(pe);
        return nullptr;
    }
    return pe;
}

OvPe *pdus(const SnmpPdus *d) {
    if (d == nullptr) {
        return nullptr;
    }
    switch (d->offset) {
    case SNMP_PDUS_GET_REQUEST:
    case SNMP_PDUS_GET_NEXT_REQUEST:
    case SNMP_PDUS_GET_RESPONSE:
    case SNMP_PDUS_SET_REQUEST:
        // The four PDUs share one record type; the choice picks the tag.
        return pdu(static_cast<unsigned>(d->offset - 1), d->un.get_request);
    case SNMP_PDUS_TRAP:
        return trap(d->un.trap);
    default:
        return nullptr;
    }
}
}  // namespace

// The tree holds copies of the message's octets, so msg stays the caller's and may be freed first.
// The caller releases the tree with pe_free; on failure *out is NULL whenever out itself is given.
extern "C" int encode_SNMP_Message(OvPe **out, const SnmpMessage *msg) {
    if (out == nullptr) {
        return OV_BER_NOTOK;
    }
    *out = nullptr;
    if (msg == nullptr) {
        return OV_BER_NOTOK;
    }
    OvPe *pe = pe_alloc(OV_PE_UNIV, 1, BER_SEQUENCE);
    if (pe == nullptr) {
        return OV_BER_NOTOK;
    }
    // A null community is sent as an empty string, while null data makes pdus return NULL and the
    // whole encoding fail.
    if (!add(pe, integer(OV_PE_UNIV, BER_INTEGER, msg->version)) ||
        !add(pe, octets(OV_PE_UNIV, BER_OCTETS, msg->community)) || !add(pe, pdus(msg->data))) {
        pe_free(pe);
        return OV_BER_NOTOK;
    }
    *out = pe;
    return OV_BER_OK;
}
