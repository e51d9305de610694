// profile: lists, shows, sets and deletes entries of the system profile.
//
//   profile [-f FILE] list [APP]             applications, or keys of APP
//   profile [-f FILE] get [-x] APP KEY       a value: text, or a hex dump
//   profile [-f FILE] set APP KEY TEXT       a string value
//   profile [-f FILE] setint APP KEY NUMBER  an integer value
//   profile [-f FILE] delete APP [KEY]       a key, or APP with all its keys
//   profile [-f FILE] path                   the profile file's path
//
// Exit codes: 0 done; 1 no such application or key; 2 usage error; 3 the
// profile could not be used (locked, unreadable, damaged, write failed).
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "orvane/profile.h"

namespace {
enum { EXIT_DONE = 0, EXIT_ABSENT = 1, EXIT_USAGE = 2, EXIT_PROFILE = 3 };

const char kUsage[] =
    "usage: profile [-f FILE] COMMAND [ARGS]\n"
    "  list [APP]             list applications, or the keys of APP\n"
    "  get [-x] APP KEY       show a value (text, or hex; -x: always hex)\n"
    "  set APP KEY TEXT       store TEXT as a string value\n"
    "  setint APP KEY NUMBER  store NUMBER as an integer value\n"
    "  delete APP [KEY]       delete KEY, or APP with all its keys\n"
    "  path                   print the path of the profile file\n"
    "FILE defaults to $ORVANE_PROFILE or the system profile.\n"
    "Exit: 0 done, 1 no such application or key, 2 usage, 3 profile unusable.\n";

int usage() {
    fputs(kUsage, stderr);
    return EXIT_USAGE;
}

// Reports a failure once and gives the exit code for it.
int fail(const char *what, OvRc rc) {
    if (rc == OV_ERROR_FILE_NOT_FOUND) {
        fprintf(stderr, "profile: %s: no such application or key\n", what);
        return EXIT_ABSENT;
    }
    fprintf(stderr, "profile: %s: %s (%u)\n", what, ovErrorText(rc), (unsigned)rc);
    return rc == OV_ERROR_FILE_NOT_FOUND ? EXIT_ABSENT : EXIT_PROFILE;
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
        return usage();
    }
    unsigned char *data = nullptr;
    size_t size = 0;
    OvRc rc = readAll(prf, argc == 1 ? argv[0] : nullptr, nullptr, &data, &size);
    if (rc != OV_OK) {
        return fail(argc == 1 ? argv[0] : "list", rc);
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
        return usage();
    }
    unsigned char *data = nullptr;
    size_t size = 0;
    OvRc rc = readAll(prf, argv[0], argv[1], &data, &size);
    if (rc != OV_OK) {
        return fail(argv[1], rc);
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
        return usage();
    }
    OvRc rc;
    if (integer) {
        char *end = nullptr;
        errno = 0;
        long n = strtol(argv[2], &end, 10);
        if (argv[2][0] == '\0' || *end != '\0' || errno == ERANGE) {
            fprintf(stderr, "profile: not a number: %s\n", argv[2]);
            return EXIT_USAGE;
        }
        rc = ovProfileWriteInt(prf, argv[0], argv[1], n);
    } else {
        rc = ovProfileWriteString(prf, argv[0], argv[1], argv[2]);
    }
    return rc == OV_OK ? EXIT_DONE : fail(argv[1], rc);
}

int cmdDelete(OvProfile *prf, int argc, char **argv) {
    if (argc < 1 || argc > 2) {
        return usage();
    }
    OvRc rc = ovProfileDelete(prf, argv[0], argc == 2 ? argv[1] : nullptr);
    return rc == OV_OK ? EXIT_DONE : fail(argc == 2 ? argv[1] : argv[0], rc);
}
}  // namespace

int main(int argc, char **argv) {
    const char *file = nullptr;
    int i = 1;
    if (i < argc && strcmp(argv[i], "-f") == 0) {
        if (i + 1 >= argc) {
            return usage();
        }
        file = argv[i + 1];
        i += 2;
    }
    if (i >= argc) {
        return usage();
    }
    const char *cmd = argv[i++];
    int nargs = argc - i;
    char **args = argv + i;
    if (strcmp(cmd, "path") == 0) {
        if (nargs != 0) {
            return usage();
        }
        char path[4096];
        OvRc rc = OV_OK;
        if (file == nullptr) {
            rc = ovProfilePath(path, sizeof path);
        }
        if (rc != OV_OK) {
            return fail("path", rc);
        }
        printf("%s\n", file ? file : path);
        return EXIT_DONE;
    }
    if (strcmp(cmd, "list") != 0 && strcmp(cmd, "get") != 0 && strcmp(cmd, "set") != 0 &&
        strcmp(cmd, "setint") != 0 && strcmp(cmd, "delete") != 0) {
        return usage();
    }
    OvProfile *prf = nullptr;
    OvRc rc = ovProfileOpen(file, &prf);
    if (rc != OV_OK) {
        return fail("open", rc);
    }
    int code;
    if (strcmp(cmd, "list") == 0) {
        code = cmdList(prf, nargs, args);
    } else if (strcmp(cmd, "get") == 0) {
        code = cmdGet(prf, nargs, args);
    } else if (strcmp(cmd, "set") == 0) {
        code = cmdSet(prf, nargs, args, false);
    } else if (strcmp(cmd, "setint") == 0) {
        code = cmdSet(prf, nargs, args, true);
    } else {
        code = cmdDelete(prf, nargs, args);
    }
    ovProfileClose(prf);
    if (fflush(stdout) != 0) {
        code = EXIT_PROFILE;
    }
    return code;
}
