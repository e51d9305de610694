// The kit's command-line conventions: help, version and usage errors.
#include "orvane/cli.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef OV_KIT_VERSION
#define OV_KIT_VERSION "0.0"
#endif

extern "C" const char *ovCliVersion(void) { return OV_KIT_VERSION; }

extern "C" void ovCliHelpVersion(int argc, char **argv, const char *name, const char *usage, int helpShort) {
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (strcmp(a, "--") == 0) {
            return;
        }
        if (strcmp(a, "--help") == 0 || (helpShort && strcmp(a, "-h") == 0)) {
            fputs(usage, stdout);
            exit(fflush(stdout) == 0 ? 0 : 1);
        }
        if (strcmp(a, "--version") == 0) {
            printf("%s (Orvane network kit) %s\n", name, OV_KIT_VERSION);
            exit(fflush(stdout) == 0 ? 0 : 1);
        }
    }
}

namespace {
// "NAME: <message>" and a newline on standard error.
void say(const char *name, const char *fmt, va_list ap) {
    fprintf(stderr, "%s: ", name);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
}
}  // namespace

extern "C" int ovCliUsageError(const char *name, const char *usage, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    say(name, fmt, ap);
    va_end(ap);
    fputs(usage, stderr);
    return OV_CLI_USAGE;
}

extern "C" void ovCliFail(const char *name, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    say(name, fmt, ap);
    va_end(ap);
    exit(1);
}

extern "C" int ovCliOptionError(const char *name, const char *usage, char **argv, int getoptResult) {
    if (getoptResult == ':') {
        return ovCliUsageError(name, usage, "option -%c needs an argument", optopt);
    }
    // A long option ("--foo") reaches getopt as the option character '-',
    // and getopt is still inside that word; getopt_long gives 0 and has
    // passed it.
    if (optopt == '-' || optopt == 0) {
        bool inside = optopt == '-' && argv[optind] != nullptr && strncmp(argv[optind], "--", 2) == 0;
        const char *word = inside ? argv[optind] : optind > 0 ? argv[optind - 1] : "?";
        return ovCliUsageError(name, usage, "unknown option %s", word);
    }
    return ovCliUsageError(name, usage, "unknown option -%c", optopt);
}
