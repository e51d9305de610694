// Releasing SNMPv1 message records and everything they hold.
#include "orvane/ber.h"

#include <stdlib.h>

// The offset decides which union member is a pointer to release, so it must be set before the
// value is filled. The decoder does so and passes failed values here, where qb_free and oid_free
// accept a null pointer.
extern "C" void free_SNMP_ObjectSyntax(SnmpObjectSyntax *v) {
    if (v == nullptr) {
        return;
    }
    switch (v->offset) {
    case SNMP_SYNTAX_STRING:
        qb_free(v->un.string);
        break;
    case SNMP_SYNTAX_OBJECT:
        oid_free(v->un.object);
        break;
    case SNMP_SYNTAX_ADDRESS:
        qb_free(v->un.address);
        break;
    case SNMP_SYNTAX_ARBITRARY:
        qb_free(v->un.arbitrary);
        break;
    default:
        break;
    }
    free(v);
}

extern "C" void free_SNMP_VarBindList(SnmpVarBindList *list) {
    while (list != nullptr) {
        // The link is read before its cell is freed.
        SnmpVarBindList *next = list->next;
        // The decoder links a cell before filling it, so name or value may still be null here.
        if (list->VarBind != nullptr) {
            oid_free(list->VarBind->name);
            free_SNMP_ObjectSyntax(list->VarBind->value);
            free(list->VarBind);
        }
        free(list);
        list = next;
    }
}

extern "C" void free_SNMP_Message(SnmpMessage *msg) {
    if (msg == nullptr) {
        return;
    }
    qb_free(msg->community);
    if (msg->data != nullptr) {
        // A trap has its own record type; the other four choices share SnmpPdu, so get_request
        // reaches whichever of them is held.
        if (msg->data->offset == SNMP_PDUS_TRAP) {
            SnmpTrapPdu *t = msg->data->un.trap;
            if (t != nullptr) {
                oid_free(t->enterprise);
                qb_free(t->agent_addr);
                free_SNMP_VarBindList(t->variable_bindings);
                free(t);
            }
        } else if (msg->data->un.get_request != nullptr) {
            free_SNMP_VarBindList(msg->data->un.get_request->variable_bindings);
            free(msg->data->un.get_request);
        }
        free(msg->data);
    }
    free(msg);
}
