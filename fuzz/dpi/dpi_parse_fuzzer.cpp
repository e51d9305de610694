// Fuzz target for the DPI parser. The input is copied into a heap block of
// exactly its size, so a read past the packet is caught. The first octet
// switches the trace (printed to /dev/null); the rest is the packet. What
// the parser accepts is re-encoded and parsed again, which must give the
// same packet type.
#include "dpi_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The trace goes to standard output and the parser's complaints to the
    // stderr stream; keep both out of the fuzzer's log. libFuzzer keeps its
    // own copy of the original stderr stream and the sanitizers write to
    // descriptor 2, so their reports still arrive.
    if (freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    FILE *quiet = fopen("/dev/null", "w");
    if (quiet != nullptr) {
        stderr = quiet;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) {
        return 0;
    }
    DPIdebug(data[0] & 1);
    data++;
    size--;
    unsigned char *copy = static_cast<unsigned char *>(malloc(size > 0 ? size : 1));
    if (copy == nullptr) {
        return 0;
    }
    memcpy(copy, data, size);

    snmp_dpi_hdr *hdr = dpiParse(copy, size);
    // The exported form reads the stated length; use it when the input holds it.
    if (size >= 2 && 2 + ((size_t)copy[0] << 8 | copy[1]) <= size) {
        fDPIparse(pDPIpacket(copy));
    }
    if (hdr != nullptr && hdr->packet_body != nullptr) {
        const unsigned char *again = cDPIpacket(hdr);
        if (again != nullptr) {
            snmp_dpi_hdr *back = pDPIpacket(again);
            if (back == nullptr || back->packet_type != hdr->packet_type) {
                abort();
            }
            fDPIparse(back);
        }
    }
    fDPIparse(hdr);
    free(copy);
    DPIdebug(0);
    return 0;
}
