// The parser: one received packet into a header record and its body, with
// the trace that the trace switch turns on.
//
// All reads go through the kit's one wire cursor (orvane/cursor.h) over the
// octets the packet states (and the caller provides). A text without its NUL or a var bind that runs past the
// end makes that body, or that var-bind list, unreadable: it is freed and
// left null, as an integer var bind of the wrong length is.
#include "dpi_internal.h"
#include "orvane/cursor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Trace names of the packet types, by type octet; octets above 6 use entry 0.
const char *const kTypeNames[] = {
    "Unknown",           "SNMP_DPI_GET",      "SNMP_DPI_GET_NEXT", "SNMP_DPI_SET",
    "SNMP_DPI_TRAP",     "SNMP_DPI_RESPONSE", "SNMP_DPI_REGISTER",
};
constexpr unsigned kTypeCount = sizeof kTypeNames / sizeof kTypeNames[0];

// Offset of the body: length field and four version/type octets.
constexpr size_t kHeaderSize = 2 + 4;
// A var bind's fixed part after its text: type (1) and value length (2).
constexpr size_t kVarBindFixed = 1 + 2;

// The next n octets at the cursor, or null when fewer remain.
const unsigned char *take(OvCursor &c, size_t n) {
    OvCursor got;
    return ovCursorTake(&c, n, &got) ? got.p : nullptr;
}

enum class TextRead { Ok, Truncated, NoMemory };

// Copies the NUL-terminated text at the cursor; the NUL must lie inside it.
TextRead takeText(OvCursor &c, char **out) {
    OvCursor text;
    if (!ovCursorTakeText(&c, &text)) {
        return TextRead::Truncated;
    }
    char *copy = static_cast<char *>(dpiMalloc(text.left));
    if (copy == nullptr) {
        return TextRead::NoMemory;
    }
    memcpy(copy, text.p, text.left);
    *out = copy;
    return TextRead::Ok;
}

bool tracing() { return dpiTraceLevel != 0; }

void truncated(const char *step) {
    dpiError("%s: Invalid packet, truncated\n", step);
}

// Reads the text at the cursor into *out; reports a truncation for step.
bool readText(OvCursor &c, char **out, const char *step) {
    const TextRead r = takeText(c, out);
    if (r == TextRead::Truncated) {
        truncated(step);
    }
    return r == TextRead::Ok;
}

void traceValue(const snmp_dpi_set_packet *vb) {
    if ((vb->type & SNMP_TYPE_INTEGER_BIT) != 0) {
        uint32_t v;
        memcpy(&v, vb->value, 4);
        if (vb->type == SNMP_TYPE_NUMBER) {
            printf("         value=%ld [0x%lx]\n", (long)(int32_t)v, (unsigned long)v);
        } else {
            printf("         value=%lu [0x%lx]\n", (unsigned long)v, (unsigned long)v);
        }
        return;
    }
    fputs("         value='", stdout);
    for (unsigned i = 0; i < vb->value_len; i++) {
        printf("%2.2x", vb->value[i]);
    }
    fputs("'H\n", stdout);
}

// Reads one var bind's fields into vb; false when it cannot be read.
bool readVarBind(OvCursor &c, snmp_dpi_set_packet *vb) {
    if (!readText(c, &vb->object_id, "pDPIset")) {
        return false;
    }
    const unsigned char *fixed = take(c, kVarBindFixed);
    if (fixed == nullptr) {
        truncated("pDPIset");
        return false;
    }
    vb->type = fixed[0];
    vb->value_len = ovGetBe16(fixed + 1);
    // A wrong integer length is judged from the length field alone, before
    // the value octets are looked for.
    if ((vb->type & SNMP_TYPE_INTEGER_BIT) != 0 && vb->value_len != 4) {
        dpiError("pDPIset: Invalid packet, integer length %d\n", vb->value_len);
        return false;
    }
    const unsigned char *raw = take(c, vb->value_len);
    if (raw == nullptr) {
        truncated("pDPIset");
        return false;
    }
    if (vb->value_len == 0) {
        return true;
    }
    vb->value = static_cast<unsigned char *>(dpiMalloc(vb->value_len));
    if (vb->value == nullptr) {
        return false;
    }
    if ((vb->type & SNMP_TYPE_INTEGER_BIT) != 0 && vb->type != SNMP_TYPE_INTERNET) {
        const uint32_t host = ovGetBe32(raw);
        memcpy(vb->value, &host, 4);
    } else {
        memcpy(vb->value, raw, vb->value_len);  // addresses stay in network order
    }
    return true;
}

// The var-bind list that fills the rest of the cursor; null when empty or
// unreadable (everything read of it is freed).
snmp_dpi_set_packet *pDPIset(OvCursor c) {
    snmp_dpi_set_packet *head = nullptr;
    snmp_dpi_set_packet **link = &head;
    while (c.left > 0) {
        snmp_dpi_set_packet *vb = static_cast<snmp_dpi_set_packet *>(dpiCalloc(sizeof *vb));
        if (vb == nullptr) {
            dpiFreeList(head);
            return nullptr;
        }
        *link = vb;
        link = &vb->next;
        if (!readVarBind(c, vb)) {
            dpiFreeList(head);
            return nullptr;
        }
        if (tracing()) {
            printf("pDPIset: oid=%s, type='%2.2x'H, value_len=%d\n", vb->object_id, vb->type,
                   vb->value_len);
            traceValue(vb);
        }
    }
    return head;
}

snmp_dpi_get_packet *pDPIget(OvCursor c) {
    snmp_dpi_get_packet *get = static_cast<snmp_dpi_get_packet *>(dpiCalloc(sizeof *get));
    if (get == nullptr) {
        return nullptr;
    }
    if (!readText(c, &get->object_id, "pDPIget")) {
        free(get);
        return nullptr;
    }
    if (tracing()) {
        printf("pDPIget: oid=%s\n", get->object_id);
    }
    return get;
}

snmp_dpi_next_packet *pDPInext(OvCursor c) {
    snmp_dpi_next_packet *next = static_cast<snmp_dpi_next_packet *>(dpiCalloc(sizeof *next));
    if (next == nullptr) {
        return nullptr;
    }
    if (!readText(c, &next->object_id, "pDPInext") || !readText(c, &next->group_id, "pDPInext")) {
        free(next->object_id);
        free(next);
        return nullptr;
    }
    if (tracing()) {
        printf("pDPInext: group_id=%s, oid=%s\n", next->group_id, next->object_id);
    }
    return next;
}

snmp_dpi_trap_packet *pDPItrap(OvCursor c, const snmp_dpi_hdr *hdr) {
    snmp_dpi_trap_packet *trap = static_cast<snmp_dpi_trap_packet *>(dpiCalloc(sizeof *trap));
    if (trap == nullptr) {
        return nullptr;
    }
    if (hdr->proto_release == 0) {
        const unsigned char *nums = take(c, 2);
        if (nums == nullptr) {
            truncated("pDPItrap");
            free(trap);
            return nullptr;
        }
        trap->generic = nums[0];
        trap->specific = nums[1];
        if (tracing()) {
            printf("pDPItrap: generic=%d [0x%x], specific=%d [0x%x]\n", (int)trap->generic,
                   (unsigned)trap->generic, (int)trap->specific, (unsigned)trap->specific);
        }
    } else {
        const unsigned char *nums = take(c, 8);
        if (nums == nullptr) {
            truncated("pDPItrap");
            free(trap);
            return nullptr;
        }
        trap->generic = ovGetBe32(nums);
        trap->specific = ovGetBe32(nums + 4);
        char *enterprise = nullptr;
        if (!readText(c, &enterprise, "pDPItrap")) {
            free(trap);
            return nullptr;
        }
        if (enterprise[0] != '\0') {
            trap->enterprise = enterprise;
        } else {
            free(enterprise);
        }
        if (tracing()) {
            printf("pDPItrap: generic=%lu [0x%lx], specific=%lu [0x%lx]",
                   (unsigned long)trap->generic, (unsigned long)trap->generic,
                   (unsigned long)trap->specific, (unsigned long)trap->specific);
            if (trap->enterprise != nullptr) {
                printf(", enterpise=%s\n", trap->enterprise);
            } else {
                printf(", no enterprise specified\n");
            }
        }
    }
    trap->info = pDPIset(c);
    return trap;
}

snmp_dpi_resp_packet *pDPIresponse(OvCursor c) {
    snmp_dpi_resp_packet *resp = static_cast<snmp_dpi_resp_packet *>(dpiCalloc(sizeof *resp));
    if (resp == nullptr) {
        return nullptr;
    }
    const unsigned char *code = take(c, 1);
    if (code == nullptr) {
        truncated("pDPIresponse");
        free(resp);
        return nullptr;
    }
    resp->ret_code = code[0];
    if (tracing()) {
        printf("pDPIresponse: ret_code=%d\n", resp->ret_code);
    }
    resp->ret_data = pDPIset(c);
    return resp;
}

}  // namespace

snmp_dpi_hdr *dpiParse(const unsigned char *packet, size_t size) {
    if (packet == nullptr || size < 2) {
        return nullptr;
    }
    size_t total = 2 + (size_t)ovGetBe16(packet);
    if (total > size) {
        total = size;
    }
    // A stated length too short for the version octets: nothing to read.
    if (total < kHeaderSize) {
        return nullptr;
    }
    snmp_dpi_hdr *hdr = static_cast<snmp_dpi_hdr *>(dpiCalloc(sizeof *hdr));
    if (hdr == nullptr) {
        return nullptr;
    }
    hdr->proto_major = packet[2];
    hdr->proto_minor = packet[3];
    hdr->proto_release = packet[4];
    hdr->packet_type = packet[5];
    if (tracing()) {
        printf("pDPIpacket: Major=%d, Minor=%d, Release=%d, Type=%s\n", hdr->proto_major,
               hdr->proto_minor, hdr->proto_release,
               kTypeNames[hdr->packet_type < kTypeCount ? hdr->packet_type : 0]);
    }
    if (hdr->proto_minor != 1 || hdr->proto_release > 1 || hdr->proto_major != 2) {
        if (tracing()) {
            printf("pDPIpacket: No support for this level of DPI\n");
        }
        free(hdr);
        return nullptr;
    }
    const OvCursor body = ovCursor(packet + kHeaderSize, total - kHeaderSize);
    switch (hdr->packet_type) {
    case SNMP_DPI_GET:
    case SNMP_DPI_REGISTER:
        hdr->packet_body = pDPIget(body);
        break;
    case SNMP_DPI_GET_NEXT:
        hdr->packet_body = pDPInext(body);
        break;
    case SNMP_DPI_SET:
        hdr->packet_body = pDPIset(body);
        break;
    case SNMP_DPI_TRAP:
        hdr->packet_body = pDPItrap(body, hdr);
        break;
    case SNMP_DPI_RESPONSE:
        hdr->packet_body = pDPIresponse(body);
        break;
    default:
        break;  // unknown type: a header without a body
    }
    return hdr;
}

extern "C" snmp_dpi_hdr *pDPIpacket(const unsigned char *packet) {
    if (packet == nullptr) {
        return nullptr;
    }
    return dpiParse(packet, 2 + (size_t)ovGetBe16(packet));
}
