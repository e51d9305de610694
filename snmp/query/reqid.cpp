// Request-ids from the counter that reqrelayd keeps in shared memory.
//
// The segment's first four octets hold the next request-id, a signed 32-bit
// little-endian number; every user holds the semaphore while it reads the
// value and writes back the value plus one, so no two requests repeat an id.
#include <stdio.h>
#include <stdlib.h>

#include "mibscan.h"
#include "orvane/byteorder.h"
#include "orvane/sem.h"
#include "orvane/shm.h"

namespace {
const char kSegmentName[] = "\\SHAREMEM\\SNMPREQ";
const char kSemName[] = "\\SEM\\SNMP\\REQ";
const size_t kCounterSize = 4;

unsigned char *gCounter = nullptr;
OvHsem gSem = 0;
}  // namespace

void open_SNMP_reqid(void) {
    void *base = nullptr;
    size_t size = 0;
    if (ovShmOpen(kSegmentName, &base, &size) != OV_OK || size < kCounterSize) {
        printf("Could not allocate shared segment - reqrelayd not running\n");
        exit(1);
    }
    gCounter = static_cast<unsigned char *>(base);
    if (ovMutexOpen(kSemName, &gSem) != OV_OK) {
        printf("Could not create a snmp_req semaphore\n");
        exit(1);
    }
}

int32_t next_SNMP_reqid(void) {
    // A holder that died leaves the semaphore to us: the counter itself is
    // one aligned word and never half-written, so carrying on is safe.
    OvRc rc = ovMutexRequest(gSem, OV_WAIT_FOREVER);
    uint32_t id = ovGetLe32(gCounter);
    ovPutLe32(gCounter, id + 1);
    if (rc == OV_OK || rc == OV_ERROR_OWNER_DIED) {
        ovMutexRelease(gSem);
    }
    return static_cast<int32_t>(id);
}
