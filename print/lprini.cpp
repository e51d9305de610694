// Formatted string writes and copied string reads of the system profile.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lprini.h"

extern "C" int IniWriteString(OvProfile *prf, const char *app, const char *key, size_t bufSize,
                              const char *format, ...) {
    if (key == nullptr) {
        return ovProfileDelete(prf, app, nullptr) == OV_OK;
    }
    if (format == nullptr) {
        return ovProfileDelete(prf, app, key) == OV_OK;
    }
    if (bufSize == 0) {
        return 0;
    }
    char *buf = (char *)malloc(bufSize);
    if (buf == nullptr) {
        return 0;
    }
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, bufSize, format, ap);
    va_end(ap);
    int ok = n >= 0 && ovProfileWriteString(prf, app, key, buf) == OV_OK;
    free(buf);
    return ok;
}

extern "C" char *IniQueryString(OvProfile *prf, const char *app, const char *key) {
    if (app == nullptr || key == nullptr) {
        return nullptr;
    }
    size_t size = 0;
    if (ovProfileQuerySize(prf, app, key, &size) != OV_OK) {
        return nullptr;
    }
    // One octet more than reported, so that a value stored without its NUL
    // (or grown meanwhile and cut) still ends in one.
    char *copy = (char *)calloc(size + 1, 1);
    if (copy == nullptr) {
        return nullptr;
    }
    size_t got = size;
    OvRc rc = ovProfileQuery(prf, app, key, copy, &got);
    if (rc != OV_OK && rc != OV_ERROR_MORE_DATA) {
        free(copy);
        return nullptr;
    }
    copy[got < size ? got : size] = '\0';
    return copy;
}
