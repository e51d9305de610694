// The help manager: help instances that join a module's help table, a help
// library file read whole at creation, and the windows they are tied to.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "model.h"
#include "orvane/env.h"

// Where the kit's shared files lie, relative to the directory of this
// library: set by the build from the install layout (lib -> share/orvane).
#ifndef OV_DATA_FROM_LIBDIR
#define OV_DATA_FROM_LIBDIR "../share/orvane"
#endif
// The build tree keeps the same files in share/orvane beside its lib.
const char kBuildTreeData[] = "../share/orvane";

namespace ovw {
namespace {

// The limit is 1048576 bytes; a library of exactly that size is still accepted.
const size_t kMaxLibrary = 1u << 20;
// The first line of a library is this tag, including its trailing space, followed directly by the
// version.
const char kMagic[] = "OVHELP ";
const char kVersion[] = "1";
const char kPanelTag[] = ".panel ";

struct Panel {
    std::string title, text;
};

// The instance owns its panels, parsed from the library, but only points at the help table, which
// belongs to the module. The field last stays 0 until a panel is displayed.
struct Instance {
    OvHmod mod = 0;
    const OvHelpTable *table = nullptr;
    std::string title;
    uint32_t flags = 0;
    std::map<uint32_t, Panel> panels;
    uint32_t last = 0;
};

std::map<OvHelp, Instance> &instances() {
    static std::map<OvHelp, Instance> m;
    return m;
}
// Handles start at 1 because 0 stands for no help instance in Win::help.
OvHelp g_nextHelp = 1;

// Directory of this library (the kit's lib directory), "" when unknown.
std::string libraryDir() {
    Dl_info info;
    // dladdr reports which loaded file contains this very function, which gives the library's path
    // without any configuration.
    if (dladdr(reinterpret_cast<void *>(&libraryDir), &info) == 0 || info.dli_fname == nullptr) {
        return "";
    }
    std::string file = info.dli_fname;
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash);
}

// Finds the library: as given when it names a directory, else along
// ORVANE_HELP, else in the kit's data directory found from where this
// library lies, so a kit installed or moved under any prefix finds its own.
OvRc locate(const char *name, std::string &path) {
    if (strchr(name, '/') != nullptr) {
        path = name;
        return OV_OK;
    }
    char buf[4096];
    const char *list = ovGetEnv("ORVANE_HELP");
    // Once ORVANE_HELP is set, it alone decides: a name not found along it is an error, with no
    // fallback to the data directory.
    if (list != nullptr && list[0] != '\0') {
        if (ovSearchEnvPath("ORVANE_HELP", name, buf, sizeof buf) != OV_OK) {
            return OV_HERR_LIB_OPEN;
        }
        path = buf;
        return OV_OK;
    }
    std::string lib = libraryDir();
    if (lib.empty()) {
        return OV_HERR_LIB_OPEN;
    }
    // With the default setting, a library in /opt/kit/lib looks for a.hlp at
    // /opt/kit/lib/../share/orvane/a.hlp.
    path = lib + "/" + OV_DATA_FROM_LIBDIR + "/" + name;
    std::string built = lib + "/" + kBuildTreeData + "/" + name;
    // The build tree path is taken only when the first path is missing and this one exists. If
    // both are missing, the first is still returned with OV_OK, and the failure appears when the
    // file is opened.
    if (access(path.c_str(), F_OK) != 0 && access(built.c_str(), F_OK) == 0) {
        path = built;
    }
    return OV_OK;
}

// Parses the whole library text into panels.
OvRc parse(const std::string &data, std::map<uint32_t, Panel> &panels) {
    size_t pos = 0;
    // Yields one line without its LF or CRLF ending. A last line without a newline counts too: pos
    // then ends up one past the size, which the check at the top handles.
    auto nextLine = [&](std::string &line) {
        if (pos >= data.size()) {
            return false;
        }
        size_t end = data.find('\n', pos);
        if (end == std::string::npos) {
            end = data.size();
        }
        line = data.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        pos = end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line) || line.compare(0, sizeof kMagic - 1, kMagic) != 0) {
        return OV_HERR_LIB_FORMAT;
    }
    // Whatever follows the tag must equal the version exactly, so "OVHELP 1" passes while "OVHELP
    // 2" or a trailing space is a version error.
    if (line.substr(sizeof kMagic - 1) != kVersion) {
        return OV_HERR_LIB_VERSION;
    }
    Panel *cur = nullptr;
    while (nextLine(line)) {
        if (line.compare(0, sizeof kPanelTag - 1, kPanelTag) == 0) {
            const char *p = line.c_str() + sizeof kPanelTag - 1;
            char *end = nullptr;
            errno = 0;
            unsigned long n = strtoul(p, &end, 10);
            // Rejects a missing number, overflow, 0, values above 65535 and trailing characters.
            // ".panel 12x" fails, while ".panel 12 Intro" gives panel 12 titled "Intro" and
            // ".panel 12" gives an empty title.
            if (end == p || errno != 0 || n == 0 || n > 65535 || (*end != ' ' && *end != '\0')) {
                return OV_HERR_LIB_CORRUPT;
            }
            // A repeated panel number makes the whole library invalid instead of replacing the
            // earlier panel.
            if (panels.count((uint32_t)n) != 0) {
                return OV_HERR_LIB_CORRUPT;
            }
            while (*end == ' ') {
                ++end;
            }
            // Keeping this pointer across later insertions works because std::map does not move
            // its elements.
            cur = &panels[(uint32_t)n];
            cur->title = end;
        } else if (line.compare(0, 1, ".") == 0) {
            return OV_HERR_LIB_CORRUPT;  // an unknown directive
        } else if (cur != nullptr) {
            // Inside a panel, blank lines and lines starting with '#' are kept as text. Before the
            // first panel they are the only lines allowed, and they are dropped.
            cur->text += line;
            cur->text += '\n';
        } else if (!line.empty() && line[0] != '#') {
            return OV_HERR_LIB_CORRUPT;  // text outside any panel
        }
    }
    // A valid header without a single panel is reported as an error of its own.
    return panels.empty() ? (OvRc)OV_HERR_LIB_EMPTY : (OvRc)OV_OK;
}

OvRc readLibrary(const char *name, std::map<uint32_t, Panel> &panels) {
    std::string path;
    OvRc rc = locate(name, path);
    if (rc != OV_OK) {
        return rc;
    }
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return OV_HERR_LIB_OPEN;
    }
    std::string data;
    char buf[4096];
    size_t n;
    // Reading stops soon after the limit is passed, so an oversized file costs at most one extra
    // 4096-byte block of memory.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= kMaxLibrary) {
        data.append(buf, n);
    }
    // The error state has to be read before fclose, after which the stream may no longer be used.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        return OV_HERR_LIB_OPEN;
    }
    if (data.size() > kMaxLibrary) {
        return OV_HERR_LIB_CORRUPT;
    }
    return parse(data, panels);
}

// The pointer refers into the instance map and is good until that instance is erased, so callers
// use it while holding the lock.
Instance *findInst(OvHelp h) {
    auto it = instances().find(h);
    return it != instances().end() ? &it->second : nullptr;
}

// A panel of an instance's library; NULL without the instance or panel.
const Panel *findPanel(OvHelp help, uint32_t panel) {
    Instance *inst = findInst(help);
    if (inst == nullptr) {
        return nullptr;
    }
    auto it = inst->panels.find(panel);
    return it != inst->panels.end() ? &it->second : nullptr;
}

}  // namespace

void helpUntie(OvHwnd h) {
    if (Win *w = findQuiet(h)) {
        // Only the window's link is cleared; the instance lives on until ovHelpDestroy.
        w->help = 0;
    }
}

}  // namespace ovw

using namespace ovw;

extern "C" {

OvRc ovHelpLocate(const char *library, char *out, size_t size) {
    if (library == nullptr || library[0] == '\0' || out == nullptr || size == 0) {
        return OV_HERR_BAD_ARGUMENT;
    }
    std::string path;
    OvRc rc = locate(library, path);
    // The terminating null needs a place as well: a buffer of 10 takes a path of at most 9
    // characters. A longer one is refused rather than cut, and out becomes an empty string.
    if (rc == OV_OK && path.size() >= size) {
        rc = OV_HERR_BAD_ARGUMENT;
    }
    snprintf(out, size, "%s", rc == OV_OK ? path.c_str() : "");
    return rc;
}

// Sets *out to 0 first, so every failure with a usable out leaves no handle behind. The module and
// table are checked before the library file is read.
OvRc ovHelpCreate(const OvHelpInit *init, OvHelp *out) {
    OV_WIN_LOCK;
    if (out != nullptr) {
        *out = 0;
    }
    OvRc rc;
    if (fault("ovHelpCreate", &rc)) {
        return rc;
    }
    if (init == nullptr || out == nullptr || init->library == nullptr || init->library[0] == '\0') {
        return OV_HERR_BAD_ARGUMENT;
    }
    if (ovModResources(init->tableModule) == nullptr) {
        return OV_HERR_BAD_MODULE;
    }
    const OvHelpTable *table = ovModFindHelpTable(init->tableModule, init->tableId);
    if (table == nullptr) {
        return OV_HERR_BAD_TABLE;
    }
    // The instance is filled as a local and registered only after the library has parsed, so a
    // failed read leaves nothing to undo.
    Instance inst;
    rc = readLibrary(init->library, inst.panels);
    if (rc != OV_OK) {
        return rc;
    }
    inst.mod = init->tableModule;
    inst.table = table;
    inst.title = init->title != nullptr ? init->title : "";
    inst.flags = init->flags;
    OvHelp h = g_nextHelp++;
    instances()[h] = std::move(inst);
    *out = h;
    return OV_OK;
}

bool ovHelpAssociate(OvHelp help, OvHwnd hwnd) {
    OV_WIN_LOCK;
    OvRc rc;
    if (fault("ovHelpAssociate", &rc)) {
        setError(rc);
        return false;
    }
    Win *w = find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (findInst(help) == nullptr) {
        setError(OV_ERROR_INVALID_HANDLE);
        return false;
    }
    // A window has a single tie, so this replaces an earlier one. Several windows may share one
    // instance.
    w->help = help;
    return true;
}

bool ovHelpDestroy(OvHelp help) {
    OV_WIN_LOCK;
    if (instances().erase(help) == 0) {
        return false;
    }
    // Every window tied to the instance is released, so no window keeps the handle of a destroyed
    // instance.
    for (auto &[h, w] : model().wins) {
        if (w->help == help) {
            w->help = 0;
        }
    }
    return true;
}

OvHelp ovHelpQueryTied(OvHwnd hwnd) {
    return fieldOf(hwnd, &Win::help);
}

OvHelp ovHelpQueryInstance(OvHwnd hwnd) {
    OV_WIN_LOCK;
    // Owners first (a dialog owned by another finds its owner's help), then
    // parents; bounded against cycles of owners.
    int guard = 0;
    for (Win *w = findQuiet(hwnd); w != nullptr && guard < 64; ++guard) {
        if (w->help != 0) {
            return w->help;
        }
        // The parent is followed only when there is no living owner. A window with both therefore
        // continues along its owner's chain.
        Win *next = findQuiet(w->owner);
        w = next != nullptr ? next : findQuiet(w->parent);
    }
    return 0;
}

// Finds the panel in two steps: the help table entry for the window id, then the entry's subtable
// for the control. Returns the panel displayed, or 0 if any step fails.
uint32_t ovHelpShowFor(OvHwnd frame, uint32_t ctlId) {
    OV_WIN_LOCK;
    OvHelp help = ovHelpQueryInstance(frame);
    Instance *inst = findInst(help);
    if (inst == nullptr) {
        return 0;
    }
    uint32_t winId = ovWinQueryId(frame);
    const OvHelpTableEntry *entry = nullptr;
    for (uint32_t i = 0; i < inst->table->count; ++i) {
        if (inst->table->entries[i].window == winId) {
            // The loop does not stop at a match, so among entries for the same window the last one
            // counts.
            entry = &inst->table->entries[i];
        }
    }
    if (entry == nullptr) {
        return 0;
    }
    // The entry's general panel is the default. With extPanel 100 and a subtable item mapping
    // control 5 to 120, control 5 shows 120, while control 7 or id 0 shows 100.
    uint32_t panel = entry->extPanel;
    if (const OvHelpSubtable *sub = ovModFindHelpSubtable(inst->mod, entry->subtable)) {
        for (uint32_t i = 0; i < sub->count; ++i) {
            if (ctlId != 0 && sub->items[i].control == ctlId) {
                panel = sub->items[i].panel;
            }
        }
    }
    return ovHelpDisplayPanel(help, panel) ? panel : 0;
}

bool ovHelpDisplayPanel(OvHelp help, uint32_t panel) {
    OV_WIN_LOCK;
    Instance *inst = findInst(help);
    if (inst == nullptr || inst->panels.count(panel) == 0) {
        return false;
    }
    // The panel is recorded even without a renderer, so success means that the panel exists, not
    // that it appeared on a screen.
    inst->last = panel;
    const OvRenderer *r = model().renderer;
    if (r != nullptr && r->showHelp != nullptr) {
        r->showHelp(help, panel);
    }
    return true;
}

// The returned string belongs to the instance and must not be used after ovHelpDestroy; the same
// holds for the panel text and the instance title.
const char *ovHelpPanelTitle(OvHelp help, uint32_t panel) {
    OV_WIN_LOCK;
    const Panel *p = findPanel(help, panel);
    return p != nullptr ? p->title.c_str() : nullptr;
}

const char *ovHelpPanelText(OvHelp help, uint32_t panel) {
    OV_WIN_LOCK;
    const Panel *p = findPanel(help, panel);
    return p != nullptr ? p->text.c_str() : nullptr;
}

const char *ovHelpQueryTitle(OvHelp help) {
    OV_WIN_LOCK;
    Instance *inst = findInst(help);
    return inst != nullptr ? inst->title.c_str() : nullptr;
}

uint32_t ovHelpQueryLastPanel(OvHelp help) {
    OV_WIN_LOCK;
    Instance *inst = findInst(help);
    // 0 can mean either an unknown instance or one that has not displayed a panel yet.
    return inst != nullptr ? inst->last : 0;
}

}  // extern "C"
