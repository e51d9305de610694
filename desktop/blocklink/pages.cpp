// The two settings pages of a TN3270 object: their insertion and
// DoWindowProcessing, which moves values between a page's controls and the
// instance data (initialise, apply, undo).
#include <string.h>

#include "blocklink_internal.h"
#include "orvane/dkclpage.h"

const char *const bkColumns[2] = {"80", "132"};

namespace {

// Tab texts: the shell keeps the pointers after insertion.
char gTabTelnet[DKCL_TAB_SIZE];
char gTabSession[DKCL_TAB_SIZE];

const DkclPageSpec kPage1 = {BK_DLG_TELNET, BK_STR_TAB_TELNET, BK_HELP_TELNET, BK_HELP_PANEL, BK_HELP_LIBRARY,
                             bkPage1Proc};
const DkclPageSpec kPage2 = {BK_DLG_SESSION, BK_STR_TAB_SESSION, BK_HELP_SESSION, BK_HELP_PANEL,
                             BK_HELP_LIBRARY, bkPage2Proc};

OvHwnd ctl(OvHwnd page, uint32_t id) {
    return ovWinFromId(page, id);
}

bool valid(const TN3270Data *t) {
    return t->validSize == sizeof *t;
}

void freshRecord(TN3270Data *t) {
    memset(t, 0, sizeof *t);
    t->validSize = sizeof *t;
}

/* ---- page 1, "~3270 Telnet" ---- */

struct TextField {
    uint32_t id;
    size_t offset;      // of the field in TN3270Data
    size_t size;
    uint32_t limit;
};
const TextField kTexts[] = {
    {BK_ID_HOST, offsetof(TN3270Data, host), TN3270_HOST_SIZE, BK_LIMIT_HOST},
    {BK_ID_PORT, offsetof(TN3270Data, port), TN3270_PORT_SIZE, BK_LIMIT_PORT},
    {BK_ID_TRANSLATION, offsetof(TN3270Data, translation), TN3270_TRANSLATION_SIZE, BK_LIMIT_TRANSLATION},
};

struct FlagBox {
    uint32_t id;
    size_t offset;
};
const FlagBox kFlags[] = {
    {BK_ID_EXTENDED, offsetof(TN3270Data, extendedDataStream)},
    {BK_ID_NOBELL, offsetof(TN3270Data, noBell)},
    {BK_ID_BRACKETS, offsetof(TN3270Data, squareBrackets)},
    {BK_ID_KEEPSIZE, offsetof(TN3270Data, keepScreenSize)},
};

char *textOf(TN3270Data *t, const TextField &f) {
    return reinterpret_cast<char *>(t) + f.offset;
}

uint32_t *flagOf(TN3270Data *t, const FlagBox &f) {
    return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(t) + f.offset);
}

// Shows the record; at initialisation empty texts and clear flags leave the
// controls as they are, at undo everything is shown.
void page1Show(OvHwnd page, TN3270Data *t, bool everything) {
    for (const TextField &f : kTexts) {
        if (everything || textOf(t, f)[0] != '\0') {
            ovWinSetText(ctl(page, f.id), textOf(t, f));
        }
    }
    for (const FlagBox &f : kFlags) {
        if (everything || *flagOf(t, f) != 0) {
            ovBtnSetCheck(ctl(page, f.id), *flagOf(t, f) != 0);
        }
    }
}

void page1Init(OvHwnd page, TN3270Data *t) {
    for (const TextField &f : kTexts) {
        ovEntrySetLimit(ctl(page, f.id), f.limit);
    }
    if (valid(t)) {
        page1Show(page, t, false);
        return;
    }
    freshRecord(t);
    t->sessionType = TN3270_SESSION_WINDOWED_CLIENT;
}

void page1Apply(OvHwnd page, TN3270Data *t) {
    for (const TextField &f : kTexts) {
        dkclQueryFirstWord(page, f.id, textOf(t, f), f.size);
    }
    // A port without a host means nothing.
    if (t->host[0] == '\0') {
        t->port[0] = '\0';
    }
    for (const FlagBox &f : kFlags) {
        *flagOf(t, f) = ovBtnQueryCheck(ctl(page, f.id)) ? 1 : 0;
    }
}

/* ---- page 2, "~Session" ---- */

const uint32_t kSessionButtons[] = {BK_ID_PANORA, BK_ID_OVWINDOW, BK_ID_OVFULL};

struct SizeButton {
    uint32_t id;
    int32_t rows, cols;
};
const SizeButton kSizes[] = {
    {BK_ID_24X80, 24, 80},
    {BK_ID_32X80, 32, 80},
    {BK_ID_43X80, 43, 80},
    {BK_ID_27X132, 27, 132},
};

uint32_t sessionButton(int32_t sessionType) {
    if (sessionType == TN3270_SESSION_TEXT_WINDOW) {
        return BK_ID_OVWINDOW;
    }
    if (sessionType == TN3270_SESSION_FULL_SCREEN) {
        return BK_ID_OVFULL;
    }
    return BK_ID_PANORA;
}

// Checks the size button of the stored size; any other size is shown in the
// two spin buttons under "Nonstandard size:".
void showSize(OvHwnd page, const TN3270Data *t) {
    for (const SizeButton &s : kSizes) {
        if (t->rows == s.rows && t->cols == s.cols) {
            ovBtnSetCheck(ctl(page, s.id), true);
            return;
        }
    }
    ovBtnSetCheck(ctl(page, BK_ID_NONSTANDARD), true);
    ovWinEnable(ctl(page, BK_ID_ROWS), true);
    ovWinEnable(ctl(page, BK_ID_COLS), true);
    ovSpinSetValue(ctl(page, BK_ID_ROWS), t->rows);
    ovSpinSetValue(ctl(page, BK_ID_COLS), t->cols > 80 ? 1 : 0);
}

void page2Init(OvHwnd page, TN3270Data *t) {
    ovSpinSetList(ctl(page, BK_ID_COLS), bkColumns, 2);
    ovSpinSetLimits(ctl(page, BK_ID_ROWS), BK_ROWS_MIN, BK_ROWS_MAX);
    if (!valid(t)) {
        freshRecord(t);
        ovBtnSetCheck(ctl(page, BK_ID_PANORA), true);
        ovBtnSetCheck(ctl(page, BK_ID_24X80), true);
        return;
    }
    ovBtnSetCheck(ctl(page, sessionButton(t->sessionType)), true);
    if (t->sessionType == TN3270_SESSION_TEXT_WINDOW) {
        // A text window has no room for 132 columns.
        ovWinEnable(ctl(page, BK_ID_27X132), false);
        t->cols = 80;
        ovSpinSetList(ctl(page, BK_ID_COLS), bkColumns, 1);
    }
    if (t->rows < BK_ROWS_MIN) {
        t->rows = BK_ROWS_MIN;
    } else if (t->rows > BK_ROWS_MAX) {
        t->rows = BK_ROWS_MAX;
    }
    if (t->cols < 80) {
        t->cols = 80;
    } else if (t->cols > 80) {
        t->cols = 132;
    }
    showSize(page, t);
}

void page2Apply(OvHwnd page, TN3270Data *t) {
    for (size_t i = 0; i < sizeof kSessionButtons / sizeof kSessionButtons[0]; ++i) {
        if (ovBtnQueryCheck(ctl(page, kSessionButtons[i]))) {
            t->sessionType = static_cast<int32_t>(i + 1);
        }
    }
    for (const SizeButton &s : kSizes) {
        if (ovBtnQueryCheck(ctl(page, s.id))) {
            t->rows = s.rows;
            t->cols = s.cols;
            return;
        }
    }
    t->rows = ovSpinQueryValue(ctl(page, BK_ID_ROWS));
    t->cols = ovSpinQueryValue(ctl(page, BK_ID_COLS)) == 1 ? 132 : 80;
}

void page2Undo(OvHwnd page, TN3270Data *t) {
    showSize(page, t);
    ovBtnSetCheck(ctl(page, sessionButton(t->sessionType)), true);
}

}  // namespace

DkPageId bkAddPage1(DkObject *self, OvHwnd notebook) {
    DKCL_TRACE("TN3270", "tn3270_AddTN3270NoteBookPage1");
    return dkclInsertPage(self, notebook, bkModule(), &kPage1, gTabTelnet, sizeof gTabTelnet);
}

DkPageId bkAddPage2(DkObject *self, OvHwnd notebook) {
    DKCL_TRACE("TN3270", "tn3270_AddTN3270NoteBookPage2");
    return dkclInsertPage(self, notebook, bkModule(), &kPage2, gTabSession, sizeof gTabSession);
}

uint32_t bkDoWindowProcessing(DkObject *self, OvHwnd page, uint32_t pageNumber, uint32_t action) {
    DKCL_TRACE("TN3270", "tn3270_DoWindowProcessing");
    TN3270Data *t = bkData(self);
    if (pageNumber == 1) {
        if (action == DKCL_INIT) {
            page1Init(page, t);
        } else if (action == DKCL_APPLY) {
            page1Apply(page, t);
        } else if (action == DKCL_UNDO) {
            page1Show(page, t, true);
        }
    } else if (pageNumber == 2) {
        if (action == DKCL_INIT) {
            page2Init(page, t);
        } else if (action == DKCL_APPLY) {
            page2Apply(page, t);
        } else if (action == DKCL_UNDO) {
            page2Undo(page, t);
        }
    }
    return 0;
}
