// Octet vectors for tests that build or compare wire images by hand,
// independently of the code under test: concatenation, one BER TLV, text
// octets and a hex dump for failure messages. Header only, without the test
// framework, so that stand-in peers can use it too.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// One TLV with a definite length in the shortest form.
inline Bytes T(unsigned char tag, const Bytes &content) {
    Bytes out{tag};
    size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<unsigned char>(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, static_cast<unsigned char>(n)});
    } else {
        out.insert(out.end(), {0x82, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)});
    }
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// The octets of a text, without a NUL.
inline Bytes S(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Each octet as two hex digits, each followed by `after`.
inline std::string hex(const Bytes &b, const std::string &after = " ") {
    std::string s;
    char buf[4];
    for (unsigned char c : b) {
        snprintf(buf, sizeof buf, "%02x", c);
        s += buf;
        s += after;
    }
    return s;
}
