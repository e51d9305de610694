// orvane-profile: lists, shows, sets and deletes entries of the system profile.
//
//   orvane-profile [-f FILE] list [APP]             applications, or keys of APP
//   orvane-profile [-f FILE] get [-x] APP KEY       a value: text, or a hex dump
//   orvane-profile [-f FILE] set APP KEY TEXT       a string value
//   orvane-profile [-f FILE] setint APP KEY NUMBER  an integer value
//   orvane-profile [-f FILE] delete APP [KEY]       a key, or APP with all its keys
//   orvane-profile [-f FILE] path                   the profile file's path
//
// list, get and path only read: they never make a profile, and they work on
// a profile the user may read but not write. Every failure names the file
// (or the application or key) and the cause.
// Exit codes: 0 done; 1 no such application or key; 2 usage error; 3 the
// profile could not be used (locked, unreadable, damaged, write failed).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/cli.h"
#include "orvane/profile.h"

namespace {
enum { EXIT_DONE = 0, EXIT_ABSENT = 1, EXIT_USAGE = OV_CLI_USAGE, EXIT_PROFILE = 3 };

const char kProg[] = "orvane-profile";
const char kUsage[] =
    "usage: orvane-profile [-f FILE] COMMAND [ARGS]\n"
    "  list [APP]             list applications, or the keys of APP\n"
    "  get [-x] APP KEY       show a value (text, or hex; -x: always hex)\n"
    "  set APP KEY TEXT       store TEXT as a string value\n"
    "  setint APP KEY NUMBER  store NUMBER as an integer value\n"
    "  delete APP [KEY]       delete KEY, or APP with all its keys\n"
    "  path                   print the path of the profile file\n"
    "FILE defaults to $ORVANE_PROFILE or the system profile.\n"
    "Exit: 0 done, 1 no such application or key, 2 usage, 3 profile unusable.\n";

// The file the command works on, for messages.
char gFile[4096] = "the profile";

// Reports a failure of the profile file once; gives the exit code for it.
int failFile(const char *doing, OvRc rc) {
    // A named profile's directory is never made: say so rather than just
    // "path not found".
    const char *why = rc == OV_ERROR_PATH_NOT_FOUND ? ": its directory does not exist" : "";
    fprintf(stderr, "%s: %s %s: %s (%u)%s\n", kProg, doing, gFile, ovErrorText(rc), (unsigned)rc, why);
    return EXIT_PROFILE;
}

// Reports a failed look-up of app (and key, when given): a missing
// application and a missing key are told apart.
int failEntry(OvProfile *prf, const char *doing, const char *app, const char *key, OvRc rc) {
    if (rc != OV_ERROR_FILE_NOT_FOUND) {
        return failFile(doing, rc);
    }
    size_t size = 0;
    if (key == nullptr || ovProfileQuerySize(prf, app, nullptr, &size) == OV_ERROR_FILE_NOT_FOUND) {
        fprintf(stderr, "%s: no such application: %s\n", kProg, app);
    } else {
        fprintf(stderr, "%s: %s: no such key: %s\n", kProg, app, key);
    }
    return EXIT_ABSENT;
}

// Reads a whole value (or name list) into a new buffer.
OvRc readAll(OvProfile *prf, const char *app, const char *key, unsigned char **data, size_t *size) {
    *data = nullptr;
    // The value may grow between the two calls; try again a few times.
    for (int attempt = 0; attempt < 4; attempt++) {
        size_t want = 0;
        OvRc rc = ovProfileQuerySize(prf, app, key, &want);
        if (rc != OV_OK) {
            return rc;
        }
        unsigned char *buf = (unsigned char *)malloc(want ? want : 1);
        if (buf == nullptr) {
            return OV_ERROR_NOT_ENOUGH_MEMORY;
        }
        size_t got = want;
        rc = ovProfileQuery(prf, app, key, buf, &got);
        if (rc == OV_OK) {
            *data = buf;
            *size = got;
            return OV_OK;
        }
        free(buf);
        if (rc != OV_ERROR_MORE_DATA) {
            return rc;
        }
    }
    return OV_ERROR_LOCKED;
}

// Prints a NUL-separated name list, one name a line.
void printList(const unsigned char *list, size_t size) {
    for (size_t i = 0; i < size && list[i] != '\0';) {
        const char *name = (const char *)list + i;
        size_t len = strnlen(name, size - i);
        printf("%.*s\n", (int)len, name);
        i += len + 1;
    }
}

// A value is shown as text when it is a string: it ends in its NUL and holds
// no other NUL or control character besides tab, line feed and return.
bool isText(const unsigned char *v, size_t size) {
    if (size == 0 || v[size - 1] != '\0') {
        return false;
    }
    for (size_t i = 0; i + 1 < size; i++) {
        if ((v[i] < 0x20 && v[i] != '\t' && v[i] != '\n' && v[i] != '\r') || v[i] == 0x7f) {
            return false;
        }
    }
    return true;
}

// Sixteen octets a line: offset, octets in hex, printable characters.
void hexDump(const unsigned char *v, size_t size) {
    for (size_t off = 0; off < size; off += 16) {
        printf("%08zx ", off);
        for (size_t i = 0; i < 16; i++) {
            if (off + i < size) {
                printf(" %02x", v[off + i]);
            } else {
                fputs("   ", stdout);
            }
        }
        fputs("  |", stdout);
        for (size_t i = 0; i < 16 && off + i < size; i++) {
            unsigned char c = v[off + i];
            putchar(c >= 0x20 && c < 0x7f ? c : '.');
        }
        fputs("|\n", stdout);
    }
}

int cmdList(OvProfile *prf, int argc, char **argv) {
    if (argc > 1) {
        return ovCliUsageError(kProg, kUsage, "list takes at most one application, not '%s'", argv[1]);
    }
    unsigned char *data = nullptr;
    size_t size = 0;
    OvRc rc = readAll(prf, argc == 1 ? argv[0] : nullptr, nullptr, &data, &size);
    if (rc != OV_OK) {
        return argc == 1 ? failEntry(prf, "cannot read", argv[0], nullptr, rc) : failFile("cannot read", rc);
    }
    printList(data, size);
    free(data);
    return EXIT_DONE;
}

int cmdGet(OvProfile *prf, int argc, char **argv) {
    bool hex = false;
    if (argc > 0 && strcmp(argv[0], "-x") == 0) {
        hex = true;
        argc--;
        argv++;
    }
    if (argc != 2) {
        return ovCliUsageError(kProg, kUsage, "get needs an application and a key");
    }
    unsigned char *data = nullptr;
    size_t size = 0;
    OvRc rc = readAll(prf, argv[0], argv[1], &data, &size);
    if (rc != OV_OK) {
        return failEntry(prf, "cannot read", argv[0], argv[1], rc);
    }
    if (!hex && isText(data, size)) {
        printf("%s\n", (const char *)data);
    } else {
        hexDump(data, size);
    }
    free(data);
    return EXIT_DONE;
}

int cmdSet(OvProfile *prf, int argc, char **argv, bool integer) {
    if (argc != 3) {
        return ovCliUsageError(kProg, kUsage, "%s needs an application, a key and a %s", integer ? "setint" : "set",
                               integer ? "number" : "text");
    }
    OvRc rc;
    if (integer) {
        char *end = nullptr;
        errno = 0;
        long n = strtol(argv[2], &end, 10);
        if (argv[2][0] == '\0' || *end != '\0' || errno == ERANGE) {
            return ovCliUsageError(kProg, kUsage, "not a number: '%s'", argv[2]);
        }
        rc = ovProfileWriteInt(prf, argv[0], argv[1], n);
    } else {
        rc = ovProfileWriteString(prf, argv[0], argv[1], argv[2]);
    }
    return rc == OV_OK ? EXIT_DONE : failFile("cannot write", rc);
}

int cmdDelete(OvProfile *prf, int argc, char **argv) {
    if (argc < 1 || argc > 2) {
        return ovCliUsageError(kProg, kUsage, "delete needs an application and at most one key");
    }
    const char *key = argc == 2 ? argv[1] : nullptr;
    OvRc rc = ovProfileDelete(prf, argv[0], key);
    if (rc == OV_ERROR_FILE_NOT_FOUND) {
        return failEntry(prf, "cannot delete from", argv[0], key, rc);
    }
    return rc == OV_OK ? EXIT_DONE : failFile("cannot write", rc);
}

// The commands: name, whether it only reads, the code that runs it.
struct Command {
    const char *name;
    bool reads;
    int (*run)(OvProfile *prf, int argc, char **argv);
};

int cmdSetText(OvProfile *prf, int argc, char **argv) { return cmdSet(prf, argc, argv, false); }
int cmdSetInt(OvProfile *prf, int argc, char **argv) { return cmdSet(prf, argc, argv, true); }

const Command kCommands[] = {
    {"list", true, cmdList},       {"get", true, cmdGet},         {"set", false, cmdSetText},
    {"setint", false, cmdSetInt},  {"delete", false, cmdDelete},
};
}  // namespace

int main(int argc, char **argv) {
    // Help and version are options before the command; a value to store may
    // be any text, "--help" included.
    int lead = 1;
    while (lead < argc && argv[lead][0] == '-') {
        lead += strcmp(argv[lead], "-f") == 0 ? 2 : 1;
    }
    ovCliHelpVersion(lead < argc ? lead : argc, argv, kProg, kUsage, 1);
    const char *file = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (strcmp(argv[i], "-f") != 0) {
            return ovCliUsageError(kProg, kUsage, "unknown option %s", argv[i]);
        }
        if (i + 1 >= argc) {
            return ovCliUsageError(kProg, kUsage, "option -f needs an argument");
        }
        file = argv[++i];
    }
    if (i >= argc) {
        return ovCliUsageError(kProg, kUsage, "no command given");
    }
    const char *cmd = argv[i++];
    int nargs = argc - i;
    char **args = argv + i;
    const char *named = file;  // null: the system profile, whose directory may be made
    char path[sizeof gFile];
    if (file == nullptr) {
        OvRc rc = ovProfilePath(path, sizeof path);
        if (rc != OV_OK) {
            fprintf(stderr, "%s: no profile path (set ORVANE_PROFILE or HOME): %s (%u)\n", kProg, ovErrorText(rc),
                    (unsigned)rc);
            return EXIT_PROFILE;
        }
        file = path;
    }
    snprintf(gFile, sizeof gFile, "%s", file);
    if (strcmp(cmd, "path") == 0) {
        if (nargs != 0) {
            return ovCliUsageError(kProg, kUsage, "path takes no arguments");
        }
        printf("%s\n", file);
        return fflush(stdout) == 0 ? EXIT_DONE : EXIT_PROFILE;
    }
    const Command *command = nullptr;
    for (const Command &c : kCommands) {
        if (strcmp(cmd, c.name) == 0) {
            command = &c;
        }
    }
    if (command == nullptr) {
        return ovCliUsageError(kProg, kUsage, "unknown command '%s'", cmd);
    }
    OvProfile *prf = nullptr;
    OvRc rc = command->reads ? ovProfileOpenRead(named, &prf) : ovProfileOpen(named, &prf);
    if (rc != OV_OK) {
        return failFile("cannot open", rc);
    }
    int code = command->run(prf, nargs, args);
    ovProfileClose(prf);
    if (fflush(stdout) != 0) {
        code = EXIT_PROFILE;
    }
    return code;
}
