// The packet builders: REGISTER (through mkMIBquery), RESPONSE and TRAP.
//
// Each builds a header and body, encodes them and frees them again with
// fDPIparse, so a var-bind list handed in is freed on every path.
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

// A header of packet_type whose body is a zero-filled record of bodySize
// octets; NULL (nothing left allocated) when memory runs out.
snmp_dpi_hdr *newPacket(int packet_type, size_t bodySize) {
    snmp_dpi_hdr *hdr = dpiNewHeader(packet_type);
    if (hdr == nullptr) {
        return nullptr;
    }
    hdr->packet_body = dpiCalloc(bodySize);
    if (hdr->packet_body == nullptr) {
        free(hdr);
        return nullptr;
    }
    return hdr;
}

unsigned char *buildTrap(int generic, int specific, snmp_dpi_set_packet *info,
                         const char *enterprise) {
    snmp_dpi_hdr *hdr = newPacket(SNMP_DPI_TRAP, sizeof(snmp_dpi_trap_packet));
    if (hdr == nullptr) {
        dpiFreeList(info);
        return nullptr;
    }
    snmp_dpi_trap_packet *trap = static_cast<snmp_dpi_trap_packet *>(hdr->packet_body);
    trap->generic = (uint32_t)generic;
    trap->specific = (uint32_t)specific;
    trap->info = info;
    if (enterprise != nullptr && enterprise[0] != '\0') {
        trap->enterprise = dpiCopyText(enterprise);
        if (trap->enterprise == nullptr) {
            fDPIparse(hdr);
            return nullptr;
        }
    }
    return encodeAndFree(hdr);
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
    snmp_dpi_hdr *hdr = newPacket(SNMP_DPI_RESPONSE, sizeof(snmp_dpi_resp_packet));
    if (hdr == nullptr) {
        dpiFreeList(ret_data);
        return nullptr;
    }
    snmp_dpi_resp_packet *resp = static_cast<snmp_dpi_resp_packet *>(hdr->packet_body);
    resp->ret_code = (uint8_t)ret_code;
    resp->ret_data = ret_data;
    return encodeAndFree(hdr);
}

extern "C" unsigned char *mkDPItrap(int generic, int specific, snmp_dpi_set_packet *info) {
    return buildTrap(generic, specific, info, nullptr);
}

extern "C" unsigned char *mkDPItrape(int generic, int specific, snmp_dpi_set_packet *info,
                                     const char *enterprise) {
    return buildTrap(generic, specific, info, enterprise);
}
