// The port number inside a port's name, shared by the driver and the relay
// daemon: both find the port's entry of the result table by it.
#include <stdint.h>
#include <string.h>

#include "handoff.h"

extern "C" uint32_t PortNameToIndex(const char *portName) {
    if (portName == nullptr) {
        return 0;
    }
    size_t end = strlen(portName);
    size_t start = end;
    while (start > 0 && portName[start - 1] >= '0' && portName[start - 1] <= '9') {
        --start;
    }
    uint64_t n = 0;
    for (size_t i = start; i < end; ++i) {
        n = n * 10 + static_cast<uint64_t>(portName[i] - '0');
        if (n > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    return static_cast<uint32_t>(n);
}
