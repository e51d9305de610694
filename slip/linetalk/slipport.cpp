// Configuration look-up shared by the SLIP line tools.
#include "slipport.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "orvane/env.h"
#include "orvane/names.h"

unsigned slipFindConfig(char *path, size_t size) {
    OvRc rc = ovSearchEnvPath("ETC", "slip.cfg", path, size);
    if (rc != OV_OK) {
        printf("Unable to locate configuration file slip.cfg (rc=%u).\n", static_cast<unsigned>(rc));
    }
    return rc;
}

SlipListResult slipReadInterfaces(const char *path, SlcInterface **list) {
    if (slcParse(path, list) != 0) {
        return SLIP_LIST_PARSE_FAILED;
    }
    // Callers use the first interface's device as soon as they get SLIP_LIST_OK, so an empty list
    // needs its own result.
    if (*list == nullptr) {
        printf("No interfaces defined in configuration file\n");
        return SLIP_LIST_EMPTY;
    }
    return SLIP_LIST_OK;
}

OvRc slipOpenPort(const char *port, OvHfile *com) {
    // Cleared so that a nonzero value after a failed open was set during this call; if it stays 0,
    // the cause is the platform's text for rc.
    errno = 0;
    OvRc rc = ovComOpen(port, com);
    if (rc == OV_OK) {
        return rc;
    }
    // Saved before printf and fflush, which may change errno.
    const int err = errno;
    printf("Error %lu opening COM port \"%s\"\n", static_cast<unsigned long>(rc), port);
    fflush(stdout);   // the two lines in this order on a shared terminal
    const char *cause = err != 0 ? strerror(err) : ovErrorText(rc);
    char path[OV_MAX_PATH];
    if (ovComPath(port, path, sizeof path) != OV_OK || strcmp(path, port) == 0 ||
        strncasecmp(port, "com", 3) != 0) {
        fprintf(stderr, "%s: %s\n", port, cause);   // a device path, opened as it is
        return rc;
    }
    char variable[32] = "ORVANE_";
    // Seven prefix characters and the NUL leave room for 24 characters of the name, and a longer
    // one is cut. The initializer zero-filled the rest, so the result stays terminated.
    for (size_t i = 0; port[i] != '\0' && i + 8 < sizeof variable; i++) {
        variable[i + 7] = static_cast<char>(toupper(static_cast<unsigned char>(port[i])));
    }
    fprintf(stderr, "%s is %s: %s; set %s to use another device\n", port, path, cause, variable);
    return rc;
}
