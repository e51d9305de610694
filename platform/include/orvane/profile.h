// The system profile: the machine-wide settings store.
//
// Settings are kept by application and key. An application exists while it
// has at least one key; a value is an octet string of any length (zero
// included). A string value is stored with its terminating NUL, so its size
// is its length + 1; an integer is stored as its decimal text with the NUL.
//
// The store is one SQLite database file: $ORVANE_PROFILE, or by default
// /var/lib/orvane/system.prf for root and $XDG_DATA_HOME/orvane/system.prf
// (~/.local/share/orvane/system.prf) for other users. The file is made on the
// first write (its directory too, unless the user named the place); reads
// never make anything, and a profile the user may only read is read. The database runs in WAL mode with a busy
// time-out, so the spooler, the relay daemon, a dialog and the `profile`
// command can use it at the same time: readers never wait for a writer, and
// each write or delete is one transaction, so a value is replaced whole or
// not at all.
//
// Handles. Every call takes a profile handle. OV_PROFILE_SYSTEM (null) means
// the system profile: the call opens the file named above (queries for
// reading only), does its work and closes it again, so such calls keep no
// state between them. A handle from
// ovProfileOpen keeps one connection open until ovProfileClose; it may be
// used from several threads, but not across fork(): a child process opens
// its own.
//
// Results (OvRc, orvane/errors.h):
//   OV_OK                       done
//   OV_ERROR_FILE_NOT_FOUND     no such application or key
//   OV_ERROR_MORE_DATA          the buffer took only the first part
//   OV_ERROR_INVALID_PARAMETER  a null or empty name, or a null buffer
//   OV_ERROR_NO_DATA            an integer query found no number
//   OV_ERROR_LOCKED             another process held the database longer
//                               than the busy time-out; nothing was changed
//   OV_ERROR_CORRUPT            the file is not a profile database or is
//                               damaged; nothing was changed
//   OV_ERROR_ACCESS_DENIED      the file or its directory may not be read or
//                               written
//   OV_ERROR_OPEN_FAILED        the file cannot be opened or made (for
//                               instance the path is a directory)
//   OV_ERROR_PATH_NOT_FOUND     no path: neither ORVANE_PROFILE nor a home
//   OV_ERROR_NOT_ENOUGH_MEMORY  out of memory
//   OV_ERROR_READ_FAULT / OV_ERROR_WRITE_FAULT   an I/O error of the file
#pragma once
#include <stddef.h>
#include "orvane/errors.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OvProfile OvProfile;

/* The system profile, opened for the one call. */
#define OV_PROFILE_SYSTEM ((OvProfile *)0)

enum {
    /* How long a call waits for another process's write transaction, in
     * milliseconds; divided by the platform's time scale. */
    OV_PROFILE_BUSY_MS = 10000,
    /* Longest application or key name, in characters. */
    OV_PROFILE_NAME_MAX = 1023
};

/* Writes the path of the system profile into out (NUL-terminated).
 * OV_ERROR_BUFFER_OVERFLOW when it does not fit, OV_ERROR_PATH_NOT_FOUND when
 * no path can be formed. */
OvRc ovProfilePath(char *out, size_t outSize);

/* The system profile's name for messages: its path, or "the system profile"
 * when no path can be formed or it does not fit (outSize >= 1). */
void ovProfileName(char *out, size_t outSize);

/* Opens the profile file at path (null: the system profile), making the file
 * when missing. Its directory is made only when the kit chose the place (no
 * path and no ORVANE_PROFILE); a named directory that does not exist gives
 * OV_ERROR_PATH_NOT_FOUND. A file the caller may read but not write (or in a
 * directory closed to it) is opened for reading: its writes then give
 * OV_ERROR_ACCESS_DENIED. On failure *out is null. */
OvRc ovProfileOpen(const char *path, OvProfile **out);

/* Opens the profile for reading only, by the same rules, but never makes a
 * file or directory: a missing file reads as an empty profile. */
OvRc ovProfileOpenRead(const char *path, OvProfile **out);

/* Closes a handle from ovProfileOpen; null is ignored. */
void ovProfileClose(OvProfile *prf);

/* Writes size octets from data as the value of app/key, replacing any value
 * it had (data may be null when size is 0). */
OvRc ovProfileWrite(OvProfile *prf, const char *app, const char *key, const void *data, size_t size);

/* Writes text with its NUL as a string value. */
OvRc ovProfileWriteString(OvProfile *prf, const char *app, const char *key, const char *text);

/* Writes value as a decimal string ("45"). */
OvRc ovProfileWriteInt(OvProfile *prf, const char *app, const char *key, long value);

/* Reads a value into buf. *size is the buffer's size on entry and the number
 * of octets stored on return. A longer value stores its first *size octets
 * and returns OV_ERROR_MORE_DATA.
 *   key null: the value is the list of app's key names;
 *   app null: the value is the list of all application names (key ignored).
 * A list is each name with its NUL, in name order, then one more NUL; an
 * empty application list is the single NUL. The key list of an application
 * that does not exist gives OV_ERROR_FILE_NOT_FOUND. */
OvRc ovProfileQuery(OvProfile *prf, const char *app, const char *key, void *buf, size_t *size);

/* Size in octets of what ovProfileQuery would store with the same names. */
OvRc ovProfileQuerySize(OvProfile *prf, const char *app, const char *key, size_t *size);

/* Reads a string value into buf, always NUL-terminated (bufSize >= 1): the
 * octets up to the value's first NUL. A longer text is cut to bufSize - 1
 * characters with OV_ERROR_MORE_DATA. On any other failure buf holds "". */
OvRc ovProfileQueryString(OvProfile *prf, const char *app, const char *key, char *buf, size_t bufSize);

/* Reads an integer: the value's text, after leading blanks, must start with
 * an optionally signed decimal number, which ends at the first other
 * character ("45;" gives 45). OV_ERROR_NO_DATA when there is no number or it
 * does not fit a long. On any failure *value is left as it was, so a caller
 * may preset its default. */
OvRc ovProfileQueryInt(OvProfile *prf, const char *app, const char *key, long *value);

/* Deletes the key app/key, or with key null the whole application with all
 * its keys, in one transaction. OV_ERROR_FILE_NOT_FOUND when there was
 * nothing to delete. */
OvRc ovProfileDelete(OvProfile *prf, const char *app, const char *key);

/* Whether writes to the profile would be taken now: OV_OK, or the code a
 * write would fail with (OV_ERROR_ACCESS_DENIED for a profile this user may
 * only read, OV_ERROR_CORRUPT, OV_ERROR_LOCKED, ...). It takes and releases
 * the write lock and changes no value; like a write, it makes a missing
 * system profile. For a caller that must tell why something it asked for
 * was not written. */
OvRc ovProfileCheckWrite(OvProfile *prf);

#ifdef __cplusplus
}
#endif
