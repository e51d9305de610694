// The walkers: one request, a table column by column, a group object by
// object, and the machine-configuration section.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mibscan.h"

const char *snmp_community = "";

namespace {
const char *const kStatusText[SNMP_GEN_ERR + 1] = {"No error",  "Too big",   "No such name",
                                                   "Bad value", "Read only", "Unknown"};

const char *statusText(int status) {
    return status >= SNMP_NO_ERROR && status <= SNMP_GEN_ERR ? kStatusText[status] : kStatusText[SNMP_GEN_ERR];
}

bool startsWith(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// Orders two dotted object identifiers arc by arc, numerically: negative,
// 0 or positive as a comes before, equals or follows b. A name comes before
// the names it is a prefix of.
int compareNames(const char *a, const char *b) {
    for (;;) {
        if (*a == '\0' || *b == '\0') {
            return (*a != '\0') - (*b != '\0');
        }
        // Arcs are at most 32 bits; more digits than that saturate.
        uint64_t x = 0, y = 0;
        for (; *a >= '0' && *a <= '9'; a++) {
            x = x > 0xFFFFFFFFu ? x : x * 10 + static_cast<unsigned>(*a - '0');
        }
        for (; *b >= '0' && *b <= '9'; b++) {
            y = y > 0xFFFFFFFFu ? y : y * 10 + static_cast<unsigned>(*b - '0');
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
        // Past the separator; any other octet counts as one too, so every
        // round moves on.
        a += *a != '\0';
        b += *b != '\0';
    }
}

// Answered name i, or "" when the answer carried fewer names.
const char *answered(int i) { return i < snmp_answered.count ? snmp_answered.name[i] : ""; }

// Builds and exchanges one request; exits on the failures the report cannot
// go on from.
int exchange(int kind, int count, const char *const *names) {
    unsigned char packet[SNMP_PACKET_SIZE];
    int len = make_SNMP_packet(kind, snmp_community, count, names, packet, sizeof packet);
    if (len == -1) {
        fprintf(stderr, "can't make request packet\n");
        exit(1);
    }
    int status = send_SNMP_request(packet, len);
    if (status == -1) {
        fprintf(stderr, "could not receive response\n");
        close_SNMP_port();
        exit(1);
    }
    return status;
}
}  // namespace

int get_SNMP_var(int kind, const char *name) {
    set_SNMP_prefix(static_cast<int>(strlen(name)) - 1);
    int status = exchange(kind, 1, &name);
    if (status != SNMP_NO_ERROR && status != SNMP_NO_SUCH_NAME) {
        fprintf(stderr, "%s: ", statusText(status));
    }
    return status;
}

void walk_MIB_table(const SnmpTableDesc *table) {
    printf("%s", table->header);
    if (!table->labelled) {
        for (int c = 0; c < table->columns; c++) {
            printf("%s", table->texts[c]);
        }
        printf("\n");
    }
    char request[SNMP_MAX_REQUEST][SNMP_NAME_SIZE];
    int columns = table->columns > SNMP_MAX_REQUEST ? SNMP_MAX_REQUEST : table->columns;
    for (int c = 0; c < columns; c++) {
        snprintf(request[c], SNMP_NAME_SIZE, "%s.%d", table->entry, c + 1);
    }
    char first[SNMP_NAME_SIZE];
    snprintf(first, sizeof first, "%s", request[0]);
    set_SNMP_prefix(static_cast<int>(strlen(first)));
    bool firstAnswer = true;
    for (;;) {
        const char *names[SNMP_MAX_REQUEST];
        for (int c = 0; c < columns; c++) {
            names[c] = request[c];
        }
        int status = exchange(SNMP_GETNEXT, columns, names);
        if (status > SNMP_NO_ERROR) {
            fprintf(stderr, "%s\n", statusText(status));
            return;
        }
        if (firstAnswer) {
            // Drop the first column without entries and all after it.
            for (int i = 0; i < snmp_answered.count && i < columns; i++) {
                char column[SNMP_NAME_SIZE];
                snprintf(column, sizeof column, "%s.%d", table->entry, i + 1);
                if (!startsWith(snmp_answered.name[i], column)) {
                    columns = i;
                    break;
                }
            }
            firstAnswer = false;
        }
        // A GETNEXT answer that does not follow the name asked would repeat
        // or go back for ever: it ends the table like the table's end does.
        bool advanced = true;
        for (int i = 0; i < snmp_answered.count && i < columns; i++) {
            advanced = advanced && compareNames(snmp_answered.name[i], request[i]) > 0;
        }
        for (int i = 0; i < snmp_answered.count && i < SNMP_MAX_REQUEST; i++) {
            memcpy(request[i], snmp_answered.name[i], SNMP_NAME_SIZE);
        }
        if (snmp_answered.count == 0 || columns == 0 || !advanced || !startsWith(answered(0), first)) {
            clear_SNMP_vars();
            return;
        }
        if (table->labelled) {
            print_labelled_row(columns, table->texts, table->columns);
        } else {
            print_table_row(columns);
        }
    }
}

void walk_MIB_group(const SnmpGroupDesc *group) {
    printf("%s\n", group->header);
    char current[SNMP_NAME_SIZE];
    snprintf(current, sizeof current, "%s", group->start);
    const size_t groupLen = strlen(group->group);
    const size_t objectAt = groupLen + 1;            // after G and its "."
    const size_t startLen = strlen(group->start);    // G, ".1", ".0"
    int kind = SNMP_GET;
    bool firstObject = true;
    int object = 1;  // object number of `current` while probing for the first
    for (;;) {
        int status = get_SNMP_var(kind, current);
        if (status > SNMP_NO_ERROR) {
            // Probe for the first object that answers, as far as the group goes.
            if (kind == SNMP_GET && firstObject && object < group->objects) {
                object++;
                snprintf(current, sizeof current, "%s.%d.0", group->group, object);
                continue;
            }
            break;
        }
        const char *a = answered(0);
        size_t aLen = strlen(a);
        if (snmp_answered.count == 0 || strncmp(a, group->group, groupLen) != 0 || aLen <= objectAt) {
            break;
        }
        // A GET answers the name asked and a GETNEXT one after it; an answer
        // before that (or, for GETNEXT, the same name) would loop for ever,
        // so it ends the group like leaving the group does.
        const int order = compareNames(a, current);
        if (order < 0 || (order == 0 && kind == SNMP_GETNEXT)) {
            break;
        }
        long k = strtol(a + objectAt, nullptr, 10);
        if (k < 1 || k > group->objects) {
            break;
        }
        if (aLen > startLen && strchr(a + startLen, '.') != nullptr) {
            // Inside a table of the group: go on with the object after it.
            snprintf(current, sizeof current, "%s.%ld.0", group->group, k + 1);
            kind = SNMP_GET;
            firstObject = false;
            continue;
        }
        print_SNMP_var(group->labels[k - 1]);
        kind = SNMP_GETNEXT;
        firstObject = false;
        memmove(current, a, aLen + 1);
    }
    clear_SNMP_vars();
}

void walk_machine_conf(void) {
    printf("\nMachine configuration group\n");
    get_SNMP_var(SNMP_GET, kMachineTypeOid);
    print_SNMP_var("Machine Type");
    get_SNMP_var(SNMP_GET, kMemoryOid);
    print_SNMP_var("Memory");
    walk_MIB_table(&kAdapterTable);
    walk_MIB_table(&kDiskTable);
    walk_MIB_table(&kSoftwareTable);
}
