// Process-wide state of agentlib: the packet buffer with its bounded writer,
// the trace switch, and the allocation seam every record comes from.
#include "dpi_internal.h"

#include <stdlib.h>
#include <string.h>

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

void *dpiMalloc(size_t n) {
    return injectedFault() ? nullptr : malloc(n);
}

void *dpiCalloc(size_t n) {
    return injectedFault() ? nullptr : calloc(1, n);
}

int dpiPut(const void *data, size_t n) {
    if (n > sizeof dpiPacketBuffer - dpiWritePos) {
        return -1;
    }
    if (n > 0) {
        memcpy(dpiPacketBuffer + dpiWritePos, data, n);
        dpiWritePos += n;
    }
    return 0;
}

int dpiPutByte(unsigned int octet) {
    const unsigned char b = (unsigned char)octet;
    return dpiPut(&b, 1);
}

int dpiPutU16(uint32_t v) {
    const unsigned char b[2] = {(unsigned char)(v >> 8), (unsigned char)v};
    return dpiPut(b, 2);
}

int dpiPutU32(uint32_t v) {
    const unsigned char b[4] = {(unsigned char)(v >> 24), (unsigned char)(v >> 16),
                                (unsigned char)(v >> 8), (unsigned char)v};
    return dpiPut(b, 4);
}

int dpiPutText(const char *text) {
    return dpiPut(text, strlen(text) + 1);
}

extern "C" void DPIdebug(int level) {
    dpiTraceLevel = level;
}
