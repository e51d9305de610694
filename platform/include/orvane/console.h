// The console keyboard: input mode, keystrokes with scan codes, keyboard type.
//
// The keyboard is the controlling terminal (/dev/tty), or standard input when
// there is none. Terminal escape sequences become PC keystrokes of an
// enhanced keyboard: a character, a scan code and a status. Function keys
// have character 0 and their scan code (F1 = 59 ... F10 = 68, F11 = 133,
// F12 = 134, shifted, control and alt rows as on a PC); the cursor block has
// character 0xE0 (up = scan 0x48, down 0x50, left 0x4B, right 0x4D, home
// 0x47, end 0x4F, page up 0x49, page down 0x51, insert 0x52, delete 0x53);
// ESC followed by a letter or digit is that key with Alt (character 0); ESC
// on its own is character 27 once no further octet follows within
// OV_KBD_ESC_MS. Every other octet is a character as typed; the octets 0x00
// and 0xE0 carry themselves as scan code, so a program that sends 256 + scan
// for them still sends the octet typed. A sequence the table does not know is
// reported with status OV_KEY_NO_CHAR (no character, like a shift report).
//
// Input mode word (low four bits): echo on 0x01, echo off 0x02, binary 0x04,
// ASCII 0x08. Binary is a raw terminal: no line editing, no echo, no input
// or output translation, XON/XOFF off, Ctrl-Z an ordinary key; Ctrl-C and
// Ctrl-\ (the terminal's interrupt and quit characters) stay the interrupt
// and break signals, sent to the process by the keyboard reader as they are
// read, and are no keystrokes. The mode found at the first
// change is put back when the process ends, on every way out: normal exit,
// ovProcessExit, the signals of signals.h, and fatal signals.
#pragma once
#include <stdint.h>
#include "orvane/errors.h"
#include "orvane/serial.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    OV_KBD_ECHO_ON = 0x01,
    OV_KBD_ECHO_OFF = 0x02,
    OV_KBD_BINARY = 0x04,
    OV_KBD_ASCII = 0x08,
    OV_KBD_MODE_MASK = 0x0F,
    OV_KBD_ESC_MS = 50,            /* how long ESC waits for the rest of a sequence */
    OV_KBD_TYPE_ENHANCED = 1,      /* first word of the keyboard-type data */
    OV_KBD_TYPE_SIZE = 6,
    OV_KEY_NO_CHAR = 0x01,         /* status: no character (shift report) */
    OV_KEY_FINAL = 0x40            /* status: a complete keystroke */
};

/* Shift state bits of a keystroke. */
enum { OV_SHIFT_SHIFT = 0x01, OV_SHIFT_CTRL = 0x04, OV_SHIFT_ALT = 0x08 };

typedef struct OvKeyInfo {
    uint8_t chr;     /* character, 0 or 0xE0 for an extended key */
    uint8_t scan;    /* PC scan code */
    uint8_t status;  /* OV_KEY_* */
    uint16_t shift;  /* OV_SHIFT_* */
} OvKeyInfo;

/* Input mode of the keyboard (OV_KBD_* bits). */
OvRc ovKbdGetMode(uint16_t *mode);
OvRc ovKbdSetMode(uint16_t mode);

/* Waits for one keystroke. OV_ERROR_BROKEN_PIPE when the keyboard has
 * ended (end of input, terminal gone). Keystrokes are read by one thread
 * only: this and ovKbdKeyReady take no lock. */
OvRc ovKbdCharIn(OvKeyInfo *key);

/* 1 when a keystroke with a character or scan code has been read from the
 * terminal already, so that ovKbdCharIn returns it without waiting, else 0
 * (also 0 when the next one is a report with OV_KEY_NO_CHAR). */
int ovKbdKeyReady(void);

/* Takes the run of ordinary characters (octets other than ESC) that has been
 * read from the terminal already, up to max of them, into out: each one is a
 * whole keystroke of that character. Returns how many; 0 when the next
 * keystroke is a sequence or has not been typed yet. */
uint32_t ovKbdTakeChars(uint8_t *out, uint32_t max);

/* A keyboard handle for device control (category 4). */
OvRc ovKbdOpen(OvHfile *h);
OvRc ovKbdClose(OvHfile h);

/* Reads one character from standard input (getchar), EOF at its end. When
 * standard input is a terminal in line mode, the character is delivered as
 * soon as it is typed, without waiting for ENTER; the terminal's settings
 * come back straight after (and on every way out, as for the keyboard). */
int ovConsoleGetChar(void);

/* Puts the keyboard's mode back as it was found; safe to call many times
 * and from a signal handler. */
void ovConsoleRestore(void);

/* Turns the octets at buf (len of them) into a keystroke. Returns how many
 * octets it used, or 0 when they are the start of a sequence that needs more
 * (never when `final`: then an unfinished sequence yields its ESC). */
uint32_t ovKeyDecode(const uint8_t *buf, uint32_t len, int final, OvKeyInfo *key);

#ifdef __cplusplus
}
#endif
