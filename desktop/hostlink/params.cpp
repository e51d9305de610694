// The parameter string of a Telnet object in both directions, and DoOurSave,
// which turns the instance data into the object's program details.
//
// The string is the only stored form of the settings: it is written by
// DoOurSave and read back on every restore. Values go in as they are, so a
// value never holds a blank (the reader splits at blanks).
#include <stdio.h>
#include <string.h>

#include "hostlink_internal.h"
#include "orvane/dkclasslib.h"

namespace {

// One module-wide flag: while one object builds its details, a DoOurSave of
// another Telnet object only asks for the save.
int gBusy;

const DkclSession kSessionRows[] = {
    {TN_SESSION_TEXT_WINDOW, DK_PROG_WINDOWED_TEXT, "HOSTTERM.EXE"},
    {TN_SESSION_FULL_SCREEN, DK_PROG_FULLSCREEN_TEXT, "HOSTTERM.EXE"},
};
const DkclSession kWindowedClient = {TN_SESSION_WINDOWED_CLIENT, DK_PROG_WINDOWED_GRAPHICAL, "HOSTTERMW.EXE"};
const DkclSessionTable kSessions = {kSessionRows, 2, &kWindowedClient};

// Options that take the next word as their value, and where it goes. Only
// the second character of a word names the option: "-kx" is "-k".
const DkclOption kOptions[] = {
    {"l", DKCL_OPT_TEXT, offsetof(TelnetData, logFile), TN_LOGFILE_SIZE},
    {"t", DKCL_OPT_TEXT, offsetof(TelnetData, termType), TN_TERMTYPE_SIZE},
    {"p", DKCL_OPT_TEXT, offsetof(TelnetData, port), TN_PORT_SIZE},
    {"d", DKCL_OPT_TEXT, offsetof(TelnetData, traceFile), TN_TRACEFILE_SIZE},
    {"c", DKCL_OPT_TEXT, offsetof(TelnetData, codePage), TN_CODEPAGE_SIZE},
    {"f", DKCL_OPT_TEXT, offsetof(TelnetData, configFile), TN_CONFIGFILE_SIZE},
    {"k", DKCL_OPT_NUMBER, offsetof(TelnetData, keyboard), 0},
    {"h", DKCL_OPT_NUMBER, offsetof(TelnetData, rows), 0},
    {"w", DKCL_OPT_NUMBER, offsetof(TelnetData, cols), 0},
    {"e", DKCL_OPT_TEXT, offsetof(TelnetData, environment), TN_ENVIRONMENT_SIZE},
};
const DkclOptionTable kOptionTable = {kOptions, sizeof kOptions / sizeof kOptions[0], 1,
                                      offsetof(TelnetData, host), TN_HOST_SIZE};

}  // namespace

uint32_t tnSessionCategory(int32_t sessionType) {
    return dkclSessionOf(&kSessions, sessionType)->category;
}

const char *tnExecutable(int32_t sessionType) {
    return dkclSessionOf(&kSessions, sessionType)->executable;
}

void tnParseParameters(TelnetData *t, const char *params) {
    DkclWords w;
    if (dkclSplitWords(&w, params)) {
        dkclParseWords(&kOptionTable, t, w.word, w.count, nullptr);
        dkclFreeWords(&w);
    }
}

void tnParseDetails(void *inst, const DkProgDetails *details) {
    TelnetData *t = static_cast<TelnetData *>(inst);
    if (dkclSessionFromDetails(&kSessions, details, &t->sessionType)) {
        tnParseParameters(t, details->parameters);
    }
}

size_t tnBuildParameters(const TelnetData *t, char *out, size_t size) {
    size_t len = 0;
    if (size == 0) {
        return 0;
    }
    out[0] = '\0';
    if (t->sessionType == TN_SESSION_TEXT_WINDOW || t->sessionType == TN_SESSION_FULL_SCREEN) {
        dkclAppendf(out, size, &len, "-s");
    }
    if (t->keyboard != 0) {
        dkclAppendf(out, size, &len, " -k %d", t->keyboard);
    }
    const struct {
        const char *format;
        const char *value;
    } texts[] = {
        {" -l %s", t->logFile}, {" -d %s", t->traceFile}, {" -c %s", t->codePage},
        {" -f %s", t->configFile}, {" -p %s", t->port},
    };
    for (const auto &piece : texts) {
        if (piece.value[0] != '\0') {
            dkclAppendf(out, size, &len, piece.format, piece.value);
        }
    }
    if (!(t->rows == TN_ROWS_DEFAULT && t->cols == TN_COLS_DEFAULT)) {
        dkclAppendf(out, size, &len, " -w %d -h %d", t->cols, t->rows);
    }
    if (t->environment[0] != '\0') {
        dkclAppendf(out, size, &len, " -e %s", t->environment);
    }
    if (t->host[0] != '\0') {
        dkclAppendf(out, size, &len, " %s", t->host);
    }
    return len;
}

int tnDoOurSave(DkObject *self) {
    DKCL_TRACE("Telnet", "telnet_DoOurSave");
    // Templates never get details written and are not saved.
    if ((dkQueryStyle(self) & DK_STYLE_TEMPLATE) != 0) {
        return 0;
    }
    TelnetData *t = tnData(self);
    if (!gBusy && t->validSize == sizeof(TelnetData)) {
        gBusy = 1;
        if (t->rows == 0) {
            t->rows = TN_ROWS_DEFAULT;
        }
        if (t->cols == 0) {
            t->cols = TN_COLS_DEFAULT;
        }
        char params[TN_PARAMS_SIZE];
        tnBuildParameters(t, params, sizeof params);
        if (params[0] != '\0') {
            DkProgDetails details;
            memset(&details, 0, sizeof details);
            details.size = sizeof details;
            details.category = tnSessionCategory(t->sessionType);
            details.executable = tnExecutable(t->sessionType);
            details.visibility = DK_VIS_DEFAULT;
            details.title = dkQueryTitle(self);
            details.parameters = params;
            DkSetProgDetailsFn set = reinterpret_cast<DkSetProgDetailsFn>(dkResolveByName(self, "dkSetProgDetails"));
            if (set != nullptr) {
                set(self, &details);
            }
        }
        gBusy = 0;
    }
    return dkSaveImmediate(self);
}
