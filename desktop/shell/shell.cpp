// The shell's object life: starting the runtime, loading class libraries,
// and making, restoring and freeing program objects of the desktop store.
#include <ctype.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvane/env.h"
#include "orvane/names.h"
#include "shell_internal.h"

namespace {

// Turns class names and stored rows into live desktop objects. To find a class, it starts the
// runtime and asks it for the name, then falls back on the module registered in the store and
// loads that library. Restoring an object reads its row, finds its class, makes an instance, ties
// it to the row's id and then restores its state. Creating one inserts the row first and takes the
// id from it. All store access goes through this one handle, opened on first need and dropped by
// dkShellEnd.
DkStore *gStore;

typedef DkObject *(*NewClassFn)(int major, int minor);

// Directory of this library, for finding class libraries installed beside it.
int shellLibraryDir(char *out, size_t size) {
    // dladdr on this function's own address names the file it was loaded from, so the result does
    // not depend on how the program was started.
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&shellLibraryDir), &info) == 0 || info.dli_fname == nullptr) {
        return 0;
    }
    snprintf(out, size, "%s", info.dli_fname);
    char *slash = strrchr(out, '/');
    if (slash == nullptr) {
        return 0;
    }
    *slash = '\0';
    return 1;
}

// Finds the file of a class library: a path is taken as given; a module name
// becomes lib<name>.so, looked for along $ORVANE_DKLIBPATH, then beside the
// shell library. A module that is nowhere is reported here.
int findModuleFile(const char *module, char *out, size_t size) {
    if (strchr(module, '/') != nullptr) {
        snprintf(out, size, "%s", module);
        return 1;
    }
    char file[256];
    size_t n = strlen(module);
    // At most 200 characters, so that lower holds them with the NUL and "lib" plus ".so" still fit
    // in file.
    if (n == 0 || n > 200) {
        return 0;
    }
    char lower[201];
    // Running to i == n copies the NUL too. The cast is needed because tolower takes unsigned char
    // values; "DkClock" ends up as libdkclock.so.
    for (size_t i = 0; i <= n; ++i) {
        lower[i] = static_cast<char>(tolower(static_cast<unsigned char>(module[i])));
    }
    snprintf(file, sizeof file, "lib%s.so", lower);
    if (ovSearchEnvPath("ORVANE_DKLIBPATH", file, out, size) == OV_OK) {
        return 1;
    }
    char dir[OV_MAX_PATH];
    if (!shellLibraryDir(dir, sizeof dir)) {
        return 0;
    }
    int w = snprintf(out, size, "%s/%s", dir, file);
    // A length of size or more means the path was cut and would name another file, so it counts as
    // not found.
    if (w <= 0 || static_cast<size_t>(w) >= size || access(out, F_OK) != 0) {
        fprintf(stderr, "class library %s: not found: no %s along ORVANE_DKLIBPATH or in %s\n", module, file, dir);
        return 0;
    }
    return 1;
}

}  // namespace

DkStore *dkShellStore(void) {
    // A failed open leaves the handle null, so the next call tries again.
    if (gStore == nullptr) {
        gStore = dkStoreOpen();
    }
    return gStore;
}

// Runs on each dkShellFindClass and dkShellLoadClass call, so its steps have to bear repetition.
int dkShellStart(void) {
    if (dkEnvironmentStart() == nullptr) {
        return 0;
    }
    DkObject *cls = DkProgramNewClass(DK_PROGRAM_MAJOR, DK_PROGRAM_MINOR);
    if (cls == nullptr) {
        return 0;
    }
    dkclsInitData(cls);
    return 1;
}

void dkShellEnd(void) {
    dkStoreClose(gStore);
    // Clearing the handle lets a later dkShellStore open a new store instead of returning the
    // freed one.
    gStore = nullptr;
}

DkObject *dkShellLoadClass(const char *className, const char *module) {
    char path[OV_MAX_PATH];
    if (!dkShellStart()) {
        return nullptr;
    }
    if (!findModuleFile(module, path, sizeof path)) {
        return nullptr;     // reported by the search
    }
    // Class libraries stay loaded: their classes live as long as the runtime.
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds every function at load, so an unresolved one fails here with a cause from
    // dlerror and not at some later call.
    if (lib == nullptr) {
        fprintf(stderr, "class library %s: cannot be loaded: %s\n", module, dlerror());
        return nullptr;
    }
    char entry[DK_MAX_CLASS_NAME + 16];
    // The entry point is the class name plus "NewClass": DkClock needs DkClockNewClass, spelled in
    // the same case, unlike the file name.
    snprintf(entry, sizeof entry, "%sNewClass", className);
    NewClassFn fn = reinterpret_cast<NewClassFn>(dlsym(lib, entry));
    if (fn == nullptr) {
        fprintf(stderr, "class library %s: holds no class %s (it has no %s entry point)\n", path, className, entry);
        return nullptr;
    }
    DkObject *cls = fn(0, 0);
    // The name must match exactly, or an object stored under className would get an instance of
    // another class.
    if (cls == nullptr || strcmp(dkClassName(cls), className) != 0) {
        fprintf(stderr, "class library %s: its %s entry point made no class %s\n", path, entry, className);
        return nullptr;
    }
    dkclsInitData(cls);
    return cls;
}

// Only records the pair; the module is neither looked for nor loaded until dkShellFindClass needs
// it.
int dkShellRegisterClass(const char *className, const char *module) {
    DkStore *store = dkShellStore();
    return store != nullptr && dkStoreRegisterClass(store, className, module);
}

DkObject *dkShellFindClass(const char *className) {
    if (!dkShellStart()) {
        return nullptr;
    }
    DkObject *cls = dkFindClass(className, 0, 0);
    if (cls != nullptr) {
        return cls;
    }
    char module[OV_MAX_PATH];  // a module name or a library path
    DkStore *store = dkShellStore();
    if (store == nullptr || !dkStoreClassModule(store, className, module, sizeof module)) {
        // A null store counts as failed, so this message appears only when the lookup worked and
        // found no row.
        if (!dkStoreFailed(store)) {
            fprintf(stderr, "class %s: not registered\n", className);
        }
        return nullptr;  // else the store said why
    }
    return dkShellLoadClass(className, module);
}

DkObject *dkShellCreateObject(DkObject *cls, const char *title, uint32_t style) {
    DkStore *store = dkShellStore();
    if (store == nullptr || cls == nullptr || !dkClassIsA(cls, DkProgramClassData.classObject)) {
        return nullptr;
    }
    DkObject *obj = dkNew(cls);
    if (obj == nullptr) {
        return nullptr;
    }
    // The instance is made before the row, so a failed dkNew leaves no row behind; a failed insert
    // frees the instance.
    int64_t id = dkStoreCreateObject(store, dkClassName(cls), title, style);
    if (id == 0) {
        dkShellFreeObject(obj);
        return nullptr;
    }
    dkShellSetObjectId(obj, id);
    dkSetTitle(obj, title);
    dkSetStyle(obj, style);
    return obj;
}

DkObject *dkShellRestoreObject(int64_t id) {
    DkStore *store = dkShellStore();
    DkStoredObject row;
    if (store == nullptr || !dkStoreReadObject(store, id, &row)) {
        return nullptr;
    }
    DkObject *cls = dkShellFindClass(row.className);
    // The class name belongs to the row, so the row is freed only after the lookup. Nothing else
    // in it is used here.
    dkStoreFreeObject(&row);
    if (cls == nullptr || !dkClassIsA(cls, DkProgramClassData.classObject)) {
        return nullptr;
    }
    DkObject *obj = dkNew(cls);
    if (obj == nullptr) {
        return nullptr;
    }
    // Must come before dkRestoreState, which is given no id and can learn only from the object
    // which row is meant.
    dkShellSetObjectId(obj, id);
    if (!dkRestoreState(obj, 0)) {
        dkShellFreeObject(obj);
        return nullptr;
    }
    return obj;
}

void dkShellFreeObject(DkObject *obj) {
    if (obj == nullptr) {
        return;
    }
    // Goes first because it works on the object's record, which dkFree ends.
    dkShellReleaseProgramData(obj);
    dkFree(obj);
}
