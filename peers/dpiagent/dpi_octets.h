// DPI packets and the agent's dpiPort exchange written out octet by octet,
// apart from agentlib: what the dpiagent stand-in expects and sends, and what
// the DPI tests compare the library's packets with. Header only, without any
// test framework.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Appends the octets of a text, without its NUL (an octet at a time, which
// also keeps the compiler's bounds checks of inlined copies quiet).
inline void appendText(Bytes &b, const std::string &s) {
    for (char c : s) {
        b.push_back((unsigned char)c);
    }
}

// A text with its NUL.
inline Bytes text(const std::string &s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// One var bind on the wire: object identifier text, type, 2-octet length, value.
inline Bytes varBind(const std::string &oid, unsigned type, const Bytes &value) {
    Bytes b = text(oid);
    b.insert(b.end(), {(unsigned char)type, (unsigned char)(value.size() >> 8), (unsigned char)value.size()});
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

// A whole packet: length field, version octets, type, body.
inline Bytes packet(unsigned major, unsigned minor, unsigned release, unsigned type, const Bytes &body) {
    const size_t len = body.size() + 4;
    Bytes b = {(unsigned char)(len >> 8), (unsigned char)len, (unsigned char)major,
               (unsigned char)minor,      (unsigned char)release, (unsigned char)type};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A packet of protocol 2.1 release 1.
inline Bytes packet(unsigned type, const Bytes &body) { return packet(2, 1, 1, type, body); }

// The SNMPv1 GetRequest for dpiPort.0 with a community, as the agent must
// receive it.
inline Bytes dpiPortRequest(const std::string &community) {
    const unsigned n = (unsigned)community.size();
    Bytes b = {0x30, (unsigned char)(n + 34), 0x02, 0x01, 0x00, 0x04, (unsigned char)n};
    appendText(b, community);
    b.insert(b.end(), {0xA0, 0x1B, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x10, 0x30, 0x0E,
                       0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x02, 0x02, 0x01, 0x01, 0x00, 0x05, 0x00});
    return b;
}

// The GetResponse to that request whose value is the BER INTEGER with the
// value octets `integer`; every length in short form.
inline Bytes dpiPortAnswer(const std::string &community, const Bytes &integer) {
    // Wraps the octets in a tag and a one-octet length, in place.
    const auto wrap = [](unsigned char tag, Bytes &content) {
        content.insert(content.begin(), {tag, (unsigned char)content.size()});
    };
    Bytes value = integer;
    wrap(0x02, value);
    Bytes bind = {0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x02, 0x02, 0x01, 0x01, 0x00};
    bind.insert(bind.end(), value.begin(), value.end());
    wrap(0x30, bind);
    wrap(0x30, bind);  // the variable-bindings around the one binding
    Bytes pdu = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00};  // request-id 1, no error
    pdu.insert(pdu.end(), bind.begin(), bind.end());
    wrap(0xA2, pdu);
    Bytes message = {0x02, 0x01, 0x00, 0x04, (unsigned char)community.size()};
    appendText(message, community);
    message.insert(message.end(), pdu.begin(), pdu.end());
    wrap(0x30, message);
    return message;
}
