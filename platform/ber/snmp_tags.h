// Tag numbers of the SNMPv1 grammar (RFC 1157), private to the codec.
#pragma once

enum {
    BER_INTEGER = 2,
    BER_OCTETS = 4,
    BER_NULL = 5,
    BER_OID = 6,
    BER_SEQUENCE = 16,
    // [APPLICATION n] IMPLICIT types of the SMI.
    APP_IPADDRESS = 0,
    APP_COUNTER = 1,
    APP_GAUGE = 2,
    APP_TICKS = 3,
    APP_OPAQUE = 4,
    // Context tags of the PDUs choice: choice number minus one.
    PDU_GET_REQUEST = 0,
    PDU_GET_NEXT_REQUEST = 1,
    PDU_GET_RESPONSE = 2,
    PDU_SET_REQUEST = 3,
    PDU_TRAP = 4
};
