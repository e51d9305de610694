// The three printers of the report: a columnar row, a labelled row and one
// labelled scalar. Each reads the variable table in entry order and empties
// it when done. An entry that holds no value prints as an empty text, and a
// column the answer carried no binding for prints nothing.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mibscan.h"

namespace {
enum Form { COLUMNAR, LABELLED };

void printValue(unsigned i, Form form) {
    const void *v = snmp_vars.value[i];
    const char *text = v != nullptr ? static_cast<const char *>(v) : "";
    int type = v != nullptr ? snmp_vars.type[i] : static_cast<int>(SNMP_SYNTAX_EMPTY);
    uint32_t u = 0;
    if (type == SNMP_SYNTAX_NUMBER || type == SNMP_SYNTAX_ADDRESS || type == SNMP_SYNTAX_COUNTER ||
        type == SNMP_SYNTAX_GAUGE || type == SNMP_SYNTAX_TICKS) {
        memcpy(&u, v, sizeof u);  // the numeric types are stored as four octets
    }
    switch (type) {
    case SNMP_SYNTAX_NUMBER:
        printf(form == COLUMNAR ? " %4ld" : " %ld", static_cast<long>(static_cast<int32_t>(u)));
        break;
    case SNMP_SYNTAX_COUNTER:
    case SNMP_SYNTAX_GAUGE:
    case SNMP_SYNTAX_TICKS:
        printf(form == COLUMNAR ? " %4lu" : " %lu", static_cast<unsigned long>(u));
        break;
    case SNMP_SYNTAX_ADDRESS: {
        char dotted[16];
        snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", (u >> 24) & 0xFFu, (u >> 16) & 0xFFu, (u >> 8) & 0xFFu,
                 u & 0xFFu);
        printf(form == COLUMNAR ? " %15s" : " %s", dotted);
        break;
    }
    default:  // strings, physical addresses, identifiers, NULL
        printf(form == COLUMNAR ? " %8s" : " %s", text);
        break;
    }
}
}  // namespace

void print_table_row(int columns) {
    for (int c = 0; c < columns && c < snmp_vars.count; c++) {
        printValue(static_cast<unsigned>(c), COLUMNAR);
    }
    printf("\n");
    clear_SNMP_vars();
}

void print_labelled_row(int columns, const char *const *labels, int labelCount) {
    if (snmp_vars.count == 0) {
        printf("table empty\n");
    }
    for (int c = 0; c < columns && c < snmp_vars.count; c++) {
        const char *name = snmp_vars.name[c];
        if (name == nullptr) {
            continue;
        }
        char *end = nullptr;
        long j = strtol(name, &end, 10);
        if (end != name && j >= 1 && j <= labelCount) {
            printf("\n%s ", labels[j - 1]);
            printValue(static_cast<unsigned>(c), LABELLED);
        }
    }
    clear_SNMP_vars();
}

void print_SNMP_var(const char *label) {
    printf("%s ", label);
    if (snmp_vars.count == 0) {
        printf("\n");
    } else {
        printValue(snmp_vars.count - 1u, LABELLED);
        printf("\n");
    }
    clear_SNMP_vars();
}
