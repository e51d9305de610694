// jobrelayd's failure texts: one table of every text a failed job can
// carry, each with its code, and the one formatter that writes them.
#include <stdarg.h>
#include <stdio.h>

#include "relayd.h"

namespace {
struct RelayTextEntry {
    RelayText which;     // the entry's own index, checked below
    uint32_t code;
    // Its conversions must match, in order and type, the arguments listed beside the text's name
    // in RelayText.
    const char *format;  // the sentence after "NNN: "
};

// In the order of RelayText.
constexpr RelayTextEntry kTexts[] = {
    {TEXT_NO_SERVER, RELAY_NO_SERVER, "No LPD server is set for port %s."},
    {TEXT_UNKNOWN_HOST, RELAY_UNKNOWN_HOST, "LPD server %s is unknown."},
    {TEXT_CONNECT, RELAY_CONNECT, "Cannot connect to LPD server %s port %s: %s."},
    {TEXT_QUEUE_REFUSED, RELAY_QUEUE_REFUSED, "LPD server %s refused print queue %s."},
    {TEXT_CONTROL_REFUSED, RELAY_CONTROL_REFUSED, "LPD server %s refused the control file."},
    {TEXT_DATA_REFUSED, RELAY_DATA_REFUSED, "LPD server %s refused the data file."},
    {TEXT_LOST, RELAY_LOST, "The connection to LPD server %s broke or timed out."},
    {TEXT_NOT_KEPT, RELAY_DATA, "JOBRELAYD could not keep the job's data."},
    {TEXT_NO_SETTINGS, RELAY_DATA, "JOBRELAYD could not read the settings of %s."},
    {TEXT_WRONG_SIZE, RELAY_DATA, "The job's data (%llu octets) was not the size its spooler announced (%llu octets)."},
    {TEXT_STOPPED_READING, RELAY_STOPPING, "JOBRELAYD stopped before the job was complete."},
    {TEXT_STOPPED_SENDING, RELAY_STOPPING, "JOBRELAYD stopped before the job was delivered."},
    {TEXT_STALLED, RELAY_STALLED, "LPD server %s neither took data nor answered for %ld seconds."},
    {TEXT_TOO_SLOW, RELAY_TOO_SLOW, "LPD server %s took the job's data slower than %u KiB/s for %ld seconds."},
};
// The array's length comes from its entries, so a text added to the enum but not here stops the
// build.
static_assert(sizeof kTexts / sizeof kTexts[0] == TEXT_COUNT, "one entry per RelayText");

// Runs at compile time. If the entries of TEXT_LOST (6) and TEXT_NOT_KEPT (7) changed places, i =
// 6 would find 7 and the build would fail.
constexpr bool inOrder() {
    for (int i = 0; i < TEXT_COUNT; ++i) {
        if (kTexts[i].which != i) {
            return false;
        }
    }
    return true;
}
static_assert(inOrder(), "kTexts in the order of RelayText");
}  // namespace

// which must be below TEXT_COUNT, as it indexes the table unchecked. The compiler cannot check the
// arguments against the format, so a wrong type shows only at run time.
uint32_t relaySay(char text[RELAY_TEXT_SIZE], RelayText which, ...) {
    const RelayTextEntry &e = kTexts[which];
    // n is the prefix's length: "704: " gives 5, which leaves 507 octets for the sentence and its
    // null.
    int n = snprintf(text, RELAY_TEXT_SIZE, "%u: ", e.code);
    va_list ap;
    va_start(ap, which);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Starts on the prefix's null, joining the two parts; a long host name cuts the sentence
    // short, still null-terminated.
    vsnprintf(text + n, RELAY_TEXT_SIZE - static_cast<size_t>(n), e.format, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    return e.code;
}
