// Checking the launchers' words against their option lists.
#include "launchargs.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "orvane/cli.h"

// Walks a launcher's words once from left to right against the caller's option table and stops at
// the first bad one. No value is stored or handed back, so the launcher still has to read the
// words itself. The program search shares no state with this check and can be called before or
// after it.
extern "C" int dkLaunchCheckArgs(const char *name, const char *usage, int argc, char **argv,
                                 const DkLaunchOption *options, size_t count) {
    // -h is an option of the launchers (rows), so only --help asks for help.
    ovCliHelpVersion(argc, argv, name, usage, 0);
    const char *host = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *w = argv[i];
        if (w[0] != '-') {
            if (host != nullptr) {
                return ovCliUsageError(name, usage, "unexpected argument %s (the host is %s)", w, host);
            }
            host = w;
            continue;
        }
        const DkLaunchOption *o = nullptr;
        for (size_t k = 0; k < count; ++k) {
            if (strcmp(options[k].word, w) == 0) {
                o = &options[k];
                break;
            }
        }
        if (o == nullptr) {
            return ovCliUsageError(name, usage, "unknown option %s", w);
        }
        if (o->takesValue) {
            // A value may not begin with "-", so both a final "-p" and "-p -5" are errors when
            // "-p" takes a value.
            if (i + 1 >= argc || argv[i + 1][0] == '-') {
                return ovCliUsageError(name, usage, "option %s needs a value", w);
            }
            ++i;
        }
    }
    return 0;
}

extern "C" int dkLaunchFindProgram(const char *program) {
    if (program == nullptr || program[0] == '\0') {
        return 0;
    }
    if (strchr(program, '/') != nullptr) {
        return access(program, X_OK) == 0;
    }
    const char *path = getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The test includes the end of the string so that an empty last entry counts: for "/bin:"
    // start becomes 5, the full length, and one more pass tries ".".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (access((dir + "/" + program).c_str(), X_OK) == 0) {
            return 1;
        }
        start = end + 1;
    }
    return 0;
}
