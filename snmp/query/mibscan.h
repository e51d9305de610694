// mibscan's private interface: the request exchange and the report.
//
// The exchange (reqid.cpp, port.cpp, packet.cpp, parse.cpp, vars.cpp) owns the
// run state: the request-id counter shared with reqrelayd, the UDP socket and
// destination, the last built, awaited and received request-ids, the
// answered-name list and the variable table. The report (sections.cpp,
// walk.cpp, print.cpp, main.cpp) reads the answered names and the variable
// table and empties the table after printing. One thread, one request at a
// time.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "orvane/ber.h"

// ---- capacities ----------------------------------------------------------
enum {
    SNMP_PACKET_SIZE = 1024,     // request buffer and received datagram
    SNMP_MAX_ANSWERED = 30,      // answered names kept from one answer
    SNMP_NAME_SIZE = 512,        // one answered name, NUL included
    SNMP_MAX_STRING = 512,       // octets kept of one octet-string value
    SNMP_MAX_VARS = 4096,        // variable-table entries
    SNMP_MAX_REQUEST = 22,       // names in one request of the report
    SNMP_ATTEMPTS = 3,           // sends of one request at most
    SNMP_WAIT_MS = 30000,        // wait for an answer after each send
    SNMP_PORT = 161
};

// Request kinds of make_SNMP_packet.
enum { SNMP_GET = 1, SNMP_GETNEXT = 2 };

// Error-status values of an answer that the report tells apart.
enum {
    SNMP_NO_ERROR = 0,
    SNMP_NO_SUCH_NAME = 2,   // a name the agent does not have (or none after it)
    SNMP_GEN_ERR = 5         // the last status; its text, "Unknown", stands for any other
};

// ---- the variable table and the answered-name list -----------------------

// Bindings of the most recent answer, in answer order. A counted entry may
// hold neither name nor value (NULL) when its name was too short for the
// prefix in force.
struct SnmpVarTable {
    uint16_t count;                     // entries in use
    uint16_t type[SNMP_MAX_VARS];       // SNMP_SYNTAX_... code (1..8)
    char *name[SNMP_MAX_VARS];          // answered name from index P - 1 on
    void *value[SNMP_MAX_VARS];         // int32_t / uint32_t, or NUL-ended text
};

struct SnmpAnswered {
    int count;                                        // names in use
    char name[SNMP_MAX_ANSWERED][SNMP_NAME_SIZE];     // dotted identifiers
};

// The operations keep their own names as link names (C linkage).
extern "C" {

extern SnmpVarTable snmp_vars;
extern SnmpAnswered snmp_answered;

// Empties the variable table, freeing every entry's memory.
void clear_SNMP_vars(void);
// Sets the prefix length P used by save_SNMP_var.
void set_SNMP_prefix(int p);

// ---- reqid.cpp: the request-id counter -------------------------------------
// Opens "\SHAREMEM\SNMPREQ" and "\SEM\SNMP\REQ"; exits with 1 on failure.
void open_SNMP_reqid(void);
// The next request-id, drawn under the semaphore.
int32_t next_SNMP_reqid(void);

// ---- port.cpp: socket and exchange -----------------------------------------
// Creates the UDP socket, destination address (network order) port 161. 0 or -1.
int create_SNMP_port(uint32_t addr);
void close_SNMP_port(void);
// Sends the request and waits for its answer: error-status (0..5) or -1.
int send_SNMP_request(const unsigned char *buf, int len);

// ---- packet.cpp / parse.cpp --------------------------------------------------
// Encodes a GET (1) or GETNEXT (2) for `count` names: length or -1.
int make_SNMP_packet(int kind, const char *community, int count, const char *const *names,
                     unsigned char *buf, int size);
// Decodes one datagram: error-status (0..5), -1 not decodable, -2 not the
// awaited answer (another request-id, a trap, another PDU).
int parse_SNMP_packet(const unsigned char *data, int len);
// The request-id set by the last make_SNMP_packet, and the last received one.
int32_t last_built_SNMP_reqid(void);
int32_t last_received_SNMP_reqid(void);
// Sets the awaited request-id (send_SNMP_request does so from the last built).
void await_SNMP_reqid(int32_t id);

// ---- vars.cpp ------------------------------------------------------------------
void store_SNMP_var(const OvOid *name, const SnmpObjectSyntax *value);
void save_SNMP_var(const char *name, int type, const void *value, size_t length);

// ---- walk.cpp: the walkers -------------------------------------------------------
struct SnmpTableDesc {
    const char *header;        // printed first
    int labelled;              // 1 labelled rows, 0 columnar
    const char *entry;         // the table's entry identifier; column c is entry.c
    int columns;               // number of columns, 1..SNMP_MAX_REQUEST
    const char *const *texts;  // heading (columnar) or label (labelled) per column
};

struct SnmpGroupDesc {
    const char *header;        // printed with "%s\n"
    const char *start;         // object 1, instance 0
    const char *group;         // the group's identifier G
    int objects;               // N
    const char *const *labels; // label k - 1 for object k
};

// The report's community name, set once by main.
extern const char *snmp_community;

int get_SNMP_var(int kind, const char *name);
void walk_MIB_table(const SnmpTableDesc *table);
void walk_MIB_group(const SnmpGroupDesc *group);
void walk_machine_conf(void);

// ---- print.cpp: the three printers ------------------------------------------------
void print_table_row(int columns);
// labels[j - 1] is the label of column j, for j up to labelCount.
void print_labelled_row(int columns, const char *const *labels, int labelCount);
void print_SNMP_var(const char *label);

}  // extern "C"

// ---- sections.cpp: read-only descriptions ----------------------------------------
extern const SnmpTableDesc kIpRouteTable, kMediaTable, kTcpConnTable, kUdpTable, kIpAddrTable,
    kArpTable, kIfTable, kAdapterTable, kDiskTable, kSoftwareTable;
extern const SnmpGroupDesc kSystemGroup, kIpGroup, kIcmpGroup, kUdpGroup, kTcpGroup;
extern const char *const kMachineTypeOid, *const kMemoryOid;
