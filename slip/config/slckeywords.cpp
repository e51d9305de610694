// Keyword tables of the configuration file and their lookup.
//
// Each table ends with the entry whose id is SLC_KEY_END and whose keyword is
// empty; in both tables an entry's id equals its index.
#include <string.h>

#include "slcprivate.h"

extern "C" {

const char *const slcTokenErrorNames[2] = {"No token", "Token too long"};

const SlcKeyword slcCommandTable[] = {
    {0, "interface", SLC_KIND_FLAG, 0, 0},
    {SLC_KEY_END, "", 0, 0, 0},
};

const SlcKeyword slcParmTable[] = {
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

int _slcFindKeyword(const SlcToken *tok, const SlcKeyword *table) {
    if (tok->length <= 0) {
        return -1;   // no keyword is empty
    }
    // The first letter, folded once, rules out most entries cheaply.
    char first = tok->text[0];
    if (first >= 'A' && first <= 'Z') {
        first = static_cast<char>(first + ('a' - 'A'));
    }
    for (int i = 0; table[i].id != SLC_KEY_END || table[i].keyword[0] != '\0'; i++) {
        if (table[i].keyword[0] == first && wordIs(tok, table[i].keyword)) {
            return i;
        }
    }
    return -1;
}

}  // extern "C"
