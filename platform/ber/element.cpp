// Presentation elements: allocation, release and encoded size.
#include "orvane/ber.h"

#include <stdlib.h>

#include "wire.h"

extern "C" OvPe *pe_alloc(int cls, int constructed, unsigned id) {
    if (cls < OV_PE_UNIV || cls > OV_PE_PRIV || id > 30) {
        return nullptr;
    }
    OvPe *pe = static_cast<OvPe *>(calloc(1, sizeof(OvPe)));
    if (pe == nullptr) {
        return nullptr;
    }
    pe->cls = cls;
    pe->constructed = constructed ? 1 : 0;
    pe->id = id;
    return pe;
}

extern "C" void pe_free(OvPe *pe) {
    // Siblings are walked in a loop; only nesting recurses, and nesting is
    // bounded by whoever built the tree (OV_BER_MAX_DEPTH for read trees).
    while (pe != nullptr) {
        OvPe *next = pe->next;
        pe_free(pe->child);
        free(pe->data);
        free(pe);
        pe = next;
    }
}

size_t berContentSize(const OvPe *pe) {
    if (!pe->constructed) {
        return pe->len;
    }
    size_t n = 0;
    for (const OvPe *c = pe->child; c != nullptr; c = c->next) {
        n += ps_get_abs(c);
    }
    return n;
}

size_t berLengthSize(size_t len) {
    if (len < 0x80) {
        return 1;
    }
    size_t n = 1;
    for (size_t v = len; v > 0; v >>= 8) {
        n++;
    }
    return n;
}

extern "C" size_t ps_get_abs(const OvPe *pe) {
    if (pe == nullptr) {
        return 0;
    }
    size_t content = berContentSize(pe);
    return 1 + berLengthSize(content) + content;
}
