// Reading a key: binary input on the first call, the keyboard kind, and the
// key code of each keystroke.
#include <cstdio>

#include "linetalk.h"
#include "orvane/console.h"

namespace {

enum KeyboardKind { KBD_UNKNOWN, KBD_STANDARD, KBD_ENHANCED };
KeyboardKind g_kind = KBD_UNKNOWN;

void prepareKeyboard() {
    uint16_t mode = 0;
    ovKbdGetMode(&mode);
    mode = static_cast<uint16_t>((mode & ~OV_KBD_MODE_MASK) | OV_KBD_ECHO_OFF | OV_KBD_BINARY);
    ovKbdSetMode(mode);

    g_kind = KBD_STANDARD;
    OvHfile kbd = -1;
    OvRc rc = ovKbdOpen(&kbd);
    if (rc != OV_OK) {
        printf("Error %lu opening keyboard to determine type\n", static_cast<unsigned long>(rc));
        fflush(stdout);
        return;
    }
    uint8_t type[OV_KBD_TYPE_SIZE] = {};
    rc = ovDevControl(kbd, OV_DEVCAT_KEYBOARD, OV_KBD_GET_TYPE, nullptr, 0, type, sizeof type);
    ovKbdClose(kbd);
    if (rc == OV_OK && (type[0] | (type[1] << 8)) == OV_KBD_TYPE_ENHANCED) {
        g_kind = KBD_ENHANCED;
    }
}

}  // namespace

int readKey() {
    if (g_kind == KBD_UNKNOWN) {
        prepareKeyboard();
    }
    for (;;) {
        OvKeyInfo key;
        if (ovKbdCharIn(&key) != OV_OK) {
            // The keyboard is gone (end of input, terminal hung up): the same
            // as a termination request.
            exitHandler();
        }
        if (key.status & OV_KEY_NO_CHAR) {
            continue;
        }
        if (key.chr == 0 || (key.chr == 0xE0 && g_kind == KBD_ENHANCED)) {
            return 256 + key.scan;
        }
        return key.chr;
    }
}
