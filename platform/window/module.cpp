// Module handles and resource look-up. Modules register their constant
// resource tables from static initialisers; a handle is the 1-based position
// in the registry, found by name or from an address inside the module.
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "orvane/windowres.h"

namespace {

// Keeps a process-wide registry of constant resource tables and answers look-ups in them by
// handle. Registering appends an entry with the table and the load base of its shared object; the
// entry's index plus one is the handle, so 0 can mean no module. Withdrawing blanks an entry
// instead of erasing it, so the handles behind it stay valid. The find functions turn a handle
// into a table pointer under the registry lock and scan the table after releasing it, so a table
// has to outlive the look-ups made in it.
struct ModEntry {
    const OvModuleResources *res;
    const void *base;   // load base of the shared object holding the table
};

// Function-local statics: modules register from their own static
// initialisers, which may run before this file's.
// Never destroyed: modules withdraw their tables from their own static
// destructors, which may run after this file's at exit.
std::mutex &regLock() {
    static std::mutex *m = new std::mutex;
    return *m;
}
std::vector<ModEntry> &registry() {
    static std::vector<ModEntry> *r = new std::vector<ModEntry>;
    return *r;
}

// dladdr returns 0 for an address in no loaded object, so null here means that the address belongs
// to no module.
const void *baseOf(const void *addr) {
    Dl_info info;
    if (addr != nullptr && dladdr(addr, &info) != 0) {
        return info.dli_fbase;
    }
    return nullptr;
}

const OvModuleResources *resOf(OvHmod mod) {
    std::lock_guard<std::mutex> g(regLock());
    auto &r = registry();
    // Handle 0 is tested first, because mod - 1 would wrap round for it. A withdrawn entry passes
    // the range test and yields its null table.
    return (mod == 0 || mod > r.size()) ? nullptr : r[mod - 1].res;
}

bool sameName(const ModEntry &e, const char *name) {
    return e.res != nullptr && strcasecmp(e.res->name, name) == 0;
}

}  // namespace

extern "C" {

OvHmod ovModRegister(const OvModuleResources *res, const void *inside) {
    if (res == nullptr || res->name == nullptr || res->name[0] == '\0') {
        return 0;
    }
    std::lock_guard<std::mutex> g(regLock());
    auto &r = registry();
    for (size_t i = 0; i < r.size(); ++i) {
        // A name already present, in whatever case, gives back the existing handle and keeps the
        // first table. Blanked entries do not match, so a name registered again after withdrawal
        // gets a new handle: with three modules and handle 2 withdrawn, it becomes 4.
        if (sameName(r[i], res->name)) {
            return (OvHmod)(i + 1);
        }
    }
    r.push_back({res, baseOf(inside)});
    return (OvHmod)r.size();
}

void ovModUnregister(OvHmod mod) {
    std::lock_guard<std::mutex> g(regLock());
    auto &r = registry();
    if (mod != 0 && mod <= r.size()) {
        r[mod - 1] = {nullptr, nullptr};
    }
}

OvRc ovModQueryHandle(const char *name, OvHmod *out) {
    if (out != nullptr) {
        *out = 0;
    }
    if (name == nullptr || out == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    std::lock_guard<std::mutex> g(regLock());
    auto &r = registry();
    for (size_t i = 0; i < r.size(); ++i) {
        if (sameName(r[i], name)) {
            *out = (OvHmod)(i + 1);
            return OV_OK;
        }
    }
    return OV_ERROR_INVALID_NAME;
}

OvHmod ovModFromAddress(const void *addr) {
    const void *base = baseOf(addr);
    if (base == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> g(regLock());
    auto &r = registry();
    for (size_t i = 0; i < r.size(); ++i) {
        // Equal load bases mean the same shared object, so an address anywhere inside the module
        // will do. Null bases cannot match each other, as a null base has returned above.
        if (r[i].res != nullptr && r[i].base == base) {
            return (OvHmod)(i + 1);
        }
    }
    return 0;
}

const OvModuleResources *ovModResources(OvHmod mod) { return resOf(mod); }

const char *ovModName(OvHmod mod) {
    const OvModuleResources *r = resOf(mod);
    return r != nullptr ? r->name : nullptr;
}

const OvDlgTemplate *ovModFindDialog(OvHmod mod, uint32_t id) {
    const OvModuleResources *r = resOf(mod);
    for (uint32_t i = 0; r != nullptr && i < r->dialogCount; ++i) {
        // Dialogs are held by pointer and a slot may be null; icons and help tables are held by
        // value and need no such test.
        if (r->dialogs[i] != nullptr && r->dialogs[i]->id == id) {
            return r->dialogs[i];
        }
    }
    return nullptr;
}

const OvIconRes *ovModFindIcon(OvHmod mod, uint32_t id) {
    const OvModuleResources *r = resOf(mod);
    for (uint32_t i = 0; r != nullptr && i < r->iconCount; ++i) {
        if (r->icons[i].id == id) {
            return &r->icons[i];
        }
    }
    return nullptr;
}

const OvHelpTable *ovModFindHelpTable(OvHmod mod, uint32_t id) {
    const OvModuleResources *r = resOf(mod);
    for (uint32_t i = 0; r != nullptr && i < r->helpTableCount; ++i) {
        if (r->helpTables[i].id == id) {
            return &r->helpTables[i];
        }
    }
    return nullptr;
}

const OvHelpSubtable *ovModFindHelpSubtable(OvHmod mod, uint32_t id) {
    const OvModuleResources *r = resOf(mod);
    for (uint32_t i = 0; r != nullptr && i < r->helpSubtableCount; ++i) {
        if (r->helpSubtables[i].id == id) {
            return &r->helpSubtables[i];
        }
    }
    return nullptr;
}

size_t ovModLoadString(OvHmod mod, uint32_t id, char *buf, size_t size) {
    if (buf == nullptr || size == 0) {
        return 0;
    }
    buf[0] = '\0';
    const OvModuleResources *r = resOf(mod);
    for (uint32_t i = 0; r != nullptr && i < r->stringCount; ++i) {
        if (r->strings[i].id == id && r->strings[i].text != nullptr) {
            // Cuts to fit and returns the length copied, not the full one: "Cancel" into a buffer
            // of 5 gives min(6, 4) = 4, so "Canc" and 4.
            size_t n = std::min(strlen(r->strings[i].text), size - 1);
            memcpy(buf, r->strings[i].text, n);
            buf[n] = '\0';
            return n;
        }
    }
    return 0;
}

}  // extern "C"
