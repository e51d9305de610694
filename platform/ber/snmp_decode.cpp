// Element tree to SNMPv1 message records, checked against RFC 1157.
//
// The tree comes from ps2pe, so its sizes are already bounded; what is checked
// here is the grammar: each member's class, form and tag, the exact number of
// members, and that every value fits its field. Integers are read leniently,
// as agents write them: redundant leading octets are passed over, and a
// Counter, Gauge or TimeTicks written as a negative number of up to four
// octets is taken as its 32-bit pattern. On any failure everything built so
// far is freed. One departure from RFC 1157 is read rather than refused:
// the SNMPv2 exceptions that agents speaking both versions put in a
// GetResponse in place of a value; what they mean for a version-1 manager is
// the manager's to say.
#include "orvane/ber.h"

#include <stdlib.h>
#include <string.h>

#include "orvane/cursor.h"
#include "snmp_tags.h"
#include "wire.h"

namespace {
bool is(const OvPe *pe, int cls, int constructed, unsigned id) {
    return pe != nullptr && pe->cls == cls && pe->constructed == constructed && pe->id == id;
}

// A signed integer of at most maxOctets contents octets once redundant
// leading octets (00 before a clear top bit, FF before a set one) are
// passed over.
bool intValue(const OvPe *pe, size_t maxOctets, int64_t *out) {
    if (pe->constructed || pe->len == 0) {
        return false;
    }
    OvCursor c = ovCursor(pe->data, pe->len);
    unsigned char first = 0, o = 0;
    ovCursorOctet(&c, &first);
    while (c.left > 0 && ((first == 0x00 && (c.p[0] & 0x80) == 0) || (first == 0xFF && (c.p[0] & 0x80) != 0))) {
        ovCursorOctet(&c, &first);
    }
    if (c.left + 1 > maxOctets) {
        return false;
    }
    int64_t v = (first & 0x80) ? -1 : 0;
    v = static_cast<int64_t>((static_cast<uint64_t>(v) << 8) | first);
    while (ovCursorOctet(&c, &o)) {
        v = static_cast<int64_t>((static_cast<uint64_t>(v) << 8) | o);
    }
    *out = v;
    return true;
}

bool int32Of(const OvPe *pe, int32_t *out) {
    int64_t v = 0;
    if (!is(pe, OV_PE_UNIV, 0, BER_INTEGER) || !intValue(pe, 4, &v)) {
        return false;
    }
    *out = static_cast<int32_t>(v);
    return true;
}

// Counter, Gauge, TimeTicks: INTEGER (0..4294967295), so five octets at most.
// Some agents write values of 2^31 and more in four octets, top bit set; a
// negative value is therefore kept as its 32-bit pattern.
bool uint32Of(const OvPe *pe, unsigned tag, uint32_t *out) {
    int64_t v = 0;
    if (!is(pe, OV_PE_APPL, 0, tag) || !intValue(pe, 5, &v) || v < INT32_MIN || v > 0xFFFFFFFFll) {
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

OvOid *oidOf(const OvPe *pe) {
    if (!is(pe, OV_PE_UNIV, 0, BER_OID) || pe->len == 0) {
        return nullptr;
    }
    uint32_t elems[OV_BER_MAX_OID];
    unsigned count = 0;
    OvCursor c = ovCursor(pe->data, pe->len);
    while (c.left > 0) {
        uint64_t v = 0;
        unsigned char o = 0;
        ovCursorOctet(&c, &o);
        if (o == 0x80) {
            return nullptr;  // a sub-identifier padded with a leading zero group
        }
        for (;;) {
            v = (v << 7) | (o & 0x7Fu);
            if (v > 0xFFFFFFFFu) {
                return nullptr;
            }
            if ((o & 0x80) == 0) {
                break;
            }
            if (!ovCursorOctet(&c, &o)) {
                return nullptr;  // the last sub-identifier is cut short
            }
        }
        if (count + (count == 0 ? 2 : 1) > OV_BER_MAX_OID) {
            return nullptr;
        }
        if (count == 0) {
            uint32_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
            elems[count++] = x;
            elems[count++] = static_cast<uint32_t>(v - 40u * x);
        } else {
            elems[count++] = static_cast<uint32_t>(v);
        }
    }
    OvOid tmp = {count, elems};
    return oid_cpy(&tmp);
}

// Appends the octets of a primitive or constructed OCTET STRING to a chain.
bool appendOctets(const OvPe *pe, OvQbuf ***tail) {
    if (!pe->constructed) {
        OvQbuf *q = str2qb(reinterpret_cast<const char *>(pe->data), pe->len, 0);
        if (q == nullptr) {
            return false;
        }
        **tail = q;
        *tail = &q->next;
        return true;
    }
    for (const OvPe *m = pe->child; m != nullptr; m = m->next) {
        if (!is(m, OV_PE_UNIV, m->constructed, BER_OCTETS) || !appendOctets(m, tail)) {
            return false;
        }
    }
    return true;
}

// An octet string of the given class and tag; the constructed form is only
// taken for the universal OCTET STRING. An empty string is a chain of one
// empty buffer, never NULL.
OvQbuf *octetsOf(const OvPe *pe, int cls, unsigned tag) {
    if (pe == nullptr || pe->cls != cls || pe->id != tag || (pe->constructed && cls != OV_PE_UNIV)) {
        return nullptr;
    }
    OvQbuf *head = str2qb(nullptr, 0, 0);
    if (head == nullptr) {
        return nullptr;
    }
    OvQbuf **tail = &head->next;
    if (!appendOctets(pe, &tail)) {
        qb_free(head);
        return nullptr;
    }
    return head;
}

OvQbuf *addressOf(const OvPe *pe) {
    OvQbuf *q = octetsOf(pe, OV_PE_APPL, APP_IPADDRESS);
    if (q != nullptr && qb_len(q) != 4) {
        qb_free(q);
        return nullptr;
    }
    return q;
}

// The bindings of a GetResponse may carry an SNMPv2 exception in place of a
// value; no other PDU may.
enum Exceptions { NO_EXCEPTIONS, EXCEPTIONS_ALLOWED };

SnmpObjectSyntax *syntaxOf(const OvPe *pe, Exceptions exceptions) {
    SnmpObjectSyntax *v = berNew<SnmpObjectSyntax>();
    if (v == nullptr || pe == nullptr) {
        free(v);
        return nullptr;
    }
    bool ok = false;
    if (pe->cls == OV_PE_UNIV) {
        switch (pe->id) {
        case BER_INTEGER:
            v->offset = SNMP_SYNTAX_NUMBER;
            ok = int32Of(pe, &v->un.number);
            break;
        case BER_OCTETS:
            v->offset = SNMP_SYNTAX_STRING;
            ok = (v->un.string = octetsOf(pe, OV_PE_UNIV, BER_OCTETS)) != nullptr;
            break;
        case BER_OID:
            v->offset = SNMP_SYNTAX_OBJECT;
            ok = (v->un.object = oidOf(pe)) != nullptr;
            break;
        case BER_NULL:
            v->offset = SNMP_SYNTAX_EMPTY;
            ok = !pe->constructed && pe->len == 0;
            break;
        default:
            break;
        }
    } else if (pe->cls == OV_PE_APPL) {
        switch (pe->id) {
        case APP_IPADDRESS:
            v->offset = SNMP_SYNTAX_ADDRESS;
            ok = (v->un.address = addressOf(pe)) != nullptr;
            break;
        case APP_COUNTER:
            v->offset = SNMP_SYNTAX_COUNTER;
            ok = uint32Of(pe, APP_COUNTER, &v->un.counter);
            break;
        case APP_GAUGE:
            v->offset = SNMP_SYNTAX_GAUGE;
            ok = uint32Of(pe, APP_GAUGE, &v->un.gauge);
            break;
        case APP_TICKS:
            v->offset = SNMP_SYNTAX_TICKS;
            ok = uint32Of(pe, APP_TICKS, &v->un.ticks);
            break;
        case APP_OPAQUE:
            v->offset = SNMP_SYNTAX_ARBITRARY;
            ok = (v->un.arbitrary = octetsOf(pe, OV_PE_APPL, APP_OPAQUE)) != nullptr;
            break;
        default:
            break;
        }
    } else if (pe->cls == OV_PE_CONT && exceptions == EXCEPTIONS_ALLOWED) {
        v->offset = SNMP_SYNTAX_EXCEPTION;
        v->un.exception = static_cast<int>(pe->id);
        ok = pe->id <= SNMP_EXCEPTION_END_OF_MIB_VIEW && !pe->constructed && pe->len == 0;
    }
    if (!ok) {
        free_SNMP_ObjectSyntax(v);
        return nullptr;
    }
    return v;
}

// SEQUENCE OF SEQUENCE { name, value }; *ok tells an empty list from a failure.
SnmpVarBindList *varBindsOf(const OvPe *pe, Exceptions exceptions, bool *ok) {
    *ok = false;
    if (!is(pe, OV_PE_UNIV, 1, BER_SEQUENCE)) {
        return nullptr;
    }
    SnmpVarBindList *list = nullptr, **tail = &list;
    for (const OvPe *m = pe->child; m != nullptr; m = m->next) {
        const OvPe *name = m->child;
        if (!is(m, OV_PE_UNIV, 1, BER_SEQUENCE) || name == nullptr || name->next == nullptr ||
            name->next->next != nullptr) {
            free_SNMP_VarBindList(list);
            return nullptr;
        }
        SnmpVarBindList *cell = berNew<SnmpVarBindList>();
        SnmpVarBind *vb = berNew<SnmpVarBind>();
        if (cell == nullptr || vb == nullptr) {
            free(cell);
            free(vb);
            free_SNMP_VarBindList(list);
            return nullptr;
        }
        cell->VarBind = vb;
        *tail = cell;
        tail = &cell->next;
        vb->name = oidOf(name);
        vb->value = vb->name != nullptr ? syntaxOf(name->next, exceptions) : nullptr;
        if (vb->value == nullptr) {
            free_SNMP_VarBindList(list);
            return nullptr;
        }
    }
    *ok = true;
    return list;
}

// Collects exactly n members of a constructed element; false otherwise.
bool members(const OvPe *pe, const OvPe **out, unsigned n) {
    const OvPe *m = pe->child;
    for (unsigned i = 0; i < n; i++) {
        if (m == nullptr) {
            return false;
        }
        out[i] = m;
        m = m->next;
    }
    return m == nullptr;
}

SnmpPdu *pduOf(const OvPe *pe, Exceptions exceptions) {
    const OvPe *m[4];
    if (!members(pe, m, 4)) {
        return nullptr;
    }
    SnmpPdu *p = berNew<SnmpPdu>();
    if (p == nullptr) {
        return nullptr;
    }
    bool ok = int32Of(m[0], &p->request_id) && int32Of(m[1], &p->error_status) && p->error_status <= 5 &&
              int32Of(m[2], &p->error_index);
    if (ok) {
        p->variable_bindings = varBindsOf(m[3], exceptions, &ok);
    }
    if (!ok) {
        free(p);
        return nullptr;
    }
    return p;
}

SnmpTrapPdu *trapOf(const OvPe *pe) {
    const OvPe *m[6];
    if (!members(pe, m, 6)) {
        return nullptr;
    }
    SnmpTrapPdu *t = berNew<SnmpTrapPdu>();
    if (t == nullptr) {
        return nullptr;
    }
    bool ok = (t->enterprise = oidOf(m[0])) != nullptr && (t->agent_addr = addressOf(m[1])) != nullptr &&
              int32Of(m[2], &t->generic_trap) && t->generic_trap >= 0 && t->generic_trap <= 6 &&
              int32Of(m[3], &t->specific_trap) && uint32Of(m[4], APP_TICKS, &t->time_stamp);
    if (ok) {
        t->variable_bindings = varBindsOf(m[5], NO_EXCEPTIONS, &ok);
    }
    if (!ok) {
        oid_free(t->enterprise);
        qb_free(t->agent_addr);
        free(t);
        return nullptr;
    }
    return t;
}

SnmpPdus *pdusOf(const OvPe *pe) {
    if (pe == nullptr || pe->cls != OV_PE_CONT || !pe->constructed || pe->id > PDU_TRAP) {
        return nullptr;
    }
    SnmpPdus *d = berNew<SnmpPdus>();
    if (d == nullptr) {
        return nullptr;
    }
    d->offset = static_cast<int>(pe->id) + 1;
    const Exceptions exceptions = pe->id == PDU_GET_RESPONSE ? EXCEPTIONS_ALLOWED : NO_EXCEPTIONS;
    bool ok = pe->id == PDU_TRAP ? (d->un.trap = trapOf(pe)) != nullptr
                                 : (d->un.get_request = pduOf(pe, exceptions)) != nullptr;
    if (!ok) {
        free(d);
        return nullptr;
    }
    return d;
}
}  // namespace

extern "C" int decode_SNMP_Message(const OvPe *pe, SnmpMessage **out) {
    if (out == nullptr) {
        return OV_BER_NOTOK;
    }
    *out = nullptr;
    const OvPe *m[3];
    if (!is(pe, OV_PE_UNIV, 1, BER_SEQUENCE) || !members(pe, m, 3)) {
        return OV_BER_NOTOK;
    }
    SnmpMessage *msg = berNew<SnmpMessage>();
    if (msg == nullptr) {
        return OV_BER_NOTOK;
    }
    if (!int32Of(m[0], &msg->version) || (msg->community = octetsOf(m[1], OV_PE_UNIV, BER_OCTETS)) == nullptr ||
        (msg->data = pdusOf(m[2])) == nullptr) {
        free_SNMP_Message(msg);
        return OV_BER_NOTOK;
    }
    *out = msg;
    return OV_BER_OK;
}
