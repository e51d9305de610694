// Octet-string chains: building one from memory, its length, flattening it.
#include "orvane/ber.h"

#include <stdlib.h>
#include <string.h>

namespace {
OvQbuf *newBuf(const char *s, size_t len) {
    OvQbuf *q = static_cast<OvQbuf *>(calloc(1, sizeof(OvQbuf)));
    if (q == nullptr) {
        return nullptr;
    }
    if (len > 0) {
        q->data = static_cast<unsigned char *>(malloc(len));
        if (q->data == nullptr) {
            free(q);
            return nullptr;
        }
        memcpy(q->data, s, len);
        q->len = len;
    }
    return q;
}
}  // namespace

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
        free(q->data);
        free(q);
        q = next;
    }
}
