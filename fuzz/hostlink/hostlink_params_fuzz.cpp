// libFuzzer target: arbitrary text as a Telnet object's parameter string.
// Reading must keep every field terminated inside its size; the string built
// back must fit its buffer and read back to the same settings.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "hostlink_internal.h"

namespace {

void checkTerminated(const char *field, size_t size) {
    if (memchr(field, '\0', size) == nullptr) {
        abort();
    }
}

void checkFields(const TelnetData &t) {
    checkTerminated(t.host, sizeof t.host);
    checkTerminated(t.termType, sizeof t.termType);
    checkTerminated(t.port, sizeof t.port);
    checkTerminated(t.codePage, sizeof t.codePage);
    checkTerminated(t.configFile, sizeof t.configFile);
    checkTerminated(t.logFile, sizeof t.logFile);
    checkTerminated(t.traceFile, sizeof t.traceFile);
    checkTerminated(t.environment, sizeof t.environment);
}

// Same settings: texts up to their NUL (a shorter value written over a
// longer one leaves bytes behind it), numbers exactly.
bool sameSettings(const TelnetData &a, const TelnetData &b) {
    return strcmp(a.host, b.host) == 0 && strcmp(a.port, b.port) == 0 && strcmp(a.codePage, b.codePage) == 0 &&
           strcmp(a.configFile, b.configFile) == 0 && strcmp(a.logFile, b.logFile) == 0 &&
           strcmp(a.traceFile, b.traceFile) == 0 && strcmp(a.environment, b.environment) == 0 &&
           a.rows == b.rows && a.cols == b.cols && a.keyboard == b.keyboard && a.sessionType == b.sessionType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string params(reinterpret_cast<const char *>(data), size);
    TelnetData t = {};
    t.validSize = sizeof t;
    tnParseParameters(&t, params.c_str());
    checkFields(t);
    char out[TN_PARAMS_SIZE];
    size_t n = tnBuildParameters(&t, out, sizeof out);
    if (n >= sizeof out || strlen(out) != n) {
        abort();
    }
    TelnetData back = {};
    back.validSize = sizeof back;
    tnParseParameters(&back, out);
    // The terminal type is never written, and 25 x 80 is the size left out.
    if (t.rows == 25 && t.cols == 80) {
        back.rows = 25;
        back.cols = 80;
    }
    if (!sameSettings(t, back)) {
        abort();
    }
    return 0;
}
