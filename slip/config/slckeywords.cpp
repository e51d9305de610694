// Keyword tables of the configuration file and their lookup.
//
// Each table ends with the entry whose id is SLC_KEY_END and whose keyword is
// empty; in both tables an entry's id equals its index.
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

}  // extern "C"

static int lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Stops at the first difference; the keyword's end is checked before each
// of its characters, so a text holding a NUL never matches.
extern "C" int slcWordIs(const SlcToken *tok, const char *word) {
    for (int i = 0; i < tok->length; i++) {
        if (word[i] == '\0' || lower(static_cast<unsigned char>(tok->text[i])) != word[i]) {
            return 0;
        }
    }
    return word[tok->length] == '\0';
}

// The first character, checked on its own, rules out most entries.
extern "C" int _slcFindKeyword(const SlcToken *tok, const SlcKeyword *table) {
    const int first = lower(static_cast<unsigned char>(tok->text[0]));
    for (int i = 0; table[i].id != SLC_KEY_END || table[i].keyword[0] != '\0'; i++) {
        if (table[i].keyword[0] == first && slcWordIs(tok, table[i].keyword)) {
            return i;
        }
    }
    return -1;
}
