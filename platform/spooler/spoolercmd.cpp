// orvane-spooler: the print spooler's command line.
//
//   orvane-spooler install [-d driver] PORT     install a port with a driver
//   orvane-spooler list [-d driver]             list the driver's ports
//   orvane-spooler remove [-d driver] PORT      remove a port
//   orvane-spooler settings [-d driver] PORT    open the port's settings dialog
//   orvane-spooler icon [-d driver]             the driver's port icon id
//   orvane-spooler print [-r restarts] PORT FILE
//                                        print a file on an installed port
//                                        (FILE "-": standard input)
//
// The driver is a module name (SPOOLBRIDGE, the default) or a library path;
// commands on an installed port take it from the profile unless -d names
// one. Every entry point's answer is printed as "ENTRYPOINT PORT: code".
// Exit codes: 0 done, every answer 0 and (print) the job delivered; 1 an
// answer or step failed, the job failed, the profile was not changed as
// install or remove asked, or (settings) the port is not installed or
// nothing was modified on a profile that takes no writes; 2 bad
// command line.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvane/cli.h"
#include "orvane/names.h"
#include "orvane/profile.h"
#include "orvane/spooler.h"

namespace {
const char kName[] = "orvane-spooler";
const char kDefaultDriver[] = "SPOOLBRIDGE";
// The spooler's list of its ports: one key per installed port.
const char kSpoolerPortApp[] = "PM_SPOOLER_PORT";
constexpr uint32_t kDefaultRestarts = 16;
constexpr unsigned long kMaxRestarts = 1000;

const char kUsage[] =
    "usage: orvane-spooler install [-d driver] PORT\n"
    "       orvane-spooler list [-d driver]\n"
    "       orvane-spooler remove [-d driver] PORT\n"
    "       orvane-spooler settings [-d driver] PORT\n"
    "       orvane-spooler icon [-d driver]\n"
    "       orvane-spooler print [-d driver] [-r restarts] PORT FILE|-\n";

struct Args {
    const char *driver = nullptr;
    uint32_t restarts = kDefaultRestarts;
    char **rest = nullptr;
    int restCount = 0;
};

// Options after the command word; a usage error's exit code, or 0.
int parseArgs(int argc, char **argv, Args *a) {
    optind = 2;
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, "+:d:r:")) != -1) {
        if (opt == 'd') {
            a->driver = optarg;
        } else if (opt == 'r') {
            char *end = nullptr;
            unsigned long v = strtoul(optarg, &end, 10);
            if (end == optarg || *end != '\0' || optarg[0] == '-' || v > kMaxRestarts) {
                return ovCliUsageError(kName, kUsage, "-r takes a number of restarts from 0 to %lu, not %s",
                                       kMaxRestarts, optarg);
            }
            a->restarts = static_cast<uint32_t>(v);
        } else {
            return ovCliOptionError(kName, kUsage, argv, opt);
        }
    }
    a->rest = argv + optind;
    a->restCount = argc - optind;
    return 0;
}

// Loads the named driver, or the port's own, or the default.
bool load(const Args &a, const char *port, OvSplDriver *drv) {
    OvRc rc;
    if (a.driver != nullptr) {
        rc = ovSplDriverLoad(a.driver, nullptr, drv);
    } else if (port != nullptr && ovSplDriverLoadForPort(port, drv) == OV_OK) {
        return true;
    } else {
        rc = ovSplDriverLoad(kDefaultDriver, nullptr, drv);
    }
    if (rc != OV_OK) {
        fprintf(stderr, "orvane-spooler: cannot load driver %s: %s (%u)\n", a.driver != nullptr ? a.driver : kDefaultDriver,
                ovErrorText(rc), rc);
        return false;
    }
    return true;
}

int answer(const char *entry, const char *port, OvRc rc) {
    printf("%s %s: %u\n", entry, port, rc);
    return rc == OV_OK ? 0 : 1;
}

// Whether the port is installed: OV_OK, OV_ERROR_FILE_NOT_FOUND, or why the
// profile cannot be read.
OvRc registration(const char *port) {
    size_t size = 0;
    return ovProfileQuerySize(OV_PROFILE_SYSTEM, kSpoolerPortApp, port, &size);
}

// A driver answers 0 to removal, and to installation when its writes fail,
// so the profile itself is asked afterwards: the port must be listed
// (installed) or not (removed), and the profile must take writes, or the
// driver's writes went nowhere. Prints why not and returns false.
bool changed(const char *port, bool installed) {
    OvRc listed = registration(port);
    bool asked = installed ? listed == OV_OK : listed == OV_ERROR_FILE_NOT_FOUND;
    OvRc writable = ovProfileCheckWrite(OV_PROFILE_SYSTEM);
    if (asked && writable == OV_OK) {
        return true;
    }
    const char *cause = nullptr;
    if (writable != OV_OK) {
        cause = ovErrorText(writable);
    } else if (listed != OV_OK && listed != OV_ERROR_FILE_NOT_FOUND) {
        cause = ovErrorText(listed);
    } else {
        cause = installed ? "the driver did not register the port" : "the driver left the port registered";
    }
    char path[OV_MAX_PATH];
    ovProfileName(path, sizeof path);
    fprintf(stderr, "%s: cannot change %s: %s\n", kName, path, cause);
    return false;
}

int cmdInstall(OvSplDriver *drv, const char *port) {
    int rc = answer("SPLPDINSTALLPORT", port, drv->installPort(0, port));
    fflush(stdout);
    return changed(port, true) ? rc : 1;
}

int cmdRemove(OvSplDriver *drv, const char *port) {
    int rc = answer("SPLPDREMOVEPORT", port, drv->removePort(0, port));
    fflush(stdout);
    return changed(port, false) ? rc : 1;
}

// Settings are kept only for installed ports: a dialog on any other name
// would store settings no spooler uses.
int cmdSettings(OvSplDriver *drv, const char *port) {
    OvRc listed = registration(port);
    if (listed != OV_OK) {
        if (listed == OV_ERROR_FILE_NOT_FOUND) {
            fprintf(stderr, "%s: no such port: %s; install it with orvane-spooler install\n", kName, port);
        } else {
            char path[OV_MAX_PATH];
            ovProfileName(path, sizeof path);
            fprintf(stderr, "%s: cannot read %s: %s\n", kName, path, ovErrorText(listed));
        }
        return 1;
    }
    uint32_t modified = 0;
    int rc = answer("SPLPDSETPORT", port, drv->setPort(0, port, &modified));
    printf("modified %u\n", modified);
    if (rc != 0 || modified != 0) {
        return rc;
    }
    // The driver answers 0 with nothing modified both when the dialog was
    // cancelled and when its store failed; a profile that takes no writes
    // means nothing could have been stored, and the exit code says so.
    OvRc writable = ovProfileCheckWrite(OV_PROFILE_SYSTEM);
    if (writable != OV_OK) {
        char path[OV_MAX_PATH];
        ovProfileName(path, sizeof path);
        fprintf(stderr, "%s: the settings of %s were not stored: cannot change %s: %s\n", kName, port, path,
                ovErrorText(writable));
        return 1;
    }
    return 0;
}

int cmdList(OvSplDriver *drv) {
    uint8_t *buf = nullptr;
    uint32_t size = 0, count = 0;
    OvRc rc = ovSplEnumPorts(drv, &buf, &size, &count);
    if (rc != OV_OK) {
        printf("SPLPDENUMPORT: %u\n", rc);
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const char *name = ovSplEnumName(buf, size, i);
        const char *desc = ovSplEnumDescription(buf, size, i);
        printf("%s\t%s\n", name != nullptr ? name : "?", desc != nullptr ? desc : "?");
    }
    printf("%u ports, %u octets\n", count, size);
    free(buf);
    return 0;
}

// Why a port cannot be opened, in the words of someone who printed.
const char *openCause(OvRc rc) {
    if (rc == OV_ERROR_FILE_NOT_FOUND || rc == OV_ERROR_BROKEN_PIPE) {
        return "; no program serves the port (for an LPD port, jobrelayd must run for it)";
    }
    return "";
}

// The document's name of a job read from standard input.
const char kStdinName[] = "(standard input)";

int cmdPrint(OvSplDriver *drv, const char *port, const char *file, uint32_t restarts) {
    OvSplJobReport rep;
    bool fromStdin = strcmp(file, "-") == 0;
    OvRc rc = fromStdin ? ovSplPrintFd(drv, port, STDIN_FILENO, kStdinName, restarts, &rep)
                        : ovSplPrintFile(drv, port, file, restarts, &rep);
    if (fromStdin) {
        file = "standard input";
    }
    if (rep.runs == 0) {
        if (rep.queueRc != OV_OK) {
            fprintf(stderr, "orvane-spooler: cannot queue the job on %s: %s (%u)\n", port, ovErrorText(rep.queueRc),
                    rep.queueRc);
        } else {
            fprintf(stderr, "orvane-spooler: cannot open %s: %s (%u)\n", file, ovErrorText(rc), rc);
        }
        return 1;
    }
    if (rep.openRc != OV_OK) {
        fprintf(stderr, "orvane-spooler: cannot open %s: %s (%u)%s\n", port, ovErrorText(rep.openRc), rep.openRc,
                openCause(rep.openRc));
        return 1;
    }
    printf("SPLPDINITPORT %s: %u\n", port, rep.initRc);
    if (rep.initRc == OV_OK) {
        if (rep.writeRc != OV_OK) {
            fprintf(stderr, "orvane-spooler: writing to %s failed: %s (%u)\n", port, ovErrorText(rep.writeRc), rep.writeRc);
        }
        printf("SPLPDTERMPORT %s: %u\n", port, rep.termRc);
    } else {
        fprintf(stderr, "orvane-spooler: the driver refused to start the job on %s: %s (%u)%s\n", port,
                ovErrorText(rep.initRc), rep.initRc, openCause(OV_ERROR_FILE_NOT_FOUND));
    }
    printf("%llu octets, %u run%s, %u restarts\n", static_cast<unsigned long long>(rep.octets), rep.runs,
           rep.runs == 1 ? "" : "s", rep.restarts);
    if (rep.outcomeKnown && rep.jobRc != OV_OK) {
        fprintf(stderr, "orvane-spooler: job on %s failed: %s\n", port, rep.jobText[0] != '\0' ? rep.jobText : "no reason given");
    } else if (rc != OV_OK && rep.restarts >= restarts && rep.initRc == OV_OK) {
        fprintf(stderr, "orvane-spooler: job on %s not delivered after %u restarts\n", port, rep.restarts);
    }
    return rc == OV_OK ? 0 : 1;
}
}  // namespace

int main(int argc, char **argv) {
    ovCliHelpVersion(argc, argv, kName, kUsage, 1);
    if (argc < 2) {
        return ovCliUsageError(kName, kUsage, "missing command");
    }
    const char *cmd = argv[1];
    struct Shape {
        const char *name;
        int minArgs, maxArgs;
    };
    static const Shape kCommands[] = {
        {"install", 1, 1}, {"list", 0, 0}, {"remove", 1, 1}, {"settings", 1, 1},
        {"icon", 0, 0}, {"print", 2, 2},
    };
    const Shape *shape = nullptr;
    for (const Shape &s : kCommands) {
        if (strcmp(s.name, cmd) == 0) {
            shape = &s;
        }
    }
    if (shape == nullptr) {
        return ovCliUsageError(kName, kUsage, "unknown command %s", cmd);
    }
    Args a;
    int bad = parseArgs(argc, argv, &a);
    if (bad != 0) {
        return bad;
    }
    if (a.restCount < shape->minArgs) {
        return ovCliUsageError(kName, kUsage, "%s: missing %s", cmd,
                               a.restCount == 0 ? "PORT" : "FILE");
    }
    if (a.restCount > shape->maxArgs) {
        return ovCliUsageError(kName, kUsage, "%s: unexpected argument %s", cmd, a.rest[shape->maxArgs]);
    }
    const char *port = a.restCount > 0 ? a.rest[0] : nullptr;
    // A port is a named object: a name the naming rule refuses could never
    // be opened, and is not stored.
    char objectPath[OV_MAX_PATH];
    if (port != nullptr && ovObjectPath("pipe", port, objectPath, sizeof objectPath) == OV_ERROR_INVALID_NAME) {
        return ovCliUsageError(kName, kUsage,
                               "%s: port name refused (empty, too long, or with '/', a control character or a '..' "
                               "part)",
                               cmd);
    }
    // A new port has no driver entry yet: installing always takes the named one.
    OvSplDriver drv;
    if (!load(a, strcmp(cmd, "install") == 0 ? nullptr : port, &drv)) {
        return 1;
    }
    int rc = 0;
    if (strcmp(cmd, "install") == 0) {
        rc = cmdInstall(&drv, port);
    } else if (strcmp(cmd, "list") == 0) {
        rc = cmdList(&drv);
    } else if (strcmp(cmd, "remove") == 0) {
        rc = cmdRemove(&drv, port);
    } else if (strcmp(cmd, "settings") == 0) {
        rc = cmdSettings(&drv, port);
    } else if (strcmp(cmd, "icon") == 0) {
        uint32_t icon = 0;
        bool got = drv.getPortIcon(0, &icon);
        printf("SPLPDGETPORTICON: %s, icon %u\n", got ? "true" : "false", icon);
        rc = got ? 0 : 1;
    } else {
        rc = cmdPrint(&drv, port, a.rest[1], a.restarts);
    }
    fflush(stdout);
    ovSplDriverUnload(&drv);
    return rc;
}
