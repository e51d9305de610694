// Fuzz target for the BER layer: any datagram is read as one element and
// decoded as an SNMPv1 message. Whatever decodes must re-encode, and the
// re-encoding must decode again to the same octets (a fixed point), so the
// encoder and decoder agree on every value the decoder accepts.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/ber.h"

namespace {
// Writes a message into new memory; its size goes to *len. NULL on failure.
unsigned char *encodeAll(const SnmpMessage *msg, size_t *len) {
    OvPe *pe = nullptr;
    if (encode_SNMP_Message(&pe, msg) != OV_BER_OK) {
        return nullptr;
    }
    *len = ps_get_abs(pe);
    unsigned char *buf = static_cast<unsigned char *>(malloc(*len));
    OvPs *ps = ps_alloc(str_open);
    if (buf == nullptr || ps == nullptr || str_setup(ps, buf, *len, 1) != OV_BER_OK || pe2ps(ps, pe) != OV_BER_OK) {
        free(buf);
        buf = nullptr;
    }
    ps_free(ps);
    pe_free(pe);
    return buf;
}

SnmpMessage *decodeAll(const uint8_t *data, size_t size) {
    OvPs *ps = ps_alloc(str_open);
    if (ps == nullptr || str_setup(ps, const_cast<uint8_t *>(data), size, 1) != OV_BER_OK) {
        ps_free(ps);
        return nullptr;
    }
    OvPe *pe = ps2pe(ps);
    ps_free(ps);
    SnmpMessage *msg = nullptr;
    if (pe != nullptr && decode_SNMP_Message(pe, &msg) != OV_BER_OK) {
        msg = nullptr;
    }
    pe_free(pe);
    return msg;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SnmpMessage *msg = decodeAll(data, size);
    if (msg == nullptr) {
        return 0;
    }
    size_t len1 = 0, len2 = 0;
    unsigned char *once = encodeAll(msg, &len1);
    if (once == nullptr) {
        abort();  // a decoded message must always re-encode
    }
    SnmpMessage *again = decodeAll(once, len1);
    unsigned char *twice = again != nullptr ? encodeAll(again, &len2) : nullptr;
    if (twice == nullptr || len1 != len2 || memcmp(once, twice, len1) != 0) {
        abort();
    }
    free(once);
    free(twice);
    free_SNMP_Message(again);
    free_SNMP_Message(msg);
    return 0;
}
