// confview: checks a SLIP configuration file and prints every interface it
// defines, field by field. "-d" as the last of two or more arguments turns on
// the parser's trace. Exit code 1 only when the usage text is shown; a file
// that cannot be parsed still ends with 0 after "(Error parsing file)".
// "--check FILE" prints only the parser's report and exits 1 when FILE does
// not parse, for scripts.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "orvane/cli.h"
#include "slipconfig.h"

namespace {

// Standard output's buffer when it is not a terminal: the trace writes a
// line per token, and fewer, larger writes cost less. A terminal keeps its
// line buffering. Error reports flush standard output first, so the order
// of the two streams does not change.
char outBuffer[64 * 1024];

const char kProg[] = "confview";

// The answer to -h and --help.
const char kHelp[] =
    "usage: confview FILE [ARGUMENT ...] [-d]\n"
    "       confview --check FILE\n"
    "Prints every interface that the SLIP configuration FILE defines. With -d as\n"
    "the last of two or more arguments the parser's trace comes first. Exit code\n"
    "0 whether or not FILE parses (1 for the usage text of \"?\").\n"
    "  --check FILE  print nothing but the parser's report; exit 1 when FILE\n"
    "                does not parse, 0 when it does\n"
    "  -h, --help    this text; --version  the version\n"
    "A file whose name is one of these options: write it as ./NAME. See confview(1).\n";

// confview --check FILE: the parse alone, its result as the exit code.
int check(int argc, char **argv) {
    if (argc != 3) {
        return ovCliUsageError(kProg, kHelp, "--check takes one file name");
    }
    const char *path = argv[2];
    SlcInterface *list = nullptr;
    const int rc = slcParse(path, &list) == 0 ? 0 : 1;
    slcFree(&list);
    // A file that cannot be read gets no report from the parser: say why.
    FILE *f = rc != 0 ? fopen(path, "rb") : nullptr;
    if (rc != 0 && f == nullptr) {
        fprintf(stderr, "%s: cannot open %s: %s\n", kProg, path, strerror(errno));
    } else if (f != nullptr) {
        if (getc(f) == EOF && ferror(f)) {
            fprintf(stderr, "%s: cannot read %s: %s\n", kProg, path, strerror(errno));
        }
        fclose(f);
    }
    return rc;
}

void usage(const char *program) {
    printf("CONFVIEW: Tessel Version 2.0 \n");
    printf("Usage: %s filename\n", program);
}

const char *orNone(const char *s) {
    return s ? s : "(None)";
}

void printInterface(const SlcInterface *r) {
    printf("  INTERFACE:\n");
    printf("    Name = %s\n", r->name);
    printf("    Device = %s\n", orNone(r->device));
    printf("    MTU = %d\n", r->mtu);
    printf("    RTT (rtt,var,min) = %d, %d, %d\n", r->rtt, r->rttvar, r->rttmin);
    printf("    Pipe (send, recv) = %d, %d\n", r->sendpipe, r->recvpipe);
    printf("    SSThresh = %d\n", r->ssthresh);
    printf("    MaxQueue = %d\n", r->queuesize);
    printf("    MaxFastQ = %d\n", r->fastqueuesize);
    printf("    UseFastQ = %d\n", static_cast<int>(r->fastqueue));
    printf("    Compression = %d\n", static_cast<int>(r->compression));
    printf("    Attachcmd = '%s'\n", orNone(r->attachcmd));
    printf("    Attachparms = '%s'\n", orNone(r->attachparms));
}

}  // namespace

int main(int argc, char **argv) {
    if (!isatty(STDOUT_FILENO)) {
        setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    }
    // Only the place of the file name holds an option.
    ovCliHelpVersion(argc > 2 ? 2 : argc, argv, kProg, kHelp, 1);
    if (argc >= 2 && strcmp(argv[1], "--check") == 0) {
        return check(argc, argv);
    }
    const char *program = argc > 0 ? argv[0] : "confview";
    if (argc < 2 || (argc == 2 && argv[1][0] == '?')) {
        usage(program);
        return 1;
    }
    if (argc > 2 && strcmp(argv[argc - 1], "-d") == 0) {
        slcDebug = 1;
    }
    printf("Parsing file:\n");
    SlcInterface *list = nullptr;
    if (slcParse(argv[1], &list) == 1) {
        printf("\n(Error parsing file)\n");
    } else {
        for (const SlcInterface *r = list; r != nullptr; r = r->next) {
            printInterface(r);
        }
    }
    // The listing is complete: release the list without adding trace lines.
    slcDebug = 0;
    slcFree(&list);
    return 0;
}
