// The encoder: a header record with its body into the packet buffer.
//
// Every write goes through the bounded writer of state.cpp, so a packet that
// would not fit the buffer fails as a whole and nothing lands past its end.
#include "dpi_internal.h"

#include <stdio.h>
#include <string.h>

namespace {

// Offset of the first body octet: length field (2) and four version/type octets.
constexpr size_t kHeaderSize = 2 + 4;
// A var bind's fixed part after its text: type (1) and value length (2).
constexpr size_t kVarBindFixed = 1 + 2;

int encodeBody(const snmp_dpi_hdr *hdr) {
    const void *body = hdr->packet_body;
    switch (hdr->packet_type) {
    case SNMP_DPI_GET:
    case SNMP_DPI_REGISTER: {
        const snmp_dpi_get_packet *get = static_cast<const snmp_dpi_get_packet *>(body);
        if (get == nullptr || get->object_id == nullptr) {
            return -1;
        }
        return dpiPutText(get->object_id);
    }
    case SNMP_DPI_GET_NEXT: {
        const snmp_dpi_next_packet *next = static_cast<const snmp_dpi_next_packet *>(body);
        if (next == nullptr || next->object_id == nullptr || next->group_id == nullptr) {
            return -1;
        }
        return dpiPutText(next->object_id) == 0 && dpiPutText(next->group_id) == 0 ? 0 : -1;
    }
    case SNMP_DPI_SET:
        return cDPIset(static_cast<snmp_dpi_set_packet *>(hdr->packet_body));
    case SNMP_DPI_TRAP: {
        const snmp_dpi_trap_packet *trap = static_cast<const snmp_dpi_trap_packet *>(body);
        if (trap == nullptr || dpiPutU32(trap->generic) != 0 || dpiPutU32(trap->specific) != 0) {
            return -1;
        }
        if (dpiPutText(trap->enterprise != nullptr ? trap->enterprise : "") != 0) {
            return -1;
        }
        return trap->info != nullptr ? cDPIset(trap->info) : 0;
    }
    case SNMP_DPI_RESPONSE: {
        const snmp_dpi_resp_packet *resp = static_cast<const snmp_dpi_resp_packet *>(body);
        if (resp == nullptr || dpiPutByte(resp->ret_code) != 0) {
            return -1;
        }
        return resp->ret_data != nullptr ? cDPIset(resp->ret_data) : 0;
    }
    default:
        dpiError("cDPIpacket: Unknown packet_type: %d\n", hdr->packet_type);
        return -1;
    }
}

}  // namespace

extern "C" unsigned char *cDPIpacket(snmp_dpi_hdr *hdr) {
    if (hdr == nullptr) {
        return nullptr;
    }
    dpiWritePos = 2;
    dpiPacketBuffer[2] = hdr->proto_major;
    dpiPacketBuffer[3] = hdr->proto_minor;
    dpiPacketBuffer[4] = hdr->proto_release;
    dpiPacketBuffer[5] = hdr->packet_type;
    dpiWritePos = kHeaderSize;
    if (encodeBody(hdr) != 0) {
        return nullptr;
    }
    const size_t length = dpiWritePos - 2;  // at most the buffer size, below 65536
    dpiPacketBuffer[0] = (unsigned char)(length >> 8);
    dpiPacketBuffer[1] = (unsigned char)length;
    return dpiPacketBuffer;
}

extern "C" int cDPIset(snmp_dpi_set_packet *list) {
    if (list == nullptr) {
        return -1;
    }
    for (const snmp_dpi_set_packet *vb = list; vb != nullptr; vb = vb->next) {
        if (vb->object_id == nullptr || (vb->value == nullptr && vb->value_len != 0)) {
            return -1;
        }
        const bool integer = (vb->type & SNMP_TYPE_INTEGER_BIT) != 0;
        if (integer && vb->value_len != 4) {
            dpiError("cDPIset: Invalid packet, integer length %d\n", vb->value_len);
            return -1;
        }
        // The text is measured while it is copied, bounded by the room left;
        // then one bounds check for the rest: type, length, value.
        unsigned char *out = dpiPacketBuffer + dpiWritePos;
        const size_t room = sizeof dpiPacketBuffer - dpiWritePos;
        unsigned char *end = static_cast<unsigned char *>(memccpy(out, vb->object_id, '\0', room));
        if (end == nullptr) {
            return -1;
        }
        const size_t textLen = (size_t)(end - out);
        const size_t size = textLen + kVarBindFixed + vb->value_len;
        if (size > room) {
            return -1;
        }
        out = end;
        out[0] = vb->type;
        out[1] = (unsigned char)(vb->value_len >> 8);
        out[2] = (unsigned char)vb->value_len;
        out += kVarBindFixed;
        if (integer && vb->type != SNMP_TYPE_INTERNET) {
            uint32_t host;
            memcpy(&host, vb->value, 4);
            out[0] = (unsigned char)(host >> 24);
            out[1] = (unsigned char)(host >> 16);
            out[2] = (unsigned char)(host >> 8);
            out[3] = (unsigned char)host;
        } else if (vb->value_len > 0) {
            // Addresses are kept in network order already; other values as given.
            memcpy(out, vb->value, vb->value_len);
        }
        dpiWritePos += size;
    }
    return 0;
}
