// Keyword tables of the configuration file and their lookup.
//
// Each table ends with the entry whose id is SLC_KEY_END and whose keyword is
// empty; in both tables an entry's id equals its index.
#include <string.h>

#include "slcprivate.h"

extern "C" {

const char *const slcTokenErrorNames[2] = {"No token", "Token too long"};

constexpr SlcKeyword slcCommandTable[] = {
    {0, "interface", SLC_KIND_FLAG, 0, 0},
    {SLC_KEY_END, "", 0, 0, 0},
};

constexpr SlcKeyword slcParmTable[] = {
    {SLC_PARM_DEVICE, "device", SLC_KIND_STRING, 0, 0},
    {SLC_PARM_MTU, "mtu", SLC_KIND_NUMBER, 64, 2048},
    {SLC_PARM_RTT, "rtt", SLC_KIND_NUMBER, 0, 65535},
    {SLC_PARM_RTTVAR, "rttvar", SLC_KIND_NUMBER, 0, 65535},
    {SLC_PARM_RTTMIN, "rttmin", SLC_KIND_NUMBER, 0, 65535},
    {SLC_PARM_SENDPIPE, "sendpipe", SLC_KIND_NUMBER, 0, 65535},
    {SLC_PARM_RECVPIPE, "recvpipe", SLC_KIND_NUMBER, 0, 65535},
    {SLC_PARM_SSTHRESH, "ssthresh", SLC_KIND_NUMBER, 0, 65535},
    {SLC_PARM_QUEUESIZE, "queuesize", SLC_KIND_NUMBER, 4, 52},
    {SLC_PARM_FASTQUEUESIZE, "fastqueuesize", SLC_KIND_NUMBER, 4, 52},
    {SLC_PARM_FASTQUEUE, "fastqueue", SLC_KIND_FLAG, 0, 0},
    {SLC_PARM_NOFASTQUEUE, "nofastqueue", SLC_KIND_FLAG, 0, 0},
    {SLC_PARM_COMPRESSION, "compression", SLC_KIND_STRING, 0, 0},
    {SLC_PARM_ATTACHCMD, "attachcmd", SLC_KIND_STRING, 0, 0},
    {SLC_PARM_ATTACHPARMS, "attachparms", SLC_KIND_STRING, 0, 0},
    {SLC_KEY_END, "", 0, 0, 0},
};

constexpr bool isEnd(const SlcKeyword &e) {
    return e.id == SLC_KEY_END && e.keyword[0] == '\0';
}

inline unsigned char lower(unsigned char c) {
    return static_cast<unsigned>(c - 'A') < 26u ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Whole-text comparison ignoring the case of ASCII letters, stopping at the
// first difference. The keyword's end is checked before each of its
// characters, so a text holding a NUL never matches and nothing past the
// keyword is read.
int slcWordIs(const SlcToken *tok, const char *keyword) {
    const unsigned char *kw = reinterpret_cast<const unsigned char *>(keyword);
    for (int i = 0; i < tok->length; i++) {
        if (kw[i] == '\0' || lower(static_cast<unsigned char>(tok->text[i])) != kw[i]) {
            return 0;
        }
    }
    return kw[tok->length] == '\0';
}

}  // extern "C"

namespace {

// The entries of a keyword table grouped by the length of their keyword,
// each group in table order, and each keyword padded with NULs to 16
// characters, derived when the module is compiled: a lookup compares the
// word only with the keywords of its length, eight characters at a time.
constexpr int kMaxEntries = 32;
constexpr int kLongest = 16;

struct LengthIndex {
    signed char first[kLongest + 1];                // first entry of each length, or -1
    signed char next[kMaxEntries];                  // next entry of the same length, or -1
    unsigned char text[kMaxEntries][kLongest];      // the keywords, padded
    bool fits;                                      // the table fits the index
    constexpr explicit LengthIndex(const SlcKeyword *table) : first(), next(), text(), fits(true) {
        signed char last[kLongest + 1] = {};
        for (int len = 0; len <= kLongest; len++) {
            first[len] = -1;
        }
        for (int i = 0; !isEnd(table[i]); i++) {
            int len = 0;
            for (char c; (c = table[i].keyword[len]) != '\0'; len++) {
                // Only lower-case letters: see lookup.
                if (i >= kMaxEntries || len >= kLongest || c < 'a' || c > 'z') {
                    fits = false;
                    return;
                }
                text[i][len] = static_cast<unsigned char>(c);
            }
            next[i] = -1;
            if (first[len] < 0) {
                first[len] = static_cast<signed char>(i);
            } else {
                next[last[len]] = static_cast<signed char>(i);
            }
            last[len] = static_cast<signed char>(i);
        }
    }
};

constexpr LengthIndex kCommandIndex(slcCommandTable);
constexpr LengthIndex kParmIndex(slcParmTable);
static_assert(kCommandIndex.fits && kParmIndex.fits, "the keyword tables fit their length index");

// 0xff over the first `len` characters of 16, for each len.
struct LengthMasks {
    unsigned char of[kLongest + 1][kLongest];
    constexpr LengthMasks() : of() {
        for (int len = 0; len <= kLongest; len++) {
            for (int i = 0; i < len; i++) {
                of[len][i] = 0xff;
            }
        }
    }
};
constexpr LengthMasks kMask;

inline uint64_t load8(const void *p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// The word's characters with bit 0x20 set, the rest of 16 cleared, equal
// a padded keyword of lower-case letters just when the word is that keyword
// in any case: for a lower-case letter k, c | 0x20 == k holds for c == k and
// for its capital, and for no other c (a NUL included). The token's text has
// room for 16 characters whatever its length.
[[gnu::always_inline]] inline int lookup(const LengthIndex &ix, const SlcToken *tok) {
    const int len = tok->length;
    if (len < 0 || len > kLongest) {
        return -1;
    }
    constexpr uint64_t kBit20 = 0x2020202020202020ull;
    const uint64_t w0 = (load8(tok->text) | kBit20) & load8(kMask.of[len]);
    const uint64_t w1 = (load8(tok->text + 8) | kBit20) & load8(kMask.of[len] + 8);
    for (int i = ix.first[len]; i >= 0; i = ix.next[i]) {
        if (w0 == load8(ix.text[i]) && w1 == load8(ix.text[i] + 8)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

extern "C" int _slcFindKeyword(const SlcToken *tok, const SlcKeyword *table) {
    if (table == slcParmTable) {
        return lookup(kParmIndex, tok);
    }
    if (table == slcCommandTable) {
        return lookup(kCommandIndex, tok);
    }
    for (int i = 0; !isEnd(table[i]); i++) {
        if (slcWordIs(tok, table[i].keyword)) {
            return i;
        }
    }
    return -1;
}
