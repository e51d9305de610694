// Characters and tokens of a SLIP configuration file.
//
// The file is read in blocks into an input buffer, and from there a physical
// line is taken in pieces of at most 511 characters into the 512-character
// line buffer. Comments are cut from each piece before anything is
// tokenized: a "#" and the line end both become one space, and the pieces
// that follow a "#" on the same line are dropped whole. The tokenizer then
// reads the line buffer character by character, copying runs of plain word
// characters at once. Both steps live in this one file so that the
// per-character path is inlined.
#include <string.h>

#include "slcprivate.h"

namespace {

// Bytes taken from the file per read; the pieces are cut from this block.
constexpr size_t kInputBlock = 64 * 1024;

struct Reader {
    unsigned char line[SLC_LINE_BUFFER];  // current piece, comments cut
    int len;                              // characters of text in `line`
    int pos;                              // cursor into `line`
    long long lineNo;                     // counted from 0
    long long colNo;                      // counted from 0
    bool pieceEndedLine;                  // the last piece read ended its line
    bool commentRuns;                     // a comment goes on into the next piece
    int held;                             // held-back delimiter, or 0
    unsigned char input[kInputBlock];     // block read from the file
    size_t inPos;
    size_t inLen;
    bool inEnd;                           // nothing more can be read
    bool inError;                         // the end came from a read error
};

Reader rd;

inline bool isBlank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Positions leave the reader as ints; a line of more than 2^31 characters
// keeps reporting the largest one.
inline int clampPos(long long v) {
    return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
}

bool refill(FILE *file) {
    if (rd.inEnd) {
        return false;
    }
    rd.inPos = 0;
    rd.inLen = fread(rd.input, 1, sizeof rd.input, file);
    if (rd.inLen == 0) {
        rd.inEnd = true;
        rd.inError = ferror(file) != 0;
        return false;
    }
    return true;
}

// Copies the next piece of the file into the line buffer: up to 511
// characters, ending early after a line end. Returns its length, 0 at the
// end of the file.
int readPiece(FILE *file) {
    int n = 0;
    while (n < SLC_PIECE_MAX) {
        if (rd.inPos == rd.inLen && !refill(file)) {
            break;
        }
        size_t want = rd.inLen - rd.inPos;
        if (want > static_cast<size_t>(SLC_PIECE_MAX - n)) {
            want = SLC_PIECE_MAX - n;
        }
        const unsigned char *src = rd.input + rd.inPos;
        const unsigned char *nl = static_cast<const unsigned char *>(memchr(src, '\n', want));
        size_t take = nl ? static_cast<size_t>(nl - src) + 1 : want;
        memcpy(rd.line + n, src, take);
        n += static_cast<int>(take);
        rd.inPos += take;
        if (nl) {
            break;
        }
    }
    return n;
}

// Reads pieces until one holds text for the tokenizer. Returns false at the
// end of the file.
bool loadPiece(FILE *file) {
    for (;;) {
        int n = readPiece(file);
        if (n == 0) {
            return false;
        }
        if (rd.pieceEndedLine) {
            rd.lineNo++;
            rd.colNo = 0;
        }
        bool ends = n < SLC_PIECE_MAX || rd.line[SLC_PIECE_MAX - 1] == '\n';
        rd.pieceEndedLine = ends;
        if (rd.commentRuns) {
            // The rest of a commented line: dropped, line end included.
            if (ends) {
                rd.commentRuns = false;
            }
            continue;
        }
        // A piece holds at most one line end, as its last character.
        unsigned char *hash = static_cast<unsigned char *>(memchr(rd.line, '#', n));
        if (hash) {
            *hash = ' ';
            rd.len = static_cast<int>(hash - rd.line) + 1;
            rd.commentRuns = !ends;
        } else {
            if (rd.line[n - 1] == '\n') {
                rd.line[n - 1] = ' ';
            }
            rd.len = n;
        }
        rd.pos = 0;
        return true;
    }
}

// Consumes the run of white space at the cursor, reading further pieces and
// lines when it reaches the end of the buffer. A tab moves the column to the
// next multiple of 8, every other character on by one. Returns false when the
// file ends inside the run.
inline bool skipBlanks(FILE *file) {
    for (;;) {
        int pos = rd.pos;
        const int len = rd.len;
        long long colNo = rd.colNo;
        while (pos < len) {
            unsigned char b = rd.line[pos];
            if (b == ' ') {
                colNo++;
            } else if (b == '\t') {
                colNo = (colNo / 8 + 1) * 8;
            } else if (b >= '\t' && b <= '\r') {
                colNo++;
            } else {
                break;
            }
            pos++;
        }
        rd.pos = pos;
        rd.colNo = colNo;
        if (pos < len) {
            return true;
        }
        if (!loadPiece(file)) {
            return false;
        }
    }
}

inline void putPosition(int *line, int *col) {
    if (line) {
        *line = clampPos(rd.lineNo + 1);
    }
    if (col) {
        *col = clampPos(rd.colNo + 1);
    }
}

// One character in plain or raw mode; see _slcGetChar.
inline int getChar(FILE *file, bool plain, int *line, int *col) {
    if (rd.pos >= rd.len && !loadPiece(file)) {
        return -1;
    }
    int c = rd.line[rd.pos];
    putPosition(line, col);
    if (!plain || !isBlank(c)) {
        rd.pos++;
        rd.colNo++;
        return c;
    }
    // A run of white space yields one space. When the file ends inside the
    // run, the run is dropped and the end returned.
    return skipBlanks(file) ? ' ' : -1;
}

// Characters that a word stores as they are when read in plain mode, and
// those that a quoted string stores when read raw. The tokenizer copies runs
// of them straight from the line buffer: the same as reading them one by one,
// since each of them moves the cursor and the column on by one.
enum : unsigned char { kWordChar = 1, kQuotedChar = 2 };

// What a character does at the start of a token or after a word, in plain
// mode; kOther (quote, backslash) is left to the general rules.
enum : unsigned char { kKindWord, kKindBlank, kKindComma, kKindDelimiter, kKindOther };

struct CharClasses {
    unsigned char of[256];
    unsigned char kind[256];
    constexpr CharClasses() : of(), kind() {
        for (int c = 0; c < 256; c++) {
            bool blank = c == ' ' || (c >= '\t' && c <= '\r');
            bool delimiter = c == '{' || c == '}' || c == '=';
            bool stops = blank || delimiter || c == ',' || c == '"' || c == '\\';
            of[c] = static_cast<unsigned char>((stops ? 0 : kWordChar) |
                                               (c == '"' || c == '\\' ? 0 : kQuotedChar));
            kind[c] = blank       ? kKindBlank
                      : delimiter ? kKindDelimiter
                      : c == ','  ? kKindComma
                      : stops     ? kKindOther
                                  : kKindWord;
        }
    }
};
constexpr CharClasses kClass;

// Copies the run of characters of class `cls` at the cursor into the token
// text, up to the token's limit. Returns true when a 65th character was met:
// it is used up and the token is too long.
inline bool copyRun(SlcToken *tok, int &n, unsigned char cls) {
    const int start = rd.pos;
    int room = SLC_TOKEN_MAX - n;
    int end = rd.len - start < room ? rd.len : start + room;
    int pos = start;
    char *out = tok->text + n;
    while (pos < end && (kClass.of[rd.line[pos]] & cls)) {
        *out++ = static_cast<char>(rd.line[pos++]);
    }
    n += pos - start;
    bool tooLong = pos < rd.len && n == SLC_TOKEN_MAX && (kClass.of[rd.line[pos]] & cls);
    if (tooLong) {
        pos++;
    }
    rd.colNo += pos - start;
    rd.pos = pos;
    return tooLong;
}

inline int delimiterType(int c) {
    return c == '{' ? SLC_TOK_OPEN : c == '}' ? SLC_TOK_CLOSE : SLC_TOK_EQUALS;
}

// The common shapes of a token, by the same rules as the general loop in
// _slcGetToken but without going through it one character at a time:
// blanks and commas, then a delimiter, the end of the file, or a word of
// plain characters (across pieces) ended by a blank, a comma, a delimiter or
// the end. Returns the token's type, or -1 at a quote or backslash, with the
// state (n characters stored, the cursor on that character) from which the
// general loop goes on. Call only with no delimiter held back.
inline int fastToken(FILE *file, SlcToken *tok, int &n, int *line, int *col) {
    for (;;) {
        if (rd.pos >= rd.len && !loadPiece(file)) {
            return SLC_TOK_EOF;
        }
        unsigned char c = rd.line[rd.pos];
        unsigned char kind = kClass.kind[c];
        if (kind == kKindWord) {
            break;
        }
        if (kind == kKindOther) {
            return -1;
        }
        putPosition(line, col);
        if (kind == kKindBlank) {
            if (!skipBlanks(file)) {
                return SLC_TOK_EOF;
            }
            continue;
        }
        rd.pos++;
        rd.colNo++;
        if (kind == kKindDelimiter) {
            tok->text[n++] = static_cast<char>(c);
            return delimiterType(c);
        }
    }
    putPosition(line, col);
    for (;;) {
        if (copyRun(tok, n, kWordChar)) {
            return SLC_TOK_TOO_LONG;
        }
        if (rd.pos < rd.len) {
            unsigned char d = rd.line[rd.pos];
            switch (kClass.kind[d]) {
            case kKindBlank:
                skipBlanks(file);   // the run, or the end of the file
                return SLC_TOK_WORD;
            case kKindDelimiter:
                rd.held = d;
                [[fallthrough]];
            case kKindComma:
                rd.pos++;
                rd.colNo++;
                return SLC_TOK_WORD;
            default:
                return -1;
            }
        }
        if (!loadPiece(file)) {
            return SLC_TOK_WORD;
        }
    }
}

}  // namespace

extern "C" int _slcGetChar(FILE *file, int plain, int *line, int *col) {
    if (file == nullptr) {
        rd.len = 0;
        rd.pos = 0;
        rd.lineNo = 0;
        rd.colNo = 0;
        rd.pieceEndedLine = false;
        rd.commentRuns = false;
        rd.held = 0;
        rd.inPos = 0;
        rd.inLen = 0;
        rd.inEnd = false;
        rd.inError = false;
        return 0;
    }
    return getChar(file, plain != 0, line, col);
}

extern "C" int _slcPrime(FILE *file) {
    if (refill(file)) {
        return 0;
    }
    return rd.inError ? 1 : 0;
}

extern "C" int _slcReadFailed(void) {
    return rd.inError ? 1 : 0;
}

extern "C" int _slcGetToken(FILE *file, SlcToken *tok, int *line, int *col) {
    int n = 0;
    bool inQuotes = false;
    bool escape = false;
    int type = -1;
    if (rd.held == 0) {
        type = fastToken(file, tok, n, line, col);
    }
    while (type < 0) {
        int c;
        if (rd.held != 0) {
            // The delimiter that ended the last word; it carries no position.
            c = rd.held;
            rd.held = 0;
        } else {
            bool plain = !inQuotes && !escape;
            c = getChar(file, plain, n == 0 ? line : nullptr, n == 0 ? col : nullptr);
        }
        if (escape) {
            if (c < 0) {
                type = SLC_TOK_TOO_LONG;   // the file ended after a backslash
            } else if (n == SLC_TOKEN_MAX) {
                type = SLC_TOK_TOO_LONG;
            } else {
                tok->text[n++] = static_cast<char>(c);
                escape = false;
            }
        } else if (c == '\\') {
            escape = true;
        } else if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c < 0 || n == SLC_TOKEN_MAX) {
                type = SLC_TOK_TOO_LONG;   // too long, or still open at the end
            } else {
                tok->text[n++] = static_cast<char>(c);
                if (copyRun(tok, n, kQuotedChar)) {
                    type = SLC_TOK_TOO_LONG;
                }
            }
        } else if (c == ' ' || c == ',') {
            if (n > 0) {
                type = SLC_TOK_WORD;
            }
        } else if (c == '"') {
            inQuotes = true;
        } else if (c < 0) {
            type = n > 0 ? SLC_TOK_WORD : SLC_TOK_EOF;
        } else if (c == '{' || c == '}' || c == '=') {
            if (n > 0) {
                rd.held = c;
                type = SLC_TOK_WORD;
            } else {
                tok->text[n++] = static_cast<char>(c);
                type = delimiterType(c);
            }
        } else if (n == SLC_TOKEN_MAX) {
            type = SLC_TOK_TOO_LONG;
        } else {
            tok->text[n++] = static_cast<char>(c);
            if (copyRun(tok, n, kWordChar)) {
                type = SLC_TOK_TOO_LONG;
            }
        }
    }
    tok->type = type;
    tok->length = n;
    tok->text[n] = '\0';
    if (slcDebug) {
        printf("[_slcGetToken] Returning type %d, length %d, value '%s'\n", tok->type, tok->length,
               tok->text);
    }
    return 0;
}
