// Octet-string chains: building one from memory, its length, flattening it.
#include "orvane/ber.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {
// Octets that lie in the buffer's own block, right after it.
unsigned char *inlineData(OvQbuf *q) { return reinterpret_cast<unsigned char *>(q + 1); }

// One block holds the buffer and its octets.
OvQbuf *newBuf(const char *s, size_t len) {
    // Without this check the sum passed to malloc could wrap for a huge len, and the memcpy would
    // run past a block that is too small.
    if (len > SIZE_MAX - sizeof(OvQbuf)) {
        return nullptr;
    }
    OvQbuf *q = static_cast<OvQbuf *>(malloc(sizeof(OvQbuf) + len));
    if (q == nullptr) {
        return nullptr;
    }
    q->next = nullptr;
    q->len = len;
    // An empty buffer keeps null data, so s may be null when len is 0.
    q->data = nullptr;
    if (len > 0) {
        q->data = inlineData(q);
        memcpy(q->data, s, len);
    }
    return q;
}
}  // namespace

// With head set, the result is an empty buffer followed by the one holding the octets. The caller
// owns the chain and releases it with qb_free.
extern "C" OvQbuf *str2qb(const char *s, size_t len, int head) {
    OvQbuf *data = newBuf(s, len);
    if (data == nullptr || !head) {
        return data;
    }
    OvQbuf *h = newBuf(nullptr, 0);
    if (h == nullptr) {
        qb_free(data);
        return nullptr;
    }
    h->next = data;
    return h;
}

extern "C" size_t qb_len(const OvQbuf *q) {
    size_t n = 0;
    for (; q != nullptr; q = q->next) {
        n += q->len;
    }
    return n;
}

// Measures the whole chain first, then copies into one malloc'd block that the caller frees. A
// null chain gives an empty string; NUL octets inside the data are kept, so strlen may come out
// shorter than qb_len.
extern "C" char *qb2str(const OvQbuf *q) {
    size_t n = qb_len(q);
    char *s = static_cast<char *>(malloc(n + 1));
    if (s == nullptr) {
        return nullptr;
    }
    size_t at = 0;
    for (; q != nullptr; q = q->next) {
        if (q->len > 0) {
            memcpy(s + at, q->data, q->len);
            at += q->len;
        }
    }
    s[at] = '\0';
    return s;
}

extern "C" void qb_free(OvQbuf *q) {
    while (q != nullptr) {
        OvQbuf *next = q->next;
        if (q->data != inlineData(q)) {
            free(q->data);
        }
        free(q);
        q = next;
    }
}
