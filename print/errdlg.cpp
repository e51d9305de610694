// The job-error dialog (template 100): shows the relay daemon's error text for
// a port, and lets the user retry the job, change the port's settings while
// the dialog stays open, or give up.
#include <cstdio>
#include <cstring>

#include "spbui.h"

namespace {

// Splits "number: text" into the title's message number and the text shown;
// without a colon the whole message is the text and there is no number.
void initDialog(OvHwnd dlg, const ERRDLGPARAMS *params) {
    const char *port = (params != nullptr && params->PortName != nullptr) ? params->PortName : "";
    const char *msg = (params != nullptr && params->ErrorMsg != nullptr) ? params->ErrorMsg : "";
    char title[SPB_TITLE_SIZE];
    const char *text = msg;
    const char *colon = strchr(msg, ':');
    if (colon != nullptr) {
        // snprintf cuts a long message number at the title buffer.
        snprintf(title, sizeof title, "%s - Error %.*s", port, (int)(colon - msg), msg);
        text = colon + 1;
        while (*text == ' ') {
            ++text;
        }
    } else {
        snprintf(title, sizeof title, "%s - Error", port);
    }
    ovWinSetText(dlg, title);
    OvHwnd mle = ovWinFromId(dlg, ID_ERR_TEXT);
    size_t len = strlen(text);
    if (len > ovEntryQueryLimit(mle)) {
        ovMleSetLimit(mle, (uint32_t)len);  // the whole text is shown
    }
    ovMleImport(mle, text);
    ovWinSetIcon(dlg, ovIconLoad(SpbModule(), IDI_DRIVER));
    PLPDPORT rec = LpdGetPort(port);
    if (!ovWinSetPtr(dlg, OV_QWL_USER, rec)) {
        LpdFreePort(rec);  // nobody could free it later
    }
}

void runSetup(OvHwnd dlg) {
    PLPDPORT rec = static_cast<PLPDPORT>(ovWinQueryPtr(dlg, OV_QWL_USER));
    if (rec == nullptr) {
        wprintf("Error", "ovWinQueryPtr: error=%lu", (unsigned long)ovWinLastError());
        return;
    }
    ovDlgBox(OV_HWND_DESKTOP, dlg, MyDlgProc, SpbModule(), IDD_SETTINGS, rec);
}

}  // namespace

extern "C" {

OvMResult ErrorDlgProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    switch (msg) {
    case OV_MSG_INITDIALOG:
        initDialog(hwnd, reinterpret_cast<const ERRDLGPARAMS *>(p2));
        return 0;
    case OV_MSG_COMMAND:
        if (p1 == ID_ERR_RETRY || p1 == ID_ERR_CANCEL) {
            ovDlgDismiss(hwnd, (uint32_t)p1);
            return 0;
        }
        if (p1 == ID_ERR_SETUP) {
            runSetup(hwnd);
            return 0;
        }
        break;
    case OV_MSG_DESTROY: {
        PLPDPORT rec = static_cast<PLPDPORT>(ovWinQueryPtr(hwnd, OV_QWL_USER));
        LpdFreePort(rec);
        ovWinSetPtr(hwnd, OV_QWL_USER, nullptr);
        ovIconDestroy(ovWinQueryIcon(hwnd));
        break;
    }
    default:
        break;
    }
    return ovDefDlgProc(hwnd, msg, p1, p2);
}

uint32_t SpbErrorDialog(OvHwnd owner, const char *portName, const char *errorMsg) {
    ERRDLGPARAMS params = {portName, errorMsg};
    uint32_t rc = ovDlgBox(OV_HWND_DESKTOP, owner, ErrorDlgProc, SpbModule(), IDD_ERROR, &params);
    return rc == ERRDLG_RETRY ? (uint32_t)ERRDLG_RETRY : (uint32_t)ERRDLG_CANCEL;
}

}  // extern "C"
