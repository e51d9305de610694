// Building SNMPv1 datagrams octet by octet for the tests, independently of
// the codec under test: shorthands for the SNMP types on top of the TLV
// helper of octets.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "octets.h"

// Contents octets of an INTEGER in the shortest two's complement form.
inline Bytes intBytes(int64_t v) {
    Bytes be;
    for (int i = 7; i >= 0; i--) {
        be.push_back(static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    size_t s = 0;
    while (s < 7 && ((be[s] == 0 && !(be[s + 1] & 0x80)) || (be[s] == 0xff && (be[s + 1] & 0x80)))) {
        s++;
    }
    return Bytes(be.begin() + static_cast<long>(s), be.end());
}

// Contents octets of an OBJECT IDENTIFIER given as dotted text.
inline Bytes oidBytes(const std::string &text) {
    std::vector<uint64_t> arcs;
    size_t at = 0;
    while (at <= text.size()) {
        size_t dot = text.find('.', at);
        if (dot == std::string::npos) {
            dot = text.size();
        }
        arcs.push_back(std::stoull(text.substr(at, dot - at)));
        at = dot + 1;
    }
    Bytes out;
    for (size_t i = 1; i < arcs.size(); i++) {
        uint64_t v = i == 1 ? arcs[0] * 40 + arcs[1] : arcs[i];
        Bytes rev;
        do {
            rev.push_back(static_cast<unsigned char>(v & 0x7f));
            v >>= 7;
        } while (v);
        for (size_t k = rev.size(); k-- > 0;) {
            out.push_back(static_cast<unsigned char>(rev[k] | (k ? 0x80 : 0)));
        }
    }
    return out;
}

inline Bytes Int(int64_t v) { return T(0x02, intBytes(v)); }
inline Bytes Str(const std::string &s) { return T(0x04, S(s)); }
inline Bytes Oid(const std::string &s) { return T(0x06, oidBytes(s)); }
inline Bytes Null() { return T(0x05, {}); }
inline Bytes Addr(unsigned a, unsigned b, unsigned c, unsigned d) {
    return T(0x40, {static_cast<unsigned char>(a), static_cast<unsigned char>(b), static_cast<unsigned char>(c),
                    static_cast<unsigned char>(d)});
}
inline Bytes Counter(uint32_t v) { return T(0x41, intBytes(v)); }
inline Bytes Gauge(uint32_t v) { return T(0x42, intBytes(v)); }
inline Bytes Ticks(uint32_t v) { return T(0x43, intBytes(v)); }
inline Bytes Opaque(const Bytes &b) { return T(0x44, b); }
// An SNMPv2 exception in place of a value: 0 noSuchObject, 1 noSuchInstance,
// 2 endOfMibView.
inline Bytes Exception(int which) { return T(static_cast<unsigned char>(0x80 + which), {}); }

inline Bytes VarBind(const std::string &name, const Bytes &value) { return T(0x30, cat({Oid(name), value})); }

// A whole message with a request or response PDU (tag 0xA0..0xA3).
inline Bytes Message(unsigned char pduTag, int32_t reqid, int status, int index, const Bytes &binds,
                     const std::string &community = "public") {
    return T(0x30, cat({Int(0), Str(community), T(pduTag, cat({Int(reqid), Int(status), Int(index), T(0x30, binds)}))}));
}

inline Bytes Response(int32_t reqid, const Bytes &binds, int status = 0, int index = 0) {
    return Message(0xA2, reqid, status, index, binds);
}

inline Bytes Trap(const std::string &enterprise, const Bytes &addr, int generic, int specific, uint32_t stamp,
                  const Bytes &binds) {
    return T(0x30, cat({Int(0), Str("public"),
                        T(0xA4, cat({Oid(enterprise), addr, Int(generic), Int(specific), Ticks(stamp), T(0x30, binds)}))}));
}
