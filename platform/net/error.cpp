// The one-line report of the last socket error.
#include "orvane/net.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

extern "C" void ovNetPrintError(const char *prefix) {
    const int saved = errno;
    fprintf(stderr, "%s: %s \n", prefix != nullptr ? prefix : "", strerror(saved));
    errno = saved;
}
