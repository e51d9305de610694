// dkshell: the desktop shell on the command line. It registers class
// libraries, creates, lists, shows and deletes program objects of the
// desktop store, opens an object's settings notebook and opens (starts) an
// object.
//
// Exit codes: 0 success, 1 the command failed, 2 usage; "open" without -n
// ends with the started program's exit code.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/dkprogram.h"
#include "orvane/dkstore.h"
#include "notescript.h"

namespace {

const char kUsage[] =
    "usage: dkshell [-T level] command [arguments]\n"
    "  register CLASS MODULE       load CLASS from MODULE (name or library path) and record it\n"
    "  classes                     list the registered classes\n"
    "  create CLASS TITLE [-t]     make an object (-t: a template); prints its id\n"
    "  list                        list the objects\n"
    "  show ID                     restore object ID and print its program details\n"
    "  settings ID [SCRIPT]        open the settings notebook of object ID (SCRIPT: act on it)\n"
    "  open ID [-n]                start the program of object ID (-n: do not wait)\n"
    "  delete ID                   remove object ID\n";

int usage() {
    fputs(kUsage, stderr);
    return 2;
}

int parseId(const char *text, int64_t *id) {
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v <= 0) {
        fprintf(stderr, "dkshell: bad object id %s\n", text);
        return 0;
    }
    *id = v;
    return 1;
}

void printClass(DkObject *cls, const char *module) {
    DkIconInfo icon;
    memset(&icon, 0, sizeof icon);
    uint32_t iconSize = dkclsQueryIconData(cls, &icon);
    uint32_t panel = 0;
    char library[DK_HELPLIB_SIZE] = "";
    int help = dkclsQueryDefaultHelp(cls, &panel, library);
    int major = 0, minor = 0;
    dkClassVersion(cls, &major, &minor);
    printf("%s %d.%d \"%s\" module %s icon %u/%u/%u", dkClassName(cls), major, minor, dkclsQueryTitle(cls),
           module, iconSize != 0 ? icon.format : 0, iconSize != 0 ? static_cast<unsigned>(icon.module) : 0,
           iconSize != 0 ? icon.resourceId : 0);
    if (help) {
        printf(" help %u %s", panel, library);
    }
    printf("\n");
}

int listClass(const char *className, const char *module, void *) {
    printf("%s %s\n", className, module);
    return 1;
}

int listObject(const DkStoredObject *o, void *) {
    printf("%lld\t%s\t%s\t%s%s\n", static_cast<long long>(o->id), o->className, o->title,
           o->executable, (o->style & DK_STYLE_TEMPLATE) != 0 ? "\ttemplate" : "");
    return 1;
}

int showObject(DkObject *obj) {
    uint32_t size = 0;
    if (!dkQueryProgDetails(obj, nullptr, &size)) {
        return 1;
    }
    DkProgDetails *d = static_cast<DkProgDetails *>(calloc(1, size));
    if (d == nullptr || !dkQueryProgDetails(obj, d, &size)) {
        free(d);
        return 1;
    }
    printf("id: %lld\n", static_cast<long long>(dkShellObjectId(obj)));
    printf("class: %s\n", dkClassName(dkClassOf(obj)));
    printf("title: %s\n", dkQueryTitle(obj));
    printf("style: 0x%08x\n", dkQueryStyle(obj));
    printf("category: %u\n", d->category);
    printf("visibility: %u\n", d->visibility);
    printf("executable: %s\n", d->executable);
    printf("parameters: %s\n", d->parameters);
    printf("startup directory: %s\n", d->startupDir);
    printf("icon: %s\n", d->icon);
    printf("environment: %s\n", d->environment);
    printf("placement: flags 0x%04x x %d y %d cx %d cy %d behind %u\n", d->placement.flags, d->placement.x,
           d->placement.y, d->placement.cx, d->placement.cy, d->placement.insertBehind);
    free(d);
    return 0;
}

// Restores the object named by argv[0], runs fn on it, frees it.
int withObject(int argc, char **argv, int (*fn)(DkObject *, int, char **)) {
    int64_t id = 0;
    if (argc < 1 || !parseId(argv[0], &id)) {
        return usage();
    }
    DkObject *obj = dkShellRestoreObject(id);
    if (obj == nullptr) {
        fprintf(stderr, "dkshell: object %lld cannot be restored\n", static_cast<long long>(id));
        return 1;
    }
    int rc = fn(obj, argc - 1, argv + 1);
    dkShellFreeObject(obj);
    return rc;
}

int cmdShow(DkObject *obj, int, char **) {
    return showObject(obj);
}

int cmdSettings(DkObject *obj, int argc, char **argv) {
    if (argc > 0) {
        return dkshellRunSettingsScript(obj, argv[0]);
    }
    uint32_t r = dkShellOpenSettings(obj);
    return r == OV_DID_ERROR ? 1 : 0;
}

int cmdOpen(DkObject *obj, int argc, char **argv) {
    int wait = !(argc > 0 && strcmp(argv[0], "-n") == 0);
    int rc = dkShellOpenObject(obj, wait);
    return rc < 0 ? 1 : rc;
}

int run(int argc, char **argv) {
    const char *cmd = argv[0];
    if (strcmp(cmd, "register") == 0) {
        if (argc != 3) {
            return usage();
        }
        DkObject *cls = dkShellLoadClass(argv[1], argv[2]);
        if (cls == nullptr || !dkShellRegisterClass(argv[1], argv[2])) {
            return 1;
        }
        printClass(cls, argv[2]);
        return 0;
    }
    if (strcmp(cmd, "classes") == 0) {
        DkStore *store = dkStoreOpen();
        int ok = store != nullptr && dkStoreListClasses(store, listClass, nullptr);
        dkStoreClose(store);
        return ok ? 0 : 1;
    }
    if (strcmp(cmd, "create") == 0) {
        if (argc < 3 || argc > 4 || (argc == 4 && strcmp(argv[3], "-t") != 0)) {
            return usage();
        }
        DkObject *cls = dkShellFindClass(argv[1]);
        DkObject *obj = cls != nullptr ? dkShellCreateObject(cls, argv[2], argc == 4 ? DK_STYLE_TEMPLATE : 0) : nullptr;
        if (obj == nullptr) {
            fprintf(stderr, "dkshell: cannot create an object of class %s\n", argv[1]);
            return 1;
        }
        printf("%lld\n", static_cast<long long>(dkShellObjectId(obj)));
        dkShellFreeObject(obj);
        return 0;
    }
    if (strcmp(cmd, "list") == 0) {
        DkStore *store = dkStoreOpen();
        int ok = store != nullptr && dkStoreListObjects(store, listObject, nullptr);
        dkStoreClose(store);
        return ok ? 0 : 1;
    }
    if (strcmp(cmd, "delete") == 0) {
        int64_t id = 0;
        if (argc != 2 || !parseId(argv[1], &id)) {
            return usage();
        }
        DkStore *store = dkStoreOpen();
        int ok = store != nullptr && dkStoreDeleteObject(store, id);
        dkStoreClose(store);
        if (!ok) {
            fprintf(stderr, "dkshell: no object %lld\n", static_cast<long long>(id));
        }
        return ok ? 0 : 1;
    }
    if (strcmp(cmd, "show") == 0) {
        return withObject(argc - 1, argv + 1, cmdShow);
    }
    if (strcmp(cmd, "settings") == 0) {
        return withObject(argc - 1, argv + 1, cmdSettings);
    }
    if (strcmp(cmd, "open") == 0) {
        return withObject(argc - 1, argv + 1, cmdOpen);
    }
    return usage();
}

}  // namespace

int main(int argc, char **argv) {
    int i = 1;
    if (i + 1 < argc && strcmp(argv[i], "-T") == 0) {
        dkSetTraceLevel(atoi(argv[i + 1]));
        i += 2;
    }
    if (i >= argc) {
        return usage();
    }
    if (!dkShellStart()) {
        fprintf(stderr, "dkshell: the object runtime cannot be started\n");
        return 1;
    }
    int rc = run(argc - i, argv + i);
    dkShellEnd();
    fflush(stdout);
    return rc;
}
