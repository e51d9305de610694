// The three settings pages of a Telnet object: DoWindowProcessing, which
// moves values between a page's controls and the instance data (initialise,
// apply, undo, defaults). The pages are inserted by the shared class code
// from the table in telnet.cpp.
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "hostlink_internal.h"
#include "orvane/dkclpage.h"

// Moves values between the controls of three settings pages and one shared instance record.
// tnDoWindowProcessing joins page number and action into a single switch label and passes the
// record to the function for that pair. Initialising fills lists and limits first and then shows
// the record, apply copies the controls back into it, and undo shows it again. tnBuildParameters
// later writes the record as one string that is split at blanks, so what apply stores must hold no
// blank.
const char *const tnTermTypes[TN_TERMTYPE_COUNT] = {"default", "ansi", "hft", "vt220", "vt100", "nvt"};
const char *const tnCodePages[TN_CODEPAGE_COUNT] = {"XLTDECMU", "XLT8859", "none"};

namespace {

// Page numbers of DoWindowProcessing, as the pages pass them (winproc.cpp).
enum : uint32_t { kPageTelnet = 1, kPageSession = 2, kPageEnvironment = 3 };

// One case label for a page and an action, both below 10 (checked first).
constexpr uint32_t work(uint32_t pageNumber, uint32_t action) {
    // The action is the last decimal digit, so page 2 with action 3 gives 23. An action of 10 or
    // more would run into the next page: page 1 with action 12 would give 22, the label of page 2
    // with action 2.
    return pageNumber * 10 + action;
}

/* ---- page 1, "~Telnet" ---- */

int keyboardPosition(int32_t keyboard) {
    // Stored numbers count from 1 and list positions from 0, so 7 becomes position 6. Position 0
    // serves 0, 1 and every number above 15 or below 0.
    return keyboard >= 2 && keyboard <= 15 ? keyboard - 1 : 0;
}

// The search ignores case, so "VT100" gives 4. An empty type counts as "default", position 0.
int termTypePosition(const char *termType) {
    if (termType[0] == '\0') {
        return 0;
    }
    for (int i = 0; i < TN_TERMTYPE_COUNT; ++i) {
        if (strcasecmp(termType, tnTermTypes[i]) == 0) {
            return i;
        }
    }
    // A type read from a parameter string can be any word. Both callers test for a position above
    // 0, so an unknown type is treated like "default".
    return -1;
}

// The keyboard names come from the string table, copied into memory of the
// object; the spin button keeps its own copy, so they are freed at once.
void loadKeyboards(DkObject *self, OvHwnd spin) {
    char *names[TN_KEYBOARD_MAX];
    uint32_t count = 0;
    OvHmod mod = tnModule();
    for (uint32_t i = 0; i < TN_KEYBOARD_MAX; ++i) {
        char name[TN_KEYBOARD_NAME_SIZE];
        // The first id without a text ends the list, so the keyboard ids must follow each other
        // without a gap.
        if (ovModLoadString(mod, TN_STR_KEYBOARD_FIRST + i, name, sizeof name) == 0) {
            break;
        }
        names[count] = static_cast<char *>(dkAllocMem(self, TN_KEYBOARD_NAME_SIZE));
        // When memory runs out, the names gathered so far still make up the list, and count covers
        // just those that must be freed.
        if (names[count] == nullptr) {
            break;
        }
        dkclCopyCut(names[count], TN_KEYBOARD_NAME_SIZE, name);
        ++count;
    }
    ovSpinSetList(spin, names, count);
    for (uint32_t i = 0; i < count; ++i) {
        dkFreeMem(self, names[i]);
    }
}

// Initialising leaves out empty values, while undo includes them, because an empty value must then
// wipe what the user typed. The terminal type is left to the callers, which treat position 0
// differently.
void page1Show(OvHwnd page, const TelnetData *t, bool includeEmpty) {
    const struct {
        uint32_t id;
        const char *value;
    } texts[] = {
        {TN_ID_HOST, t->host},         {TN_ID_PORT, t->port},         {TN_ID_CODEPAGE, t->codePage},
        {TN_ID_CONFIGFILE, t->configFile}, {TN_ID_LOGFILE, t->logFile}, {TN_ID_TRACEFILE, t->traceFile},
    };
    for (const auto &x : texts) {
        if (includeEmpty || x.value[0] != '\0') {
            ovWinSetText(ovWinFromId(page, x.id), x.value);
        }
    }
    ovSpinSetValue(ovWinFromId(page, TN_ID_KEYBOARD), keyboardPosition(t->keyboard));
}

void page1Init(DkObject *self, OvHwnd page, TelnetData *t) {
    const struct {
        uint32_t id, limit;
    } limits[] = {
        {TN_ID_HOST, TN_LIMIT_HOST},         {TN_ID_PORT, TN_LIMIT_PORT},
        {TN_ID_CODEPAGE, TN_LIMIT_CODEPAGE}, {TN_ID_CONFIGFILE, TN_LIMIT_CONFIGFILE},
        {TN_ID_LOGFILE, TN_LIMIT_LOGFILE},   {TN_ID_TRACEFILE, TN_LIMIT_TRACEFILE},
    };
    for (const auto &l : limits) {
        ovEntrySetLimit(ovWinFromId(page, l.id), l.limit);
    }
    // The lists are filled before the validity test because a fresh record needs them too, and
    // before any spin value is set, since those values are positions in the lists.
    ovSpinSetList(ovWinFromId(page, TN_ID_TERMTYPE), tnTermTypes, TN_TERMTYPE_COUNT);
    for (const char *cp : tnCodePages) {
        ovListInsert(ovWinFromId(page, TN_ID_CODEPAGE), OV_LIT_END, cp);
    }
    loadKeyboards(self, ovWinFromId(page, TN_ID_KEYBOARD));
    // Each page's initialisation makes this same test, so no page relies on another having been
    // opened before it.
    if (!dkclIsValid(t, sizeof *t)) {
        dkclFreshRecord(t, sizeof *t);
        return;
    }
    page1Show(page, t, false);
    int pos = termTypePosition(t->termType);
    if (pos > 0) {
        ovSpinSetValue(ovWinFromId(page, TN_ID_TERMTYPE), pos);
    }
}

void page1Apply(OvHwnd page, TelnetData *t) {
    dkclQueryFirstWord(page, TN_ID_HOST, t->host, sizeof t->host);
    if (t->host[0] != '\0') {
        dkclQueryFirstWord(page, TN_ID_PORT, t->port, sizeof t->port);
    } else {
        // tnBuildParameters writes a port whether or not there is a host, so a port without a host
        // is dropped here.
        t->port[0] = '\0';
    }
    dkclQueryFirstWord(page, TN_ID_CODEPAGE, t->codePage, sizeof t->codePage);
    int32_t pos = ovSpinQueryValue(ovWinFromId(page, TN_ID_TERMTYPE));
    // Position 0 is stored as an empty string, not as the word "default", so no -t value comes
    // from it. The range test also keeps a bad spin value from indexing outside the table;
    // position 3 stores "vt220".
    dkclCopyCut(t->termType, sizeof t->termType, pos > 0 && pos < TN_TERMTYPE_COUNT ? tnTermTypes[pos] : "");
    dkclQueryFirstWord(page, TN_ID_LOGFILE, t->logFile, sizeof t->logFile);
    dkclQueryFirstWord(page, TN_ID_TRACEFILE, t->traceFile, sizeof t->traceFile);
    dkclQueryFirstWord(page, TN_ID_CONFIGFILE, t->configFile, sizeof t->configFile);
    // Reverses keyboardPosition: position 6 is stored as 7.
    t->keyboard = ovSpinQueryValue(ovWinFromId(page, TN_ID_KEYBOARD)) + 1;
}

void page1Undo(OvHwnd page, const TelnetData *t) {
    page1Show(page, t, true);
    int pos = termTypePosition(t->termType);
    // The user may have moved the spin button, so position 0 is set outright here, where page1Init
    // can leave the button alone.
    ovSpinSetValue(ovWinFromId(page, TN_ID_TERMTYPE), pos > 0 ? pos : 0);
}

}  // namespace

/* ---- page 2, "~Session" ---- */

// Its controls, also for the page's window procedure.
const DkclSessionPage tnSessionPage = {
    {TN_ID_PANORA, TN_ID_OVWINDOW, TN_ID_OVFULL}, TN_SESSION_WINDOWED_CLIENT,
    {{TN_ID_25X80, 25, 80}, {TN_ID_43X80, 43, 80}, {TN_ID_43X132, 43, 132}, {TN_ID_50X80, 50, 80}},
    TN_ID_43X132, TN_ID_OTHER, TN_ID_ROWS, TN_ID_COLS,
};

namespace {

// 0 stands for the size a client takes when none is given.
int32_t rowsOrDefault(int32_t rows) {
    return rows != 0 ? rows : TN_ROWS_DEFAULT;
}
int32_t colsOrDefault(int32_t cols) {
    return cols != 0 ? cols : TN_COLS_DEFAULT;
}

int32_t clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Checks the size button for the stored size; any other size enables and
// sets the two spin buttons. A width other than 80 and 132 shows the nearer
// entry.
void showSize(OvHwnd page, const TelnetData *t) {
    int32_t rows = rowsOrDefault(t->rows), cols = colsOrDefault(t->cols);
    // Compares the distances to 80 and 132. A width of 106 is 26 from both and counts as narrow;
    // 107 is 27 and 25 away and counts as wide.
    bool wide = cols - DKCL_COLS_NARROW > DKCL_COLS_WIDE - cols;
    dkclSessionShowSize(page, &tnSessionPage, rows, cols, wide ? 1 : 0);
}

void page2Init(OvHwnd page, TelnetData *t) {
    ovSpinSetLimits(ovWinFromId(page, TN_ID_ROWS), TN_ROWS_MIN, TN_ROWS_MAX);
    ovSpinSetList(ovWinFromId(page, TN_ID_COLS), dkclColumns, 2);
    if (!dkclIsValid(t, sizeof *t)) {
        dkclFreshRecord(t, sizeof *t);
        // A fresh record has no size or session type to show, so the starting choices are checked
        // directly.
        ovBtnSetCheck(ovWinFromId(page, TN_ID_25X80), true);
        ovBtnSetCheck(ovWinFromId(page, TN_ID_PANORA), true);
        return;
    }
    dkclSessionShow(page, &tnSessionPage, t->sessionType);
    // A text window session is held to the narrow width: the record is changed, the column list
    // shrinks to its first entry and the 43 x 132 button is disabled, even if a wider size was
    // stored.
    if (t->sessionType == TN_SESSION_TEXT_WINDOW) {
        t->cols = DKCL_COLS_NARROW;
        ovSpinSetList(ovWinFromId(page, TN_ID_COLS), dkclColumns, 1);
        ovWinEnable(ovWinFromId(page, TN_ID_43X132), false);
    }
    // Zeros are replaced before clamping, because clamp would treat 0 as a real size and not as
    // "none given".
    t->rows = rowsOrDefault(t->rows);
    t->cols = colsOrDefault(t->cols);
    t->rows = clamp(t->rows, TN_ROWS_MIN, TN_ROWS_MAX);
    t->cols = clamp(t->cols, TN_COLS_MIN, TN_COLS_MAX);
    showSize(page, t);
}

void page2Apply(OvHwnd page, TelnetData *t) {
    dkclSessionApply(page, &tnSessionPage, &t->sessionType, &t->rows, &t->cols);
}

void page2Undo(OvHwnd page, const TelnetData *t) {
    showSize(page, t);
    dkclSessionShow(page, &tnSessionPage, t->sessionType);
}

/* ---- page 3, "~Environment" ---- */

// Shows "A=1;B=2" one setting per line.
void page3Show(OvHwnd page, const TelnetData *t) {
    char text[TN_ENVIRONMENT_SIZE];
    // Works on a copy, so the record keeps its semicolons.
    dkclCopyCut(text, sizeof text, t->environment);
    for (char *p = text; *p != '\0'; ++p) {
        if (*p == ';') {
            *p = '\n';
        }
    }
    ovMleImport(ovWinFromId(page, TN_ID_ENVIRONMENT), text);
}

void page3Init(OvHwnd page, TelnetData *t) {
    ovMleSetLimit(ovWinFromId(page, TN_ID_ENVIRONMENT), TN_LIMIT_ENVIRONMENT);
    if (!dkclIsValid(t, sizeof *t)) {
        dkclFreshRecord(t, sizeof *t);
        return;
    }
    if (t->environment[0] != '\0') {
        page3Show(page, t);
    }
}

// Turns the lines back into the stored form: "A=1", "B=x y" on two lines become "A=1;B=xy". Each
// character read adds at most one to the record, so the result is never longer than the exported
// text.
void page3Apply(OvHwnd page, TelnetData *t) {
    char text[TN_ENVIRONMENT_SIZE];
    ovMleExport(ovWinFromId(page, TN_ID_ENVIRONMENT), text, sizeof text);
    size_t n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        char c = *p == '\n' ? ';' : *p;
        // A blank would end the -e value when the parameter string is split into words.
        if (c != ' ') {
            t->environment[n++] = c;
        }
    }
    t->environment[n] = '\0';
}

void page3Undo(OvHwnd page, const TelnetData *t) {
    // Emptied first, so that the outcome does not depend on whether an import replaces the old
    // text.
    ovMleImport(ovWinFromId(page, TN_ID_ENVIRONMENT), "");
    page3Show(page, t);
}

// Builds the text from the terminal type in the record, not from what page 1 shows at the moment:
// a stored "vt100" gives "TERM=vt100", and no type gives an empty field. The record itself changes
// only on apply.
void page3Defaults(OvHwnd page, const TelnetData *t) {
    ovMleImport(ovWinFromId(page, TN_ID_ENVIRONMENT), "");
    if (t->termType[0] != '\0') {
        char text[TN_ENVIRONMENT_SIZE];
        snprintf(text, sizeof text, "TERM=%s", t->termType);
        ovMleImport(ovWinFromId(page, TN_ID_ENVIRONMENT), text);
    }
}

}  // namespace

uint32_t tnDoWindowProcessing(DkObject *self, OvHwnd page, uint32_t pageNumber, uint32_t action) {
    DKCL_TRACE("Telnet", "telnet_DoWindowProcessing");
    TelnetData *t = tnData(self);
    // Must come before work: it keeps the labels distinct and stops huge page numbers from
    // wrapping in the multiplication.
    if (pageNumber > 9 || action > 9) {
        return 0;
    }
    switch (work(pageNumber, action)) {
    case work(kPageTelnet, DKCL_INIT): page1Init(self, page, t); break;
    case work(kPageTelnet, DKCL_APPLY): page1Apply(page, t); break;
    case work(kPageTelnet, DKCL_UNDO): page1Undo(page, t); break;
    case work(kPageSession, DKCL_INIT): page2Init(page, t); break;
    case work(kPageSession, DKCL_APPLY): page2Apply(page, t); break;
    case work(kPageSession, DKCL_UNDO): page2Undo(page, t); break;
    case work(kPageEnvironment, DKCL_INIT): page3Init(page, t); break;
    case work(kPageEnvironment, DKCL_APPLY): page3Apply(page, t); break;
    case work(kPageEnvironment, DKCL_UNDO): page3Undo(page, t); break;
    case work(kPageEnvironment, DKCL_DEFAULTS): page3Defaults(page, t); break;
    // Pairs without a case, such as the defaults of pages 1 and 2, change nothing here.
    default: break;
    }
    return 0;
}
