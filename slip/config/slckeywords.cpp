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

// Whole-text comparison ignoring the case of ASCII letters, stopping at the
// first difference. The keyword's end is checked before each of its
// characters, so a text holding a NUL never matches and nothing past the
// keyword is read.
static inline int wordIs(const SlcToken *tok, const char *keyword) {
    const unsigned char *kw = reinterpret_cast<const unsigned char *>(keyword);
    for (int i = 0; i < tok->length; i++) {
        unsigned char c = static_cast<unsigned char>(tok->text[i]);
        if (static_cast<unsigned>(c - 'A') < 26u) {
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        }
        if (kw[i] == '\0' || c != kw[i]) {
            return 0;
        }
    }
    return kw[tok->length] == '\0';
}

int slcWordIs(const SlcToken *tok, const char *keyword) {
    return wordIs(tok, keyword);
}


}  // extern "C"

namespace {

// Keyword lookup by a perfect hash, derived from a table when the module is
// compiled: a word's slot is given by its length and the sum of its first and
// last characters with bit 0x20 set, and holds the one entry that can match.
// Every keyword is made of lower-case letters, so a word matches when each of
// its characters with bit 0x20 set equals the keyword's: for a lower-case
// letter k, c | 0x20 == k holds for c == k and for its capital, and for no
// other c (a NUL included). The comparison takes 16 characters at once, with
// the token's characters past its length masked off.
constexpr int kHashLongest = 16;
constexpr int kHashEntries = 32;

struct KeywordHash {
    unsigned char slot[(kHashLongest + 1) * 32];     // entry index + 1, or 0
    unsigned char text[kHashEntries][kHashLongest];  // keyword, padded with NULs
    unsigned char mask[kHashEntries][kHashLongest];  // 0xff over the keyword
    bool usable;                                     // the table fits the scheme
    static constexpr int slotOf(int len, char first, char last) {
        return len * 32 + (((first | 0x20) + (last | 0x20)) & 31);
    }
    constexpr explicit KeywordHash(const SlcKeyword *table) : slot(), text(), mask(), usable(true) {
        for (int i = 0; table[i].id != SLC_KEY_END || table[i].keyword[0] != '\0'; i++) {
            const char *kw = table[i].keyword;
            int len = 0;
            for (; kw[len] != '\0'; len++) {
                if (i >= kHashEntries || len >= kHashLongest || kw[len] < 'a' || kw[len] > 'z') {
                    usable = false;
                    return;
                }
                text[i][len] = static_cast<unsigned char>(kw[len]);
                mask[i][len] = 0xff;
            }
            if (len == 0 || slot[slotOf(len, kw[0], kw[len - 1])] != 0) {
                usable = false;   // an empty keyword, or two keywords in one slot
                return;
            }
            slot[slotOf(len, kw[0], kw[len - 1])] = static_cast<unsigned char>(i + 1);
        }
    }
};

constexpr KeywordHash kCommandHash(slcCommandTable);
constexpr KeywordHash kParmHash(slcParmTable);
static_assert(kCommandHash.usable && kParmHash.usable, "the keyword tables fit the perfect hash");

inline uint64_t load8(const void *p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline int hashLookup(const KeywordHash &h, const SlcToken *tok) {
    int len = tok->length;
    if (len <= 0 || len > kHashLongest) {
        return -1;
    }
    int i = h.slot[KeywordHash::slotOf(len, tok->text[0], tok->text[len - 1])] - 1;
    if (i < 0) {
        return -1;
    }
    constexpr uint64_t kBit20 = 0x2020202020202020ull;
    uint64_t diff = ((load8(tok->text) | kBit20) ^ load8(h.text[i])) & load8(h.mask[i]);
    if (len > 8) {
        diff |= ((load8(tok->text + 8) | kBit20) ^ load8(h.text[i] + 8)) & load8(h.mask[i] + 8);
    }
    return diff == 0 ? i : -1;
}

}  // namespace

extern "C" int _slcFindKeyword(const SlcToken *tok, const SlcKeyword *table) {
    if (table == slcParmTable) {
        return hashLookup(kParmHash, tok);
    }
    if (table == slcCommandTable) {
        return hashLookup(kCommandHash, tok);
    }
    for (int i = 0; table[i].id != SLC_KEY_END || table[i].keyword[0] != '\0'; i++) {
        if (wordIs(tok, table[i].keyword)) {
            return i;
        }
    }
    return -1;
}
