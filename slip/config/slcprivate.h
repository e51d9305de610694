/* Private steps of the SLIP configuration parser, shared by its source files
 * and by its tests and fuzzer. Programs use slipconfig.h only.
 *
 * The steps call each other in this order: slcParse reads tokens with
 * _slcGetToken, which reads characters with _slcGetChar; words are looked up
 * with _slcFindKeyword and stored with _slcSetParm; errors are written by
 * _slcError.
 */
#ifndef ORVANE_SLCPRIVATE_H
#define ORVANE_SLCPRIVATE_H

#include <stdio.h>

#include "slipconfig.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The line buffer of the format's rules and the longest piece of a line
 * read into it. */
#define SLC_LINE_BUFFER 512
#define SLC_PIECE_MAX (SLC_LINE_BUFFER - 1)
/* The reader takes the file in blocks of this size and cuts the pieces from
 * them. */
#define SLC_READ_BLOCK 4096
/* Longest word or value, terminator not included. */
#define SLC_TOKEN_MAX 64

/* Token types. */
enum {
    SLC_TOK_NONE = 0,       /* never made by the tokenizer, named in reports */
    SLC_TOK_TOO_LONG = 1,   /* word or quoted string past 64 characters */
    SLC_TOK_EOF = 10,
    SLC_TOK_WORD = 11,
    SLC_TOK_EQUALS = 12,
    SLC_TOK_OPEN = 13,
    SLC_TOK_CLOSE = 14
};

typedef struct SlcToken {
    int32_t type;                   /* SLC_TOK_... */
    int32_t length;                 /* characters in text */
    char text[SLC_TOKEN_MAX + 1];   /* the characters, then a terminator */
} SlcToken;

/* Names of token types 0 and 1, for the tokenize-error report. */
extern const char *const slcTokenErrorNames[2];

/* Keyword kinds. */
enum { SLC_KIND_FLAG = 0, SLC_KIND_STRING = 1, SLC_KIND_NUMBER = 2 };

/* Id and empty keyword of the entry that ends a keyword table. */
#define SLC_KEY_END 1000

typedef struct SlcKeyword {
    int id;                 /* equals the entry's index in its table */
    const char *keyword;    /* lower case; "" in the end entry */
    int kind;               /* SLC_KIND_... */
    int min;                /* inclusive bounds of a number */
    int max;
} SlcKeyword;

/* Ids of the parameter table. */
enum {
    SLC_PARM_DEVICE = 0,
    SLC_PARM_MTU,
    SLC_PARM_RTT,
    SLC_PARM_RTTVAR,
    SLC_PARM_RTTMIN,
    SLC_PARM_SENDPIPE,
    SLC_PARM_RECVPIPE,
    SLC_PARM_SSTHRESH,
    SLC_PARM_QUEUESIZE,
    SLC_PARM_FASTQUEUESIZE,
    SLC_PARM_FASTQUEUE,
    SLC_PARM_NOFASTQUEUE,
    SLC_PARM_COMPRESSION,
    SLC_PARM_ATTACHCMD,
    SLC_PARM_ATTACHPARMS
};

extern const SlcKeyword slcCommandTable[];
extern const SlcKeyword slcParmTable[];

/* Results of _slcSetParm. */
enum { SLC_SET_OK = 0, SLC_SET_INVALID = 1, SLC_SET_RANGE = 2, SLC_SET_NOMEM = 3, SLC_SET_UNKNOWN = 4 };

/* The reader's state for one parse, owned by the caller. */
typedef struct SlcReader {
    FILE *file;
    unsigned char block[SLC_READ_BLOCK];   /* the file, read a block at a time */
    int blockLen;
    int blockPos;
    unsigned char line[SLC_LINE_BUFFER];   /* the piece being read, after its cut */
    int len;                /* characters of the piece */
    int pos;                /* cursor into line */
    long long lineNo;       /* line and column counters, counted from 0 */
    long long colNo;
    int ended;              /* the last piece read ended its line */
    int comment;            /* a comment runs on into the next piece */
    int held;               /* delimiter held back for the next token, or 0 */
    int readError;          /* the reader stopped at a read error, not the end */
} SlcReader;

/* Sets *rd to read `file` from its start at line 1. Returns 0 when the file
 * can be read (possibly empty), 1 when it cannot be read at all (a
 * directory): such a file fails like one that cannot be opened. */
int _slcReaderStart(SlcReader *rd, FILE *file);

/* Next character (0..255), or -1 at the end of the file or on a read error.
 * `plain` folds white space to one space per run; 0 reads raw. `line` and
 * `col`, when not NULL, receive the character's position counted from 1. */
int _slcGetChar(SlcReader *rd, int plain, int *line, int *col);

/* Reads the next token into *tok. `line` and `col` receive the position of
 * its first character and keep their values otherwise. Always returns 0. */
int _slcGetToken(SlcReader *rd, SlcToken *tok, int *line, int *col);

/* 1 when the token's whole text equals `word` (lower case) in any case of
 * ASCII letters, else 0. A text holding a NUL matches no word. */
int slcWordIs(const SlcToken *tok, const char *word);

/* Index of the entry of `table` whose keyword equals the token's text in any
 * case, or -1. */
int _slcFindKeyword(const SlcToken *tok, const SlcKeyword *table);

/* Stores parameter `parm` into `intf` from `value` (NULL for a flag).
 * Returns SLC_SET_...; nothing is stored unless the result is SLC_SET_OK. */
int _slcSetParm(SlcInterface *intf, const SlcKeyword *parm, const SlcToken *value);

/* Every record and string of the parser is allocated through this hook
 * (malloc unless a test sets it to inject failures) and freed with free. */
extern void *(*slcAlloc)(size_t size);

/* Where _slcError writes; NULL (the default) means standard error. Only the
 * fuzzer changes it, to keep its runs quiet. */
extern FILE *slcReportStream;

/* Writes the two-line report of an error at `line`, `col` (0: not known) in
 * the file `path`. Returns 1, the result of a parse that failed. */
int _slcError(const char *path, int line, int col, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

/* slcParse on a file that is already open: steps after the opening. `path`
 * is only named in reports. Does not close `file`. */
int _slcParseOpen(FILE *file, const char *path, SlcInterface **list);

#ifdef __cplusplus
}
#endif

#endif
