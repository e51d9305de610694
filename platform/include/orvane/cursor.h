// cursor.h: the one bounds-checked reader for wire data.
//
// A cursor covers a span of octets and never reads outside it: every read
// first checks what remains, and a read that would pass the end fails and
// leaves the cursor where it was. The BER layer (stream reading, integers,
// object identifiers) and the DPI parser both read through it. Header-only,
// so that every layer that handles wire data can use it without linking
// anything.
#pragma once
#include <stddef.h>
#include <string.h>

struct OvCursor {
    const unsigned char *p;   // next octet to read
    size_t left;              // octets remaining in the span
};

inline OvCursor ovCursor(const unsigned char *p, size_t len) {
    OvCursor c = {p, len};
    return c;
}

// Reads one octet; false at the end.
inline bool ovCursorOctet(OvCursor *c, unsigned char *out) {
    if (c->left < 1) {
        return false;
    }
    *out = *c->p;
    c->p += 1;
    c->left -= 1;
    return true;
}

// Takes the next n octets as a sub-span; false when fewer remain.
inline bool ovCursorTake(OvCursor *c, size_t n, OvCursor *sub) {
    if (n > c->left) {
        return false;
    }
    sub->p = c->p;
    sub->left = n;
    c->p += n;
    c->left -= n;
    return true;
}

// Takes a NUL-terminated text, its NUL included, as a sub-span; false when
// no NUL lies inside the span.
inline bool ovCursorTakeText(OvCursor *c, OvCursor *text) {
    const void *nul = c->left > 0 ? memchr(c->p, '\0', c->left) : nullptr;
    if (nul == nullptr) {
        return false;
    }
    return ovCursorTake(c, static_cast<size_t>(static_cast<const unsigned char *>(nul) - c->p) + 1, text);
}
