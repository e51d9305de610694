// Settings-notebook scripts of dkshell: a file of lines that act on the open
// notebook as a person would (through the window model's scripted user), so
// an object's pages can be filled in from the command line.
//
//   page INDEX            select the page at tab position INDEX (from 0)
//   type ID TEXT          type into control ID of the current page
//   paste ID TEXT         paste into it
//   clear ID              empty it
//   click ID              click a button
//   check ID on|off       leave a check box checked or not
//   spin ID STEPS         spin a spin button
//   spinto ID TEXT        spin it up until it shows TEXT
//   select ID INDEX       pick a list item of a combination box
//   expect ID TEXT        check a control's text (a mismatch fails the script)
// Blank lines and lines starting with "#" are skipped; TEXT takes \n, \t and
// \\ escapes. After the last line the notebook is closed.
//
// The same run with no lines gives a new object its pages' defaults: the
// notebook opens and closes once, so the first page initialises its fields
// and applies them as when a person opens and closes it.
#include "notescript.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/names.h"
#include "orvane/windowuser.h"

namespace {

struct Script {
    FILE *file;
    const char *name;
    int failures;
};

void unescape(char *s) {
    char *out = s;
    for (const char *p = s; *p != '\0'; ++p) {
        if (*p == '\\' && (p[1] == 'n' || p[1] == 't' || p[1] == '\\')) {
            *out++ = p[1] == 'n' ? '\n' : p[1] == 't' ? '\t' : '\\';
            ++p;
        } else {
            *out++ = *p;
        }
    }
    *out = '\0';
}

// Runs one line; false when it is malformed or refused. `where` is
// "FILE:LINE" for what the line itself reports.
bool runLine(OvHwnd nb, OvHwnd *page, char *line, const char *where) {
    char verb[16] = "";
    int used = 0;
    if (sscanf(line, "%15s %n", verb, &used) != 1) {
        return false;
    }
    char *args = line + used;
    if (strcmp(verb, "page") == 0) {
        uint32_t id = ovNbQueryPageId(nb, static_cast<uint32_t>(strtoul(args, nullptr, 10)));
        if (id == 0 || !ovUserSelectPage(nb, id)) {
            return false;
        }
        *page = dkShellPageDialog(nb, id);
        return *page != 0;
    }
    char *rest = nullptr;
    unsigned long id = strtoul(args, &rest, 10);
    if (rest == args) {
        return false;
    }
    if (*rest == ' ') {
        ++rest;
    }
    OvHwnd ctl = *page != 0 ? ovWinFromId(*page, static_cast<uint32_t>(id)) : 0;
    if (ctl == 0) {
        return false;
    }
    unescape(rest);
    if (strcmp(verb, "type") == 0) {
        return ovUserType(ctl, rest) == strlen(rest);
    }
    if (strcmp(verb, "paste") == 0) {
        return ovUserPaste(ctl, rest);
    }
    if (strcmp(verb, "clear") == 0) {
        return ovUserClear(ctl);
    }
    if (strcmp(verb, "click") == 0) {
        return ovUserClick(ctl);
    }
    if (strcmp(verb, "check") == 0) {
        bool on = strcmp(rest, "on") == 0;
        return (on || strcmp(rest, "off") == 0) && ovUserSetCheck(ctl, on);
    }
    if (strcmp(verb, "spinto") == 0) {
        return ovUserSpinTo(ctl, rest);
    }
    if (strcmp(verb, "spin") == 0) {
        return ovUserSpin(ctl, static_cast<int32_t>(strtol(rest, nullptr, 10)));
    }
    if (strcmp(verb, "select") == 0) {
        return ovUserSelect(ctl, static_cast<uint32_t>(strtoul(rest, nullptr, 10)));
    }
    if (strcmp(verb, "expect") == 0) {
        char text[1024];
        if (ovWinQueryClass(ctl) == OV_CLASS_SPIN) {
            ovSpinQueryText(ctl, text, sizeof text);
        } else {
            ovWinQueryText(ctl, text, sizeof text);
        }
        if (strcmp(text, rest) != 0) {
            fprintf(stderr, "%s: control %lu shows \"%s\", not \"%s\"\n", where, id, text, rest);
            return false;
        }
        return true;
    }
    return false;
}

void runScript(OvHwnd frame, void *ctx) {
    Script *s = static_cast<Script *>(ctx);
    OvHwnd nb = dkShellSettingsNotebook(frame);
    uint32_t selected = ovNbQuerySelected(nb);
    OvHwnd page = selected != 0 ? dkShellPageDialog(nb, selected) : 0;
    char line[2048];
    for (int number = 1; s->file != nullptr && fgets(line, sizeof line, s->file) != nullptr; ++number) {
        line[strcspn(line, "\r\n")] = '\0';
        const char *p = line + strspn(line, " \t");
        if (*p == '\0' || *p == '#') {
            continue;
        }
        char where[OV_MAX_PATH + 16];
        snprintf(where, sizeof where, "%s:%d", s->name, number);
        if (!runLine(nb, &page, line, where)) {
            fprintf(stderr, "%s: refused: %s\n", where, line);
            s->failures++;
        }
    }
    ovDlgDismiss(frame, OV_DID_OK);
}

// Runs the notebook under the script (none: it is closed at once).
int runNotebook(DkObject *obj, Script *s) {
    ovScriptSet(runScript, s);
    uint32_t r = dkShellOpenSettings(obj);
    ovScriptSet(nullptr, nullptr);
    if (r == OV_DID_ERROR) {
        fprintf(stderr, "dkshell: %s: the settings notebook cannot be opened\n", dkQueryTitle(obj));
    }
    return r == OV_DID_ERROR || s->failures > 0 ? 1 : 0;
}

}  // namespace

int dkshellRunSettingsScript(DkObject *obj, const char *path) {
    Script s = {fopen(path, "r"), path, 0};
    if (s.file == nullptr) {
        fprintf(stderr, "dkshell: script %s: %s\n", path, strerror(errno));
        return 1;
    }
    int rc = runNotebook(obj, &s);
    fclose(s.file);
    return rc;
}

int dkshellApplyPageDefaults(DkObject *obj) {
    Script s = {nullptr, "", 0};
    return runNotebook(obj, &s);
}
