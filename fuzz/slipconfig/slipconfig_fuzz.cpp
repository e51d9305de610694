// Feeds arbitrary bytes to the SLIP configuration parser as the contents of a
// file, read from memory, and checks what any parse must leave behind: a
// result of 0 or 1 and records that hold only values their parameters allow.
// Odd-sized inputs run with the trace on. Reports and traces go to /dev/null.
//
// The same bytes are also tokenized twice: by the tokenizer, which cuts its
// pieces from input blocks of SLC_READ_BLOCK octets, and by a plain
// character-at-a-time tokenizer over a reader of its own that follows the
// rules to the letter (pieces of at most 511 characters read with getc,
// comments cut from each, blank runs folded). Both must give the same tokens
// at the same positions. Inputs whose first octet is a multiple of 16 are
// compared once more behind a comment line long enough that the end of an
// input block falls on one of their first 16 characters.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "slcprivate.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

void checkList(const SlcInterface *list) {
    int n = 0;
    for (const SlcInterface *r = list; r != nullptr; r = r->next) {
        n++;
        check(strcmp(r->name, "sl0") == 0);
        check(r->device != nullptr && strlen(r->device) <= SLC_TOKEN_MAX);
        check(r->mtu >= 64 && r->mtu <= 2048);
        check(r->queuesize >= 4 && r->queuesize <= 52);
        check(r->fastqueuesize >= 4 && r->fastqueuesize <= 52);
        check(r->fastqueue == 0 || r->fastqueue == 1);
        check(r->compression >= 0 && r->compression <= 2);
        check(r->attachcmd == nullptr || strlen(r->attachcmd) <= SLC_TOKEN_MAX);
        check(r->attachparms == nullptr || strlen(r->attachparms) <= SLC_TOKEN_MAX);
    }
    check(n <= 1);
}

// The reader's rules, one character at a time.
struct RefReader {
    unsigned char line[SLC_LINE_BUFFER];
    int len, pos;
    long long lineNo, colNo;
    bool ended;     // the last piece read ended its line
    bool comment;   // a comment runs on into the next piece
};
RefReader rr;

bool refBlank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int refClamp(long long v) {
    return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
}

// Reads pieces until one holds text; false at the end of the file.
bool refLoad(FILE *f) {
    for (;;) {
        int n = 0, c;
        while (n < SLC_PIECE_MAX && (c = getc(f)) != EOF) {
            rr.line[n++] = static_cast<unsigned char>(c);
            if (c == '\n') {
                break;
            }
        }
        if (n == 0) {
            return false;
        }
        if (rr.ended) {
            rr.lineNo++;
            rr.colNo = 0;
        }
        rr.ended = n < SLC_PIECE_MAX || rr.line[SLC_PIECE_MAX - 1] == '\n';
        if (rr.comment) {
            rr.comment = !rr.ended;
            continue;
        }
        rr.len = n;
        for (int i = 0; i < n; i++) {
            if (rr.line[i] == '#' || rr.line[i] == '\n') {
                rr.comment = rr.line[i] == '#' && !rr.ended;
                rr.line[i] = ' ';
                rr.len = i + 1;
                break;
            }
        }
        rr.pos = 0;
        return true;
    }
}

int refChar(FILE *f, bool plain, int *line, int *col) {
    if (rr.pos >= rr.len && !refLoad(f)) {
        return -1;
    }
    int c = rr.line[rr.pos];
    if (line) {
        *line = refClamp(rr.lineNo + 1);
        *col = refClamp(rr.colNo + 1);
    }
    if (!plain || !refBlank(c)) {
        rr.pos++;
        rr.colNo++;
        return c;
    }
    for (;;) {
        while (rr.pos < rr.len && refBlank(rr.line[rr.pos])) {
            rr.colNo = rr.line[rr.pos] == '\t' ? (rr.colNo / 8 + 1) * 8 : rr.colNo + 1;
            rr.pos++;
        }
        if (rr.pos < rr.len) {
            return ' ';
        }
        if (!refLoad(f)) {
            return -1;
        }
    }
}

// The tokenizer's rules, one character at a time.
int refHeld;
void refToken(FILE *f, SlcToken *t, int *line, int *col) {
    int n = 0, type = -1;
    bool quoted = false, escape = false;
    while (type < 0) {
        int c;
        if (refHeld) {
            c = refHeld;
            refHeld = 0;
        } else {
            c = refChar(f, !quoted && !escape, n == 0 ? line : nullptr, n == 0 ? col : nullptr);
        }
        if (escape) {
            if (c < 0 || n == SLC_TOKEN_MAX) {
                type = SLC_TOK_TOO_LONG;
            } else {
                t->text[n++] = static_cast<char>(c);
                escape = false;
            }
        } else if (c == '\\') {
            escape = true;
        } else if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c < 0 || n == SLC_TOKEN_MAX) {
                type = SLC_TOK_TOO_LONG;
            } else {
                t->text[n++] = static_cast<char>(c);
            }
        } else if (c == ' ' || c == ',') {
            if (n > 0) {
                type = SLC_TOK_WORD;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c < 0) {
            type = n > 0 ? SLC_TOK_WORD : SLC_TOK_EOF;
        } else if (c == '{' || c == '}' || c == '=') {
            if (n > 0) {
                refHeld = c;
                type = SLC_TOK_WORD;
            } else {
                t->text[n++] = static_cast<char>(c);
                type = c == '{' ? SLC_TOK_OPEN : c == '}' ? SLC_TOK_CLOSE : SLC_TOK_EQUALS;
            }
        } else if (n == SLC_TOKEN_MAX) {
            type = SLC_TOK_TOO_LONG;
        } else {
            t->text[n++] = static_cast<char>(c);
        }
    }
    t->type = type;
    t->length = n;
    t->text[n] = '\0';
}

struct Seen {
    SlcToken tok;
    int line, col;
};

constexpr int kMaxTokens = 4096;
Seen readerSeen[kMaxTokens];

FILE *open(char *buf, size_t size) {
    return size ? fmemopen(buf, size, "rb") : fopen("/dev/null", "rb");
}

void compareTokenizers(char *buf, size_t size) {
    FILE *f = open(buf, size);
    if (f == nullptr) {
        return;
    }
    static SlcReader rd;
    _slcReaderStart(&rd, f);
    int line = 0, col = 0, count = 0;
    for (; count < kMaxTokens; count++) {
        Seen &s = readerSeen[count];
        _slcGetToken(&rd, &s.tok, &line, &col);
        s.line = line;
        s.col = col;
        if (s.tok.type == SLC_TOK_EOF || s.tok.type == SLC_TOK_TOO_LONG) {
            count++;
            break;
        }
    }
    fclose(f);
    f = open(buf, size);
    if (f == nullptr) {
        return;
    }
    rr = RefReader();
    refHeld = 0;
    line = col = 0;
    for (int i = 0; i < count; i++) {
        SlcToken t;
        refToken(f, &t, &line, &col);
        const Seen &s = readerSeen[i];
        check(t.type == s.tok.type && t.length == s.tok.length && line == s.line && col == s.col);
        check(memcmp(t.text, s.tok.text, static_cast<size_t>(t.length) + 1) == 0);
    }
    fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    freopen("/dev/null", "w", stdout);
    slcReportStream = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // fmemopen wants a writable, non-empty buffer; an empty input reads as
    // an empty file.
    constexpr size_t kMaxInput = 1 << 20;
    constexpr size_t kInputBlock = 16 * SLC_READ_BLOCK;   // where an input block ends
    static char buf[kInputBlock + kMaxInput];
    if (size > kMaxInput) {
        return 0;
    }
    slcDebug = 0;
    if (size > 0 && data[0] % 16 == 0) {
        size_t pad = kInputBlock - data[0] / 16;
        buf[0] = '#';
        memset(buf + 1, '-', pad - 2);
        buf[pad - 1] = '\n';
        memcpy(buf + pad, data, size);
        compareTokenizers(buf, pad + size);
    }
    memcpy(buf, data, size);
    compareTokenizers(buf, size);
    FILE *f = open(buf, size);
    if (f == nullptr) {
        return 0;
    }
    slcDebug = static_cast<int>(size & 1);
    SlcInterface *list = nullptr;
    int rc = _slcParseOpen(f, "fuzz.cfg", &list);
    fclose(f);
    check(rc == 0 || rc == 1);
    checkList(list);
    slcFree(&list);
    check(list == nullptr);
    slcDebug = 0;
    return 0;
}
