// Private helpers shared by the BER layer's own files.
#pragma once
#include <stddef.h>
#include <stdlib.h>

#include "orvane/ber.h"

// Octets of an element's contents (members included for constructed ones).
size_t berContentSize(const OvPe *pe);
// Octets the definite length of `len` takes (short form below 128).
size_t berLengthSize(size_t len);
// A primitive element with room for len contents octets (data, len set; the
// caller fills them), in one block with the element, which pe_free releases
// as a whole. NULL on no memory or a bad class or tag.
OvPe *berPrimitive(int cls, unsigned id, size_t len);
// A new record with every field zero, NULL on no memory. Not calloc (nor
// malloc and memset, which the compiler turns into calloc): this C library's
// calloc passes by its per-thread cache of free blocks, and a message is
// many small records.
template <typename T> T *berNew() {
    T *p = static_cast<T *>(malloc(sizeof(T)));
    if (p != nullptr) {
        *p = T{};
    }
    return p;
}
