// Configuration look-up shared by the SLIP line tools.
#include "slipport.h"

#include <cstdio>

#include "orvane/env.h"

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
    if (*list == nullptr) {
        printf("No interfaces defined in configuration file\n");
        return SLIP_LIST_EMPTY;
    }
    return SLIP_LIST_OK;
}
