// Tests of the configuration reader and tokenizer: how words, quotes,
// backslashes, delimiters and comments become tokens, and the line and
// column each token carries, including lines cut into 511-character pieces;
// the character reader on its own; the keyword lookup.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ovtest.h"
#include "slcprivate.h"

namespace {

struct Tok {
    int type;
    std::string text;
    int line;
    int col;
    bool operator==(const Tok &o) const {
        return type == o.type && text == o.text && line == o.line && col == o.col;
    }
};

std::ostream &operator<<(std::ostream &os, const Tok &t) {
    return os << "{" << t.type << ", \"" << t.text << "\", " << t.line << ", " << t.col << "}";
}

constexpr int W = SLC_TOK_WORD, EQ = SLC_TOK_EQUALS, OPEN = SLC_TOK_OPEN, CLOSE = SLC_TOK_CLOSE,
              END = SLC_TOK_EOF, LONG = SLC_TOK_TOO_LONG;

// Tokens of `content` up to and including the end of file or a too-long
// token, read from memory the way the parser reads a file.
std::vector<Tok> tokens(const std::string &content) {
    std::vector<Tok> out;
    FILE *f = tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) {
        return out;
    }
    fwrite(content.data(), 1, content.size(), f);
    rewind(f);
    SlcReader rd;
    EXPECT_EQ(_slcReaderStart(&rd, f), 0);
    int line = 0, col = 0;
    for (int i = 0; i < 10000; i++) {
        SlcToken t;
        EXPECT_EQ(_slcGetToken(&rd, &t, &line, &col), 0);
        EXPECT_EQ(static_cast<size_t>(t.length), std::string(t.text, t.length).size());
        out.push_back({t.type, std::string(t.text, t.length), line, col});
        if (t.type == SLC_TOK_EOF || t.type == SLC_TOK_TOO_LONG) {
            break;
        }
    }
    fclose(f);
    return out;
}

struct Case {
    const char *title;
    std::string input;
    std::vector<Tok> expected;
};

std::string rep(char c, size_t n) {
    return std::string(n, c);
}

TEST(SlipTokens, TableOfCases) {
    const std::string w64 = rep('w', 64);
    const Case cases[] = {
        {"empty file", "", {{END, "", 0, 0}}},
        {"blanks and comments only", "  # one\n\t# two\n\n", {{END, "", 1, 1}}},
        {"delimiters need no blanks, comma separates",
         "mtu=1006,fastqueue}",
         {{W, "mtu", 1, 1}, {EQ, "=", 1, 1}, {W, "1006", 1, 5}, {W, "fastqueue", 1, 10},
          {CLOSE, "}", 1, 10}, {END, "", 1, 10}}},
        {"held-back brace keeps the position of the word it ended",
         "sl0{ x",
         {{W, "sl0", 1, 1}, {OPEN, "{", 1, 1}, {W, "x", 1, 6}, {END, "", 1, 6}}},
        {"end of file carries the position of the blank run before it",
         "ab   \n  ",
         {{W, "ab", 1, 1}, {END, "", 1, 1}}},
        {"blank run position reaches the end-of-file token",
         "{   ",
         {{OPEN, "{", 1, 1}, {END, "", 1, 2}}},
        {"quotes open and close inside a word",
         "ab\"c d\"e f",
         {{W, "abc de", 1, 1}, {W, "f", 1, 10}, {END, "", 1, 10}}},
        {"quoted word takes the position of its first inner character",
         "  \"x y\"",
         {{W, "x y", 1, 4}, {END, "", 1, 4}}},
        {"quotes hold delimiters, commas and line ends",
         "\"a{b}=c,\nd\"",
         {{W, "a{b}=c, d", 1, 2}, {END, "", 1, 2}}},
        {"empty quotes make no token", "\"\" x", {{W, "x", 1, 4}, {END, "", 1, 4}}},
        {"backslash keeps a blank, a quote, a backslash and a brace",
         "a\\ b c\\\"d e\\\\ f\\{g",
         {{W, "a b", 1, 1}, {W, "c\"d", 1, 6}, {W, "e\\", 1, 11}, {W, "f{g", 1, 15},
          {END, "", 1, 15}}},
        {"backslash inside quotes", "\"a\\\"b\"", {{W, "a\"b", 1, 2}, {END, "", 1, 2}}},
        {"backslash before the line end keeps it as a blank",
         "a\\\nb",
         {{W, "a b", 1, 1}, {END, "", 1, 1}}},
        {"comment inside quotes runs to the line end, the string goes on",
         "\"a b # c\n d\" e",
         {{W, "a b   d", 1, 2}, {W, "e", 2, 5}, {END, "", 2, 5}}},
        {"comment right after a backslash: the escaped blank joins the next line",
         "a\\#b\nc",
         {{W, "a c", 1, 1}, {END, "", 1, 1}}},
        {"tab before a word at the line start puts it at column 9",
         "\tword\n  \t x\nab\tcd",
         {{W, "word", 1, 9}, {W, "x", 2, 10}, {W, "ab", 3, 1}, {W, "cd", 3, 9}, {END, "", 3, 9}}},
        {"tab inside quotes counts one column",
         "\"\tx\" y",
         {{W, "\tx", 1, 2}, {W, "y", 1, 6}, {END, "", 1, 6}}},
        {"carriage returns and other white space are blanks",
         "a\r\nb\vc\fd",
         {{W, "a", 1, 1}, {W, "b", 2, 1}, {W, "c", 2, 3}, {W, "d", 2, 5}, {END, "", 2, 5}}},
        {"64 characters make a word", w64 + " x", {{W, w64, 1, 1}, {W, "x", 1, 66}, {END, "", 1, 66}}},
        {"65 characters are too long", w64 + "w", {{LONG, w64, 1, 1}}},
        {"65 quoted characters are too long", "\"" + w64 + "w\"", {{LONG, w64, 1, 2}}},
        {"65th character escaped is too long", w64 + "\\w", {{LONG, w64, 1, 1}}},
        {"64 characters then a delimiter", w64 + "=", {{W, w64, 1, 1}, {EQ, "=", 1, 1}, {END, "", 1, 1}}},
        {"file ends inside quotes", "x \"abc", {{W, "x", 1, 1}, {LONG, "abc", 1, 4}}},
        {"file ends right after a backslash", "ab\\", {{LONG, "ab", 1, 1}}},
        {"NUL byte is an ordinary character",
         std::string("a\0b c", 5),
         {{W, std::string("a\0b", 3), 1, 1}, {W, "c", 1, 5}, {END, "", 1, 5}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tokens(c.input), c.expected) << c.title;
    }
}

// A physical line longer than 511 characters is read in pieces; the pieces
// share one line number and the column runs on across them.
TEST(SlipTokens, LongLinesKeepOneLineNumber) {
    const Case cases[] = {
        {"word split across two pieces",
         rep(' ', 505) + "abcdefghij\nz",
         {{W, "abcdefghij", 1, 506}, {W, "z", 2, 1}, {END, "", 2, 1}}},
        {"510 characters and the line end fill one piece",
         rep(' ', 510) + "\ny",
         {{W, "y", 2, 1}, {END, "", 2, 1}}},
        {"511 characters: the line end comes in a piece of its own",
         rep(' ', 510) + "x\ny",
         {{W, "x", 1, 511}, {W, "y", 2, 1}, {END, "", 2, 1}}},
        {"word at the start of the second piece",
         rep(' ', 511) + "x\ny",
         {{W, "x", 1, 512}, {W, "y", 2, 1}, {END, "", 2, 1}}},
        {"# in the first piece hides every later piece of the line",
         "x #" + rep('y', 2000) + "\nz",
         {{W, "x", 1, 1}, {W, "z", 2, 1}, {END, "", 2, 1}}},
        {"# in a later piece hides only the rest",
         rep(' ', 600) + "a #" + rep('y', 1200) + "\nz",
         {{W, "a", 1, 601}, {W, "z", 2, 1}, {END, "", 2, 1}}},
        {"comment ending exactly at a piece boundary",
         "#" + rep('c', 1020) + "\nz",
         {{W, "z", 2, 1}, {END, "", 2, 1}}},
        {"tabs across pieces",
         rep('\t', 600) + "x",
         {{W, "x", 1, 4801}, {END, "", 1, 4801}}},
        {"blank run after a word goes on into the next piece",
         "a" + rep(' ', 499) + "abcde" + rep(' ', 10) + "z",
         {{W, "a", 1, 1}, {W, "abcde", 1, 501}, {W, "z", 1, 516}, {END, "", 1, 516}}},
        {"blank run after a word runs across a piece to the end of the file",
         "a" + rep(' ', 499) + "abcde" + rep(' ', 20),
         {{W, "a", 1, 1}, {W, "abcde", 1, 501}, {END, "", 1, 501}}},
        {"comment running on to the end of the file",
         "w x #" + rep('y', 1500),
         {{W, "w", 1, 1}, {W, "x", 1, 3}, {END, "", 1, 3}}},
        {"lines after a comment of several pieces keep their numbers",
         "#" + rep('c', 1600) + "\n\nz",
         {{W, "z", 3, 1}, {END, "", 3, 1}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tokens(c.input), c.expected) << c.title;
    }
}

TEST(SlipTokens, LineOfMegabytes) {
    // 3 MB of blanks on one line, then a word: one line, a large column.
    std::string big = rep(' ', 3000000) + "w\nv";
    EXPECT_EQ(tokens(big), (std::vector<Tok>{{W, "w", 1, 3000001}, {W, "v", 2, 1}, {END, "", 2, 1}}));
}

// The reader takes the file in blocks of SLC_READ_BLOCK octets (65536 is a
// multiple). Behind n line ends every token is the same, n lines further
// down, wherever the end of a block falls in it: inside a word, a blank run, a quoted string, a comment,
// right after a backslash or a quote.
TEST(SlipTokens, TokensAcrossTheEndOfAnInputBlock) {
    const std::string samples[] = {
        "abcdefghijklmnop x",
        "\"quoted text, here\" x",
        "a\\ b\\\\c d",
        "ab # a comment\n  cd",
        "\t \t\t x=y{z}",
        std::string(70, 'w'),
        "\"" + std::string(70, 'q') + "\"",
        "\"open to the end",
        "ends in a backslash\\",
    };
    static_assert(65536 % SLC_READ_BLOCK == 0, "the padding ends where a block does");
    for (const std::string &sample : samples) {
        const std::vector<Tok> plain = tokens(sample);
        for (size_t at = 0; at <= 24; at++) {
            const size_t pad = 65536 - at;
            std::vector<Tok> expected = plain;
            for (Tok &t : expected) {
                t.line += static_cast<int>(pad);
            }
            EXPECT_EQ(tokens(std::string(pad, '\n') + sample), expected) << sample << " at " << at;
        }
    }
}

TEST(SlipTokens, KeywordLookupIgnoresCaseAndWantsTheWholeWord) {
    struct {
        const char *word;
        int index;
    } cases[] = {
        {"device", SLC_PARM_DEVICE}, {"MTU", SLC_PARM_MTU}, {"FastQueueSize", SLC_PARM_FASTQUEUESIZE},
        {"nofastqueue", SLC_PARM_NOFASTQUEUE}, {"attachparms", SLC_PARM_ATTACHPARMS},
        {"mt", -1}, {"mtux", -1}, {"", -1}, {"interface", -1},
    };
    for (const auto &c : cases) {
        SlcToken t = {SLC_TOK_WORD, static_cast<int32_t>(strlen(c.word)), {}};
        memcpy(t.text, c.word, strlen(c.word) + 1);
        EXPECT_EQ(_slcFindKeyword(&t, slcParmTable), c.index) << c.word;
    }
    SlcToken nul = {SLC_TOK_WORD, 4, {'m', 't', 'u', '\0', 'x'}};
    EXPECT_EQ(_slcFindKeyword(&nul, slcParmTable), -1);
    SlcToken cmd = {SLC_TOK_WORD, 9, "INTERFACE"};
    EXPECT_EQ(_slcFindKeyword(&cmd, slcCommandTable), 0);
    for (int i = 0; slcParmTable[i].id != SLC_KEY_END; i++) {
        EXPECT_EQ(slcParmTable[i].id, i);
    }
}

// A reader started again on another file starts at line 1 with nothing
// held back, whatever the last reading left in it.
TEST(SlipTokens, StartingAReaderAgainStartsAtLineOne) {
    FILE *first = tmpfile();
    FILE *second = tmpfile();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    fputs("\n\n  x= # a comment running on\n\"open", first);
    fputs("  ab\ncd", second);
    rewind(first);
    rewind(second);
    SlcReader rd;
    SlcToken t;
    int line = 0, col = 0;
    ASSERT_EQ(_slcReaderStart(&rd, first), 0);
    _slcGetToken(&rd, &t, &line, &col);   // "x", with "=" held back
    EXPECT_STREQ(t.text, "x");
    ASSERT_EQ(_slcReaderStart(&rd, second), 0);
    _slcGetToken(&rd, &t, &line, &col);
    EXPECT_EQ(t.type, SLC_TOK_WORD);
    EXPECT_STREQ(t.text, "ab");
    EXPECT_EQ(line, 1);
    EXPECT_EQ(col, 3);
    _slcGetToken(&rd, &t, &line, &col);
    EXPECT_STREQ(t.text, "cd");
    EXPECT_EQ(line, 2);
    EXPECT_EQ(col, 1);
    fclose(first);
    fclose(second);
}

// One call of _slcGetChar and what it must give.
struct CharStep {
    int plain;
    int ch;
    int line;
    int col;
};

TEST(SlipTokens, GetCharFoldsBlankRunsOnlyInPlainMode) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs("a  \tb\"\t \nc", f);
    rewind(f);
    SlcReader rd;
    ASSERT_EQ(_slcReaderStart(&rd, f), 0);
    const CharStep steps[] = {
        {1, 'a', 1, 1},
        {1, ' ', 1, 2},    // two blanks and a tab: one space, the tab goes to column 8
        {1, 'b', 1, 9},
        {0, '"', 1, 10},
        {0, '\t', 1, 11},  // raw: a tab is itself and one column
        {0, ' ', 1, 12},
        {1, ' ', 1, 13},   // the line end arrives as a blank; the run crosses the line
        {1, 'c', 2, 1},
        {1, -1, 2, 1},     // the end leaves the outputs as they were
        {0, -1, 2, 1},
    };
    int line = 0, col = 0;
    for (const CharStep &s : steps) {
        int ch = _slcGetChar(&rd, s.plain, &line, &col);
        EXPECT_EQ(ch, s.ch) << s.line << ":" << s.col;
        EXPECT_EQ(line, s.line) << static_cast<char>(s.ch);
        EXPECT_EQ(col, s.col) << static_cast<char>(s.ch);
    }
    // Positions are optional, and a reset starts over at line 1.
    rewind(f);
    ASSERT_EQ(_slcReaderStart(&rd, f), 0);
    EXPECT_EQ(_slcGetChar(&rd, 1, nullptr, nullptr), 'a');
    EXPECT_EQ(_slcGetChar(&rd, 1, &line, nullptr), ' ');
    EXPECT_EQ(line, 1);
    fclose(f);
}

}  // namespace
