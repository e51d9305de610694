// DPI packets and the agent's dpiPort query written out by hand, for the DPI
// tests and the dpiagent stand-in alike. Header only, without the test
// framework.
#pragma once
#include <stdint.h>

#include <string>

#include "octets.h"

// A text with its NUL.
inline Bytes text(const std::string &s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// One var bind on the wire.
inline Bytes varBind(const std::string &oid, unsigned type, const Bytes &value) {
    return cat({text(oid), {(unsigned char)type, (unsigned char)(value.size() >> 8),
                            (unsigned char)value.size()},
                value});
}

// A whole packet: length field, version octets, type, body.
inline Bytes packet(unsigned major, unsigned minor, unsigned release, unsigned type,
                    const Bytes &body) {
    const size_t len = body.size() + 4;
    return cat({{(unsigned char)(len >> 8), (unsigned char)len, (unsigned char)major,
                 (unsigned char)minor, (unsigned char)release, (unsigned char)type},
                body});
}

// A packet of protocol 2.1 release 1.
inline Bytes packet(unsigned type, const Bytes &body) { return packet(2, 1, 1, type, body); }

// The SNMPv1 GetRequest for dpiPort.0 with a community, as the agent must
// receive it.
inline Bytes dpiPortRequest(const std::string &community) {
    const unsigned n = (unsigned)community.size();
    return cat({{0x30, (unsigned char)(n + 34), 0x02, 0x01, 0x00, 0x04, (unsigned char)n},
                Bytes(community.begin(), community.end()),
                {0xA0, 0x1B, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x10,
                 0x30, 0x0E, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x02, 0x02, 0x01, 0x01,
                 0x00, 0x05, 0x00}});
}
