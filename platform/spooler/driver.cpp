// Finding and loading port drivers.
//
// A port's driver is named in the profile; a module name becomes a library
// file name and is looked for along the driver path, beside the program,
// and finally by the dynamic loader. Once loaded, every entry point must be
// there; a driver with a start routine may refuse the load.
#include <ctype.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "orvane/env.h"
#include "orvane/profile.h"
#include "orvane/spooler.h"
#include "orvane/window.h"

namespace {
// Entry-point prefix of each known driver module; others use "LPD" too
// unless the caller names one.
struct PrefixRow {
    const char *module;
    const char *prefix;
};
const PrefixRow kPrefixes[] = {
    {"SPOOLBRIDGE", "LPD"},
};
const char kDefaultPrefix[] = "LPD";

const char *prefixOf(const char *module) {
    for (const PrefixRow &row : kPrefixes) {
        if (strcasecmp(row.module, module) == 0) {
            return row.prefix;
        }
    }
    return kDefaultPrefix;
}

bool fileExists(const char *path) {
    return access(path, R_OK) == 0;
}

// The lib directory beside the running program's bin directory.
bool besideProgram(const char *file, char *out, size_t size) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        return false;
    }
    exe[n] = '\0';
    char *slash = strrchr(exe, '/');
    if (slash == nullptr) {
        return false;
    }
    *slash = '\0';
    int w = snprintf(out, size, "%s/../lib/%s", exe, file);
    return w > 0 && static_cast<size_t>(w) < size && fileExists(out);
}

// Looks for file along a list of directories separated by ':' or ';'.
bool alongPath(const char *list, const char *file, char *out, size_t size) {
    if (list == nullptr) {
        return false;
    }
    const char *p = list;
    while (*p != '\0') {
        size_t len = strcspn(p, ":;");
        if (len > 0) {
            int w = snprintf(out, size, "%.*s/%s", static_cast<int>(len), p, file);
            if (w > 0 && static_cast<size_t>(w) < size && fileExists(out)) {
                return true;
            }
        }
        p += len;
        if (*p != '\0') {
            ++p;
        }
    }
    return false;
}

// Library file for a module name or path: the path itself, or libname.so
// searched as the header describes (the bare file name as last resort).
bool libraryFor(const char *moduleOrPath, char *module, size_t moduleSize, char *path, size_t pathSize) {
    if (strchr(moduleOrPath, '/') != nullptr) {
        const char *base = strrchr(moduleOrPath, '/') + 1;
        if (strncmp(base, "lib", 3) == 0) {
            base += 3;
        }
        size_t len = strcspn(base, ".");
        if (len == 0 || len >= moduleSize || strlen(moduleOrPath) >= pathSize) {
            return false;
        }
        for (size_t i = 0; i < len; ++i) {
            module[i] = static_cast<char>(toupper(static_cast<unsigned char>(base[i])));
        }
        module[len] = '\0';
        snprintf(path, pathSize, "%s", moduleOrPath);
        return true;
    }
    size_t len = strlen(moduleOrPath);
    if (len == 0 || len >= moduleSize) {
        return false;
    }
    char file[OV_SPL_NAME_MAX + 8];
    char *f = file;
    f += snprintf(file, sizeof file, "lib");
    for (size_t i = 0; i < len; ++i) {
        module[i] = static_cast<char>(toupper(static_cast<unsigned char>(moduleOrPath[i])));
        *f++ = static_cast<char>(tolower(static_cast<unsigned char>(moduleOrPath[i])));
    }
    module[len] = '\0';
    snprintf(f, sizeof file - static_cast<size_t>(f - file), ".so");
    if (alongPath(ovGetEnv("ORVANE_DRIVER_PATH"), file, path, pathSize) || besideProgram(file, path, pathSize)) {
        return true;
    }
    snprintf(path, pathSize, "%s", file);
    return true;
}

void *entry(void *lib, const char *prefix, const char *name) {
    char symbol[OV_SPL_NAME_MAX * 2];
    snprintf(symbol, sizeof symbol, "SP%s%s", prefix, name);
    return dlsym(lib, symbol);
}
}  // namespace

extern "C" OvRc ovSplPortDriver(const char *portName, char *out, size_t outSize) {
    if (portName == nullptr || out == nullptr || outSize == 0) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    out[0] = '\0';
    char app[OV_SPL_NAME_MAX];
    if (snprintf(app, sizeof app, "PM_%s", portName) >= static_cast<int>(sizeof app)) {
        return OV_ERROR_INVALID_NAME;
    }
    OvRc rc = ovProfileQueryString(OV_PROFILE_SYSTEM, app, "PORTDRIVER", out, outSize);
    if (rc != OV_OK) {
        out[0] = '\0';
        return rc;
    }
    // The spooler's values end in ';'.
    char *semi = strchr(out, ';');
    if (semi != nullptr) {
        *semi = '\0';
    }
    return out[0] == '\0' ? OV_ERROR_FILE_NOT_FOUND : OV_OK;
}

extern "C" OvRc ovSplDriverLoad(const char *moduleOrPath, const char *prefix, OvSplDriver *drv) {
    if (drv == nullptr) {
        return OV_ERROR_INVALID_PARAMETER;
    }
    memset(drv, 0, sizeof *drv);
    if (moduleOrPath == nullptr || moduleOrPath[0] == '\0') {
        return OV_ERROR_INVALID_PARAMETER;
    }
    if (!libraryFor(moduleOrPath, drv->module, sizeof drv->module, drv->path, sizeof drv->path)) {
        memset(drv, 0, sizeof *drv);
        return OV_ERROR_INVALID_NAME;
    }
    if (strchr(drv->path, '/') != nullptr && !fileExists(drv->path)) {
        memset(drv, 0, sizeof *drv);
        return OV_ERROR_FILE_NOT_FOUND;
    }
    // Kept mapped after unloading: the module registered its resource tables
    // with the window system, which holds on to them.
    void *lib = dlopen(drv->path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (lib == nullptr) {
        fprintf(stderr, "orvane-spooler: %s\n", dlerror());
        bool missing = strchr(drv->path, '/') == nullptr;
        memset(drv, 0, sizeof *drv);
        return missing ? OV_ERROR_FILE_NOT_FOUND : OV_ERROR_OPEN_FAILED;
    }
    const char *px = prefix != nullptr ? prefix : prefixOf(drv->module);
    drv->lib = lib;
    drv->termPort = reinterpret_cast<OvSplTermPortFn>(entry(lib, px, "TERMPORT"));
    drv->enumPort = reinterpret_cast<OvSplEnumPortFn>(entry(lib, px, "ENUMPORT"));
    drv->removePort = reinterpret_cast<OvSplRemovePortFn>(entry(lib, px, "REMOVEPORT"));
    drv->initPort = reinterpret_cast<OvSplInitPortFn>(entry(lib, px, "INITPORT"));
    drv->setPort = reinterpret_cast<OvSplSetPortFn>(entry(lib, px, "SETPORT"));
    drv->getPortIcon = reinterpret_cast<OvSplGetPortIconFn>(entry(lib, px, "GETPORTICON"));
    drv->queryPort = reinterpret_cast<OvSplQueryPortFn>(entry(lib, px, "QUERYPORT"));
    drv->installPort = reinterpret_cast<OvSplInstallPortFn>(entry(lib, px, "INSTALLPORT"));
    if (drv->termPort == nullptr || drv->enumPort == nullptr || drv->removePort == nullptr ||
        drv->initPort == nullptr || drv->setPort == nullptr || drv->getPortIcon == nullptr ||
        drv->queryPort == nullptr || drv->installPort == nullptr) {
        dlclose(lib);
        memset(drv, 0, sizeof *drv);
        return OV_ERROR_INVALID_NAME;
    }
    drv->initTerm = reinterpret_cast<OvModuleInitTermFn>(dlsym(lib, OV_MODULE_INITTERM_NAME));
    if (drv->initTerm != nullptr) {
        drv->hmod = ovModFromAddress(reinterpret_cast<const void *>(drv->initTerm));
        if (drv->initTerm(drv->hmod, 0) == 0) {
            dlclose(lib);
            memset(drv, 0, sizeof *drv);
            return OV_ERROR_OPEN_FAILED;
        }
    }
    return OV_OK;
}

extern "C" OvRc ovSplDriverLoadForPort(const char *portName, OvSplDriver *drv) {
    if (drv != nullptr) {
        memset(drv, 0, sizeof *drv);
    }
    char module[OV_SPL_PATH_MAX];
    OvRc rc = ovSplPortDriver(portName, module, sizeof module);
    if (rc != OV_OK) {
        return rc;
    }
    return ovSplDriverLoad(module, nullptr, drv);
}

extern "C" void ovSplDriverUnload(OvSplDriver *drv) {
    if (drv == nullptr || drv->lib == nullptr) {
        return;
    }
    if (drv->initTerm != nullptr) {
        drv->initTerm(drv->hmod, 1);
    }
    dlclose(drv->lib);
    memset(drv, 0, sizeof *drv);
}
