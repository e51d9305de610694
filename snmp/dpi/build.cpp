// The packet builders: REGISTER (through mkMIBquery), RESPONSE and TRAP.
//
// REGISTER builds a header and body on the heap, encodes them and frees them
// again with fDPIparse. RESPONSE and TRAP records exist only inside their
// call, so they live on the stack: only the var-bind list handed in is on
// the heap, and it is freed on every path.
#include "dpi_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Encodes hdr and frees it with everything it holds.
unsigned char *encodeAndFree(snmp_dpi_hdr *hdr) {
    unsigned char *packet = cDPIpacket(hdr);
    fDPIparse(hdr);
    return packet;
}

// Encodes a packet of packet_type whose body record is on the caller's stack,
// then frees the var-bind list it carries (the caller's records stay).
unsigned char *encodeOnStack(int packet_type, void *body, snmp_dpi_set_packet *list) {
    snmp_dpi_hdr hdr;
    dpiInitHeader(&hdr, packet_type);
    hdr.packet_body = body;
    unsigned char *packet = cDPIpacket(&hdr);
    dpiFreeList(list);
    return packet;
}

unsigned char *buildTrap(int generic, int specific, snmp_dpi_set_packet *info,
                         const char *enterprise) {
    snmp_dpi_trap_packet trap;
    memset(&trap, 0, sizeof trap);
    trap.generic = (uint32_t)generic;
    trap.specific = (uint32_t)specific;
    trap.info = info;
    // The record lives no longer than the caller's text: no copy is needed.
    // An empty text is encoded like none.
    trap.enterprise = const_cast<char *>(enterprise);
    return encodeOnStack(SNMP_DPI_TRAP, &trap, info);
}

}  // namespace

extern "C" unsigned char *mkMIBquery(int packet_type, const char *object_id, const char *group_id,
                                     int type, int value_len, const void *value) {
    snmp_dpi_hdr *hdr = dpiNewHeader(packet_type);
    if (hdr == nullptr) {
        return nullptr;
    }
    bool made;
    switch (packet_type) {
    case SNMP_DPI_GET:
    case SNMP_DPI_REGISTER: {
        snmp_dpi_get_packet *get = static_cast<snmp_dpi_get_packet *>(dpiCalloc(sizeof *get));
        hdr->packet_body = get;
        made = get != nullptr && (get->object_id = dpiCopyText(object_id)) != nullptr;
        break;
    }
    case SNMP_DPI_GET_NEXT: {
        snmp_dpi_next_packet *next = static_cast<snmp_dpi_next_packet *>(dpiCalloc(sizeof *next));
        hdr->packet_body = next;
        made = next != nullptr && (next->object_id = dpiCopyText(object_id)) != nullptr &&
               (next->group_id = dpiCopyText(group_id)) != nullptr;
        break;
    }
    case SNMP_DPI_SET:
        hdr->packet_body = mkDPIset(object_id, type, value_len, value);
        made = hdr->packet_body != nullptr;
        break;
    default:
        dpiError("mkMIBquery: Unknown packet_type: %d\n", packet_type);
        made = false;
        break;
    }
    if (!made) {
        fDPIparse(hdr);
        return nullptr;
    }
    return encodeAndFree(hdr);
}

extern "C" unsigned char *mkDPIregister(const char *oid_name) {
    const size_t n = oid_name != nullptr ? strlen(oid_name) : 0;
    if (n == 0 || oid_name[n - 1] != '.') {
        if (dpiTraceLevel != 0) {
            printf("mkDPIregister: missing trailing dot in oid_name %s\n",
                   oid_name != nullptr ? oid_name : "");
        }
        return nullptr;
    }
    return mkMIBquery(SNMP_DPI_REGISTER, oid_name, nullptr, 0, 0, nullptr);
}

extern "C" unsigned char *mkDPIresponse(int ret_code, snmp_dpi_set_packet *ret_data) {
    snmp_dpi_resp_packet resp;
    memset(&resp, 0, sizeof resp);
    resp.ret_code = (uint8_t)ret_code;
    resp.ret_data = ret_data;
    return encodeOnStack(SNMP_DPI_RESPONSE, &resp, ret_data);
}

extern "C" unsigned char *mkDPItrap(int generic, int specific, snmp_dpi_set_packet *info) {
    return buildTrap(generic, specific, info, nullptr);
}

extern "C" unsigned char *mkDPItrape(int generic, int specific, snmp_dpi_set_packet *info,
                                     const char *enterprise) {
    return buildTrap(generic, specific, info, enterprise);
}
