// Process-wide state of agentlib: the packet buffer (its bounded writer is
// inline in dpi_internal.h), the trace switch, and the allocation seam every
// record comes from.
#include "dpi_internal.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

unsigned char dpiPacketBuffer[DPI_PACKET_BUFFER_SIZE];
size_t dpiWritePos = 0;
int32_t dpiTraceLevel = 0;
int dpiFailAfter = -1;

namespace {

bool injectedFault() {
    if (dpiFailAfter < 0) {
        return false;
    }
    if (dpiFailAfter == 0) {
        dpiFailAfter = -1;
        return true;
    }
    dpiFailAfter--;
    return false;
}

}  // namespace

void dpiError(const char *format, ...) {
    fflush(stdout);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

void *dpiMalloc(size_t n) {
    return injectedFault() ? nullptr : malloc(n);
}

void *dpiCalloc(size_t n) {
    return injectedFault() ? nullptr : calloc(1, n);
}

extern "C" void DPIdebug(int level) {
    dpiTraceLevel = level;
}
