// The stored form of LPDPORT: the 676-octet "LPDDATA" value.
//
// The value is the record's fields in order, texts NUL-terminated within
// their fields, Flags a 32-bit little-endian number, then four 32-bit slots
// where the record holds its text references; the slots are written as zero
// and ignored on reading, because the texts are stored under keys of their
// own.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "lpdport.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LPD_OFF_PORTNAME = 0,
    LPD_OFF_SERVER = LPD_OFF_PORTNAME + LPD_PORTNAME_SIZE,       /* 16 */
    LPD_OFF_PRINTER = LPD_OFF_SERVER + LPD_SERVER_SIZE,          /* 144 */
    LPD_OFF_SOURCE = LPD_OFF_PRINTER + LPD_PRINTER_SIZE,         /* 272 */
    LPD_OFF_USER = LPD_OFF_SOURCE + LPD_SOURCE_SIZE,             /* 304 */
    LPD_OFF_MAILTO = LPD_OFF_USER + LPD_USER_SIZE,               /* 336 */
    LPD_OFF_CLASS = LPD_OFF_MAILTO + LPD_MAILTO_SIZE,            /* 368 */
    LPD_OFF_DATAFILTER = LPD_OFF_CLASS + LPD_CLASS_SIZE,         /* 400 */
    LPD_OFF_FLAGS = LPD_OFF_DATAFILTER + LPD_DATAFILTER_SIZE,    /* 656 */
    LPD_OFF_CONTROLFILE = LPD_OFF_FLAGS + 4,                     /* 660 */
    LPD_OFF_SPARAMPREFIX = LPD_OFF_CONTROLFILE + 4,              /* 664 */
    LPD_OFF_QPARAMPREFIX = LPD_OFF_SPARAMPREFIX + 4,             /* 668 */
    LPD_OFF_NPARAMPREFIX = LPD_OFF_QPARAMPREFIX + 4,             /* 672 */
    LPD_RECORD_SIZE = LPD_OFF_NPARAMPREFIX + 4                   /* 676 */
};

/* Writes the record's image into out (LPD_RECORD_SIZE octets). A text that
 * fills its whole field is cut so that the field still ends in a NUL. */
void LpdRecordToImage(const LPDPORT *rec, uint8_t out[LPD_RECORD_SIZE]);

/* Reads the first size octets of an image (at most LPD_RECORD_SIZE) into the
 * record's fixed fields; fields beyond size keep what they held. Every text
 * field ends in a NUL afterwards. The four text references are not touched. */
void LpdRecordFromImage(const uint8_t *image, size_t size, PLPDPORT rec);

#ifdef __cplusplus
}
#endif
