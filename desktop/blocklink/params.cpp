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

const DkclSession kSessionRows[] = {
    {TN3270_SESSION_TEXT_WINDOW, DK_PROG_WINDOWED_TEXT, "BLOCKTERM.EXE"},
    {TN3270_SESSION_FULL_SCREEN, DK_PROG_FULLSCREEN_TEXT, "BLOCKTERM.EXE"},
};
const DkclSession kWindowedClient = {TN3270_SESSION_WINDOWED_CLIENT, DK_PROG_WINDOWED_GRAPHICAL, "BLOCKTERMW.EXE"};
const DkclSessionTable kSessions = {kSessionRows, 2, &kWindowedClient};

// Options are whole words, compared exactly. The title always comes from
// the object, so the value of "-t" is dropped.
const DkclOption kOptions[] = {
    {"-ext", DKCL_OPT_FLAG, offsetof(TN3270Data, extendedDataStream), 0},
    {"-b", DKCL_OPT_FLAG, offsetof(TN3270Data, squareBrackets), 0},
    {"-nb", DKCL_OPT_FLAG, offsetof(TN3270Data, noBell), 0},
    {"-ew", DKCL_OPT_FLAG, offsetof(TN3270Data, keepScreenSize), 0},
    {"-p", DKCL_OPT_TEXT, offsetof(TN3270Data, port), TN3270_PORT_SIZE},
    {"-rows", DKCL_OPT_NUMBER, offsetof(TN3270Data, rows), 0},
    {"-cols", DKCL_OPT_NUMBER, offsetof(TN3270Data, cols), 0},
    {"-tx", DKCL_OPT_TEXT, offsetof(TN3270Data, translation), TN3270_TRANSLATION_SIZE},
    {"-t", DKCL_OPT_DROP, 0, 0},
};
const DkclOptionTable kOptionTable = {kOptions, sizeof kOptions / sizeof kOptions[0], 0,
                                      offsetof(TN3270Data, host), TN3270_HOST_SIZE};

}  // namespace

uint32_t bkSessionCategory(int32_t sessionType) {
    return dkclSessionOf(&kSessions, sessionType)->category;
}

const char *bkExecutable(int32_t sessionType) {
    return dkclSessionOf(&kSessions, sessionType)->executable;
}

int bkWindowedClient(int32_t sessionType) {
    return dkclSessionOf(&kSessions, sessionType) == &kWindowedClient;
}

void bkParseWords(TN3270Data *t, char *const *words, int count, const char **title) {
    dkclParseWords(&kOptionTable, t, words, count, title);
}

void bkParseDetails(void *inst, const DkProgDetails *details) {
    TN3270Data *t = static_cast<TN3270Data *>(inst);
    DkclWords w;
    if (dkclSessionFromDetails(&kSessions, details, &t->sessionType) && dkclSplitWords(&w, details->parameters)) {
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
    if (!(t->rows == BK_ROWS_DEFAULT && t->cols == BK_COLS_DEFAULT)) {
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
