// The walkers: one request, a table column by column, a group object by
// object, and the machine-configuration section.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mibscan.h"

const char *snmp_community = "";

namespace {
const char *const kStatusText[] = {"No error", "Too big", "No such name", "Bad value", "Read only", "Unknown"};
const size_t kObjectAt = 14;   // index of the object number in a group's names
const size_t kStartLen = 17;   // length of a group's start text

// Walk state shared by the walkers.
int gKind = SNMP_GET;
char gRequest[SNMP_MAX_REQUEST][SNMP_NAME_SIZE];
int gColumns = 0;

const char *statusText(int status) {
    return status >= 0 && status <= 5 ? kStatusText[status] : kStatusText[5];
}

bool startsWith(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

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
    if (status != 0 && status != 2) {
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
    char first[SNMP_NAME_SIZE];
    gColumns = table->columns > SNMP_MAX_REQUEST ? SNMP_MAX_REQUEST : table->columns;
    for (int c = 0; c < gColumns; c++) {
        snprintf(gRequest[c], SNMP_NAME_SIZE, "%s.%d", table->entry, c + 1);
    }
    snprintf(first, sizeof first, "%s", gRequest[0]);
    set_SNMP_prefix(static_cast<int>(strlen(first)));
    gKind = SNMP_GETNEXT;
    bool firstAnswer = true;
    for (;;) {
        const char *names[SNMP_MAX_REQUEST];
        for (int c = 0; c < gColumns; c++) {
            names[c] = gRequest[c];
        }
        int status = exchange(gKind, gColumns, names);
        if (status > 0) {
            fprintf(stderr, "%s\n", statusText(status));
            return;
        }
        if (firstAnswer) {
            // Drop the first column without entries and all after it.
            for (int i = 0; i < snmp_answered.count && i < gColumns; i++) {
                char column[SNMP_NAME_SIZE];
                snprintf(column, sizeof column, "%s.%d", table->entry, i + 1);
                if (!startsWith(snmp_answered.name[i], column)) {
                    gColumns = i;
                    break;
                }
            }
            firstAnswer = false;
        }
        for (int i = 0; i < snmp_answered.count && i < SNMP_MAX_REQUEST; i++) {
            memcpy(gRequest[i], snmp_answered.name[i], SNMP_NAME_SIZE);
        }
        if (snmp_answered.count == 0 || gColumns == 0 || !startsWith(answered(0), first)) {
            clear_SNMP_vars();
            return;
        }
        if (table->labelled) {
            print_labelled_row(gColumns, table->texts, table->columns);
        } else {
            print_table_row(gColumns);
        }
    }
}

void walk_MIB_group(const SnmpGroupDesc *group) {
    printf("%s\n", group->header);
    char current[SNMP_NAME_SIZE];
    snprintf(current, sizeof current, "%s", group->start);
    size_t groupLen = strlen(group->group);
    int kind = SNMP_GET;
    bool firstObject = true;
    int object = 1;  // object number of `current` while probing for the first
    for (;;) {
        int status = get_SNMP_var(kind, current);
        if (status > 0) {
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
        if (snmp_answered.count == 0 || strncmp(a, group->group, groupLen) != 0 || aLen <= kObjectAt) {
            break;
        }
        long k = strtol(a + kObjectAt, nullptr, 10);
        if (k < 1 || k > group->objects) {
            break;
        }
        if (aLen > kStartLen && strchr(a + kStartLen, '.') != nullptr) {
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
