// The variable table and the answered-name list: storing one answer.
//
// Capacities are fixed (30 answered names of 511 characters, 512 octets of
// one string, 4096 entries). What does not fit is cut at the capacity, never
// written past it: a binding after the 30th of one answer is dropped, a
// longer name or string is shortened.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mibscan.h"

SnmpVarTable snmp_vars;
SnmpAnswered snmp_answered;

namespace {
int gPrefix = 1;

const char *const kPhysAddrColumns[] = {
    "1.3.6.1.2.1.2.2.1.6",   // ifPhysAddress
    "1.3.6.1.2.1.4.22.1.2",  // ipNetToMediaPhysAddress
    "1.3.6.1.2.1.3.1.1.2",   // atPhysAddress
};
const size_t kPhysOctets = 6;
const size_t kPhysText = 2 * kPhysOctets;

bool isPhysAddress(const char *name) {
    for (const char *col : kPhysAddrColumns) {
        if (strncmp(name, col, strlen(col)) == 0) {
            return true;
        }
    }
    return false;
}

// Twelve hex digits for the first six octets. A shorter address shows the
// octets it has, padded with blanks to the same width; an empty one is all
// blanks.
void physText(char out[kPhysText + 1], const unsigned char *octets, size_t len) {
    memset(out, ' ', kPhysText);
    out[kPhysText] = '\0';
    for (size_t i = 0; i < len && i < kPhysOctets; i++) {
        snprintf(out + 2 * i, 3, "%.2x", octets[i]);
    }
    if (len < kPhysOctets) {
        out[2 * len] = ' ';  // where the last snprintf left its NUL
    }
}

// Copies src into dst of `size` octets, cut to fit, NUL-ended; returns the
// length copied.
size_t copyText(char *dst, size_t size, const char *src) {
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}

[[noreturn]] void outOfMemory() {
    printf("save_SNMP_var could not malloc\n");
    exit(1);
}

void *mustAlloc(size_t n) {
    void *p = malloc(n);
    if (p == nullptr) {
        outOfMemory();
    }
    return p;
}
}  // namespace

void set_SNMP_prefix(int p) { gPrefix = p; }

void clear_SNMP_vars(void) {
    for (unsigned i = 0; i < snmp_vars.count; i++) {
        free(snmp_vars.name[i]);
        free(snmp_vars.value[i]);
        snmp_vars.name[i] = nullptr;
        snmp_vars.value[i] = nullptr;
    }
    snmp_vars.count = 0;
}

void save_SNMP_var(const char *name, int type, const void *value, size_t length) {
    if (snmp_vars.count >= SNMP_MAX_VARS) {
        return;
    }
    unsigned i = snmp_vars.count;
    snmp_vars.type[i] = static_cast<uint16_t>(type);
    snmp_vars.name[i] = nullptr;
    snmp_vars.value[i] = nullptr;
    size_t nameLen = strlen(name);
    size_t from = gPrefix >= 1 ? static_cast<size_t>(gPrefix - 1) : 0;
    if (gPrefix < 2 || nameLen > static_cast<size_t>(gPrefix - 2)) {
        void *v = nullptr;
        switch (type) {
        case SNMP_SYNTAX_STRING:
            if (isPhysAddress(name)) {
                v = mustAlloc(kPhysText + 1);
                physText(static_cast<char *>(v), static_cast<const unsigned char *>(value), length);
            } else {
                v = mustAlloc(length + 1);
                memcpy(v, value, length);
                static_cast<char *>(v)[length] = '\0';
            }
            break;
        case SNMP_SYNTAX_OBJECT:
        case SNMP_SYNTAX_EMPTY:
            v = mustAlloc(length + 1);
            memcpy(v, value, length);
            static_cast<char *>(v)[length] = '\0';
            break;
        default:
            v = mustAlloc(sizeof(uint32_t));
            memcpy(v, value, sizeof(uint32_t));
            break;
        }
        size_t tailLen = from <= nameLen ? nameLen - from : 0;
        char *n = static_cast<char *>(mustAlloc(tailLen + 1));
        memcpy(n, name + (from <= nameLen ? from : nameLen), tailLen);
        n[tailLen] = '\0';
        snmp_vars.value[i] = v;
        snmp_vars.name[i] = n;
    }
    snmp_vars.count++;
    snmp_answered.count++;
}

void store_SNMP_var(const OvOid *name, const SnmpObjectSyntax *value) {
    if (snmp_answered.count >= SNMP_MAX_ANSWERED) {
        return;
    }
    char *slot = snmp_answered.name[snmp_answered.count];
    copyText(slot, SNMP_NAME_SIZE, sprintoid(name));

    uint32_t number = 0;
    const void *data = &number;
    size_t length = sizeof number;
    char *flat = nullptr;
    char text[OV_BER_OIDTEXT];
    switch (value->offset) {
    case SNMP_SYNTAX_NUMBER:
        number = static_cast<uint32_t>(value->un.number);
        break;
    case SNMP_SYNTAX_STRING:
        flat = qb2str(value->un.string);
        if (flat == nullptr) {
            outOfMemory();
        }
        length = qb_len(value->un.string);
        if (length > SNMP_MAX_STRING) {
            length = SNMP_MAX_STRING;
        }
        data = flat;
        break;
    case SNMP_SYNTAX_OBJECT:
        length = copyText(text, sizeof text, sprintoid(value->un.object));
        data = text;
        break;
    case SNMP_SYNTAX_EMPTY:
        text[0] = '\0';
        data = text;
        length = 0;
        break;
    case SNMP_SYNTAX_ADDRESS:
        flat = qb2str(value->un.address);
        if (flat == nullptr) {
            outOfMemory();
        }
        for (int i = 0; i < 4; i++) {
            number = number << 8 | static_cast<unsigned char>(flat[i]);
        }
        break;
    case SNMP_SYNTAX_COUNTER:
        number = value->un.counter;
        break;
    case SNMP_SYNTAX_GAUGE:
        number = value->un.gauge;
        break;
    case SNMP_SYNTAX_TICKS:
        number = value->un.ticks;
        break;
    default:
        fprintf(stderr, "store_SNMP_var: %s:  %d\n", "unknown MIB type", value->offset);
        return;
    }
    save_SNMP_var(slot, value->offset, data, length);
    free(flat);
}
