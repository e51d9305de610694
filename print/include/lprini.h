// String entries of the system profile as the port driver writes and reads
// them: formatted on the way in, copied into a new buffer on the way out.
#pragma once
#include <stddef.h>
#include "orvane/profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* With key null deletes the application; with format null deletes the key.
 * Otherwise formats the arguments into a buffer of bufSize octets (text cut
 * to bufSize - 1 characters when longer) and writes it as a string value.
 * Returns nonzero when the write or delete succeeded, 0 when it failed or
 * the buffer could not be allocated. */
int IniWriteString(OvProfile *prf, const char *app, const char *key, size_t bufSize, const char *format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 5, 6)))
#endif
    ;

/* A new copy of the string value of app/key (free() it), always
 * NUL-terminated even if the stored value is not; null when the key is
 * absent, memory runs out or the read fails. */
char *IniQueryString(OvProfile *prf, const char *app, const char *key);

#ifdef __cplusplus
}
#endif
