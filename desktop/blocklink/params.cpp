// The parameter string of a TN3270 object in both directions, and the
// session table. No windows here: the launchers use the same reader.
//
// The string is the only stored form of the settings: DoOurSave writes it
// and every restore reads it back. Options are whole words ("-bx" is not
// "-b"); values go in as they are, so none may hold a blank.
#include <string.h>

#include "blocklink_internal.h"
#include "orvane/dkclasslib.h"

namespace {

const DkclSession kSessions[] = {
    {TN3270_SESSION_TEXT_WINDOW, DK_PROG_WINDOWED_TEXT, "BLOCKTERM.EXE"},
    {TN3270_SESSION_FULL_SCREEN, DK_PROG_FULLSCREEN_TEXT, "BLOCKTERM.EXE"},
};
const DkclSession kWindowedClient = {TN3270_SESSION_WINDOWED_CLIENT, DK_PROG_WINDOWED_GRAPHICAL, "BLOCKTERMW.EXE"};

const DkclSession *sessionOf(int32_t type) {
    return dkclSessionOf(kSessions, 2, &kWindowedClient, type);
}

enum Kind { FLAG, TEXT, NUMBER, TITLE };
struct Option {
    const char *word;
    Kind kind;
    size_t offset;      // of the field in TN3270Data
    size_t size;        // text field size
};
const Option kOptions[] = {
    {"-ext", FLAG, offsetof(TN3270Data, extendedDataStream), 0},
    {"-b", FLAG, offsetof(TN3270Data, squareBrackets), 0},
    {"-nb", FLAG, offsetof(TN3270Data, noBell), 0},
    {"-ew", FLAG, offsetof(TN3270Data, keepScreenSize), 0},
    {"-p", TEXT, offsetof(TN3270Data, port), TN3270_PORT_SIZE},
    {"-rows", NUMBER, offsetof(TN3270Data, rows), 0},
    {"-cols", NUMBER, offsetof(TN3270Data, cols), 0},
    {"-tx", TEXT, offsetof(TN3270Data, translation), TN3270_TRANSLATION_SIZE},
    {"-t", TITLE, 0, 0},
};

const Option *findOption(const char *word) {
    for (const Option &o : kOptions) {
        if (strcmp(o.word, word) == 0) {
            return &o;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t bkSessionCategory(int32_t sessionType) {
    return sessionOf(sessionType)->category;
}

const char *bkExecutable(int32_t sessionType) {
    return sessionOf(sessionType)->executable;
}

int bkWindowedClient(int32_t sessionType) {
    return sessionOf(sessionType) == &kWindowedClient;
}

void bkParseWords(TN3270Data *t, char *const *words, int count, const char **title) {
    unsigned char *base = reinterpret_cast<unsigned char *>(t);
    for (int i = 0; i < count;) {
        const char *word = words[i++];
        if (word[0] != '-') {
            if (t->host[0] == '\0') {
                dkclCopyCut(t->host, sizeof t->host, word);
            }
            continue;
        }
        const Option *o = findOption(word);
        if (o == nullptr) {
            continue;
        }
        if (o->kind == FLAG) {
            uint32_t one = 1;
            memcpy(base + o->offset, &one, sizeof one);
            continue;
        }
        // A missing value, or one that is itself an option, drops the option;
        // that word is examined in turn.
        if (i >= count || words[i][0] == '-') {
            continue;
        }
        const char *value = words[i++];
        if (o->kind == TEXT) {
            dkclCopyCut(reinterpret_cast<char *>(base + o->offset), o->size, value);
        } else if (o->kind == NUMBER) {
            int32_t v = dkclDecimal(value);
            memcpy(base + o->offset, &v, sizeof v);
        } else if (title != nullptr) {
            *title = value;
        }
    }
}

void bkParseDetails(void *inst, const DkProgDetails *details) {
    TN3270Data *t = static_cast<TN3270Data *>(inst);
    // Exact comparison: "blockterm.exe" is another program.
    if (details->executable == nullptr ||
        (strcmp(details->executable, "BLOCKTERM.EXE") != 0 && strcmp(details->executable, "BLOCKTERMW.EXE") != 0)) {
        return;
    }
    if (details->category == DK_PROG_WINDOWED_TEXT) {
        t->sessionType = TN3270_SESSION_TEXT_WINDOW;
    } else if (details->category == DK_PROG_FULLSCREEN_TEXT) {
        t->sessionType = TN3270_SESSION_FULL_SCREEN;
    } else {
        t->sessionType = TN3270_SESSION_WINDOWED_CLIENT;
    }
    DkclWords w;
    if (dkclSplitWords(&w, details->parameters)) {
        bkParseWords(t, w.word, w.count, nullptr);
        dkclFreeWords(&w);
    }
}

void bkTitlePiece(const char *title, char out[TN3270_TITLE_PIECE + 1]) {
    dkclCopyCut(out, TN3270_TITLE_PIECE + 1, title);
    for (char *p = out; *p != '\0'; ++p) {
        if (*p == ' ') {
            *p = '_';
        }
    }
}

size_t bkBuildParameters(const TN3270Data *t, const char *title, char *out, size_t size) {
    size_t len = 0;
    if (size == 0) {
        return 0;
    }
    out[0] = '\0';
    bool windowed = bkWindowedClient(t->sessionType) != 0;
    if (windowed) {
        char name[TN3270_TITLE_PIECE + 1];
        bkTitlePiece(title, name);
        dkclAppendf(out, size, &len, "-t %s", name);
    }
    const struct {
        bool on;
        const char *text;
    } flags[] = {
        {t->extendedDataStream != 0, " -ext"},
        {t->squareBrackets != 0, " -b"},
        {t->noBell != 0, " -nb"},
    };
    for (const auto &f : flags) {
        if (f.on) {
            dkclAppendf(out, size, &len, "%s", f.text);
        }
    }
    if (t->translation[0] != '\0') {
        dkclAppendf(out, size, &len, " -tx %s", t->translation);
    }
    if (t->keepScreenSize != 0 && windowed) {
        dkclAppendf(out, size, &len, " -ew");
    }
    if (!(t->rows == 24 && t->cols == 80)) {
        dkclAppendf(out, size, &len, " -cols %d -rows %d", t->cols, t->rows);
    }
    if (t->port[0] != '\0') {
        dkclAppendf(out, size, &len, " -p %s", t->port);
    }
    if (t->host[0] != '\0') {
        dkclAppendf(out, size, &len, " %s", t->host);
    }
    return len;
}
