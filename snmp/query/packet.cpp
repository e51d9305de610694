// Building an SNMPv1 GetRequest or GetNextRequest into the request buffer.
//
// Every binding carries a NULL value; all lengths are definite. The records
// are built, encoded to one element, written into the caller's buffer and
// freed again.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mibscan.h"

namespace {
const char kCannotParse[] = "cannot parse packet";
int32_t gLastBuilt = 0;

// A new record with every field zero, NULL on no memory. Not calloc (nor
// malloc and memset, which the compiler turns into calloc): this C library's
// calloc passes by its per-thread cache of free blocks, and every request
// makes a dozen small records.
template <typename T> T *newRecord() {
    T *p = static_cast<T *>(malloc(sizeof(T)));
    if (p != nullptr) {
        *p = T{};
    }
    return p;
}

// Appends one binding with a NULL value; false on no memory.
bool addBinding(SnmpVarBindList ***tail, const OvOid *oid) {
    SnmpVarBindList *cell = newRecord<SnmpVarBindList>();
    SnmpVarBind *vb = newRecord<SnmpVarBind>();
    SnmpObjectSyntax *value = newRecord<SnmpObjectSyntax>();
    OvOid *copy = oid_cpy(oid);
    if (cell == nullptr || vb == nullptr || value == nullptr || copy == nullptr) {
        free(cell);
        free(vb);
        free(value);
        oid_free(copy);
        return false;
    }
    value->offset = SNMP_SYNTAX_EMPTY;
    vb->name = copy;
    vb->value = value;
    cell->VarBind = vb;
    **tail = cell;
    *tail = &cell->next;
    return true;
}
}  // namespace

int32_t last_built_SNMP_reqid(void) { return gLastBuilt; }

int make_SNMP_packet(int kind, const char *community, int count, const char *const *names,
                     unsigned char *buf, int size) {
    ber_set_len_strategy(OV_BER_LEN_DEFINITE);
    if ((kind != SNMP_GET && kind != SNMP_GETNEXT) || size < 0) {
        return -1;
    }
    SnmpMessage *msg = newRecord<SnmpMessage>();
    SnmpPdus *pdus = newRecord<SnmpPdus>();
    SnmpPdu *pdu = newRecord<SnmpPdu>();
    if (msg == nullptr || pdus == nullptr || pdu == nullptr) {
        free(msg);
        free(pdus);
        free(pdu);
        return -1;
    }
    pdus->offset = kind == SNMP_GET ? SNMP_PDUS_GET_REQUEST : SNMP_PDUS_GET_NEXT_REQUEST;
    pdus->un.get_request = pdu;
    msg->data = pdus;
    msg->version = 0;
    msg->community = str2qb(community, strlen(community), 1);
    if (msg->community == nullptr) {
        free_SNMP_Message(msg);
        return -1;
    }
    pdu->request_id = next_SNMP_reqid();
    gLastBuilt = pdu->request_id;
    pdu->error_status = 0;
    pdu->error_index = 0;

    SnmpVarBindList **tail = &pdu->variable_bindings;
    for (int i = 0; i < count; i++) {
        const OvOid *oid = str2oid(names[i]);
        if (oid == nullptr) {
            fprintf(stderr, "make_SNMP_request: %s:  %s\n", "illegal object identifier", names[i]);
            break;
        }
        if (!addBinding(&tail, oid)) {
            free_SNMP_Message(msg);
            return -1;
        }
    }

    int length = -1;
    OvPe *pe = nullptr;
    OvPs *ps = nullptr;
    if (encode_SNMP_Message(&pe, msg) != OV_BER_OK) {
        free_SNMP_Message(msg);
        return -1;
    }
    ps = ps_alloc(str_open);
    if (ps == nullptr) {
        fprintf(stderr, "make_SNMP_packet:  %s (ps_alloc)\n", kCannotParse);
    } else if (str_setup(ps, buf, static_cast<size_t>(size), 1) != OV_BER_OK) {
        fprintf(stderr, "make_SNMP_packet:  %s (str_setup)\n", kCannotParse);
    } else if (pe2ps(ps, pe) == OV_BER_OK) {
        length = static_cast<int>(ps_get_abs(pe));
    }
    ps_free(ps);
    pe_free(pe);
    free_SNMP_Message(msg);
    return length;
}
