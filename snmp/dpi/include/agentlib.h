/* agentlib: DPI packets for SNMP subagent programs.
 *
 * A subagent owns its TCP connection to the SNMP agent's DPI port; this
 * library only turns records into packets to send and received packets into
 * records, traces them, and asks the agent (one SNMP GET over UDP) which TCP
 * port it takes DPI connections on.
 *
 * Wire format (protocol 2.1; every number big-endian; texts end with a NUL
 * octet that is part of the packet):
 *
 *   offset 0  2 octets  length of what follows (packet size - 2)
 *   offset 2  1 octet   major version, 2
 *   offset 3  1 octet   minor version, 1
 *   offset 4  1 octet   release, 1 in every built packet (0 and 1 are read)
 *   offset 5  1 octet   packet type, SNMP_DPI_GET .. SNMP_DPI_REGISTER
 *   offset 6  ...       body:
 *     GET, REGISTER  object identifier text (a REGISTER subtree ends in ".")
 *     GET_NEXT       object identifier text, then group identifier text
 *     SET            var-bind list
 *     TRAP           release 1: generic (4), specific (4), enterprise text
 *                    (a lone NUL when none), var-bind list;
 *                    release 0: generic (1), specific (1), var-bind list
 *     RESPONSE       return code (1, the SNMP error status), var-bind list
 *   A var-bind list is var binds back to back up to the end of the packet;
 *   one var bind is: object identifier text, type (1), value length L (2),
 *   L octets of value. Integer types (bit 7 of the type set) have L == 4.
 *
 * Ownership:
 *   - Built packets lie in one packet buffer of DPI_PACKET_BUFFER_SIZE octets
 *     per process, owned by the library: send or copy a packet before the next
 *     build, never free it. Its size is 2 + the number in its first 2 octets.
 *   - mkDPIset/mkDPIlist make var-bind lists that belong to the caller until
 *     they are handed to mkDPIresponse, mkDPItrap or mkDPItrape, which free
 *     them before returning, whether or not a packet could be built.
 *   - pDPIpacket returns records that the caller frees with fDPIparse; every
 *     text and value in a record is a heap block of its own, freed with it.
 *
 * Not reentrant: the packet buffer and the trace switch are one per process
 * and unguarded; a subagent with threads serialises its builder calls.
 *
 * Exported names (the platform has no ordinals; each operation is exported
 * under its own name and under its capitalised name):
 *
 *   ordinal  exported name    operation
 *   1        FDPIPARSE        fDPIparse
 *   2        MKDPIREGISTER    mkDPIregister
 *   3        MKDPIRESPONSE    mkDPIresponse
 *   4        MKDPISET         mkDPIset
 *   5        MKDPITRAP        mkDPItrap
 *   6        PDPIPACKET       pDPIpacket
 *   7        QUERY_DPI_PORT   query_DPI_port
 *   8        DPIDEBUG         DPIdebug
 *   9        MKDPILIST        mkDPIlist
 *   10       MKDPITRAPE       mkDPItrape
 */
#ifndef AGENTLIB_H
#define AGENTLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define AGENTLIB_API __attribute__((visibility("default")))
#else
#define AGENTLIB_API
#endif

/* Octets in the per-process packet buffer: the largest packet a build makes. */
#define DPI_PACKET_BUFFER_SIZE 4096

/* Protocol level of every built packet. */
#define SNMP_DPI_PROTOCOL_MAJOR 2
#define SNMP_DPI_PROTOCOL_MINOR 1
#define SNMP_DPI_PROTOCOL_RELEASE 1

/* Packet types (octet 5). */
#define SNMP_DPI_GET 1
#define SNMP_DPI_GET_NEXT 2
#define SNMP_DPI_SET 3
#define SNMP_DPI_TRAP 4
#define SNMP_DPI_RESPONSE 5
#define SNMP_DPI_REGISTER 6

/* Value types of a var bind. Bit 7 marks a 4-octet integer. */
#define SNMP_TYPE_TEXT 0x00     /* display text: octets as given */
#define SNMP_TYPE_STRING 0x02   /* octet string: octets as given */
#define SNMP_TYPE_OBJECT 0x03   /* object identifier: octets as given */
#define SNMP_TYPE_EMPTY 0x04    /* no value (normally no octets) */
#define SNMP_TYPE_NUMBER 0x81   /* signed integer: host order in a record */
#define SNMP_TYPE_INTERNET 0x85 /* IPv4 address: network order everywhere */
#define SNMP_TYPE_COUNTER 0x86  /* unsigned counter: host order in a record */
#define SNMP_TYPE_GAUGE 0x87    /* unsigned gauge: host order in a record */
#define SNMP_TYPE_TICKS 0x88    /* time ticks (1/100 s): host order in a record */
#define SNMP_TYPE_INTEGER_BIT 0x80

/* Header of a packet. */
struct snmp_dpi_hdr {
    uint8_t proto_major;   /* protocol major version */
    uint8_t proto_minor;   /* protocol minor version */
    uint8_t proto_release; /* protocol release */
    uint8_t packet_type;   /* SNMP_DPI_GET .. SNMP_DPI_REGISTER */
    /* Body by packet_type: GET and REGISTER an snmp_dpi_get_packet; GET_NEXT
     * an snmp_dpi_next_packet; SET the first snmp_dpi_set_packet of the list
     * itself; TRAP an snmp_dpi_trap_packet; RESPONSE an snmp_dpi_resp_packet;
     * NULL for any other type, or when the body could not be read. */
    void *packet_body;
};

/* Body of GET and REGISTER. */
struct snmp_dpi_get_packet {
    char *object_id; /* object identifier text */
};

/* Body of GET_NEXT. */
struct snmp_dpi_next_packet {
    char *object_id; /* object identifier text */
    char *group_id;  /* group identifier text */
};

/* One var bind; lists are chained through next, in packet order. */
struct snmp_dpi_set_packet {
    char *object_id;    /* object identifier text */
    uint8_t type;       /* value type, SNMP_TYPE_* */
    uint16_t value_len; /* octets in value */
    /* value_len octets (NULL when value_len is 0); integer types hold a
     * uint32_t in host order, SNMP_TYPE_INTERNET its 4 network-order octets */
    unsigned char *value;
    struct snmp_dpi_set_packet *next; /* next var bind, NULL at the end */
};

/* Body of TRAP. */
struct snmp_dpi_trap_packet {
    uint32_t generic;                 /* generic trap number */
    uint32_t specific;                /* specific trap number */
    struct snmp_dpi_set_packet *info; /* var binds, or NULL */
    char *enterprise;                 /* enterprise object identifier, or NULL */
};

/* Body of RESPONSE. */
struct snmp_dpi_resp_packet {
    uint8_t ret_code;                     /* SNMP error status, 0 for none */
    struct snmp_dpi_set_packet *ret_data; /* var binds, or NULL */
};

typedef struct snmp_dpi_hdr snmp_dpi_hdr;
typedef struct snmp_dpi_get_packet snmp_dpi_get_packet;
typedef struct snmp_dpi_next_packet snmp_dpi_next_packet;
typedef struct snmp_dpi_set_packet snmp_dpi_set_packet;
typedef struct snmp_dpi_trap_packet snmp_dpi_trap_packet;
typedef struct snmp_dpi_resp_packet snmp_dpi_resp_packet;

/* Sets the trace switch (0 when loaded). Non-zero: the parser prints an
 * account of every packet, and mkDPIregister its refusals, to standard
 * output. Error lines go to standard error whatever the switch says. */
AGENTLIB_API void DPIdebug(int level);

/* REGISTER packet for the subtree oid_name, which must end with ".".
 * Returns the packet (in the packet buffer) or NULL: empty name or no
 * trailing dot (traced when the switch is on), or out of memory. */
AGENTLIB_API unsigned char *mkDPIregister(const char *oid_name);

/* RESPONSE packet with the low 8 bits of ret_code and the var binds of
 * ret_data (may be NULL). Takes ret_data over and frees it on every path.
 * Returns the packet or NULL (a var bind that cannot be encoded, a packet
 * larger than the buffer, out of memory). */
AGENTLIB_API unsigned char *mkDPIresponse(int ret_code, snmp_dpi_set_packet *ret_data);

/* TRAP packet (release 1) with no enterprise. Takes info (may be NULL) over
 * and frees it on every path. Returns the packet or NULL. */
AGENTLIB_API unsigned char *mkDPItrap(int generic, int specific, snmp_dpi_set_packet *info);

/* As mkDPItrap, with the enterprise object identifier enterprise (copied; NULL
 * or "" for none). */
AGENTLIB_API unsigned char *mkDPItrape(int generic, int specific, snmp_dpi_set_packet *info,
                                       const char *enterprise);

/* A new one-element var-bind list: copies of object_id and of the value_len
 * octets at value (value may be NULL only when value_len is 0). For integer
 * types value points to a uint32_t in host order (SNMP_TYPE_INTERNET: 4
 * octets in network order). Returns NULL, with a line on standard error, for
 * a type outside the nine SNMP_TYPE_* codes or a value_len outside 0..65535
 * (or a missing value); NULL on out of memory. */
AGENTLIB_API snmp_dpi_set_packet *mkDPIset(const char *object_id, int type, int value_len,
                                           const void *value);

/* Appends a var bind made as by mkDPIset to the end of list (may be NULL).
 * Returns list (or the new var bind when list is NULL); NULL on failure, and
 * list is then unchanged and still the caller's. */
AGENTLIB_API snmp_dpi_set_packet *mkDPIlist(snmp_dpi_set_packet *list, const char *object_id,
                                            int type, int value_len, const void *value);

/* Frees hdr (may be NULL) and everything it reaches. */
AGENTLIB_API void fDPIparse(snmp_dpi_hdr *hdr);

/* Parses one whole packet, starting with its length field; reads only the
 * 2 + length octets the packet states. Returns a new header (free it with
 * fDPIparse), or NULL when the protocol level is not 2.1 release 0 or 1, the
 * stated length cannot hold the header, or memory runs out. Check
 * packet_body: a body that cannot be read (an integer var bind whose length
 * is not 4, a text without its NUL, a var bind running past the end) leaves
 * it, or the var-bind list inside it, NULL. */
AGENTLIB_API snmp_dpi_hdr *pDPIpacket(const unsigned char *packet);

/* Asks the SNMP agent on host (dotted IPv4 address or host name) for its DPI
 * port with an SNMPv1 GET of 1.3.6.1.4.1.2.2.1.1.0 to UDP port 161, sent up to
 * three times with 3000 ms waits. Returns the port (0..65535, the last two
 * octets of the answer) or -1: unknown host, community longer than 93
 * octets, no socket, no answer, an answer shorter than 2 octets. Prints
 * nothing. Thread-safe. */
AGENTLIB_API int query_DPI_port(const char *host, const char *community);

/* The same operations under their capitalised exported names. */
AGENTLIB_API void FDPIPARSE(snmp_dpi_hdr *hdr);
AGENTLIB_API unsigned char *MKDPIREGISTER(const char *oid_name);
AGENTLIB_API unsigned char *MKDPIRESPONSE(int ret_code, snmp_dpi_set_packet *ret_data);
AGENTLIB_API snmp_dpi_set_packet *MKDPISET(const char *object_id, int type, int value_len,
                                           const void *value);
AGENTLIB_API unsigned char *MKDPITRAP(int generic, int specific, snmp_dpi_set_packet *info);
AGENTLIB_API snmp_dpi_hdr *PDPIPACKET(const unsigned char *packet);
AGENTLIB_API int QUERY_DPI_PORT(const char *host, const char *community);
AGENTLIB_API void DPIDEBUG(int level);
AGENTLIB_API snmp_dpi_set_packet *MKDPILIST(snmp_dpi_set_packet *list, const char *object_id,
                                            int type, int value_len, const void *value);
AGENTLIB_API unsigned char *MKDPITRAPE(int generic, int specific, snmp_dpi_set_packet *info,
                                       const char *enterprise);

#ifdef __cplusplus
}
#endif

#endif /* AGENTLIB_H */
