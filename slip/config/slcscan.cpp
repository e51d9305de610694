// Characters and tokens of a SLIP configuration file.
//
// The file is read in blocks of 64 KiB, and characters and tokens are taken
// straight from the block. The rules speak of a physical line read in pieces
// of at most 511 characters, each cut at its first "#" or line end, but no
// piece boundary shows in what the reader gives, so it reads the text whole:
// a line end is a blank after which the line number goes up and the column
// starts again at 0, as when the next piece is read; a "#" is a blank after
// which the rest of its line, line end included, is dropped, as when its
// piece is cut there and the line's further pieces are dropped; the pieces
// of one line share its number and its column runs on. The fuzz target's
// reference reader cuts real pieces and checks this.
//
// One table gives each character's kind. White space folds to one blank per
// run in plain mode only; raw mode (inside quotes, after a backslash) takes
// every character as itself but the line end and the "#", read as a blank.
//
// The tokenizer is one template over its cursor, compiled twice. The quick
// cursor makes no calls: where the full one would read a block or drop a
// comment, it stops, and the token is read again from the same state with
// the full cursor. Both readings follow the same code; the quick one, which
// reads most tokens, keeps its state in registers throughout.
#include <string.h>

#include "slcprivate.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

// Put just past the text of the block: a quote, at which every run of the
// tokenizer stops, so no run counts what is left; a stop there is told from
// a real quote by its address.
constexpr unsigned char kSentinel = '"';

// The kinds up to kTab are taken as they are, one column each, inside
// quotes; kSpace to kHash are white space in plain mode.
enum Kind : unsigned char {
    kWord,        // goes on a word
    kComma,       // ends a word and is used up
    kDelimiter,   // "{", "}" or "=": a token of its own
    kSpace,       // white space other than a tab or line end
    kTab,         // moves the column of a blank run to the next multiple of 8
    kLineEnd,
    kHash,        // starts a comment that runs to the end of the line
    kQuote,
    kBackslash,
};

struct KindTable {
    Kind of[256];
    constexpr KindTable() : of() {
        for (int c = 0; c < 256; c++) {
            of[c] = c == '\t'                            ? kTab
                    : c == '\n'                          ? kLineEnd
                    : c == ' ' || (c > '\n' && c <= '\r') ? kSpace
                    : c == '#'                           ? kHash
                    : c == ','                           ? kComma
                    : c == '{' || c == '}' || c == '='   ? kDelimiter
                    : c == '"'                           ? kQuote
                    : c == '\\'                          ? kBackslash
                                                         : kWord;
        }
    }
};
constexpr KindTable kKind;

inline bool isWhite(Kind k) {
    return k >= kSpace && k <= kHash;
}

struct Reader {
    const unsigned char *at;    // next character in `block`
    const unsigned char *end;   // end of the text in `block`, where the sentinel is
    long long line;             // position of `at`, both counted from 0
    long long col;
    int held;                   // delimiter that ended the last word, or 0
    bool atEnd;                 // nothing more can be read
    bool readError;             // the end came from a read error
    unsigned char block[kBlock + 16];   // the text, the sentinel, room to copy sixteen
};

// Starts as a reset leaves it, so a first read without a reset is at line 1.
constinit Reader rd{};

// Positions leave the reader as ints; a line of more than 2^31 characters
// (or a file of more than 2^31 lines) keeps reporting the largest one.
inline int clampPos(long long v) {
    return v > 0x7fffffff ? 0x7fffffff : static_cast<int>(v);
}

inline void putPosition(int *line, int *col, long long lineNo, long long colNo) {
    if (line) {
        *line = clampPos(lineNo + 1);
    }
    if (col) {
        *col = clampPos(colNo + 1);
    }
}

// Reads the next block; false at the end of the file.
[[gnu::noinline]] bool fill(FILE *file) {
    if (rd.atEnd) {
        return false;
    }
    size_t n = fread(rd.block, 1, kBlock, file);
    if (n == 0) {
        rd.atEnd = true;
        rd.readError = ferror(file) != 0;
        return false;
    }
    rd.block[n] = kSentinel;
    rd.at = rd.block;
    rd.end = rd.block + n;
    return true;
}

bool dropRestOfLine(FILE *file);

// The reader's position, in locals while a step works (stores into a token's
// text could otherwise alias the reader state and force it back to memory
// after every character), saved when the step ends. The full cursor saves
// itself around its calls, so no register has to keep it across them; the
// quick one stops instead, leaving no text (p and end null), so that every
// loop ends as at the end of the file.
template <bool Full>
struct Cursor {
    static constexpr bool kFull = Full;
    const unsigned char *p = rd.at;
    const unsigned char *end = rd.end;
    long long line = rd.line;
    long long col = rd.col;
    long long markLine = -1;   // position of the token being read (see mark), or -1
    long long markCol = 0;
    void reload() {
        p = rd.at;
        end = rd.end;
        line = rd.line;
        col = rd.col;
    }
    void save() const {   // end changes only in fill
        rd.at = p;
        rd.line = line;
        rd.col = col;
    }
    bool stop() {
        p = end = nullptr;
        return false;
    }
    bool stopped() const {
        return !Full && end == nullptr;
    }
    // Makes a character available at p; false at the end of the file.
    bool more(FILE *file) {
        if (p != end) {
            return true;
        }
        if constexpr (Full) {
            save();
            bool ok = fill(file);
            reload();
            return ok;
        }
        return stop();
    }
    // Drops the "#" at p and the rest of its line; false at the end of the
    // file.
    bool dropComment(FILE *file) {
        if constexpr (Full) {
            p++;
            save();
            bool ok = dropRestOfLine(file);
            reload();
            return ok;
        }
        return stop();
    }
    void step() {
        p++;
        col++;
    }
    void newLine() {
        line++;
        col = 0;
    }
};

[[gnu::noinline]] bool dropRestOfLine(FILE *file) {
    Cursor<true> c;
    const void *nl;
    while ((nl = memchr(c.p, '\n', static_cast<size_t>(c.end - c.p))) == nullptr) {
        c.p = c.end;
        if (!c.more(file)) {
            c.save();
            return false;
        }
    }
    c.p = static_cast<const unsigned char *>(nl) + 1;
    c.newLine();
    c.save();
    return true;
}

// Uses up the run of white space at the cursor, comments and line ends
// included. A tab moves the column to the next multiple of 8 (the column is
// never negative, so (col / 8 + 1) * 8 is (col | 7) + 1), every other
// character on by one. False when the file ends in the run.
template <class C>
[[gnu::always_inline]] inline bool skipWhite(FILE *file, C &c) {
    for (;;) {
        Kind k;
        while ((k = kKind.of[*c.p]) == kSpace || k == kTab) {
            c.col = k == kTab ? (c.col | 7) + 1 : c.col + 1;
            c.p++;
        }
        if (k == kLineEnd) {
            c.p++;
            c.newLine();
        } else if (k == kHash) {
            if (!c.dropComment(file)) {
                return false;
            }
        } else if (c.p != c.end) {
            return true;
        } else if (!c.more(file)) {
            return false;
        }
    }
}

// Reads the character at the cursor raw.
template <class C>
[[gnu::always_inline]] inline int rawChar(FILE *file, C &c) {
    const unsigned char ch = *c.p;
    if (kKind.of[ch] == kLineEnd) {
        c.p++;
        c.newLine();
        return ' ';
    }
    if (kKind.of[ch] == kHash) {
        c.dropComment(file);
        return ' ';
    }
    c.step();
    return ch;
}

// Stores the run of characters at the cursor that are taken as they are:
// of kind kWord, or of the kinds up to kTab inside quotes; the run has one
// at least. False when one of them finds the token full: it is used up, and
// the token is too long.
template <class C>
[[gnu::always_inline]] inline bool takeRun(SlcToken *tok, int &n, C &c, Kind last) {
    const unsigned char *q = c.p;
    while (kKind.of[*q] <= last) {   // stops at the sentinel
        q++;
    }
    long count = q - c.p;
    if (n + count + 16 <= SLC_TOKEN_MAX + 1) {
        // Sixteen at once, which most runs fit (so the loop after is seldom
        // taken and its branch predicts well), then eight at a time: what
        // lands past the run is overwritten or lies past the terminator, and
        // the block has room for the last sixteen.
        memcpy(tok->text + n, c.p, 16);
        for (long i = 16; i < count; i += 8) {
            memcpy(tok->text + n + i, c.p + i, 8);
        }
    } else if constexpr (!C::kFull) {
        return c.stop();   // long runs are the full cursor's
    } else if (count > SLC_TOKEN_MAX - n) {
        // The character that finds the token full is used up.
        count = SLC_TOKEN_MAX - n;
        memcpy(tok->text + n, c.p, static_cast<size_t>(count));
        n = SLC_TOKEN_MAX;
        c.p += count + 1;
        c.col += count + 1;
        return false;
    } else {
        memcpy(tok->text + n, c.p, static_cast<size_t>(count));
    }
    n += static_cast<int>(count);
    c.p = q;
    c.col += count;
    return true;
}

// Stores one character; false when the token is full already.
inline bool store(SlcToken *tok, int &n, int ch) {
    if (n == SLC_TOKEN_MAX) {
        return false;
    }
    tok->text[n++] = static_cast<char>(ch);
    return true;
}

inline int delimiterType(int c) {
    return c == '{' ? SLC_TOK_OPEN : c == '}' ? SLC_TOK_CLOSE : SLC_TOK_EQUALS;
}

// The token's position is that of the last character read before its first
// one was stored (a run of white space counts as one read, at its start),
// then of that first character. Kept in the cursor, so in registers: in the
// reader state it would be stored on every round before a token.
template <class C>
inline void mark(C &c) {
    c.markLine = c.line;
    c.markCol = c.col;
}

// The character after a backslash at the cursor, stored whatever it is.
// Returns -1 when it is stored, else the type that ends the token.
template <class C>
[[gnu::always_inline]] inline int escape(FILE *file, SlcToken *tok, int &n, C &c) {
    c.step();
    if (!c.more(file)) {
        return SLC_TOK_TOO_LONG;   // the file ended after the backslash
    }
    if (n == 0) {
        mark(c);
    }
    return store(tok, n, rawChar(file, c)) ? -1 : SLC_TOK_TOO_LONG;
}

// The part of a word inside quotes, after the opening quote. Returns -1
// when the quotes close, else the type that ends the token.
template <class C>
[[gnu::always_inline]] inline int quotedPart(FILE *file, SlcToken *tok, int &n, C &c) {
    for (;;) {
        if (!c.more(file)) {
            return SLC_TOK_TOO_LONG;   // still open at the end of the file
        }
        if (n == 0) {
            mark(c);
        }
        const Kind kind = kKind.of[*c.p];
        if (kind == kQuote) {
            c.step();
            return -1;
        }
        const int type = kind == kBackslash ? escape(file, tok, n, c)
                         : (kind <= kTab ? takeRun(tok, n, c, kTab) : store(tok, n, rawChar(file, c)))
                             ? -1
                             : SLC_TOK_TOO_LONG;
        if (type >= 0) {
            return type;
        }
    }
}

// White space at the cursor: ends a word, is skipped before one. Returns the
// type that ends the token, or -1 to read on.
template <class C>
[[gnu::always_inline]] inline int white(FILE *file, C &c, int n) {
    const bool more = skipWhite(file, c);
    return n > 0 ? SLC_TOK_WORD : more ? -1 : SLC_TOK_EOF;
}

// Reads a token; false, with nothing changed but the token's text, when the
// quick cursor stops.
template <bool Full>
[[gnu::always_inline]] inline bool readToken(FILE *file, SlcToken *tok, int *line, int *col) {
    if (rd.held != 0) {
        // The delimiter that ended the last word; it carries no position.
        tok->type = delimiterType(rd.held);
        tok->length = 1;
        tok->text[0] = static_cast<char>(rd.held);
        tok->text[1] = '\0';
        rd.held = 0;
        return true;
    }
    Cursor<Full> c;
    int n = 0;
    int type = -1;
    while (type < 0) {
        if (!c.more(file)) {
            type = n > 0 ? SLC_TOK_WORD : SLC_TOK_EOF;
            break;
        }
        if (n == 0) {
            mark(c);
        }
        // An if-chain, commonest first: a jump table would mispredict more.
        unsigned char ch = *c.p;
        Kind kind = kKind.of[ch];
        if (kind == kWord) {
            // The character that ends the run is dealt with at once; white
            // space, its commonest end, on a branch of its own, which
            // predicts better than one shared with white space before a
            // token.
            if (!takeRun(tok, n, c, kWord)) {
                type = SLC_TOK_TOO_LONG;
                break;
            }
            ch = *c.p;
            kind = kKind.of[ch];
            if (isWhite(kind)) {
                type = white(file, c, n);
                continue;
            }
        }
        if (isWhite(kind)) {
            type = white(file, c, n);
        } else if (kind == kDelimiter) {
            c.step();
            if (n > 0) {
                rd.held = ch;   // ends the word and is the next token; nothing can stop after it
                type = SLC_TOK_WORD;
            } else {
                tok->text[n++] = static_cast<char>(ch);
                type = delimiterType(ch);
            }
        } else if (kind == kComma) {
            c.step();
            type = n > 0 ? SLC_TOK_WORD : -1;
        } else if (c.p == c.end) {
            // A run met the end of the text: the loop reads on.
        } else if (kind == kQuote) {
            c.step();
            type = quotedPart(file, tok, n, c);
        } else {
            type = escape(file, tok, n, c);
        }
    }
    if (c.stopped()) {
        return false;
    }
    c.save();
    if (!Full || c.markLine >= 0) {
        putPosition(line, col, c.markLine, c.markCol);
    }
    tok->type = type;
    tok->length = n;
    tok->text[n] = '\0';
    return true;
}

// Writes the trace line of a token; returns 0, the result of _slcGetToken.
[[gnu::noinline]] int traceToken(const SlcToken *tok) {
    printf("[_slcGetToken] Returning type %d, length %d, value '%s'\n", tok->type, tok->length,
           tok->text);
    return 0;
}

[[gnu::noinline]] int fullToken(FILE *file, SlcToken *tok, int *line, int *col) {
    readToken<true>(file, tok, line, col);
    return slcDebug ? traceToken(tok) : 0;
}

}  // namespace

extern "C" int _slcGetChar(FILE *file, int plain, int *line, int *col) {
    if (file == nullptr) {
        rd.at = rd.end = nullptr;
        rd.line = rd.col = 0;
        rd.held = 0;
        rd.atEnd = rd.readError = false;
        return 0;
    }
    Cursor<true> c;
    int ch = -1;
    if (c.more(file)) {
        putPosition(line, col, c.line, c.col);
        if (plain && isWhite(kKind.of[*c.p])) {
            ch = skipWhite(file, c) ? ' ' : -1;   // the run is one blank, or the end
        } else {
            ch = rawChar(file, c);
        }
    }
    c.save();
    return ch;
}

extern "C" int _slcPrime(FILE *file) {
    return fill(file) || !rd.readError ? 0 : 1;
}

extern "C" int _slcReadFailed(void) {
    return rd.readError ? 1 : 0;
}

// Both calls are tail calls, kept out of the quick path.
extern "C" int _slcGetToken(FILE *file, SlcToken *tok, int *line, int *col) {
    if (!readToken<false>(file, tok, line, col)) {
        return fullToken(file, tok, line, col);
    }
    return slcDebug ? traceToken(tok) : 0;
}
