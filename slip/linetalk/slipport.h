// Finding the SLIP line's COM port: "slip.cfg" along "ETC", parsed, and the
// device of its first interface; opening it. Shared by linetalk and portkeep.
#pragma once
#include <stddef.h>
#include "orvane/serial.h"
#include "slipconfig.h"

// The longest path of the configuration file the tools accept, terminator
// included (a path of at most 255 characters).
enum { SLIP_CFG_PATH_SIZE = 256 };

// Searches the directories of "ETC" for "slip.cfg". On failure prints
// "Unable to locate configuration file slip.cfg (rc=%u).\n" and returns the
// platform's code; 0 and the path otherwise.
unsigned slipFindConfig(char *path, size_t size);

// Outcome of reading the interface list.
enum SlipListResult { SLIP_LIST_OK = 0, SLIP_LIST_PARSE_FAILED = 1, SLIP_LIST_EMPTY = 2 };

// Parses the file into *list. An empty list prints "No interfaces defined in
// configuration file\n" (the caller decides whether to wait for a key); a
// parse failure has been reported by the parser. The caller frees *list.
SlipListResult slipReadInterfaces(const char *path, SlcInterface **list);

// Opens the COM port `port` into *com. On failure prints "Error %lu opening
// COM port \"%s\"\n" on standard output, then one line on standard error
// naming the device the name opens and the cause ("com2 is /dev/ttyS1: No
// such file or directory; set ORVANE_COM2 to use another device"), and
// returns the platform's code.
OvRc slipOpenPort(const char *port, OvHfile *com);
