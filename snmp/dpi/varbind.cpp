// The var-bind constructors mkDPIset and mkDPIlist.
#include "dpi_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The value types a constructor accepts.
const int kValueTypes[] = {
    SNMP_TYPE_TEXT,     SNMP_TYPE_STRING,  SNMP_TYPE_OBJECT, SNMP_TYPE_EMPTY, SNMP_TYPE_NUMBER,
    SNMP_TYPE_INTERNET, SNMP_TYPE_COUNTER, SNMP_TYPE_GAUGE,  SNMP_TYPE_TICKS,
};

// Largest value the 16-bit length field can describe.
constexpr int kMaxValueLen = 0xffff;

}  // namespace

bool dpiKnownType(int type) {
    for (int known : kValueTypes) {
        if (type == known) {
            return true;
        }
    }
    return false;
}

// Every argument is checked before anything is allocated, and a failure returns null with nothing
// left behind. The binding holds its own copies, so the caller keeps object_id and value. op is
// the constructor name shown in the messages.
snmp_dpi_set_packet *dpiNewVarBind(const char *op, const char *object_id, int type, int value_len,
                                   const void *value) {
    // Tests the full int before it is narrowed to eight bits, so a larger number cannot pass on
    // its low bits.
    if (!dpiKnownType(type)) {
        dpiError("%s: Unknown SNMP_TYPE: %d\n", op, type);
        return nullptr;
    }
    // The length field has 16 bits; a longer value cannot be described.
    if (value_len < 0 || value_len > kMaxValueLen) {
        dpiError("%s: Invalid value_len: %d\n", op, value_len);
        return nullptr;
    }
    if (value_len > 0 && value == nullptr) {
        dpiError("%s: No value for value_len: %d\n", op, value_len);
        return nullptr;
    }
    // Zeroed memory leaves next and both owned pointers null, so dpiFreeList can release a
    // half-filled binding.
    snmp_dpi_set_packet *vb = static_cast<snmp_dpi_set_packet *>(dpiCalloc(sizeof *vb));
    if (vb == nullptr) {
        return nullptr;
    }
    // A missing object identifier stays missing: the encoder refuses it.
    vb->object_id = dpiCopyText(object_id);
    vb->type = (uint8_t)type;
    vb->value_len = (uint16_t)value_len;
    if (value_len > 0) {
        vb->value = static_cast<unsigned char *>(dpiMalloc((size_t)value_len));
        if (vb->value != nullptr) {
            memcpy(vb->value, value, (size_t)value_len);
        }
    }
    // A null copy counts as failure only if there was something to copy.
    if ((object_id != nullptr && vb->object_id == nullptr) ||
        (value_len > 0 && vb->value == nullptr)) {
        dpiFreeList(vb);
        return nullptr;
    }
    return vb;
}

extern "C" snmp_dpi_set_packet *mkDPIset(const char *object_id, int type, int value_len,
                                         const void *value) {
    return dpiNewVarBind("mkDPIset", object_id, type, value_len, value);
}

// Returns the head of the chain, which is the new binding when list is null. On failure the result
// is null but the old chain is untouched and still the caller's, so keep the old pointer until the
// result is checked.
extern "C" snmp_dpi_set_packet *mkDPIlist(snmp_dpi_set_packet *list, const char *object_id,
                                          int type, int value_len, const void *value) {
    snmp_dpi_set_packet *vb = dpiNewVarBind("mkDPIlist", object_id, type, value_len, value);
    if (vb == nullptr || list == nullptr) {
        return vb;
    }
    snmp_dpi_set_packet *last = list;
    // Appending keeps call order: adding C to A, B stops at B, links C there and returns A. Each
    // call walks the whole chain.
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = vb;
    return list;
}
