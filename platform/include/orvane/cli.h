// Command-line conventions shared by the kit's own commands.
//
// Every command the kit adds (profile, spooler, dkshell, the daemons and
// launchers) answers -h/--help with its usage on standard output and exit 0,
// --version with one line and exit 0, and a bad command line with one line
// naming the problem plus the usage on standard error and exit 2.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Exit status of a usage error. */
#define OV_CLI_USAGE 2

/* Looks at the arguments before "--" (argv[1..argc-1]): "-h" or "--help"
 * prints usage (the whole text, ending in a newline) on standard output,
 * "--version" prints "NAME (Orvane network kit) VERSION"; both then exit 0.
 * Returns when neither is present. Commands that use -h for something else
 * pass helpShort = 0 and get only --help. */
void ovCliHelpVersion(int argc, char **argv, const char *name, const char *usage, int helpShort);

/* Prints "NAME: <message>" and the usage on standard error; returns
 * OV_CLI_USAGE for the caller to exit with. */
int ovCliUsageError(const char *name, const char *usage, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* Prints "NAME: <message>" on standard error and exits 1: for a command
 * whose failure leaves nothing to clean up. */
__attribute__((noreturn, format(printf, 2, 3)))
void ovCliFail(const char *name, const char *fmt, ...);

/* For getopt with an option string starting with ':' (and opterr = 0): turns
 * its '?' (unknown option) or ':' (missing argument) into a usage error
 * naming the option; returns OV_CLI_USAGE. */
int ovCliOptionError(const char *name, const char *usage, char **argv, int getoptResult);

/* The kit's version text ("0.1"). */
const char *ovCliVersion(void);

#ifdef __cplusplus
}
#endif
