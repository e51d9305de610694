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

// For each lower-case first letter, the set of entries of a table whose
// keyword starts with it (bit i for entry i), derived from the table when the
// module is compiled. A lookup then compares only those entries, lowest index
// first, which finds the same entry as comparing every keyword in order.
struct FirstLetterIndex {
    uint32_t entries[256];
    unsigned char length[32];   // length of each entry's keyword
    bool usable;                // false for a table of more than 32 entries
    constexpr explicit FirstLetterIndex(const SlcKeyword *table) : entries(), length(), usable(true) {
        for (int i = 0; table[i].id != SLC_KEY_END || table[i].keyword[0] != '\0'; i++) {
            int len = 0;
            while (table[i].keyword[len] != '\0') {
                len++;
            }
            if (i >= 32 || len > 255) {
                usable = false;
                return;
            }
            entries[static_cast<unsigned char>(table[i].keyword[0])] |= 1u << i;
            length[i] = static_cast<unsigned char>(len);
        }
    }
};

// ASCII letters folded to lower case, every other character kept.
struct LowerCase {
    unsigned char of[256];
    constexpr LowerCase() : of() {
        for (int c = 0; c < 256; c++) {
            of[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
};
constexpr LowerCase kLower;

// wordIs for a keyword whose length is known.
inline bool sameWord(const SlcToken *tok, const char *keyword, int length) {
    if (tok->length != length) {
        return false;
    }
    for (int i = 0; i < length; i++) {
        if (kLower.of[static_cast<unsigned char>(tok->text[i])] != static_cast<unsigned char>(keyword[i])) {
            return false;
        }
    }
    return true;
}

constexpr FirstLetterIndex kCommandIndex(slcCommandTable);
constexpr FirstLetterIndex kParmIndex(slcParmTable);

const FirstLetterIndex *indexOf(const SlcKeyword *table) {
    const FirstLetterIndex *index = table == slcParmTable     ? &kParmIndex
                                    : table == slcCommandTable ? &kCommandIndex
                                                               : nullptr;
    return index && index->usable ? index : nullptr;
}

}  // namespace

extern "C" {

int _slcFindKeyword(const SlcToken *tok, const SlcKeyword *table) {
    if (tok->length <= 0) {
        return -1;   // no keyword is empty
    }
    unsigned char first = static_cast<unsigned char>(tok->text[0]);
    if (first >= 'A' && first <= 'Z') {
        first = static_cast<unsigned char>(first + ('a' - 'A'));
    }
    if (const FirstLetterIndex *index = indexOf(table)) {
        for (uint32_t set = index->entries[first]; set != 0; set &= set - 1) {
            int i = __builtin_ctz(set);
            if (sameWord(tok, table[i].keyword, index->length[i])) {
                return i;
            }
        }
        return -1;
    }
    for (int i = 0; table[i].id != SLC_KEY_END || table[i].keyword[0] != '\0'; i++) {
        if (static_cast<unsigned char>(table[i].keyword[0]) == first && wordIs(tok, table[i].keyword)) {
            return i;
        }
    }
    return -1;
}

}  // extern "C"
