// The one bounds-checked reader for wire data in the BER layer.
//
// A cursor covers a span of octets and never reads outside it: every read
// first checks what remains, and a read that would pass the end fails and
// leaves the cursor where it was. Stream reading, integer and identifier
// decoding all go through it.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct BerCursor {
    const unsigned char *p;   // next octet to read
    size_t left;              // octets remaining in the span
};

inline BerCursor berCursor(const unsigned char *p, size_t len) {
    BerCursor c = {p, len};
    return c;
}

// Reads one octet; false at the end.
inline bool berGetOctet(BerCursor *c, unsigned char *out) {
    if (c->left < 1) {
        return false;
    }
    *out = *c->p;
    c->p += 1;
    c->left -= 1;
    return true;
}

// Takes the next n octets as a sub-span; false when fewer remain.
inline bool berTake(BerCursor *c, size_t n, BerCursor *sub) {
    if (n > c->left) {
        return false;
    }
    sub->p = c->p;
    sub->left = n;
    c->p += n;
    c->left -= n;
    return true;
}
