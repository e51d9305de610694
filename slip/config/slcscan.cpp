// Characters and tokens of a SLIP configuration file.
//
// The file is read in blocks into an input buffer, and from there a physical
// line is taken in pieces of at most 511 characters into the 512-character
// line buffer. Comments are cut from each piece before anything is
// tokenized: a "#" and the line end both become one space, and the rest of a
// line after a "#" is dropped straight from the input block. A sentinel just
// past the text of each piece stops every scanning loop at its end.
//
// Tokens are read on two paths that follow the same rules. Most lie whole in
// the current piece and are read by tokenInPiece, a path without calls that
// changes nothing unless it succeeds; everything else (pieces, quotes,
// backslashes, the end of the file) goes through generalToken, which reads
// runs of characters at once where it can and one character at a time with
// _slcGetChar's steps where it must. All of it lives in this one file so
// that the per-character steps are inlined.
#include <string.h>

#include "slcprivate.h"

namespace {

// Bytes taken from the file per read; the pieces are cut from this block.
constexpr size_t kInputBlock = 64 * 1024;

// Put just past the text of every piece: a character that neither goes on a
// word nor a blank run nor a quoted string, so that the tokenizer's scanning
// loops stop at the end of the text without counting (a piece has at most
// 511 characters, so this always lies inside the 512-character buffer).
constexpr unsigned char kSentinel = '"';

struct Reader {
    unsigned char line[SLC_LINE_BUFFER] = {kSentinel};  // current piece, comments cut
    int len;                              // characters of text in `line`
    int pos;                              // cursor into `line`
    long long lineNo;                     // counted from 0
    int lineOut = 1;                      // lineNo + 1 as reported
    long long colNo;                      // counted from 0
    bool pieceEndedLine;                  // the last piece read ended its line
    bool commentRuns;                     // a comment goes on into the next piece
    int held;                             // held-back delimiter, or 0
    bool runGoesOn;                       // see finishRun
    unsigned char input[kInputBlock];     // block read from the file
    size_t inPos;
    size_t inLen;
    bool inEnd;                           // nothing more can be read
    bool inError;                         // the end came from a read error
};

// Starts in the state that a reset leaves (see the two initialised fields),
// so that a first read without a reset finds an empty, terminated buffer at
// line 1.
constinit Reader rd{};

inline bool isBlank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Positions leave the reader as ints; a line of more than 2^31 characters
// (or a file of more than 2^31 lines) keeps reporting the largest one.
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

// Drops the rest of a commented line, its line end included, straight from
// the input block. The same as reading it as pieces and dropping each: such
// pieces change nothing but where the line ends. Returns false at the end of
// the file.
bool dropRestOfLine(FILE *file) {
    for (;;) {
        if (rd.inPos == rd.inLen && !refill(file)) {
            return false;
        }
        const unsigned char *src = rd.input + rd.inPos;
        const void *nl = memchr(src, '\n', rd.inLen - rd.inPos);
        if (nl != nullptr) {
            rd.inPos = static_cast<size_t>(static_cast<const unsigned char *>(nl) - rd.input) + 1;
            return true;
        }
        rd.inPos = rd.inLen;
    }
}

// Reads the next piece that holds text for the tokenizer, dropping the rest
// of a commented line first. Returns false at the end of the file, with the
// buffer empty.
bool loadPiece(FILE *file) {
    if (rd.commentRuns) {
        rd.commentRuns = false;
        rd.pieceEndedLine = dropRestOfLine(file);
    }
    int n = readPiece(file);
    if (n == 0) {
        rd.len = 0;
        rd.pos = 0;
        rd.line[0] = kSentinel;
        return false;
    }
    if (rd.pieceEndedLine) {
        rd.lineNo++;
        rd.lineOut = clampPos(rd.lineNo + 1);
        rd.colNo = 0;
    }
    bool ends = n < SLC_PIECE_MAX || rd.line[SLC_PIECE_MAX - 1] == '\n';
    rd.pieceEndedLine = ends;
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
    rd.line[rd.len] = kSentinel;
    rd.pos = 0;
    return true;
}

// What each character does in plain mode, and whether a quoted string stores
// it as it is when read raw. The tokenizer handles runs of word characters
// (and of quoted characters) at once rather than one by one: the same as
// reading them singly, since each of them moves the cursor and the column on
// by one.
enum : unsigned char { kKindWord, kKindBlank, kKindComma, kKindDelimiter, kKindOther };

struct CharClasses {
    unsigned char kind[256];     // kKind...; kKindOther for a quote or backslash
    unsigned char quoted[256];   // 1 for all but the quote and the backslash
    constexpr CharClasses() : kind(), quoted() {
        for (int c = 0; c < 256; c++) {
            bool blank = c == ' ' || (c >= '\t' && c <= '\r');
            bool delimiter = c == '{' || c == '}' || c == '=';
            bool special = c == '"' || c == '\\';
            kind[c] = blank       ? kKindBlank
                      : delimiter ? kKindDelimiter
                      : c == ','  ? kKindComma
                      : special   ? kKindOther
                                  : kKindWord;
            quoted[c] = special ? 0 : 1;
        }
    }
};
constexpr CharClasses kClass;

// The cursor, the end of the text and the column, held in locals while the
// tokenizer works on a piece: the compiler keeps them in registers (stores
// into the token text could otherwise alias the reader state and force them
// back to memory after every character). They go back into the reader state
// before a piece is loaded and when a step ends.
struct Cursor {
    int pos;
    int len;
    long long col;
    Cursor() : pos(rd.pos), len(rd.len), col(rd.colNo) {}
    void save() const {
        rd.pos = pos;
        rd.colNo = col;
    }
    // Loads the next piece with text for the tokenizer; false at the end of
    // the file, the buffer then empty.
    bool next(FILE *file) {
        save();
        bool ok = loadPiece(file);
        pos = rd.pos;
        len = rd.len;
        col = rd.colNo;
        return ok;
    }
    unsigned char at() const {
        return rd.line[pos];
    }
    void step() {
        pos++;
        col++;
    }
};

// Consumes the run of white space at the cursor, reading further pieces and
// lines when it reaches the end of the buffer. A tab moves the column to the
// next multiple of 8 (the column is never negative, so (col / 8 + 1) * 8 is
// (col | 7) + 1), every other character on by one. Returns false when the
// file ends inside the run.
inline bool skipBlanks(FILE *file, Cursor &c) {
    for (;;) {
        while (kClass.kind[c.at()] == kKindBlank) {   // stops at the sentinel
            c.col = c.at() == '\t' ? (c.col | 7) + 1 : c.col + 1;
            c.pos++;
        }
        if (c.pos < c.len) {
            return true;
        }
        if (!c.next(file)) {
            return false;
        }
    }
}

inline void putPosition(int *line, int *col, long long colNo) {
    if (line) {
        *line = rd.lineOut;
    }
    if (col) {
        *col = clampPos(colNo + 1);
    }
}

// A word that the fast path ended at a blank run reaching the end of its
// piece leaves the rest of the run, in the pieces that follow, to be used up
// here, before anything else is read: the same as using it up at once, since
// nothing between the two reads the reader state.
inline void finishRun(FILE *file) {
    if (rd.runGoesOn) {
        rd.runGoesOn = false;
        Cursor c;
        skipBlanks(file, c);   // the run, or the end of the file
        c.save();
    }
}

// One character in plain or raw mode; see _slcGetChar.
inline int getChar(FILE *file, bool plain, int *line, int *col) {
    finishRun(file);
    Cursor c;
    if (c.pos >= c.len && !c.next(file)) {
        return -1;
    }
    int ch = c.at();
    putPosition(line, col, c.col);
    if (!plain || !isBlank(ch)) {
        c.step();
        c.save();
        return ch;
    }
    // A run of white space yields one space. When the file ends inside the
    // run, the run is dropped and the end returned.
    bool more = skipBlanks(file, c);
    c.save();
    return more ? ' ' : -1;
}

// True when `count` characters of the line buffer from index `from` on can
// be copied into the token text at index `n` eight at a time: both buffers
// have room for the whole of the last eight (what lands past the count is
// overwritten or lies past the terminator).
inline bool copiesInEights(int n, int from, int count) {
    return from + count + 8 <= SLC_LINE_BUFFER && n + count + 8 <= SLC_TOKEN_MAX + 1;
}

inline void copyInEights(SlcToken *tok, int n, int from, int count) {
    for (int i = 0; i < count; i += 8) {
        memcpy(tok->text + n + i, rd.line + from + i, 8);
    }
}

// Copies `count` characters of the line buffer, from index `from` on, into
// the token text at index `n`: eight at a time where that fits, else with
// one memcpy.
inline void copyChars(SlcToken *tok, int n, int from, int count) {
    if (copiesInEights(n, from, count)) {
        copyInEights(tok, n, from, count);
    } else {
        memcpy(tok->text + n, rd.line + from, static_cast<size_t>(count));
    }
}

// Moves the run of characters at the cursor that `table` marks (kind
// kKindWord, or quoted 1) into the token text, up to the token's limit. The
// run stops at the end of the text in the buffer (the sentinel), at a
// character the table does not mark, or at the 65th character, where the
// cursor is left.
inline void takeRun(SlcToken *tok, int &n, Cursor &c, const unsigned char *table, unsigned char mark) {
    const int start = c.pos;
    int end = start;
    while (table[rd.line[end]] == mark) {
        end++;
    }
    int count = end - start;
    if (count > SLC_TOKEN_MAX - n) {
        count = SLC_TOKEN_MAX - n;
    }
    copyChars(tok, n, start, count);
    n += count;
    c.col += count;
    c.pos = start + count;
}

// For the general loop: the run of characters of one class at the cursor,
// as takeRun. Returns true when a 65th character was met: it is used up and
// the token is too long.
inline bool copyRun(SlcToken *tok, int &n, const unsigned char *table, unsigned char mark) {
    Cursor c;
    takeRun(tok, n, c, table, mark);
    bool tooLong = c.pos < c.len && table[c.at()] == mark;
    if (tooLong) {
        c.step();
    }
    c.save();
    return tooLong;
}

inline int delimiterType(int c) {
    return c == '{' ? SLC_TOK_OPEN : c == '}' ? SLC_TOK_CLOSE : SLC_TOK_EQUALS;
}

// A word of plain characters whose first character is at the cursor, across
// pieces, ended by a blank (the run is used up), a comma (used up), a
// delimiter (held back), the end of the file or a 65th character. Returns
// the token's type, or -1 at a quote or backslash with the cursor on it.
inline int fastWord(FILE *file, SlcToken *tok, int &n, Cursor &c) {
    for (;;) {
        takeRun(tok, n, c, kClass.kind, kKindWord);
        if (c.pos == c.len) {
            if (!c.next(file)) {
                return SLC_TOK_WORD;
            }
            continue;
        }
        unsigned char d = c.at();
        switch (kClass.kind[d]) {
        case kKindWord:   // the 65th character
            c.step();
            return SLC_TOK_TOO_LONG;
        case kKindBlank:
            skipBlanks(file, c);   // the run, or the end of the file
            return SLC_TOK_WORD;
        case kKindDelimiter:
            rd.held = d;
            c.step();
            return SLC_TOK_WORD;
        case kKindComma:
            c.step();
            return SLC_TOK_WORD;
        default:
            return -1;
        }
    }
}

// The common shapes of a token, by the same rules as the general loop but
// without going through it one character at a time: blanks and commas, then
// a delimiter, the end of the file, or a word of plain characters. Returns
// the token's type, or -1 at a quote or backslash, with the state (n
// characters stored, the cursor on that character) from which the general
// loop goes on. Call only with no delimiter held back.
inline int fastToken(FILE *file, SlcToken *tok, int &n, int *line, int *col, Cursor &c) {
    for (;;) {
        if (c.pos >= c.len && !c.next(file)) {
            return SLC_TOK_EOF;
        }
        unsigned char ch = c.at();
        unsigned char kind = kClass.kind[ch];
        if (kind == kKindOther) {
            return -1;
        }
        putPosition(line, col, c.col);
        switch (kind) {
        case kKindWord:
            return fastWord(file, tok, n, c);
        case kKindBlank:
            if (!skipBlanks(file, c)) {
                return SLC_TOK_EOF;
            }
            break;
        case kKindComma:
            c.step();
            break;
        default:   // a delimiter
            c.step();
            tok->text[n++] = static_cast<char>(ch);
            return delimiterType(ch);
        }
    }
}

// The tokenizer's rules one character at a time, from the state that the
// fast path left: quotes, backslashes and a held-back delimiter.
[[gnu::noinline]] int slowToken(FILE *file, SlcToken *tok, int &n, int *line, int *col) {
    bool inQuotes = false;
    bool escape = false;
    int type = -1;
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
                if (copyRun(tok, n, kClass.quoted, 1)) {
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
            if (copyRun(tok, n, kClass.kind, kKindWord)) {
                type = SLC_TOK_TOO_LONG;
            }
        }
    }
    return type;
}

// Fills in the type and length of a token of n characters and ends its text.
inline void endToken(SlcToken *tok, int type, int n) {
    tok->type = type;
    tok->length = n;
    tok->text[n] = '\0';
}

// Writes the trace line of a token; returns 0, the result of _slcGetToken.
[[gnu::noinline]] int traceToken(const SlcToken *tok) {
    printf("[_slcGetToken] Returning type %d, length %d, value '%s'\n", tok->type, tok->length,
           tok->text);
    return 0;
}

// Any token, from any state: across pieces, quotes and backslashes. Traces
// it and returns 0, as _slcGetToken.
[[gnu::noinline]] int generalToken(FILE *file, SlcToken *tok, int *line, int *col) {
    finishRun(file);
    int n = 0;
    int type = -1;
    if (rd.held == 0) {
        Cursor c;
        type = fastToken(file, tok, n, line, col, c);
        c.save();
    }
    if (type < 0) {
        type = slowToken(file, tok, n, line, col);
    }
    endToken(tok, type, n);
    return slcDebug ? traceToken(tok) : 0;
}

// The tokens that lie whole in the text of the current piece, which are
// most of them: a held-back delimiter; or blanks and commas, then a
// delimiter or a word of at most 64 plain characters ended by a blank run, a
// comma or a delimiter. Works on locals, with no calls, and changes nothing
// unless it returns true; false leaves the token to generalToken, from the
// same state (also when the sentinel, a quote or a backslash is met).
inline bool tokenInPiece(SlcToken *tok, int *line, int *col) {
    if (rd.held != 0) {
        // The delimiter that ended the last word; it carries no position.
        tok->text[0] = static_cast<char>(rd.held);
        endToken(tok, delimiterType(rd.held), 1);
        rd.held = 0;
        return true;
    }
    const unsigned char *p = rd.line + rd.pos;
    long long colNo = rd.colNo;
    unsigned char kind;
    for (;;) {
        kind = kClass.kind[*p];
        if (kind == kKindBlank) {
            colNo = *p == '\t' ? (colNo | 7) + 1 : colNo + 1;
        } else if (kind == kKindComma) {
            colNo++;
        } else {
            break;
        }
        p++;
    }
    if (kind == kKindOther) {
        return false;
    }
    if (line) {
        *line = rd.lineOut;
    }
    if (col) {
        *col = clampPos(colNo + 1);
    }
    if (kind == kKindDelimiter) {
        tok->text[0] = static_cast<char>(*p);
        endToken(tok, delimiterType(*p), 1);
        rd.pos = static_cast<int>(p + 1 - rd.line);
        rd.colNo = colNo + 1;
        return true;
    }
    const unsigned char *const start = p++;
    while (kClass.kind[*p] == kKindWord) {
        p++;
    }
    const int count = static_cast<int>(p - start);
    const unsigned char endKind = kClass.kind[*p];
    bool runGoesOn = false;
    switch (endKind) {
    case kKindBlank:
        colNo += count;
        while (kClass.kind[*p] == kKindBlank) {
            colNo = *p == '\t' ? (colNo | 7) + 1 : colNo + 1;
            p++;
        }
        runGoesOn = p == rd.line + rd.len;   // it may go on in the next piece
        break;
    case kKindDelimiter:
    case kKindComma:
        colNo += count + 1;
        p++;
        break;
    default:   // a quote or backslash in the word, or the end of the piece
        return false;
    }
    // Longer words (and those near the end of the buffer) go the general
    // way, which keeps this path free of calls.
    const int from = static_cast<int>(start - rd.line);
    if (!copiesInEights(0, from, count)) {
        return false;
    }
    if (endKind == kKindDelimiter) {
        rd.held = p[-1];
    }
    rd.runGoesOn = runGoesOn;
    copyInEights(tok, 0, from, count);
    endToken(tok, SLC_TOK_WORD, count);
    rd.pos = static_cast<int>(p - rd.line);
    rd.colNo = colNo;
    return true;
}

}  // namespace

extern "C" int _slcGetChar(FILE *file, int plain, int *line, int *col) {
    if (file == nullptr) {
        rd.len = 0;
        rd.pos = 0;
        rd.lineNo = 0;
        rd.lineOut = 1;
        rd.colNo = 0;
        rd.pieceEndedLine = false;
        rd.commentRuns = false;
        rd.held = 0;
        rd.runGoesOn = false;
        rd.line[0] = kSentinel;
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

// Both calls below are the last step, so the common path needs no stack
// frame of its own.
extern "C" int _slcGetToken(FILE *file, SlcToken *tok, int *line, int *col) {
    if (!tokenInPiece(tok, line, col)) {
        return generalToken(file, tok, line, col);
    }
    return slcDebug ? traceToken(tok) : 0;
}
