// Private interface of agentlib: the process-wide state and the steps the
// exported builders and the parser share.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "agentlib.h"
#include "orvane/byteorder.h"

// ---- state.cpp: process-wide state ----------------------------------------

// The packet buffer and its write position; builds write only through
// dpiPut/dpiPutByte, which refuse to go past the buffer's end.
extern unsigned char dpiPacketBuffer[DPI_PACKET_BUFFER_SIZE];
extern size_t dpiWritePos;
// The trace switch that DPIdebug sets.
extern int32_t dpiTraceLevel;

// Prints a one-line diagnostic to standard error. Trace lines still waiting
// in standard output's buffer go out first, so the two streams keep the order
// in which the lines were made when they end up in the same place.
void dpiError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Every record, text and value block comes from these (released with free).
// dpiFailAfter is a fault-injection hook for the tests: while it is >= 0,
// that many more allocations succeed, the next one fails and the hook
// returns to -1 (off).
void *dpiMalloc(size_t n);
void *dpiCalloc(size_t n);  // n zero-filled octets
extern int dpiFailAfter;

// Appends n octets at the write position. Returns 0, or -1 (nothing written)
// when they would not fit the buffer. Inline: the encoder calls these for
// every field.
inline int dpiPut(const void *data, size_t n) {
    if (n > sizeof dpiPacketBuffer - dpiWritePos) {
        return -1;
    }
    if (n > 0) {
        memcpy(dpiPacketBuffer + dpiWritePos, data, n);
        dpiWritePos += n;
    }
    return 0;
}
inline int dpiPutByte(unsigned int octet) {
    if (dpiWritePos >= sizeof dpiPacketBuffer) {
        return -1;
    }
    dpiPacketBuffer[dpiWritePos++] = (unsigned char)octet;
    return 0;
}
inline int dpiPutU32(uint32_t v) {
    unsigned char b[4];
    ovPutBe32(b, v);
    return dpiPut(b, 4);
}
// Appends a text with its NUL.
inline int dpiPutText(const char *text) { return dpiPut(text, strlen(text) + 1); }

// ---- records.cpp: record creation and release --------------------------------

// Header creation shared by every builder: zero-filled, version 2.1 release 1,
// in place (a header on the stack) or on the heap (NULL when memory runs out).
void dpiInitHeader(snmp_dpi_hdr *hdr, int packet_type);
snmp_dpi_hdr *dpiNewHeader(int packet_type);
// Heap copy of a text; NULL for a NULL text or when memory runs out.
char *dpiCopyText(const char *text);
// Frees a whole var-bind chain (object identifier, value, node, following next).
void dpiFreeList(snmp_dpi_set_packet *list);
// True for the nine value-type codes (the whole argument is compared).
bool dpiKnownType(int type);
// A new var bind as mkDPIset/mkDPIlist make it; op names the caller in its
// messages. NULL on failure.
snmp_dpi_set_packet *dpiNewVarBind(const char *op, const char *object_id, int type, int value_len,
                                   const void *value);

// ---- encode.cpp: the encoder -------------------------------------------------

// Encodes a header and its body into the packet buffer; the buffer or NULL.
extern "C" unsigned char *cDPIpacket(snmp_dpi_hdr *hdr);
// Appends a var-bind list at the write position. 0 on success, -1 on failure.
extern "C" int cDPIset(snmp_dpi_set_packet *list);

// ---- build.cpp ---------------------------------------------------------------

// Builds a packet that carries an object identifier (GET, GET_NEXT, SET,
// REGISTER). The packet or NULL.
extern "C" unsigned char *mkMIBquery(int packet_type, const char *object_id, const char *group_id,
                                     int type, int value_len, const void *value);

// ---- parse.cpp ---------------------------------------------------------------

// Parses a packet held in `size` readable octets at packet; reads no more than
// min(size, 2 + stated length). pDPIpacket is this with size = 2 + stated length.
snmp_dpi_hdr *dpiParse(const unsigned char *packet, size_t size);
