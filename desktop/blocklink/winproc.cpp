// Window procedures of the two TN3270 pages, the port field's digit filter
// and the blank-host warning. What each page does itself (filter and focus
// at creation, notifications, Defaults) runs inside the page frame every
// terminal class shares (dkclpage.h).
#include "blocklink_internal.h"
#include "orvane/dkclpage.h"

namespace {

// The port field's procedure before the filter; one for all pages, written
// with the same value at every page creation.
OvWinProc gPortPrevious;

const DkclPageFrame kFrame = {BK_ID_UNDO, BK_ID_DEFAULTS, &TN3270ClassData.DoWindowProcessing,
                               &TN3270ClassData.DoOurSave};

void enableUndo(OvHwnd page) {
    dkclPageEnableUndo(&kFrame, page, true);
}

/* ---- port filter ---- */

// Typed characters other than digits are refused with a beep. Virtual keys,
// key releases and pasted text pass.
OvMResult portFilter(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    if (msg == OV_MSG_CHAR && (p1 & OV_KC_CHAR) != 0 && (p1 & OV_KC_VIRTUALKEY) == 0 &&
        (p1 & OV_KC_KEYUP) == 0) {
        uint32_t c = OV_MP_LO(p2);
        if (c < '0' || c > '9') {
            ovBeep(2000, 100);
            return 1;
        }
    }
    return gPortPrevious != nullptr ? gPortPrevious(hwnd, msg, p1, p2) : ovDefWinProc(hwnd, msg, p1, p2);
}

/* ---- blank-host warning ---- */

void warnNoHost(OvHwnd page) {
    char text[BK_NO_HOST_SIZE] = "";
    OvHmod mod = 0;
    if (ovModQueryHandle(BK_MODULE_NAME, &mod) == OV_OK) {
        ovModLoadString(mod, BK_STR_NO_HOST, text, sizeof text);
    }
    ovMsgBox(OV_HWND_DESKTOP, page, text, "3270 Telnet", BK_WARNING_ID,
             OV_MB_OK | OV_MB_ICONWARNING | OV_MB_MOVEABLE | OV_MB_APPLMODAL);
}

/* ---- page 1 ---- */

// Window word of a page 1 that still waits for the focus it gives its host
// field itself (at once, or when the page is first activated). That focus
// is not an edit: Undo stays disabled as created. Later focus changes count.
enum { kFirstFocusWord = OV_QWL_USER + 1 };

void created1(OvHwnd page) {
    gPortPrevious = ovWinSubclass(ovWinFromId(page, BK_ID_PORT), portFilter);
    ovWinSetPtr(page, kFirstFocusWord, reinterpret_cast<void *>(1));
    ovWinSetFocus(ovWinFromId(page, BK_ID_HOST));
}

bool isEntry(uint32_t id) {
    return id == BK_ID_HOST || id == BK_ID_PORT || id == BK_ID_TRANSLATION;
}

void control1(OvHwnd page, uint32_t id, uint32_t kind) {
    bool firstNote = ovWinQueryPtr(page, kFirstFocusWord) != nullptr;
    if (firstNote) {
        ovWinSetPtr(page, kFirstFocusWord, nullptr);
        if (id == BK_ID_HOST && kind == OV_NOTE_SETFOCUS) {
            return;
        }
    }
    // Kind 1 is both a check-box click and an entry field getting the focus.
    if ((kind == OV_NOTE_CHANGE && isEntry(id)) || (kind == OV_NOTE_CLICKED && id != BK_ID_UNDO) ||
        kind == OV_NOTE_SPINCHANGE) {
        enableUndo(page);
        return;
    }
    if (id == BK_ID_HOST && kind == OV_NOTE_KILLFOCUS) {
        char word[BK_HOST_CHECK + 1];
        dkclQueryFirstWord(page, BK_ID_HOST, word, sizeof word);
        if (word[0] == '\0') {
            warnNoHost(page);
        }
    }
}

void defaults1(DkObject *, OvHwnd page) {
    const uint32_t texts[] = {BK_ID_HOST, BK_ID_PORT, BK_ID_TRANSLATION};
    for (uint32_t id : texts) {
        ovWinSetText(ovWinFromId(page, id), "");
    }
    enableUndo(page);
}

/* ---- page 2 ---- */

void created2(OvHwnd page) {
    OvHwnd checked = ovBtnQueryCheckedRadio(ovWinFromId(page, BK_ID_PANORA));
    ovWinSetFocus(checked != 0 ? checked : ovWinFromId(page, BK_ID_PANORA));
}

void control2(OvHwnd page, uint32_t id, uint32_t kind) {
    enableUndo(page);
    if (kind == OV_NOTE_CLICKED) {
        dkclSessionClick(page, &bkSessionPage, id);
    }
}

void defaults2(DkObject *, OvHwnd page) {
    ovBtnSetCheck(ovWinFromId(page, BK_ID_PANORA), true);
    ovBtnSetCheck(ovWinFromId(page, BK_ID_24X80), true);
    enableUndo(page);
}

const DkclPageBehaviour kPage1 = {1, created1, control1, defaults1};
const DkclPageBehaviour kPage2 = {2, created2, control2, defaults2};

}  // namespace

OvMResult bkPage1Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return dkclPageProc(&kFrame, &kPage1, hwnd, msg, p1, p2);
}

OvMResult bkPage2Proc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    return dkclPageProc(&kFrame, &kPage2, hwnd, msg, p1, p2);
}
