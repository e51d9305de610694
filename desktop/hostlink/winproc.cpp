// Window procedures of the three Telnet pages: what each page does itself
// (the focus at creation, which notifications enable Undo, Defaults), run
// inside the page frame every terminal class shares (dkclpage.h).
#include "hostlink_internal.h"
#include "orvane/dkclpage.h"

namespace {

const DkclPageFrame kFrame = {TN_ID_UNDO, TN_ID_DEFAULTS, &TelnetClassData.DoWindowProcessing,
                               &TelnetClassData.DoOurSave};

void enableUndo(OvHwnd page) {
    dkclPageEnableUndo(&kFrame, page, true);
}

/* ---- page 1 ---- */

void created1(OvHwnd page) {
    ovWinSetFocus(ovWinFromId(page, TN_ID_HOST));
}

void control1(OvHwnd page, uint32_t id, uint32_t kind) {
    bool text = kind == OV_NOTE_CHANGE &&
                (id == TN_ID_HOST || id == TN_ID_PORT || id == TN_ID_CONFIGFILE || id == TN_ID_LOGFILE ||
                 id == TN_ID_TRACEFILE || id == TN_ID_CODEPAGE);
    bool spin = kind == OV_NOTE_SPINCHANGE && (id == TN_ID_TERMTYPE || id == TN_ID_KEYBOARD);
    if (text || spin) {
        enableUndo(page);
    }
}

void defaults1(DkObject *, OvHwnd page) {
    const uint32_t texts[] = {TN_ID_HOST, TN_ID_PORT, TN_ID_CODEPAGE, TN_ID_CONFIGFILE, TN_ID_LOGFILE,
                              TN_ID_TRACEFILE};
    for (uint32_t id : texts) {
        ovWinSetText(ovWinFromId(page, id), "");
    }
    ovSpinSetValue(ovWinFromId(page, TN_ID_TERMTYPE), 0);
    ovSpinSetValue(ovWinFromId(page, TN_ID_KEYBOARD), 0);
    enableUndo(page);
}

/* ---- page 2 ---- */

// The checked session button: third if the third is checked, second if the
// second, else the first.
void created2(OvHwnd page) {
    uint32_t id = ovBtnQueryCheck(ovWinFromId(page, TN_ID_OVFULL))     ? TN_ID_OVFULL
                  : ovBtnQueryCheck(ovWinFromId(page, TN_ID_OVWINDOW)) ? TN_ID_OVWINDOW
                                                               : TN_ID_PANORA;
    ovWinSetFocus(ovWinFromId(page, id));
}

// Only button clicks count: a spin button getting the focus sends the same
// notification kind.
void control2(OvHwnd page, uint32_t id, uint32_t kind) {
    uint32_t cls = ovWinQueryClass(ovWinFromId(page, id));
    if (kind != OV_NOTE_CLICKED || (cls != OV_CLASS_RADIO && cls != OV_CLASS_CHECKBOX)) {
        return;
    }
    if (id != TN_ID_UNDO && id != TN_ID_HELP2) {
        enableUndo(page);
    }
    dkclSessionClick(page, &tnSessionPage, id);
}

void defaults2(DkObject *, OvHwnd page) {
    ovBtnSetCheck(ovWinFromId(page, TN_ID_PANORA), true);
    ovBtnSetCheck(ovWinFromId(page, TN_ID_25X80), true);
}

/* ---- page 3 ---- */

void created3(OvHwnd page) {
    ovWinSetFocus(ovWinFromId(page, TN_ID_ENVIRONMENT));
}

void control3(OvHwnd page, uint32_t id, uint32_t kind) {
    if (id == TN_ID_ENVIRONMENT && kind == OV_NOTE_CHANGE) {
        enableUndo(page);
    }
}

void defaults3(DkObject *obj, OvHwnd page) {
    dkclPageWork(&kFrame, obj, page, 3, DKCL_DEFAULTS);
    enableUndo(page);
}

const DkclPageBehaviour kPage1 = {1, created1, control1, defaults1};
const DkclPageBehaviour kPage2 = {2, created2, control2, defaults2};
const DkclPageBehaviour kPage3 = {3, created3, control3, defaults3};

}  // namespace

OvMResult tnPage1Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return dkclPageProc(&kFrame, &kPage1, hwnd, msg, p1, p2);
}

OvMResult tnPage2Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return dkclPageProc(&kFrame, &kPage2, hwnd, msg, p1, p2);
}

OvMResult tnPage3Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return dkclPageProc(&kFrame, &kPage3, hwnd, msg, p1, p2);
}
