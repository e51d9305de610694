// The port settings dialog (template 257): loads one port's record into the
// controls, keeps the dependent fields enabled with their check boxes, and on
// OK reads everything back and stores it with LpdSetPort. Also the two small
// helpers the dialogs share, GetEntryText and wprintf.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "orvane/names.h"
#include "orvane/profile.h"
#include "spbui.h"

// Check box -> Flags bit -> the control it enables, in the order they are
// applied.
extern "C" const CHECKENTRY CheckEntry[] = {
    {FLAG_FILTER, ID_CHK_FILTER, ID_FILTER},
    {FLAG_FILTER, ID_CHK_FILTER, ID_TXT_FILTER},
    {FLAG_MAIL, ID_CHK_MAIL, ID_MAILTO},
    {FLAG_MAIL, ID_CHK_MAIL, ID_TXT_MAILTO},
    {FLAG_BANNER, ID_CHK_BANNER, ID_CLASS},
    {FLAG_BANNER, ID_CHK_BANNER, ID_TXT_CLASS},
    {FLAG_SPOOLER_PARAMS, ID_CHK_SPARAMS, ID_SPREFIX},
    {FLAG_QUEUE_PARAMS, ID_CHK_QPARAMS, ID_QPREFIX},
    {FLAG_NETWORK_PARAMS, ID_CHK_NPARAMS, ID_NPREFIX},
    {FLAG_SHOW_SETTINGS, ID_CHK_SHOW, 0},
    {0, 0, 0},
};

namespace {

// A fixed text field of the record and the entry field that edits it.
struct FieldBinding {
    uint32_t id;
    size_t offset;
    size_t size;
    uint32_t limit;
};

const FieldBinding kFields[] = {
    {ID_SERVER, offsetof(LPDPORT, Server), LPD_SERVER_SIZE, LIM_SERVER},
    {ID_PRINTER, offsetof(LPDPORT, Printer), LPD_PRINTER_SIZE, LIM_PRINTER},
    {ID_SOURCE, offsetof(LPDPORT, Source), LPD_SOURCE_SIZE, LIM_SOURCE},
    {ID_USER, offsetof(LPDPORT, User), LPD_USER_SIZE, LIM_USER},
    {ID_FILTER, offsetof(LPDPORT, DataFilter), LPD_DATAFILTER_SIZE, LIM_FILTER},
    {ID_MAILTO, offsetof(LPDPORT, MailTo), LPD_MAILTO_SIZE, LIM_MAILTO},
    {ID_CLASS, offsetof(LPDPORT, Class), LPD_CLASS_SIZE, LIM_CLASS},
};

// A prefix text of the record and its entry field.
struct PrefixBinding {
    uint32_t id;
    char *LPDPORT::*text;
};

const PrefixBinding kPrefixes[] = {
    {ID_SPREFIX, &LPDPORT::SpoolerParamPrefix},
    {ID_QPREFIX, &LPDPORT::QueueParamPrefix},
    {ID_NPREFIX, &LPDPORT::NetworkParamPrefix},
};

char *fieldOf(PLPDPORT rec, const FieldBinding &f) {
    return reinterpret_cast<char *>(rec) + f.offset;
}

// Copies a record field into a control; a field that fills its whole size
// without a NUL is taken up to its size.
void loadField(OvHwnd dlg, const FieldBinding &f, PLPDPORT rec) {
    char text[LPD_DATAFILTER_SIZE + 1];
    const char *src = fieldOf(rec, f);
    size_t n = strnlen(src, f.size);
    memcpy(text, src, n);
    text[n] = '\0';
    ovWinSetText(ovWinFromId(dlg, f.id), text);
}

void loadControlLines(OvHwnd dlg, PLPDPORT rec) {
    OvHwnd mle = ovWinFromId(dlg, ID_CONTROL);
    ovMleSetLimit(mle, LIM_CONTROL);
    if (rec->ControlFile == nullptr || rec->ControlFile[0] == '\0') {
        return;
    }
    // Leave out one final line feed, so that the editor shows no empty last
    // line.
    size_t len = strlen(rec->ControlFile);
    char *copy = static_cast<char *>(malloc(len + 1));
    if (copy == nullptr) {
        return;
    }
    memcpy(copy, rec->ControlFile, len + 1);
    if (copy[len - 1] == '\n') {
        copy[len - 1] = '\0';
    }
    ovMleImport(mle, copy);
    free(copy);
}

void initDialog(OvHwnd dlg, PLPDPORT rec) {
    char title[SPB_TITLE_SIZE];
    snprintf(title, sizeof title, "%s - Settings", rec != nullptr ? rec->PortName : "");
    ovWinSetText(dlg, title);
    ovWinSetIcon(dlg, ovIconLoad(SpbModule(), IDI_DRIVER));
    if (!ovWinSetPtr(dlg, OV_QWL_USER, rec)) {
        wprintf("Error", "ovWinSetPtr: error=%lu", (unsigned long)ovWinLastError());
    }
    InitHelp(SpbModule(), dlg, SPB_HELP_FILE, SPB_HELP_TITLE, IDH_TABLE);
    if (rec == nullptr) {
        return;
    }
    loadControlLines(dlg, rec);
    for (const FieldBinding &f : kFields) {
        ovEntrySetLimit(ovWinFromId(dlg, f.id), f.limit);
        loadField(dlg, f, rec);
    }
    for (const PrefixBinding &p : kPrefixes) {
        OvHwnd field = ovWinFromId(dlg, p.id);
        ovEntrySetLimit(field, LIM_PREFIX);
        if (rec->*p.text != nullptr) {
            ovWinSetText(field, rec->*p.text);
        }
    }
    for (const CHECKENTRY *e = CheckEntry; e->IDCheck != 0; ++e) {
        bool on = (rec->Flags & e->Flag) != 0;
        ovBtnSetCheck(ovWinFromId(dlg, e->IDCheck), on);
        if (e->IDEntry != 0) {
            ovWinEnable(ovWinFromId(dlg, e->IDEntry), on);
        }
    }
}

// The editor's text with every line ended by a line feed; null when the
// editor is empty. *failed tells a failed allocation from an empty editor.
char *takeControlLines(OvHwnd dlg, bool *failed) {
    OvHwnd mle = ovWinFromId(dlg, ID_CONTROL);
    size_t len = ovMleQueryLength(mle);
    *failed = false;
    if (len == 0) {
        return nullptr;
    }
    char *text = static_cast<char *>(malloc(len + 2));
    if (text == nullptr) {
        *failed = true;
        return nullptr;
    }
    size_t got = ovMleExport(mle, text, len + 1);
    if (got > len) {
        got = len;
    }
    if (got == 0 || text[got - 1] != '\n') {
        text[got++] = '\n';
    }
    text[got] = '\0';
    return text;
}

// OK: reads the controls into the record and stores it. Returns the
// dialog's result.
uint32_t storeSettings(OvHwnd dlg) {
    PLPDPORT rec = static_cast<PLPDPORT>(ovWinQueryPtr(dlg, OV_QWL_USER));
    if (rec == nullptr) {
        wprintf("Error", "ovWinQueryPtr: error=%lu", (unsigned long)ovWinLastError());
        return 0;
    }
    for (const FieldBinding &f : kFields) {
        ovWinQueryText(ovWinFromId(dlg, f.id), fieldOf(rec, f), f.size);
    }
    for (const CHECKENTRY *e = CheckEntry; e->IDCheck != 0; ++e) {
        if (ovBtnQueryCheck(ovWinFromId(dlg, e->IDCheck))) {
            rec->Flags |= e->Flag;
        } else {
            rec->Flags &= ~e->Flag;
        }
    }
    // A text that cannot be taken for lack of memory keeps the one already
    // stored: LpdSetPort copies the record's own text before it frees it.
    bool failed = false;
    char *control = takeControlLines(dlg, &failed);
    const char *controlArg = failed ? rec->ControlFile : control;
    char *prefix[3];
    const char *prefixArg[3];
    for (int i = 0; i < 3; ++i) {
        OvHwnd field = ovWinFromId(dlg, kPrefixes[i].id);
        prefix[i] = GetEntryText(field);
        bool lost = prefix[i] == nullptr && ovWinQueryTextLength(field) != 0;
        prefixArg[i] = lost ? rec->*kPrefixes[i].text : prefix[i];
    }
    OvRc rc = LpdSetPort(rec, controlArg, prefixArg[0], prefixArg[1], prefixArg[2]);
    free(control);
    for (char *p : prefix) {
        free(p);
    }
    if (rc != 0) {
        // Not stored: say so rather than report new settings.
        char path[OV_MAX_PATH];
        ovProfileName(path, sizeof path);
        wprintf("Error", "The settings of %s were not stored: cannot change %s: %s.", rec->PortName, path,
                ovErrorText(rc));
        return 0;
    }
    return 1;
}

// A control notified its owner: keep the controls that depend on it enabled
// as it is checked.
void followCheckBox(OvHwnd dlg, uint32_t id) {
    bool on = ovBtnQueryCheck(ovWinFromId(dlg, id));
    for (const CHECKENTRY *e = CheckEntry; e->IDCheck != 0; ++e) {
        if (e->IDCheck == id && e->IDEntry != 0) {
            ovWinEnable(ovWinFromId(dlg, e->IDEntry), on);
        }
    }
}

}  // namespace

extern "C" {

char *GetEntryText(OvHwnd hwnd) {
    size_t len = ovWinQueryTextLength(hwnd);
    if (len == 0) {
        return nullptr;
    }
    char *text = static_cast<char *>(malloc(len + 1));
    if (text == nullptr) {
        return nullptr;
    }
    ovWinQueryText(hwnd, text, len + 1);
    return text;
}

OvMResult MyDlgProc(OvHwnd hwnd, uint32_t msg, OvMParam p1, OvMParam p2) {
    switch (msg) {
    case OV_MSG_INITDIALOG:
        initDialog(hwnd, reinterpret_cast<PLPDPORT>(p2));
        return 0;
    case OV_MSG_COMMAND:
        if (p1 == ID_OK) {
            ovDlgDismiss(hwnd, storeSettings(hwnd));
            return 0;
        }
        if (p1 == ID_CANCEL) {
            ovDlgDismiss(hwnd, 0);
            return 0;
        }
        break;
    case OV_MSG_CONTROL:
        followCheckBox(hwnd, OV_MP_LO(p1));
        return 0;
    case OV_MSG_DESTROY:
        ovIconDestroy(ovWinQueryIcon(hwnd));
        TermHelp(hwnd);
        break;
    default:
        break;
    }
    return ovDefDlgProc(hwnd, msg, p1, p2);
}

uint32_t SpbSettingsDialog(OvHwnd owner, PLPDPORT rec) {
    if (rec == nullptr) {
        return 0;
    }
    uint32_t rc = ovDlgBox(OV_HWND_DESKTOP, owner, MyDlgProc, SpbModule(), IDD_SETTINGS, rec);
    return rc == 1 ? 1 : 0;
}

}  // extern "C"

void wprintf(const char *title, const char *format, ...) {
    char text[SPB_MESSAGE_SIZE];
    text[0] = '\0';
    if (format != nullptr) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
    }
    ovMsgBox(OV_HWND_DESKTOP, 0, format != nullptr ? text : nullptr, title, 0,
             OV_MB_OK | OV_MB_NOICON);
}
