// The two settings pages of a TN3270 object: DoWindowProcessing, which
// moves values between a page's controls and the instance data (initialise,
// apply, undo). The pages are inserted by the shared class code from the
// table in tn3270.cpp.
#include <string.h>

#include "blocklink_internal.h"
#include "orvane/dkclpage.h"

namespace {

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
            ovWinSetText(ovWinFromId(page, f.id), textOf(t, f));
        }
    }
    for (const FlagBox &f : kFlags) {
        if (everything || *flagOf(t, f) != 0) {
            ovBtnSetCheck(ovWinFromId(page, f.id), *flagOf(t, f) != 0);
        }
    }
}

void page1Init(OvHwnd page, TN3270Data *t) {
    for (const TextField &f : kTexts) {
        ovEntrySetLimit(ovWinFromId(page, f.id), f.limit);
    }
    if (dkclIsValid(t, sizeof *t)) {
        page1Show(page, t, false);
        return;
    }
    dkclFreshRecord(t, sizeof *t);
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
        *flagOf(t, f) = ovBtnQueryCheck(ovWinFromId(page, f.id)) ? 1 : 0;
    }
}

}  // namespace

/* ---- page 2, "~Session" ---- */

// Its controls, also for the page's window procedure.
const DkclSessionPage bkSessionPage = {
    {BK_ID_PANORA, BK_ID_OVWINDOW, BK_ID_OVFULL}, TN3270_SESSION_WINDOWED_CLIENT,
    {{BK_ID_24X80, 24, 80}, {BK_ID_32X80, 32, 80}, {BK_ID_43X80, 43, 80}, {BK_ID_27X132, 27, 132}},
    BK_ID_27X132, BK_ID_NONSTANDARD, BK_ID_ROWS, BK_ID_COLS,
};

namespace {

// Checks the size button of the stored size; any other size is shown in the
// two spin buttons under "Nonstandard size:".
void showSize(OvHwnd page, const TN3270Data *t) {
    dkclSessionShowSize(page, &bkSessionPage, t->rows, t->cols, t->cols > DKCL_COLS_NARROW ? 1 : 0);
}

void page2Init(OvHwnd page, TN3270Data *t) {
    ovSpinSetList(ovWinFromId(page, BK_ID_COLS), dkclColumns, 2);
    ovSpinSetLimits(ovWinFromId(page, BK_ID_ROWS), BK_ROWS_MIN, BK_ROWS_MAX);
    if (!dkclIsValid(t, sizeof *t)) {
        dkclFreshRecord(t, sizeof *t);
        ovBtnSetCheck(ovWinFromId(page, BK_ID_PANORA), true);
        ovBtnSetCheck(ovWinFromId(page, BK_ID_24X80), true);
        return;
    }
    dkclSessionShow(page, &bkSessionPage, t->sessionType);
    if (t->sessionType == TN3270_SESSION_TEXT_WINDOW) {
        // A text window has no room for 132 columns.
        ovWinEnable(ovWinFromId(page, BK_ID_27X132), false);
        t->cols = DKCL_COLS_NARROW;
        ovSpinSetList(ovWinFromId(page, BK_ID_COLS), dkclColumns, 1);
    }
    if (t->rows < BK_ROWS_MIN) {
        t->rows = BK_ROWS_MIN;
    } else if (t->rows > BK_ROWS_MAX) {
        t->rows = BK_ROWS_MAX;
    }
    // Columns become one of the two widths the list offers.
    t->cols = t->cols > DKCL_COLS_NARROW ? DKCL_COLS_WIDE : DKCL_COLS_NARROW;
    showSize(page, t);
}

void page2Apply(OvHwnd page, TN3270Data *t) {
    dkclSessionApply(page, &bkSessionPage, &t->sessionType, &t->rows, &t->cols);
}

void page2Undo(OvHwnd page, TN3270Data *t) {
    showSize(page, t);
    dkclSessionShow(page, &bkSessionPage, t->sessionType);
}

}  // namespace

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
