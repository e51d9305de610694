// Characters and tokens of a SLIP configuration file.
//
// The reader follows the format's rules as written: a physical line is taken
// from the file's blocks in pieces of at most 511 characters into the line
// buffer, each piece is cut at its first "#" or line end, which becomes a
// blank, and after a "#" the line's further pieces are dropped. Characters
// are then taken one at a time; in plain mode a run of white space is one
// blank. The tokenizer decides by the kind of each character.
#include <string.h>

#include <algorithm>

#include "slcprivate.h"

namespace {

enum Kind : unsigned char { kOther, kBlank, kComma, kDelimiter, kQuote, kBackslash };

struct KindTable {
    Kind of[256];
    constexpr KindTable() : of() {
        for (int c = 0; c < 256; c++) {
            of[c] = c == ' ' || (c >= '\t' && c <= '\r') ? kBlank
                    : c == ','                            ? kComma
                    : c == '{' || c == '}' || c == '='    ? kDelimiter
                    : c == '"'                            ? kQuote
                    : c == '\\'                           ? kBackslash
                                                          : kOther;
        }
    }
};
constexpr KindTable kKinds;

// Positions leave the reader as ints; past 2^31 the largest one is kept.
int clampPos(long long v) {
    return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
}

// Takes the next piece of the file into the line buffer: up to 511
// characters, ending early after a line end. Returns its length, 0 at the
// end of the file.
int takePiece(SlcReader *rd) {
    int n = 0;
    while (n < SLC_PIECE_MAX) {
        if (rd->blockPos == rd->blockLen) {
            rd->blockLen = static_cast<int>(fread(rd->block, 1, sizeof rd->block, rd->file));
            rd->blockPos = 0;
            if (rd->blockLen == 0) {
                rd->readError = ferror(rd->file) != 0;
                break;
            }
        }
        unsigned char *from = rd->block + rd->blockPos;
        int take = std::min(SLC_PIECE_MAX - n, rd->blockLen - rd->blockPos);
        unsigned char *lineEnd = static_cast<unsigned char *>(memchr(from, '\n', static_cast<size_t>(take)));
        if (lineEnd) {
            take = static_cast<int>(lineEnd - from) + 1;
        }
        memcpy(rd->line + n, from, static_cast<size_t>(take));
        n += take;
        rd->blockPos += take;
        if (lineEnd) {
            break;
        }
    }
    return n;
}

// Reads the next piece that holds text and cuts it right after its first
// "#" or line end, which becomes a blank; false at the end of the file.
bool readPiece(SlcReader *rd) {
    for (;;) {
        const int n = takePiece(rd);
        if (n == 0) {
            return false;
        }
        if (rd->ended) {
            rd->lineNo++;
            rd->colNo = 0;
        }
        rd->ended = n < SLC_PIECE_MAX || rd->line[SLC_PIECE_MAX - 1] == '\n';
        if (rd->comment) {   // the whole piece belongs to a comment
            rd->comment = !rd->ended;
            continue;
        }
        unsigned char *cut = static_cast<unsigned char *>(memchr(rd->line, '#', static_cast<size_t>(n)));
        rd->comment = cut && !rd->ended;
        if (cut == nullptr && rd->line[n - 1] == '\n') {
            cut = rd->line + n - 1;
        }
        if (cut) {
            *cut = ' ';
        }
        rd->len = cut ? static_cast<int>(cut - rd->line) + 1 : n;
        rd->pos = 0;
        return true;
    }
}

// The next character, as _slcGetChar gives it.
inline int nextChar(SlcReader *rd, int plain, int *line, int *col) {
    if (rd->pos >= rd->len && !readPiece(rd)) {
        return -1;
    }
    const int c = rd->line[rd->pos];
    if (line) {
        *line = clampPos(rd->lineNo + 1);
    }
    if (col) {
        *col = clampPos(rd->colNo + 1);
    }
    if (!plain || kKinds.of[c] != kBlank) {
        rd->pos++;
        rd->colNo++;
        return c;
    }
    for (;;) {   // the run of white space, over pieces and lines, is one blank
        while (rd->pos < rd->len && kKinds.of[rd->line[rd->pos]] == kBlank) {
            rd->colNo = rd->line[rd->pos] == '\t' ? (rd->colNo / 8 + 1) * 8 : rd->colNo + 1;
            rd->pos++;
        }
        if (rd->pos < rd->len) {
            return ' ';
        }
        if (!readPiece(rd)) {
            return -1;
        }
    }
}

// Stores the ordinary characters that follow in the piece, as many as the
// token has room for: the same as taking them one by one, in fewer steps.
void takeOrdinary(SlcReader *rd, char *text, int &n) {
    int pos = rd->pos;
    while (n < SLC_TOKEN_MAX && pos < rd->len && kKinds.of[rd->line[pos]] == kOther) {
        text[n++] = static_cast<char>(rd->line[pos++]);
    }
    rd->colNo += pos - rd->pos;
    rd->pos = pos;
}

int delimiterType(int c) {
    return c == '{' ? SLC_TOK_OPEN : c == '}' ? SLC_TOK_CLOSE : SLC_TOK_EQUALS;
}

// Takes character c (-1: the end of the file) into the token by the first
// rule that fits. Returns the token's type when c ends it, else -1.
inline int step(SlcReader *rd, char *text, int &n, bool &quoted, bool &escaped, int c) {
    if (escaped) {
        if (c < 0 || n == SLC_TOKEN_MAX) {
            return SLC_TOK_TOO_LONG;   // also the end of the file after a backslash
        }
        text[n++] = static_cast<char>(c);
        escaped = false;
        return -1;
    }
    if (c == '\\') {
        escaped = true;
        return -1;
    }
    if (quoted && c != '"') {
        if (c < 0 || n == SLC_TOKEN_MAX) {
            return SLC_TOK_TOO_LONG;   // also a string still open at the end of the file
        }
        text[n++] = static_cast<char>(c);
        return -1;
    }
    if (c < 0) {
        return n > 0 ? SLC_TOK_WORD : SLC_TOK_EOF;
    }
    const Kind kind = kKinds.of[c];
    if (kind == kOther) {
        if (n == SLC_TOKEN_MAX) {
            return SLC_TOK_TOO_LONG;
        }
        text[n++] = static_cast<char>(c);
        takeOrdinary(rd, text, n);
        return -1;
    }
    if (kind == kBlank || kind == kComma) {
        return n > 0 ? SLC_TOK_WORD : -1;
    }
    if (kind == kQuote) {
        quoted = !quoted;
        return -1;
    }
    if (n > 0) {   // a delimiter ends the word and is the next token
        rd->held = c;
        return SLC_TOK_WORD;
    }
    text[n++] = static_cast<char>(c);
    return delimiterType(c);
}

}  // namespace

extern "C" int _slcReaderStart(SlcReader *rd, FILE *file) {
    *rd = SlcReader{};
    rd->file = file;
    rd->blockLen = static_cast<int>(fread(rd->block, 1, sizeof rd->block, file));
    return rd->blockLen == 0 && ferror(file) ? 1 : 0;
}

extern "C" int _slcGetChar(SlcReader *rd, int plain, int *line, int *col) {
    return nextChar(rd, plain, line, col);
}

extern "C" int _slcGetToken(SlcReader *rd, SlcToken *tok, int *line, int *col) {
    int n = 0;
    int type = -1;
    bool quoted = false;
    bool escaped = false;
    if (rd->held != 0) {   // the delimiter that ended the last word: no position
        tok->text[n++] = static_cast<char>(rd->held);
        type = delimiterType(rd->held);
        rd->held = 0;
    }
    while (type < 0) {
        const bool first = n == 0;
        const int c = nextChar(rd, !quoted && !escaped, first ? line : nullptr, first ? col : nullptr);
        type = step(rd, tok->text, n, quoted, escaped, c);
    }
    tok->text[n] = '\0';
    tok->type = type;
    tok->length = n;
    if (slcDebug) {
        printf("[_slcGetToken] Returning type %d, length %d, value '%s'\n", type, n, tok->text);
    }
    return 0;
}
