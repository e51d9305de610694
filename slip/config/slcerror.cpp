// The parser's error report: two lines on standard error naming the file,
// the position of the token at which the error was found, and the message.
#include <stdarg.h>

#include "slcprivate.h"

extern "C" {
FILE *slcReportStream = nullptr;
}

extern "C" int _slcError(const char *path, int line, int col, const char *fmt, ...) {
    FILE *out = slcReportStream ? slcReportStream : stderr;
    // Trace lines and listings written so far come first when both streams
    // go to the same place. Written with stdio directly, so a path of any
    // length is reported whole.
    fflush(stdout);
    fprintf(out, "SL-Config: Error Parsing File \"%s\"", path);
    if (line > 0 || col > 0) {
        fputs(" (", out);
        if (line > 0) {
            fprintf(out, "Line=%d", line);
        }
        if (line > 0 && col > 0) {
            fputs(", ", out);
        }
        if (col > 0) {
            fprintf(out, "Position=%d", col);
        }
        fputc(')', out);
    }
    fputs("\nSL-Config: ", out);
    va_list ap;
    va_start(ap, fmt);
    vfprintf(out, fmt, ap);
    va_end(ap);
    fputc('\n', out);
    return 1;
}
