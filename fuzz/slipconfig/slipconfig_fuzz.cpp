// Feeds arbitrary bytes to the SLIP configuration parser as the contents of a
// file, read from memory, and checks what any parse must leave behind: a
// result of 0 or 1 and records that hold only values their parameters allow.
// Odd-sized inputs run with the trace on. Reports and traces go to /dev/null.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "slcprivate.h"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

void checkList(const SlcInterface *list) {
    int n = 0;
    for (const SlcInterface *r = list; r != nullptr; r = r->next) {
        n++;
        check(strcmp(r->name, "sl0") == 0);
        check(r->device != nullptr && strlen(r->device) <= SLC_TOKEN_MAX);
        check(r->mtu >= 64 && r->mtu <= 2048);
        check(r->queuesize >= 4 && r->queuesize <= 52);
        check(r->fastqueuesize >= 4 && r->fastqueuesize <= 52);
        check(r->fastqueue == 0 || r->fastqueue == 1);
        check(r->compression >= 0 && r->compression <= 2);
        check(r->attachcmd == nullptr || strlen(r->attachcmd) <= SLC_TOKEN_MAX);
        check(r->attachparms == nullptr || strlen(r->attachparms) <= SLC_TOKEN_MAX);
    }
    check(n <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    freopen("/dev/null", "w", stdout);
    slcReportStream = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // fmemopen wants a writable, non-empty buffer; an empty input reads as
    // an empty file.
    static char buf[1 << 20];
    if (size > sizeof buf) {
        return 0;
    }
    memcpy(buf, data, size);
    FILE *f = size ? fmemopen(buf, size, "rb") : fopen("/dev/null", "rb");
    if (f == nullptr) {
        return 0;
    }
    slcDebug = static_cast<int>(size & 1);
    SlcInterface *list = nullptr;
    int rc = _slcParseOpen(f, "fuzz.cfg", &list);
    fclose(f);
    check(rc == 0 || rc == 1);
    checkList(list);
    slcFree(&list);
    check(list == nullptr);
    slcDebug = 0;
    return 0;
}
