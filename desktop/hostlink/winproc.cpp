// Window procedures of the three Telnet pages. They share one frame: keep
// the object on creation and initialise, consume every command (so Enter and
// Escape never close a page), Undo and Defaults, apply and save when the
// page is destroyed, activate the page when it is shown. What differs per
// page (focus, which notifications enable Undo, Defaults) is in a table.
#include "hostlink_internal.h"
#include "orvane/dkclasslib.h"

namespace {

const char *const kColumnsBoth[] = {"80", "132"};
const char *const kColumnsNarrow[] = {"80"};

struct PageBehaviour {
    uint32_t number;
    OvHwnd (*focus)(OvHwnd page);                           // control focused at creation
    void (*control)(OvHwnd page, uint32_t id, uint32_t kind);
    void (*defaults)(DkObject *obj, OvHwnd page);
};

OvHwnd ctl(OvHwnd page, uint32_t id) {
    return ovWinFromId(page, id);
}

void enableUndo(OvHwnd page, bool on) {
    ovWinEnable(ctl(page, TN_ID_UNDO), on);
}

void work(DkObject *obj, OvHwnd page, uint32_t number, uint32_t action) {
    TelnetDoWindowProcessingFn fn =
        reinterpret_cast<TelnetDoWindowProcessingFn>(dkResolve(obj, TelnetClassData.DoWindowProcessing));
    if (fn != nullptr) {
        fn(obj, page, number, action);
    }
}

/* ---- page 1 ---- */

OvHwnd focus1(OvHwnd page) {
    return ctl(page, TN_ID_HOST);
}

void control1(OvHwnd page, uint32_t id, uint32_t kind) {
    bool text = kind == OV_NOTE_CHANGE &&
                (id == TN_ID_HOST || id == TN_ID_PORT || id == TN_ID_CONFIGFILE || id == TN_ID_LOGFILE ||
                 id == TN_ID_TRACEFILE || id == TN_ID_CODEPAGE);
    bool spin = kind == OV_NOTE_SPINCHANGE && (id == TN_ID_TERMTYPE || id == TN_ID_KEYBOARD);
    if (text || spin) {
        enableUndo(page, true);
    }
}

void defaults1(DkObject *, OvHwnd page) {
    const uint32_t texts[] = {TN_ID_HOST, TN_ID_PORT, TN_ID_CODEPAGE, TN_ID_CONFIGFILE, TN_ID_LOGFILE,
                              TN_ID_TRACEFILE};
    for (uint32_t id : texts) {
        ovWinSetText(ctl(page, id), "");
    }
    ovSpinSetValue(ctl(page, TN_ID_TERMTYPE), 0);
    ovSpinSetValue(ctl(page, TN_ID_KEYBOARD), 0);
    enableUndo(page, true);
}

/* ---- page 2 ---- */

OvHwnd focus2(OvHwnd page) {
    if (ovBtnQueryCheck(ctl(page, TN_ID_OVFULL))) {
        return ctl(page, TN_ID_OVFULL);
    }
    if (ovBtnQueryCheck(ctl(page, TN_ID_OVWINDOW))) {
        return ctl(page, TN_ID_OVWINDOW);
    }
    return ctl(page, TN_ID_PANORA);
}

void control2(OvHwnd page, uint32_t id, uint32_t kind) {
    if (kind != OV_NOTE_CLICKED) {
        return;
    }
    if (id != TN_ID_UNDO && id != TN_ID_HELP2) {
        enableUndo(page, true);
    }
    if (id == TN_ID_OVWINDOW) {
        // A text window has no room for 132 columns.
        if (ovBtnQueryCheck(ctl(page, TN_ID_43X132))) {
            ovBtnSetCheck(ctl(page, TN_ID_25X80), true);
        }
        ovWinEnable(ctl(page, TN_ID_43X132), false);
        ovSpinSetList(ctl(page, TN_ID_COLS), kColumnsNarrow, 1);
    } else if (id == TN_ID_PANORA || id == TN_ID_OVFULL) {
        ovWinEnable(ctl(page, TN_ID_43X132), true);
        ovSpinSetList(ctl(page, TN_ID_COLS), kColumnsBoth, 2);
    } else if (id == TN_ID_25X80 || id == TN_ID_43X80 || id == TN_ID_43X132 || id == TN_ID_50X80) {
        ovWinEnable(ctl(page, TN_ID_ROWS), false);
        ovWinEnable(ctl(page, TN_ID_COLS), false);
    } else if (id == TN_ID_OTHER) {
        ovWinEnable(ctl(page, TN_ID_ROWS), true);
        ovWinEnable(ctl(page, TN_ID_COLS), true);
    }
}

void defaults2(DkObject *, OvHwnd page) {
    ovBtnSetCheck(ctl(page, TN_ID_PANORA), true);
    ovBtnSetCheck(ctl(page, TN_ID_25X80), true);
}

/* ---- page 3 ---- */

OvHwnd focus3(OvHwnd page) {
    return ctl(page, TN_ID_ENVIRONMENT);
}

void control3(OvHwnd page, uint32_t id, uint32_t kind) {
    if (id == TN_ID_ENVIRONMENT && kind == OV_NOTE_CHANGE) {
        enableUndo(page, true);
    }
}

void defaults3(DkObject *obj, OvHwnd page) {
    work(obj, page, 3, DKCL_DEFAULTS);
    enableUndo(page, true);
}

const PageBehaviour kPage1 = {1, focus1, control1, defaults1};
const PageBehaviour kPage2 = {2, focus2, control2, defaults2};
const PageBehaviour kPage3 = {3, focus3, control3, defaults3};

OvMResult pageProc(const PageBehaviour &b, OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    DkObject *obj = msg == OV_MSG_INITDIALOG ? reinterpret_cast<DkObject *>(p2) : dkclPageObject(hwnd);
    if (obj == nullptr) {
        return ovDefDlgProc(hwnd, msg, p1, p2);
    }
    switch (msg) {
    case OV_MSG_INITDIALOG:
        dkclPageKeepObject(hwnd, obj);
        work(obj, hwnd, b.number, DKCL_INIT);
        enableUndo(hwnd, false);
        ovWinSetFocus(b.focus(hwnd));
        return 1;
    case OV_MSG_CONTROL:
        b.control(hwnd, OV_MP_LO(p1), OV_MP_HI(p1));
        return 0;
    case OV_MSG_COMMAND:
        if (p1 == TN_ID_DEFAULTS) {
            b.defaults(obj, hwnd);
        } else if (p1 == TN_ID_UNDO) {
            work(obj, hwnd, b.number, DKCL_UNDO);
            enableUndo(hwnd, false);
        }
        return 0;
    case OV_MSG_DESTROY:
        dkclPageDestroyed(obj, hwnd, b.number, TelnetClassData.DoWindowProcessing, TelnetClassData.DoOurSave);
        break;
    case OV_MSG_POSCHANGED:
        dkclActivateOnShow(hwnd, p2);
        break;
    default:
        break;
    }
    return ovDefDlgProc(hwnd, msg, p1, p2);
}

}  // namespace

OvMResult tnPage1Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return pageProc(kPage1, hwnd, msg, p1, p2);
}

OvMResult tnPage2Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return pageProc(kPage2, hwnd, msg, p1, p2);
}

OvMResult tnPage3Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return pageProc(kPage3, hwnd, msg, p1, p2);
}
