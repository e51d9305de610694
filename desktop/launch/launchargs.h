// The command line of the terminal launchers (HOSTTERM.EXE, BLOCKTERM.EXE
// and their windowed twins): the words of an object's parameter string.
// Each launcher lists its options; this checks the words against the list
// before the launcher reads them, so a mistyped option is a usage error
// (exit 2) instead of being passed over in silence.
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One option: its whole word ("-p") and whether the next word is its value. */
typedef struct DkLaunchOption {
    const char *word;
    int takesValue;
} DkLaunchOption;

/* Answers --help (usage on standard output) and --version, exiting 0; then
 * checks argv[1..argc-1]: every word starting with "-" is one of the
 * options, a value option is followed by a word that does not start with
 * "-", and at most one other word (the host) is given. Returns 0 when the
 * words are good, else prints one line naming the bad word and the usage on
 * standard error and returns 2, the status to exit with. */
int dkLaunchCheckArgs(const char *name, const char *usage, int argc, char **argv, const DkLaunchOption *options,
                      size_t count);

/* Whether program (a path, or a name searched along PATH) can be executed. */
int dkLaunchFindProgram(const char *program);

#ifdef __cplusplus
}
#endif
