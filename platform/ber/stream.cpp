// Presentation streams over memory, and reading and writing elements.
//
// Reading takes one element from the stream through a bounds-checked cursor:
// the identifier octet, a definite length of at most four octets checked
// against what remains, then the contents -- copied for a primitive element,
// read member by member for a constructed one, at most OV_BER_MAX_DEPTH deep
// and OV_BER_MAX_ELEMS elements in all. Every allocation is bounded by the
// octets actually present, so a short datagram can never ask for much memory.
#include "orvane/ber.h"

#include <stdlib.h>
#include <string.h>

#include "orvane/cursor.h"
#include "wire.h"

namespace {
int gLenStrategy = OV_BER_LEN_DEFINITE;

const char *const kPsErrText[OV_PS_ERR_COUNT] = {
    "no error",
    "out of memory",
    "element runs past the end of the stream",
    "element does not fit the stream",
    "indefinite length not supported",
    "length of more than four octets",
    "tag number too large",
    "elements nested too deeply",
    "too many elements",
    "stream not set up",
};

struct Reader {
    OvCursor cur;
    unsigned elems;
    int err;
};

OvPe *readElement(Reader *r, OvCursor *c, unsigned depth);

// Reads the members of a constructed element from its contents span.
bool readMembers(Reader *r, OvCursor *content, unsigned depth, OvPe *parent) {
    OvPe **tail = &parent->child;
    while (content->left > 0) {
        OvPe *m = readElement(r, content, depth);
        if (m == nullptr) {
            return false;
        }
        *tail = m;
        tail = &m->next;
    }
    return true;
}

OvPe *readElement(Reader *r, OvCursor *c, unsigned depth) {
    if (depth >= OV_BER_MAX_DEPTH) {
        r->err = OV_PS_ERR_DEPTH;
        return nullptr;
    }
    if (++r->elems > OV_BER_MAX_ELEMS) {
        r->err = OV_PS_ERR_TOOMANY;
        return nullptr;
    }
    unsigned char ident = 0, first = 0;
    if (!ovCursorOctet(c, &ident) || !ovCursorOctet(c, &first)) {
        r->err = OV_PS_ERR_EOF;
        return nullptr;
    }
    if ((ident & 0x1F) == 0x1F) {
        r->err = OV_PS_ERR_TAG;
        return nullptr;
    }
    size_t len = first;
    if (first == 0x80) {
        r->err = OV_PS_ERR_INDEF;
        return nullptr;
    }
    if (first > 0x80) {
        unsigned n = first & 0x7Fu;
        if (n > 4) {
            r->err = OV_PS_ERR_LONGLEN;
            return nullptr;
        }
        len = 0;
        for (unsigned i = 0; i < n; i++) {
            unsigned char o = 0;
            if (!ovCursorOctet(c, &o)) {
                r->err = OV_PS_ERR_EOF;
                return nullptr;
            }
            len = (len << 8) | o;
        }
    }
    OvCursor content;
    if (!ovCursorTake(c, len, &content)) {
        r->err = OV_PS_ERR_EOF;
        return nullptr;
    }
    bool constructed = (ident & 0x20) != 0;
    OvPe *pe = constructed ? pe_alloc(ident >> 6, 1, ident & 0x1Fu) : berPrimitive(ident >> 6, ident & 0x1Fu, len);
    if (pe == nullptr) {
        r->err = OV_PS_ERR_NOMEM;
        return nullptr;
    }
    if (constructed) {
        if (!readMembers(r, &content, depth + 1, pe)) {
            pe_free(pe);
            return nullptr;
        }
    } else if (len > 0) {
        memcpy(pe->data, content.p, len);
    }
    return pe;
}

unsigned char *writeLength(unsigned char *out, size_t len) {
    size_t n = berLengthSize(len);
    if (n == 1) {
        *out++ = static_cast<unsigned char>(len);
        return out;
    }
    *out++ = static_cast<unsigned char>(0x80 | (n - 1));
    for (size_t i = n - 1; i > 0; i--) {
        *out++ = static_cast<unsigned char>(len >> (8 * (i - 1)));
    }
    return out;
}

// Writes an element whose size the caller has checked against the room left.
// A constructed element's members are written first, after a one-octet
// length; when the contents need a long-form length they are moved up to make
// room for it. So every size is found once, and nothing is written outside
// the element's final extent.
unsigned char *writeElement(unsigned char *out, const OvPe *pe) {
    *out++ = static_cast<unsigned char>((pe->cls << 6) | (pe->constructed ? 0x20 : 0) | pe->id);
    if (!pe->constructed) {
        out = writeLength(out, pe->len);
        if (pe->len > 0) {
            memcpy(out, pe->data, pe->len);
        }
        return out + pe->len;
    }
    unsigned char *content = out + 1;
    unsigned char *end = content;
    for (const OvPe *m = pe->child; m != nullptr; m = m->next) {
        end = writeElement(end, m);
    }
    size_t len = static_cast<size_t>(end - content);
    size_t extra = berLengthSize(len) - 1;
    if (extra > 0) {
        memmove(content + extra, content, len);
    }
    writeLength(out, len);
    return end + extra;
}
}  // namespace

extern "C" int ber_set_len_strategy(int strategy) {
    if (strategy != OV_BER_LEN_DEFINITE) {
        return OV_BER_NOTOK;
    }
    gLenStrategy = strategy;
    return OV_BER_OK;
}

extern "C" int ber_len_strategy(void) { return gLenStrategy; }

extern "C" const char *ps_error(int code) {
    if (code < 0 || code >= OV_PS_ERR_COUNT) {
        return "unknown stream error";
    }
    return kPsErrText[code];
}

extern "C" OvPs *ps_alloc(OvPsOpener opener) {
    OvPs *ps = berNew<OvPs>();
    if (ps == nullptr) {
        return nullptr;
    }
    if (opener != nullptr && opener(ps) != OV_BER_OK) {
        free(ps);
        return nullptr;
    }
    return ps;
}

extern "C" int str_open(OvPs *ps) {
    ps->base = nullptr;
    ps->size = 0;
    ps->pos = 0;
    ps->inplace = 1;
    ps->ps_errno = OV_PS_ERR_NONE;
    return OV_BER_OK;
}

extern "C" int str_setup(OvPs *ps, void *buf, size_t len, int inplace) {
    if (ps == nullptr || (buf == nullptr && len > 0)) {
        return OV_BER_NOTOK;
    }
    if (!ps->inplace) {
        free(ps->base);
    }
    ps->base = nullptr;
    ps->size = 0;
    ps->pos = 0;
    ps->inplace = 1;
    if (inplace || len == 0) {
        ps->base = static_cast<unsigned char *>(buf);
    } else {
        ps->base = static_cast<unsigned char *>(malloc(len));
        if (ps->base == nullptr) {
            ps->ps_errno = OV_PS_ERR_NOMEM;
            return OV_BER_NOTOK;
        }
        memcpy(ps->base, buf, len);
        ps->inplace = 0;
    }
    ps->size = len;
    ps->ps_errno = OV_PS_ERR_NONE;
    return OV_BER_OK;
}

extern "C" void ps_free(OvPs *ps) {
    if (ps != nullptr) {
        if (!ps->inplace) {
            free(ps->base);
        }
        free(ps);
    }
}

extern "C" int pe2ps_aux(OvPs *ps, const OvPe *pe, int eval) {
    (void)eval;
    if (ps == nullptr || pe == nullptr) {
        return OV_BER_NOTOK;
    }
    if (ps->base == nullptr) {
        ps->ps_errno = OV_PS_ERR_NOTOPEN;
        return OV_BER_NOTOK;
    }
    size_t need = ps_get_abs(pe);
    if (ps->pos > ps->size || need > ps->size - ps->pos) {
        ps->ps_errno = OV_PS_ERR_OVERFLOW;
        return OV_BER_NOTOK;
    }
    writeElement(ps->base + ps->pos, pe);
    ps->pos += need;
    return OV_BER_OK;
}

extern "C" int pe2ps(OvPs *ps, const OvPe *pe) { return pe2ps_aux(ps, pe, 1); }

extern "C" OvPe *ps2pe_aux(OvPs *ps, int eval) {
    (void)eval;
    if (ps == nullptr) {
        return nullptr;
    }
    if (ps->base == nullptr && ps->size > 0) {
        ps->ps_errno = OV_PS_ERR_NOTOPEN;
        return nullptr;
    }
    size_t left = ps->pos <= ps->size ? ps->size - ps->pos : 0;
    Reader r = {ovCursor(ps->base + (left ? ps->pos : 0), left), 0, OV_PS_ERR_NONE};
    OvPe *pe = readElement(&r, &r.cur, 0);
    if (pe == nullptr) {
        ps->ps_errno = r.err;
        return nullptr;
    }
    ps->pos = ps->size - r.cur.left;
    return pe;
}

extern "C" OvPe *ps2pe(OvPs *ps) { return ps2pe_aux(ps, 1); }
