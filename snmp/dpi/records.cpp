// Creation and release of the DPI records: headers, texts, var-bind chains,
// and fDPIparse, which frees a header with everything it reaches.
#include "dpi_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Builds DPI records as separate heap blocks joined by raw pointers, and takes them apart again. A
// header owns one packet body, which in turn owns its texts and var-bind chain. Allocation here
// goes through dpiMalloc, so an injected fault shows up as a null result, while release uses plain
// free. Nothing but packet_type tells the body's shape, so it must match the body by the time
// fDPIparse chooses its casts.
void dpiInitHeader(snmp_dpi_hdr *hdr, int packet_type) {
    memset(hdr, 0, sizeof *hdr);
    hdr->proto_major = SNMP_DPI_PROTOCOL_MAJOR;
    hdr->proto_minor = SNMP_DPI_PROTOCOL_MINOR;
    hdr->proto_release = SNMP_DPI_PROTOCOL_RELEASE;
    hdr->packet_type = (uint8_t)packet_type;
}

snmp_dpi_hdr *dpiNewHeader(int packet_type) {
    snmp_dpi_hdr *hdr = static_cast<snmp_dpi_hdr *>(dpiMalloc(sizeof(snmp_dpi_hdr)));
    if (hdr != nullptr) {
        dpiInitHeader(hdr, packet_type);
    }
    return hdr;
}

// Null comes back both for a null text and for a failed allocation; a caller that must tell them
// apart checks its own argument, as dpiNewVarBind does.
char *dpiCopyText(const char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t n = strlen(text) + 1;
    char *copy = static_cast<char *>(dpiMalloc(n));
    if (copy != nullptr) {
        memcpy(copy, text, n);
    }
    return copy;
}

void dpiFreeList(snmp_dpi_set_packet *list) {
    while (list != nullptr) {
        // Read before the cell is freed, since its link is gone afterwards.
        snmp_dpi_set_packet *next = list->next;
        free(list->object_id);
        free(list->value);
        free(list);
        list = next;
    }
}

extern "C" void fDPIparse(snmp_dpi_hdr *hdr) {
    if (hdr == nullptr) {
        return;
    }
    void *body = hdr->packet_body;
    switch (hdr->packet_type) {
    case SNMP_DPI_GET:
    case SNMP_DPI_REGISTER:
        if (body != nullptr) {
            free(static_cast<snmp_dpi_get_packet *>(body)->object_id);
            free(body);
        }
        break;
    case SNMP_DPI_GET_NEXT:
        if (body != nullptr) {
            snmp_dpi_next_packet *next = static_cast<snmp_dpi_next_packet *>(body);
            free(next->object_id);
            free(next->group_id);
            free(body);
        }
        break;
    case SNMP_DPI_SET:
        // The body is the first var-bind itself, with no enclosing record, and a null body is just
        // an empty chain.
        dpiFreeList(static_cast<snmp_dpi_set_packet *>(body));
        break;
    case SNMP_DPI_TRAP:
        if (body != nullptr) {
            snmp_dpi_trap_packet *trap = static_cast<snmp_dpi_trap_packet *>(body);
            free(trap->enterprise);
            dpiFreeList(trap->info);
            free(body);
        }
        break;
    case SNMP_DPI_RESPONSE:
        if (body != nullptr) {
            dpiFreeList(static_cast<snmp_dpi_resp_packet *>(body)->ret_data);
            free(body);
        }
        break;
    default:
        // The body's shape is unknown, so it is left alone.
        dpiError("fDPIparse: Unknown packet_type: %d\n", hdr->packet_type);
        break;
    }
    free(hdr);
}
