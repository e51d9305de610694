// Terminal escape sequences to PC keystrokes (character, scan code, shift).
//
// Read-only tables drive it: CSI sequences ending in '~' by their number,
// CSI and SS3 sequences ending in a letter by that letter, and the letter and
// digit keys' scan codes for Alt combinations. The xterm modifier parameter
// (ESC [ 1 ; m X, m = 1 + shift 1 + alt 2 + ctrl 4) picks the shifted,
// control or alt row of a key.
#include "orvane/console.h"

#include <cstring>

#include "serialprivate.h"

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint32_t kMaxSequence = 32;  // longer CSI runs are not keys

// One key: its character (0 or 0xE0) and scan codes per shift state.
struct Key {
    uint8_t chr;
    uint8_t plain, shift, ctrl, alt;
};

// Function keys F1..F12 and the cursor block.
const Key kF[12] = {
    {0, 59, 84, 94, 104},  {0, 60, 85, 95, 105},  {0, 61, 86, 96, 106},
    {0, 62, 87, 97, 107},  {0, 63, 88, 98, 108},  {0, 64, 89, 99, 109},
    {0, 65, 90, 100, 110}, {0, 66, 91, 101, 111}, {0, 67, 92, 102, 112},
    {0, 68, 93, 103, 113}, {0, 133, 135, 137, 139}, {0, 134, 136, 138, 140},
};
const Key kUp = {0xE0, 0x48, 0x48, 0x8D, 0x98};
const Key kDown = {0xE0, 0x50, 0x50, 0x91, 0xA0};
const Key kRight = {0xE0, 0x4D, 0x4D, 0x74, 0x9D};
const Key kLeft = {0xE0, 0x4B, 0x4B, 0x73, 0x9B};
const Key kHome = {0xE0, 0x47, 0x47, 0x77, 0x97};
const Key kEnd = {0xE0, 0x4F, 0x4F, 0x75, 0x9F};
const Key kIns = {0xE0, 0x52, 0x52, 0x92, 0xA2};
const Key kDel = {0xE0, 0x53, 0x53, 0x93, 0xA3};
const Key kPgUp = {0xE0, 0x49, 0x49, 0x84, 0x99};
const Key kPgDn = {0xE0, 0x51, 0x51, 0x76, 0xA1};
const Key kBackTab = {0, 0x0F, 0x0F, 0x0F, 0x0F};

struct Tilde {
    int number;
    const Key *key;
};
// ESC [ n ~ (xterm, VT220 and the Linux console).
const Tilde kTilde[] = {
    {1, &kHome}, {2, &kIns}, {3, &kDel}, {4, &kEnd}, {5, &kPgUp}, {6, &kPgDn},
    {7, &kHome}, {8, &kEnd}, {11, &kF[0]}, {12, &kF[1]}, {13, &kF[2]}, {14, &kF[3]},
    {15, &kF[4]}, {17, &kF[5]}, {18, &kF[6]}, {19, &kF[7]}, {20, &kF[8]}, {21, &kF[9]},
    {23, &kF[10]}, {24, &kF[11]},
};

struct Final {
    char letter;
    const Key *key;
};
// ESC [ X and ESC O X.
const Final kFinal[] = {
    {'A', &kUp}, {'B', &kDown}, {'C', &kRight}, {'D', &kLeft}, {'H', &kHome}, {'F', &kEnd},
    {'P', &kF[0]}, {'Q', &kF[1]}, {'R', &kF[2]}, {'S', &kF[3]}, {'Z', &kBackTab},
};
// ESC [ [ X on the Linux console: F1..F5.
const Final kConsoleF[] = {
    {'A', &kF[0]}, {'B', &kF[1]}, {'C', &kF[2]}, {'D', &kF[3]}, {'E', &kF[4]},
};

// Scan codes of the letter keys a..z and the digit row 1..9, 0.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
constexpr uint8_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// Alt with a digit has scan codes of its own: Alt-1 = 0x78 ... Alt-0 = 0x81.
const uint8_t kAltDigitScan[10] = {0x81, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80};

// Scan code of an ordinary character as typed.
constexpr uint8_t charScanOf(int c) {
    if (c >= 'a' && c <= 'z') {
        return kLetterScan[c - 'a'];
    }
    if (c >= 'A' && c <= 'Z') {
        return kLetterScan[c - 'A'];
    }
    if (c >= '0' && c <= '9') {
        return kDigitScan[c - '0'];
    }
    switch (c) {
    case 0x00:
    case 0xE0:
        return static_cast<uint8_t>(c);  // see the header: 256 + scan sends the octet typed
    case '\r':
    case '\n':
        return 0x1C;
    case '\t':
        return 0x0F;
    case 0x08:
    case 0x7F:
        return 0x0E;
    case ' ':
        return 0x39;
    case ESC:
        return 0x01;
    default:
        return 0;
    }
}

struct ScanTable {
    uint8_t scan[256];
};

constexpr ScanTable makeScanTable() {
    ScanTable t{};
    for (int c = 0; c < 256; ++c) {
        t.scan[c] = charScanOf(c);
    }
    return t;
}

// Every character's scan code, worked out once at compile time: a key is
// decoded for every octet typed or pasted.
constexpr ScanTable kCharScan = makeScanTable();

uint8_t charScan(uint8_t c) {
    return kCharScan.scan[c];
}

}  // namespace

uint8_t ovCharScan(uint8_t c) {
    return kCharScan.scan[c];
}

namespace {

uint32_t character(uint8_t c, OvKeyInfo *key) {
    key->chr = c;
    key->scan = charScan(c);
    key->status = OV_KEY_FINAL;
    key->shift = 0;
    return 1;
}

uint32_t keyOf(const Key *k, int modifier, uint32_t used, OvKeyInfo *key) {
    int bits = modifier > 1 ? modifier - 1 : 0;  // xterm: 1 + shift 1, alt 2, ctrl 4
    key->shift = 0;
    key->chr = k->chr;
    if ((bits & 4) != 0) {
        key->scan = k->ctrl;
        key->shift |= OV_SHIFT_CTRL;
    } else if ((bits & 2) != 0) {
        key->scan = k->alt;
        key->chr = 0;  // Alt rows have no 0xE0 prefix on a PC
        key->shift |= OV_SHIFT_ALT;
    } else if ((bits & 1) != 0) {
        key->scan = k->shift;
        key->shift |= OV_SHIFT_SHIFT;
    } else {
        key->scan = k->plain;
    }
    key->status = OV_KEY_FINAL;
    return used;
}

uint32_t unknown(uint32_t used, OvKeyInfo *key) {
    key->chr = 0;
    key->scan = 0;
    key->status = OV_KEY_NO_CHAR;
    key->shift = 0;
    return used;
}

const Key *finalKey(const Final *table, size_t count, uint8_t letter) {
    for (size_t i = 0; i < count; ++i) {
        if (static_cast<uint8_t>(table[i].letter) == letter) {
            return table[i].key;
        }
    }
    return nullptr;
}

// ESC [ ... : buf[0] is ESC, buf[1] is '['.
uint32_t decodeCsi(const uint8_t *buf, uint32_t len, int final, OvKeyInfo *key) {
    if (len >= 3 && buf[2] == '[') {  // Linux console F1..F5
        if (len < 4) {
            return final ? character(ESC, key) : 0;
        }
        const Key *k = finalKey(kConsoleF, sizeof kConsoleF / sizeof kConsoleF[0], buf[3]);
        return k != nullptr ? keyOf(k, 0, 4, key) : unknown(4, key);
    }
    int params[2] = {0, 0};
    int count = 0;
    for (uint32_t i = 2; i < len; ++i) {
        uint8_t c = buf[i];
        if (i >= kMaxSequence) {
            return unknown(i, key);
        }
        if (c >= '0' && c <= '9') {
            if (count < 2 && params[count] < 10000) {
                params[count] = params[count] * 10 + (c - '0');
            }
        } else if (c == ';') {
            ++count;
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate octets: keep scanning for the final
        } else if (c >= 0x40 && c <= 0x7E) {
            int modifier = count >= 1 ? params[1] : 0;
            uint32_t used = i + 1;
            if (c == '~') {
                for (const Tilde &t : kTilde) {
                    if (t.number == params[0]) {
                        return keyOf(t.key, modifier, used, key);
                    }
                }
                return unknown(used, key);
            }
            const Key *k = finalKey(kFinal, sizeof kFinal / sizeof kFinal[0], c);
            return k != nullptr ? keyOf(k, modifier, used, key) : unknown(used, key);
        } else {
            return unknown(i, key);  // a control octet breaks the sequence off
        }
    }
    return final ? character(ESC, key) : 0;
}

}  // namespace

extern "C" uint32_t ovKeyDecode(const uint8_t *buf, uint32_t len, int final, OvKeyInfo *key) {
    if (buf == nullptr || key == nullptr || len == 0) {
        return 0;
    }
    if (buf[0] != ESC) {
        return character(buf[0], key);
    }
    if (len < 2) {
        return final ? character(ESC, key) : 0;
    }
    uint8_t c = buf[1];
    if (c == '[') {
        return decodeCsi(buf, len, final, key);
    }
    if (c == 'O') {
        if (len < 3) {
            return final ? character(ESC, key) : 0;
        }
        const Key *k = finalKey(kFinal, sizeof kFinal / sizeof kFinal[0], buf[2]);
        return k != nullptr ? keyOf(k, 0, 3, key) : unknown(3, key);
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        key->chr = 0;
        key->scan = (c >= '0' && c <= '9') ? kAltDigitScan[c - '0'] : charScan(c);
        key->status = OV_KEY_FINAL;
        key->shift = OV_SHIFT_ALT;
        return 2;
    }
    return character(ESC, key);  // ESC before anything else stands alone
}
