// The kit's BER layer (orvane_ber): presentation elements, memory streams,
// octet-string chains, object identifiers, and the SNMPv1 message codec.
//
// How it works. A message is handled in three forms:
//   records  (SnmpMessage and below)  -- what a program fills and reads;
//   element  (OvPe tree)              -- one BER TLV per node, lengths implied;
//   octets   (a memory stream, OvPs)  -- the wire form.
// encode_SNMP_Message turns records into an element tree, pe2ps writes a tree
// into a stream with definite lengths; ps2pe reads one tree from a stream and
// decode_SNMP_Message checks it against the SNMPv1 grammar and builds records.
//
// Reading wire data is safe on any input: every read goes through one cursor
// that never passes the end of the stream, every length is checked against
// what remains before anything is allocated, nesting is capped at
// OV_BER_MAX_DEPTH, indefinite lengths and lengths of more than four octets
// are refused, and allocation is bounded by the input's size.
//
// Ownership. Whoever gets a record, element, chain, identifier copy or stream
// from an operation here frees it with the matching free operation
// (free_SNMP_Message, pe_free, qb_free, oid_free, ps_free). Records own
// everything they point to. An element, chain buffer or identifier copy may
// hold its contents in its own block, right after the record; the free
// operations tell the two apart, so callers never need to. str2oid and
// sprintoid return static storage that the next call overwrites.
//
// Return values: OV_BER_OK (0) or OV_BER_NOTOK (-1) unless said otherwise;
// pointers are NULL on failure.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    OV_BER_OK = 0,
    OV_BER_NOTOK = -1,
    OV_BER_MAX_DEPTH = 16,      /* deepest nesting of constructed elements */
    OV_BER_MAX_ELEMS = 4096,    /* most elements one stream read may produce */
    OV_BER_MAX_OID = 128,       /* most sub-identifiers of an object identifier */
    OV_BER_OIDTEXT = OV_BER_MAX_OID * 11 + 1, /* room for the longest dotted text */
    OV_BER_LEN_DEFINITE = 2     /* the one length-encoding strategy supported */
};

/* ---- length-encoding strategy ------------------------------------------ */

/* Sets how constructed elements carry their lengths. Only
 * OV_BER_LEN_DEFINITE is supported: any other value returns OV_BER_NOTOK and
 * leaves the strategy as it was. */
int ber_set_len_strategy(int strategy);
int ber_len_strategy(void);

/* ---- octet-string chains ------------------------------------------------ */

/* An octet string as a chain of buffers; its value is the concatenation of
 * the data of every buffer, in order. A chain made with a head starts with a
 * head buffer of length 0. */
typedef struct OvQbuf {
    struct OvQbuf *next;   /* following buffer, NULL at the end */
    size_t len;            /* octets in data */
    unsigned char *data;   /* the octets (NULL when len is 0) */
} OvQbuf;

/* A chain holding a copy of the len octets at s; head != 0 puts a head
 * buffer first. NULL when memory runs out. */
OvQbuf *str2qb(const char *s, size_t len, int head);
/* Total octets of a chain. */
size_t qb_len(const OvQbuf *q);
/* The chain's octets flattened into new memory with a NUL after them (the
 * caller frees it with free()); the length is qb_len. NULL on no memory. */
char *qb2str(const OvQbuf *q);
void qb_free(OvQbuf *q);

/* ---- object identifiers ------------------------------------------------- */

typedef struct OvOid {
    unsigned count;        /* number of sub-identifiers, 2..OV_BER_MAX_OID */
    uint32_t *elems;       /* the sub-identifiers */
} OvOid;

/* Converts dotted text ("1.3.6.1.2.1.1.1.0") to an identifier held in static
 * storage. NULL when the text is not an identifier: empty parts, anything but
 * digits and dots, a sub-identifier above 2^32-1, fewer than two or more than
 * OV_BER_MAX_OID parts, a first part above 2, or a second part above 39 under
 * 0 or 1. */
OvOid *str2oid(const char *text);
/* A copy in new memory (oid_free), NULL on no memory. */
OvOid *oid_cpy(const OvOid *oid);
void oid_free(OvOid *oid);
/* Dotted text of an identifier in static storage ("" for NULL). */
const char *sprintoid(const OvOid *oid);

/* ---- presentation elements ---------------------------------------------- */

enum { OV_PE_UNIV = 0, OV_PE_APPL = 1, OV_PE_CONT = 2, OV_PE_PRIV = 3 };

/* One BER element. Primitive elements hold their contents; constructed ones
 * hold their members as a list of children. */
typedef struct OvPe {
    int cls;               /* OV_PE_UNIV, _APPL, _CONT or _PRIV */
    int constructed;       /* 1 for a constructed element */
    unsigned id;           /* tag number, 0..30 */
    unsigned char *data;   /* primitive contents (owned; NULL when len is 0) */
    size_t len;            /* primitive contents length */
    struct OvPe *child;    /* first member of a constructed element */
    struct OvPe *next;     /* next member of the enclosing element */
} OvPe;

/* A new element without contents or members; NULL on no memory. */
OvPe *pe_alloc(int cls, int constructed, unsigned id);
/* Frees an element, its contents and all its members. */
void pe_free(OvPe *pe);
/* Total encoded size of an element (identifier, length and contents
 * octets) as pe2ps writes it. */
size_t ps_get_abs(const OvPe *pe);

/* ---- presentation streams over memory ----------------------------------- */

/* Stream error codes (ps_errno), with texts from ps_error. */
enum {
    OV_PS_ERR_NONE = 0,
    OV_PS_ERR_NOMEM,      /* out of memory */
    OV_PS_ERR_EOF,        /* the element runs past the end of the stream */
    OV_PS_ERR_OVERFLOW,   /* the element does not fit the buffer */
    OV_PS_ERR_INDEF,      /* indefinite length */
    OV_PS_ERR_LONGLEN,    /* length of more than four octets */
    OV_PS_ERR_TAG,        /* tag number of the high-tag form */
    OV_PS_ERR_DEPTH,      /* nesting deeper than OV_BER_MAX_DEPTH */
    OV_PS_ERR_TOOMANY,    /* more than OV_BER_MAX_ELEMS elements */
    OV_PS_ERR_NOTOPEN,    /* the stream has no buffer */
    OV_PS_ERR_COUNT
};

typedef struct OvPs OvPs;
/* Opener of a kind of stream; str_open is the memory stream's. */
typedef int (*OvPsOpener)(OvPs *ps);

struct OvPs {
    unsigned char *base;   /* the stream's buffer */
    size_t size;           /* octets in the buffer */
    size_t pos;            /* read or write position */
    int inplace;           /* 1: base is the caller's buffer (never freed) */
    int ps_errno;          /* last error, OV_PS_ERR_... */
};

/* A stream opened with `opener`; NULL on no memory or when the opener fails. */
OvPs *ps_alloc(OvPsOpener opener);
/* Opener for memory streams. */
int str_open(OvPs *ps);
/* Points a memory stream at len octets at buf. With inplace != 0 the
 * caller's buffer is used as it is (and must outlive the stream); otherwise
 * a copy is taken. */
int str_setup(OvPs *ps, void *buf, size_t len, int inplace);
void ps_free(OvPs *ps);
/* Text for a stream error code; never NULL. */
const char *ps_error(int code);

/* Writes an element at the stream's position with definite lengths. Fails
 * with OV_PS_ERR_OVERFLOW, writing nothing, when it does not fit. */
int pe2ps_aux(OvPs *ps, const OvPe *pe, int eval);
int pe2ps(OvPs *ps, const OvPe *pe);
/* Reads one element from the stream's position; NULL on failure with
 * ps->ps_errno set. Octets after the element are left unread. */
OvPe *ps2pe_aux(OvPs *ps, int eval);
OvPe *ps2pe(OvPs *ps);

/* ---- SNMPv1 messages (RFC 1157) ----------------------------------------- */

/* PDUs choice numbers (SnmpPdus.offset). */
enum {
    SNMP_PDUS_GET_REQUEST = 1,       /* [0] GetRequest-PDU */
    SNMP_PDUS_GET_NEXT_REQUEST = 2,  /* [1] GetNextRequest-PDU */
    SNMP_PDUS_GET_RESPONSE = 3,      /* [2] GetResponse-PDU */
    SNMP_PDUS_SET_REQUEST = 4,       /* [3] SetRequest-PDU */
    SNMP_PDUS_TRAP = 5               /* [4] Trap-PDU */
};

/* ObjectSyntax choice numbers (SnmpObjectSyntax.offset). */
enum {
    SNMP_SYNTAX_NUMBER = 1,     /* INTEGER */
    SNMP_SYNTAX_STRING = 2,     /* OCTET STRING */
    SNMP_SYNTAX_OBJECT = 3,     /* OBJECT IDENTIFIER */
    SNMP_SYNTAX_EMPTY = 4,      /* NULL */
    SNMP_SYNTAX_ADDRESS = 5,    /* IpAddress, [APPLICATION 0], four octets */
    SNMP_SYNTAX_COUNTER = 6,    /* Counter, [APPLICATION 1] */
    SNMP_SYNTAX_GAUGE = 7,      /* Gauge, [APPLICATION 2] */
    SNMP_SYNTAX_TICKS = 8,      /* TimeTicks, [APPLICATION 3] */
    SNMP_SYNTAX_ARBITRARY = 9,  /* Opaque, [APPLICATION 4] */
    SNMP_SYNTAX_EXCEPTION = 10  /* an SNMPv2 exception in place of a value */
};

/* The SNMPv2 exceptions (RFC 1905), [n] IMPLICIT NULL, by their tag number
 * n (SnmpObjectSyntax.un.exception). Agents that speak both versions put
 * them in answers to SNMPv1 requests, too, instead of noSuchName. */
enum {
    SNMP_EXCEPTION_NO_SUCH_OBJECT = 0,    /* [0], octet 0x80 */
    SNMP_EXCEPTION_NO_SUCH_INSTANCE = 1,  /* [1], octet 0x81 */
    SNMP_EXCEPTION_END_OF_MIB_VIEW = 2    /* [2], octet 0x82 */
};

typedef struct SnmpObjectSyntax {
    int offset;                 /* SNMP_SYNTAX_... */
    union {
        int32_t number;         /* NUMBER */
        OvQbuf *string;         /* STRING */
        OvOid *object;          /* OBJECT */
        OvQbuf *address;        /* ADDRESS: exactly four octets */
        uint32_t counter;       /* COUNTER */
        uint32_t gauge;         /* GAUGE */
        uint32_t ticks;         /* TICKS */
        OvQbuf *arbitrary;      /* ARBITRARY: the Opaque octets */
        int exception;          /* EXCEPTION: SNMP_EXCEPTION_... */
    } un;
} SnmpObjectSyntax;

typedef struct SnmpVarBind {
    OvOid *name;                /* the variable */
    SnmpObjectSyntax *value;    /* its value */
} SnmpVarBind;

/* VarBindList as a singly linked list of cells, in message order. */
typedef struct SnmpVarBindList {
    SnmpVarBind *VarBind;
    struct SnmpVarBindList *next;
} SnmpVarBindList;

/* GetRequest, GetNextRequest, GetResponse and SetRequest PDUs. */
typedef struct SnmpPdu {
    int32_t request_id;
    int32_t error_status;       /* 0..5 when decoded; negative values pass */
    int32_t error_index;
    SnmpVarBindList *variable_bindings;
} SnmpPdu;

typedef struct SnmpTrapPdu {
    OvOid *enterprise;
    OvQbuf *agent_addr;         /* NetworkAddress (internet): four octets */
    int32_t generic_trap;       /* 0..6 */
    int32_t specific_trap;
    uint32_t time_stamp;
    SnmpVarBindList *variable_bindings;
} SnmpTrapPdu;

typedef struct SnmpPdus {
    int offset;                 /* SNMP_PDUS_... */
    union {
        SnmpPdu *get_request;
        SnmpPdu *get_next_request;
        SnmpPdu *get_response;
        SnmpPdu *set_request;
        SnmpTrapPdu *trap;
    } un;
} SnmpPdus;

typedef struct SnmpMessage {
    int32_t version;            /* 0 for SNMPv1 */
    OvQbuf *community;
    SnmpPdus *data;
} SnmpMessage;

/* Builds the element tree of a message into *pe. Fails (with *pe NULL) on
 * no memory or a record that breaks the grammar (unknown choice, address
 * not four octets, missing member). */
int encode_SNMP_Message(OvPe **pe, const SnmpMessage *msg);
/* Checks an element tree against the SNMPv1 grammar and builds the records
 * into *msg. Fails (with *msg NULL and nothing leaked) on any departure:
 * wrong tags or forms, missing or extra members, integers wider than their
 * field or outside its range (error-status above 5, generic-trap outside
 * 0..6, a Counter, Gauge or TimeTicks below -2^31), an IpAddress not four
 * octets, a NULL with contents, a malformed object identifier, an
 * exception anywhere but in a GetResponse's bindings or with contents.
 * Integers may
 * carry redundant leading octets; a negative Counter, Gauge or TimeTicks
 * (as agents write values of 2^31 and more in four octets) is kept as its
 * 32-bit pattern. */
int decode_SNMP_Message(const OvPe *pe, SnmpMessage **msg);
/* Prints an element tree, one element a line, to standard error (at most
 * 32 contents octets of each primitive, in hex). */
void print_SNMP_Message(const OvPe *pe);
/* Frees a message record and everything it holds; NULL is allowed. */
void free_SNMP_Message(SnmpMessage *msg);
/* Helpers for the parts of a message, used by the message builders. */
void free_SNMP_VarBindList(SnmpVarBindList *list);
void free_SNMP_ObjectSyntax(SnmpObjectSyntax *value);

#ifdef __cplusplus
}
#endif
