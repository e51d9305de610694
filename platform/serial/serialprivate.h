// Private helpers shared by the files of orvane_serial.
#pragma once
#include <stdint.h>
#include "orvane/errors.h"

// Writes all len octets to fd, retrying interruptions and partial writes;
// *done receives how many were written.
OvRc ovWriteAll(int fd, const void *buf, uint32_t len, uint32_t *done);

// Drops what the control-block code keeps for a handle that is being closed.
void serialForget(int fd);

// Keyboard type request on a keyboard handle (console.cpp).
OvRc kbdGetType(int fd, void *data, uint32_t dataLen);

// Scan code of an ordinary character as typed (keydecode.cpp).
uint8_t ovCharScan(uint8_t c);
