// Helpers shared by the DPI tests: the hand-written packets of the dpiagent
// stand-in (dpi_octets.h), the generic octet helpers, a few more
// octet shorthands, and capture of standard output and error.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dpi_octets.h"  // peers/dpiagent
#include "octets.h"

inline Bytes be32(uint32_t v) {
    return {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8),
            (unsigned char)v};
}

// The octets of a built packet (2 + its length field), or empty for NULL.
inline Bytes built(const unsigned char *p) {
    if (p == nullptr) {
        return {};
    }
    return Bytes(p, p + 2 + ((size_t)p[0] << 8 | p[1]));
}

// Redirects standard output and error into files while it lives; take()
// ends the capture and returns what was written.
class Capture {
public:
    Capture() {
        fflush(stdout);
        fflush(stderr);
        for (int i = 0; i < 2; i++) {
            char tmpl[] = "/tmp/dpicap-XXXXXX";
            files_[i] = mkstemp(tmpl);
            unlink(tmpl);
            saved_[i] = dup(i + 1);
            dup2(files_[i], i + 1);
        }
    }
    ~Capture() { take(); }
    struct Text {
        std::string out, err;
    };
    Text take() {
        Text t;
        if (files_[0] < 0) {
            return t;
        }
        fflush(stdout);
        fflush(stderr);
        std::string *dest[2] = {&t.out, &t.err};
        for (int i = 0; i < 2; i++) {
            dup2(saved_[i], i + 1);
            close(saved_[i]);
            char buf[4096];
            ssize_t n;
            off_t off = 0;
            while ((n = pread(files_[i], buf, sizeof buf, off)) > 0) {
                dest[i]->append(buf, (size_t)n);
                off += n;
            }
            close(files_[i]);
            files_[i] = -1;
        }
        return t;
    }

private:
    int files_[2] = {-1, -1};
    int saved_[2] = {-1, -1};
};
