// Decoding one received datagram: the awaited GetResponse fills the variable
// table; other answers, traps and other PDUs are reported and passed over.
#include <stdio.h>
#include <stdlib.h>

#include "mibscan.h"

namespace {
const char kCannotParse[] = "cannot parse packet";
int32_t gAwaited = 0;
int32_t gLastReceived = 0;

// The four octets of an address the decoder has checked to be four long;
// left as they are when memory runs out.
void addressOctets(const OvQbuf *q, unsigned char out[4]) {
    char *flat = qb2str(q);
    if (flat == nullptr) {
        return;
    }
    for (int i = 0; i < 4; i++) {
        out[i] = static_cast<unsigned char>(flat[i]);
    }
    free(flat);
}

// "trap received from [enterprise] a.b.c.d:  (generic,specific) time stamp=t"
void printTrap(const SnmpTrapPdu *t) {
    char specific[16];
    snprintf(specific, sizeof specific, "%d", t->specific_trap);
    const SnmpVarBindList *first = t->variable_bindings;
    int g = t->generic_trap;
    if ((g == 2 || g == 3 || g == 5) && first != nullptr && first->VarBind != nullptr) {
        const SnmpObjectSyntax *v = first->VarBind->value;
        switch (v->offset) {
        case SNMP_SYNTAX_NUMBER:
            snprintf(specific, sizeof specific, "%d", v->un.number);
            break;
        case SNMP_SYNTAX_COUNTER:
        case SNMP_SYNTAX_GAUGE:
        case SNMP_SYNTAX_TICKS:
            // The three share one unsigned field of the union.
            snprintf(specific, sizeof specific, "%u", v->un.counter);
            break;
        case SNMP_SYNTAX_ADDRESS:
            break;
        default:
            specific[0] = '\0';
            break;
        }
    }
    unsigned char a[4] = {0, 0, 0, 0};
    addressOctets(t->agent_addr, a);
    printf("trap received from [%s] %d.%d.%d.%d:  (%d,%s) time stamp=%u\n", sprintoid(t->enterprise), a[0], a[1],
           a[2], a[3], t->generic_trap, specific, t->time_stamp);
}

// An agent that speaks SNMPv2 as well may answer with an exception
// (noSuchObject, noSuchInstance, endOfMibView) in place of a value. Read as
// the translation to SNMPv1 does (RFC 3584, 4.4): the first such binding is
// a noSuchName at its position, so the bindings stop before it and the table
// or group ends there as after a noSuchName.
void readExceptionAsNoSuchName(const SnmpVarBindList *list, int32_t *status, int32_t *index) {
    int32_t position = 1;
    for (; list != nullptr; list = list->next, position++) {
        if (list->VarBind->value->offset == SNMP_SYNTAX_EXCEPTION) {
            break;
        }
    }
    if (list == nullptr) {
        return;
    }
    if (*status == SNMP_NO_ERROR) {
        *status = SNMP_NO_SUCH_NAME;
        *index = position;
    } else if (*index <= 0 || position < *index) {   // an index of no binding stops none
        *index = position;
    }
}

// Stores the bindings before position `index` (all when it is 0).
void storeBindings(const SnmpVarBindList *list, int32_t index) {
    int position = 1;
    for (; list != nullptr; list = list->next, position++) {
        if (position == index) {
            break;
        }
        store_SNMP_var(list->VarBind->name, list->VarBind->value);
    }
}
}  // namespace

int32_t last_received_SNMP_reqid(void) { return gLastReceived; }
void await_SNMP_reqid(int32_t id) { gAwaited = id; }

int parse_SNMP_packet(const unsigned char *data, int len) {
    OvPs *ps = ps_alloc(str_open);
    if (ps == nullptr) {
        fprintf(stderr, "parse_SNMP_packet: %s (ps_alloc)\n", kCannotParse);
        return -1;
    }
    if (len < 0 || str_setup(ps, const_cast<unsigned char *>(data), static_cast<size_t>(len), 1) != OV_BER_OK) {
        fprintf(stderr, "parse_SNMP_packet: %s (str_setup)\n", kCannotParse);
        ps_free(ps);
        return -1;
    }
    OvPe *pe = ps2pe(ps);
    if (pe == nullptr) {
        fprintf(stderr, "parse_SNMP_packet: %s (ps2pe)\n", kCannotParse);
        fprintf(stderr, "\t%s\n", ps_error(ps->ps_errno));
        ps_free(ps);
        return -1;
    }
    ps_free(ps);
    SnmpMessage *msg = nullptr;
    if (decode_SNMP_Message(pe, &msg) != OV_BER_OK) {
        print_SNMP_Message(pe);
        pe_free(pe);
        return -1;
    }
    pe_free(pe);

    int result = -2;
    switch (msg->data->offset) {
    case SNMP_PDUS_GET_RESPONSE: {
        const SnmpPdu *p = msg->data->un.get_response;
        gLastReceived = p->request_id;
        if (p->request_id == gAwaited) {
            int32_t status = p->error_status, index = p->error_index;
            readExceptionAsNoSuchName(p->variable_bindings, &status, &index);
            clear_SNMP_vars();
            snmp_answered.count = 0;
            storeBindings(p->variable_bindings, index);
            result = status < 0 ? -1 : status;
        }
        break;
    }
    case SNMP_PDUS_TRAP:
        printTrap(msg->data->un.trap);
        break;
    default:
        fprintf(stderr, "parse_SNMP_packet:  %s\n", "corrupted packet");
        break;
    }
    free_SNMP_Message(msg);
    return result;
}
