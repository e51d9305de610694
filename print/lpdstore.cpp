// The LPDDATA image of a port record, field by field.
//
// The in-memory record holds pointers, so it is never copied as a block: a
// read-only table names each text field's place in both forms, and Flags is
// written with an explicit little-endian helper.
#include <stddef.h>
#include <string.h>

#include "lpdstore.h"
#include "orvane/byteorder.h"

// The text fields and Flags lie at the same offsets in memory as in the
// image; only the text references differ (pointers here, zero slots there).
static_assert(offsetof(LPDPORT, PortName) == LPD_OFF_PORTNAME);
static_assert(offsetof(LPDPORT, Server) == LPD_OFF_SERVER);
static_assert(offsetof(LPDPORT, Printer) == LPD_OFF_PRINTER);
static_assert(offsetof(LPDPORT, Source) == LPD_OFF_SOURCE);
static_assert(offsetof(LPDPORT, User) == LPD_OFF_USER);
static_assert(offsetof(LPDPORT, MailTo) == LPD_OFF_MAILTO);
static_assert(offsetof(LPDPORT, Class) == LPD_OFF_CLASS);
static_assert(offsetof(LPDPORT, DataFilter) == LPD_OFF_DATAFILTER);
static_assert(offsetof(LPDPORT, Flags) == LPD_OFF_FLAGS);
static_assert(LPD_OFF_FLAGS == 656 && LPD_OFF_CONTROLFILE == 660 && LPD_OFF_NPARAMPREFIX == 672);
static_assert(LPD_RECORD_SIZE == 676);

namespace {
struct TextField {
    size_t offset;  // in the image and in the record
    size_t size;
};

const TextField kTextFields[] = {
    {LPD_OFF_PORTNAME, LPD_PORTNAME_SIZE}, {LPD_OFF_SERVER, LPD_SERVER_SIZE},
    {LPD_OFF_PRINTER, LPD_PRINTER_SIZE},   {LPD_OFF_SOURCE, LPD_SOURCE_SIZE},
    {LPD_OFF_USER, LPD_USER_SIZE},         {LPD_OFF_MAILTO, LPD_MAILTO_SIZE},
    {LPD_OFF_CLASS, LPD_CLASS_SIZE},       {LPD_OFF_DATAFILTER, LPD_DATAFILTER_SIZE},
};
}  // namespace

extern "C" void LpdRecordToImage(const LPDPORT *rec, uint8_t out[LPD_RECORD_SIZE]) {
    memset(out, 0, LPD_RECORD_SIZE);
    const char *base = (const char *)rec;
    for (const TextField &f : kTextFields) {
        // The rest of the field stays zero, so the text always ends in it.
        size_t len = strnlen(base + f.offset, f.size - 1);
        memcpy(out + f.offset, base + f.offset, len);
    }
    ovPutLe32(out + LPD_OFF_FLAGS, rec->Flags);
}

extern "C" void LpdRecordFromImage(const uint8_t *image, size_t size, PLPDPORT rec) {
    if (size > LPD_RECORD_SIZE) {
        size = LPD_RECORD_SIZE;
    }
    char *base = (char *)rec;
    for (const TextField &f : kTextFields) {
        if (f.offset < size) {
            size_t n = size - f.offset < f.size ? size - f.offset : f.size;
            memcpy(base + f.offset, image + f.offset, n);
        }
        base[f.offset + f.size - 1] = '\0';
    }
    if (size >= LPD_OFF_FLAGS + 4) {
        rec->Flags = ovGetLe32(image + LPD_OFF_FLAGS);
    }
}
