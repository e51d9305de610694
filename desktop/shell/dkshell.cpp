// dkshell: the desktop shell on the command line. It registers class
// libraries, creates, lists, shows and deletes program objects of the
// desktop store, opens an object's settings notebook and opens (starts) an
// object.
//
// Exit codes: 0 success, 1 the command failed (a message names the object
// and the cause), 2 usage; "open" without -n ends with the started
// program's exit code.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/cli.h"
#include "orvane/dkprogram.h"
#include "orvane/dkstore.h"
#include "notescript.h"
#include "shell_internal.h"

namespace {

const char kName[] = "dkshell";
const char kUsage[] =
    "usage: dkshell [-T level] command [arguments]\n"
    "  register CLASS MODULE       load CLASS from MODULE (name or library path) and record it\n"
    "  classes                     list the registered classes\n"
    "  create CLASS TITLE [-t]     make an object with its pages' defaults (-t: a template); prints its id\n"
    "  list                        list the objects\n"
    "  show ID                     restore object ID and print its program details\n"
    "  settings ID [SCRIPT]        open the settings notebook of object ID (SCRIPT: act on it)\n"
    "  open ID [-n]                start the program of object ID (-n: do not wait)\n"
    "  delete ID                   remove object ID\n"
    "  -h, --help                  this text; --version: the kit's version\n";

// A usage error naming what is wrong; its exit status.
int usage(const char *fmt, const char *what) {
    // Every caller returns this status directly, so a usage error ends the command through the
    // normal return path and main can still shut the runtime down once it has started.
    return ovCliUsageError(kName, kUsage, fmt, what);
}

// A command's arguments: between min and max of them.
bool counted(const char *cmd, int given, int min, int max, int *rc) {
    // On true *rc is left alone; on false it holds the usage status, which the caller returns
    // unchanged.
    if (given < min) {
        *rc = usage("%s: missing argument", cmd);
        return false;
    }
    if (given > max) {
        *rc = usage("%s: too many arguments", cmd);
        return false;
    }
    return true;
}

// Accepts only a positive decimal number that fills the whole text, and leaves *id untouched
// otherwise. "12" gives 12; "12x" stops at the x and is refused, as are "", "0" and "-3".
int parseId(const char *text, int64_t *id) {
    char *end = nullptr;
    // strtoll reports overflow only through errno and never resets it, so a stale value from an
    // earlier call would make a good id look bad.
    errno = 0;
    long long v = strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v <= 0) {
        return 0;
    }
    *id = v;
    return 1;
}

// A returned icon size of 0 means the class has no icon data, and the icon then prints as 0/0/0.
// The help part is left out entirely when the class has no default help.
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

// Tab-separated columns: id, class, title, executable. A fifth column appears on templates only,
// so a plain object's line has four.
int listObject(const DkStoredObject *o, void *) {
    printf("%lld\t%s\t%s\t%s%s\n", static_cast<long long>(o->id), o->className, o->title,
           o->executable, (o->style & DK_STYLE_TEMPLATE) != 0 ? "\ttemplate" : "");
    return 1;
}

// Queries the details twice: first without a buffer to learn the size, then into a block of that
// size. The block belongs to this function and is freed on each way out.
int showObject(DkObject *obj) {
    uint32_t size = 0;
    if (!dkQueryProgDetails(obj, nullptr, &size)) {
        return 1;
    }
    DkProgDetails *d = static_cast<DkProgDetails *>(calloc(1, size));
    if (d == nullptr || !dkQueryProgDetails(obj, d, &size)) {
        // Reached for a failed allocation as well as a failed query; free accepts a null pointer,
        // so one branch serves both.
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
int withObject(const char *cmd, int argc, char **argv, int maxArgs, int (*fn)(DkObject *, int, char **)) {
    int rc = 0;
    if (!counted(cmd, argc, 1, maxArgs, &rc)) {
        return rc;
    }
    int64_t id = 0;
    if (!parseId(argv[0], &id)) {
        return usage("bad object id %s", argv[0]);
    }
    // The store is read before the restore so that an unknown id gets its own message, and so that
    // the row's class name is at hand if the restore fails.
    DkStore *store = dkStoreOpen();
    DkStoredObject row;
    bool found = store != nullptr && dkStoreReadObject(store, id, &row);
    if (!found && !dkStoreFailed(store)) {
        fprintf(stderr, "dkshell: object %lld: no such object\n", static_cast<long long>(id));
    }
    dkStoreClose(store);
    if (!found) {
        return 1;   // a store that failed said why
    }
    DkObject *obj = dkShellRestoreObject(id);
    if (obj == nullptr) {
        fprintf(stderr, "dkshell: object %lld (class %s): cannot be restored\n", static_cast<long long>(id),
                row.className);
        // The message above still reads the class name from the row, so the row is released only
        // after it.
        dkStoreFreeObject(&row);
        return 1;
    }
    dkStoreFreeObject(&row);
    // The ID is stripped here: for "open 7 -n" the command function sees argc 1 and argv[0] "-n".
    rc = fn(obj, argc - 1, argv + 1);
    dkShellFreeObject(obj);
    return rc;
}

int cmdShow(DkObject *obj, int, char **) {
    return showObject(obj);
}

// The pages store what they hold as they close, and the store reports a
// save that fails; such a failure fails the command too.
int cmdSettings(DkObject *obj, int argc, char **argv) {
    // The pages have no return path for a failed save, so the store's failure count is compared
    // before and after. If it goes from 2 to 3, the command returns 1 even when the notebook or
    // the script reported success.
    unsigned failures = dkStoreFailures(dkShellStore());
    int rc = 0;
    if (argc > 0) {
        rc = dkshellRunSettingsScript(obj, argv[0]);
    } else {
        rc = dkShellOpenSettings(obj) == OV_DID_ERROR ? 1 : 0;
    }
    return dkStoreFailures(dkShellStore()) != failures ? 1 : rc;
}

// With no argument after the ID the call asks to wait for the program; "-n" asks not to. A
// negative result becomes 1, and other values pass through as the exit status.
int cmdOpen(DkObject *obj, int argc, char **argv) {
    if (argc > 0 && strcmp(argv[0], "-n") != 0) {
        return usage("open: unknown option %s", argv[0]);
    }
    int rc = dkShellOpenObject(obj, argc == 0);
    return rc < 0 ? 1 : rc;
}

// Loading comes before recording, so a class that cannot be loaded never enters the store. The
// command table guarantees both arguments.
int cmdRegister(int, char **argv) {
    DkObject *cls = dkShellLoadClass(argv[0], argv[1]);
    if (cls == nullptr) {
        return 1;   // the loader said why
    }
    if (!dkShellRegisterClass(argv[0], argv[1])) {
        fprintf(stderr, "dkshell: class %s: cannot be recorded in the desktop store\n", argv[0]);
        return 1;
    }
    printClass(cls, argv[1]);
    return 0;
}

int cmdCreate(int argc, char **argv) {
    if (argc == 3 && strcmp(argv[2], "-t") != 0) {
        return usage("create: unknown option %s", argv[2]);
    }
    DkObject *cls = dkShellFindClass(argv[0]);
    if (cls == nullptr) {
        return 1;   // the class look-up said why
    }
    // The check above leaves "-t" as the only possible third argument, so the count alone decides
    // the style.
    uint32_t style = argc == 3 ? DK_STYLE_TEMPLATE : 0;
    DkObject *obj = dkShellCreateObject(cls, argv[1], style);
    if (obj == nullptr) {
        fprintf(stderr, "dkshell: class %s: the object \"%s\" cannot be made in the desktop store\n", argv[0],
                argv[1]);
        return 1;
    }
    // A new object starts with what its pages set when they are opened and
    // closed untouched, so it can be opened at once.
    int rc = (style & DK_STYLE_TEMPLATE) != 0 ? 0 : dkshellApplyPageDefaults(obj);
    // The id is printed even when applying the page defaults failed, because the object has
    // already been made; the failure shows only in the exit status.
    printf("%lld\n", static_cast<long long>(dkShellObjectId(obj)));
    dkShellFreeObject(obj);
    return rc;
}

// Works on the stored row by id alone, without restoring the object, so its class need not be
// loadable.
int cmdDelete(int, char **argv) {
    int64_t id = 0;
    if (!parseId(argv[0], &id)) {
        return usage("bad object id %s", argv[0]);
    }
    DkStore *store = dkStoreOpen();
    bool gone = store != nullptr && dkStoreDeleteObject(store, id);
    if (!gone && !dkStoreFailed(store)) {
        fprintf(stderr, "dkshell: object %lld: no such object\n", static_cast<long long>(id));
    }
    dkStoreClose(store);
    return gone ? 0 : 1;
}

// The store reports its own failures, with its path and the cause.
int cmdClasses(int, char **) {
    DkStore *store = dkStoreOpen();
    bool ok = store != nullptr && dkStoreListClasses(store, listClass, nullptr);
    dkStoreClose(store);
    return ok ? 0 : 1;
}

int cmdList(int, char **) {
    DkStore *store = dkStoreOpen();
    bool ok = store != nullptr && dkStoreListObjects(store, listObject, nullptr);
    dkStoreClose(store);
    return ok ? 0 : 1;
}

// Commands that take their arguments as they are.
struct Command {
    const char *name;
    // Both limits count the arguments after the command name. The functions index argv up to min
    // without checking, so lowering min here needs a check there.
    int min, max;
    int (*run)(int argc, char **argv);
};
const Command kCommands[] = {
    {"register", 2, 2, cmdRegister}, {"classes", 0, 0, cmdClasses}, {"create", 2, 3, cmdCreate},
    {"list", 0, 0, cmdList},         {"delete", 1, 1, cmdDelete},
};

// Commands on one restored object: ID and at most `max` arguments more.
struct ObjectCommand {
    const char *name;
    // Passed to withObject as the limit on all arguments, the ID included: 1 lets "show" take just
    // the ID, 2 lets "settings" take the ID and a script.
    int max;
    int (*run)(DkObject *obj, int argc, char **argv);
};
const ObjectCommand kObjectCommands[] = {
    {"show", 1, cmdShow}, {"settings", 2, cmdSettings}, {"open", 2, cmdOpen},
};

// argv[0] is the command name. The two tables are searched in turn and the first match decides, so
// a name should stand in only one of them.
int run(int argc, char **argv) {
    const char *cmd = argv[0];
    int rc = 0;
    for (const Command &c : kCommands) {
        if (strcmp(cmd, c.name) == 0) {
            return counted(cmd, argc - 1, c.min, c.max, &rc) ? c.run(argc - 1, argv + 1) : rc;
        }
    }
    for (const ObjectCommand &c : kObjectCommands) {
        if (strcmp(cmd, c.name) == 0) {
            return withObject(cmd, argc - 1, argv + 1, c.max, c.run);
        }
    }
    return usage("unknown command %s", cmd);
}

}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kName, kUsage, 1);
    int i = 1;
    if (i < argc && strcmp(argv[i], "-T") == 0) {
        if (i + 1 >= argc) {
            return usage("option %s needs an argument", "-T");
        }
        char *end = nullptr;
        long level = strtol(argv[i + 1], &end, 10);
        // No errno test is needed: strtol clamps an overflowing number to the limits of long,
        // which the range 0 to 1000 excludes.
        if (end == argv[i + 1] || *end != '\0' || level < 0 || level > 1000) {
            return usage("bad trace level %s", argv[i + 1]);
        }
        dkSetTraceLevel(static_cast<int>(level));
        i += 2;
    }
    if (i >= argc) {
        return usage("%s", "no command given");
    }
    // Only one -T is taken, and only before the command, so a second one ends up here as an
    // unknown option.
    if (argv[i][0] == '-') {
        return usage("unknown option %s", argv[i]);
    }
    if (!dkShellStart()) {
        fprintf(stderr, "dkshell: the object runtime cannot be started\n");
        return 1;
    }
    int rc = run(argc - i, argv + i);
    // Runs after failed commands too, since run returns a status rather than exiting.
    dkShellEnd();
    // Output may still sit in the buffer, so a write error such as a full disk can first show
    // here. It turns a success into 1 but keeps an earlier nonzero status.
    if (fflush(stdout) != 0) {
        perror("dkshell: standard output");
        rc = rc != 0 ? rc : 1;
    }
    return rc;
}
