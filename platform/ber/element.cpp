// Presentation elements: allocation, release and encoded size.
#include "orvane/ber.h"

#include <stdint.h>
#include <stdlib.h>

#include "wire.h"

namespace {
// True for a class and tag number that fit one identifier octet.
bool validTag(int cls, unsigned id) { return cls >= OV_PE_UNIV && cls <= OV_PE_PRIV && id <= 30; }

// Sets every field of a new element.
void setUp(OvPe *pe, int cls, int constructed, unsigned id) {
    pe->cls = cls;
    pe->constructed = constructed ? 1 : 0;
    pe->id = id;
    pe->data = nullptr;
    pe->len = 0;
    pe->child = nullptr;
    pe->next = nullptr;
}

// Contents that lie in the element's own block, right after it.
unsigned char *inlineData(OvPe *pe) { return reinterpret_cast<unsigned char *>(pe + 1); }
}  // namespace

extern "C" OvPe *pe_alloc(int cls, int constructed, unsigned id) {
    if (!validTag(cls, id)) {
        return nullptr;
    }
    OvPe *pe = static_cast<OvPe *>(malloc(sizeof(OvPe)));
    if (pe != nullptr) {
        setUp(pe, cls, constructed, id);
    }
    return pe;
}

OvPe *berPrimitive(int cls, unsigned id, size_t len) {
    if (!validTag(cls, id) || len > SIZE_MAX - sizeof(OvPe)) {
        return nullptr;
    }
    // One block for the element and its contents: the encoder and the
    // reader make many small primitives, and each is freed with its element.
    OvPe *pe = static_cast<OvPe *>(malloc(sizeof(OvPe) + len));
    if (pe == nullptr) {
        return nullptr;
    }
    setUp(pe, cls, 0, id);
    if (len > 0) {
        pe->data = inlineData(pe);
        pe->len = len;
    }
    return pe;
}

extern "C" void pe_free(OvPe *pe) {
    // Siblings are walked in a loop; only nesting recurses, and nesting is
    // bounded by whoever built the tree (OV_BER_MAX_DEPTH for read trees).
    while (pe != nullptr) {
        OvPe *next = pe->next;
        pe_free(pe->child);
        if (pe->data != inlineData(pe)) {
            free(pe->data);
        }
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
