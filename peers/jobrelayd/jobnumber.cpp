// LPD job numbers that go on across restarts: the next number lives in a
// small file of the runtime directory, read and advanced under a lock on
// the file, so the daemons of every port and a daemon started after a
// killed one draw from one sequence. A server still holds a job by its
// number for a while; numbers that came back after a restart or made the
// rounds too soon were refused as duplicates.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "orvane/byteorder.h"
#include "orvane/names.h"
#include "relayd.h"

namespace {
const char kCounterName[] = "JOBNUMBER";  // object file "jobrelayd.jobnumber"
constexpr uint32_t kNumbers = 1000;       // LPD job numbers are three digits
constexpr size_t kCounterSize = 4;        // the next number, little-endian
}  // namespace

uint32_t jobNumberNext(void) {
    // Without the file (no runtime directory) numbers still differ from a
    // restarted daemon's most of the time.
    uint32_t number = static_cast<uint32_t>(getpid()) % kNumbers;
    char path[OV_MAX_PATH];
    int fd = -1;
    if (ovObjectPath("jobrelayd", kCounterName, path, sizeof path) != OV_OK ||
        ovObjectFileOpen(path, O_RDWR | O_CREAT, 0600, 0, &fd) != OV_OK) {
        static std::atomic<uint32_t> fallback{number};
        return fallback.fetch_add(1) % kNumbers;
    }
    // Octet 0 is the counter's lock, waited for as the platform waits for
    // an object's gate: a stopped holder costs a bounded wait, then this
    // job takes a number of its own.
    if (ovObjectLockOctet(fd, 0, F_WRLCK, 1) == 0) {
        uint8_t raw[kCounterSize];
        if (pread(fd, raw, sizeof raw, 0) == static_cast<ssize_t>(sizeof raw)) {
            number = ovGetLe32(raw) % kNumbers;
        }
        ovPutLe32(raw, (number + 1) % kNumbers);
        // A write that fails leaves the old count: the number repeats once.
        (void)!pwrite(fd, raw, sizeof raw, 0);
        ovObjectLockOctet(fd, 0, F_UNLCK, 0);
    }
    close(fd);
    return number;
}
