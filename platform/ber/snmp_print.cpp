// Printing an element tree for diagnostics: one element a line, indented by
// depth, with the tag, the length and the first contents octets in hex.
#include "orvane/ber.h"

#include <stdio.h>

#include "wire.h"

namespace {
const char *const kClassName[4] = {"UNIV", "APPL", "CONT", "PRIV"};
const size_t kShownOctets = 32;

void printElement(const OvPe *pe, unsigned depth) {
    for (; pe != nullptr; pe = pe->next) {
        fprintf(stderr, "%*s[%s %u]%s len=%zu", static_cast<int>(depth * 2), "", kClassName[pe->cls & 3],
                pe->id, pe->constructed ? " {" : "", berContentSize(pe));
        if (!pe->constructed) {
            for (size_t i = 0; i < pe->len && i < kShownOctets; i++) {
                fprintf(stderr, "%s%02x", i == 0 ? " " : "", pe->data[i]);
            }
            fprintf(stderr, "%s\n", pe->len > kShownOctets ? " ..." : "");
        } else {
            fputc('\n', stderr);
            printElement(pe->child, depth + 1);
            fprintf(stderr, "%*s}\n", static_cast<int>(depth * 2), "");
        }
    }
}
}  // namespace

extern "C" void print_SNMP_Message(const OvPe *pe) { printElement(pe, 0); }
