// Private to orvane_profile: the open connection and the helpers that the
// query and write operations share.
#pragma once
#include <sqlite3.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/profile.h"

struct OvProfile {
    sqlite3 *db;    // null: no profile file yet, which reads as empty
    bool readOnly;  // opened for reading only; writes give access denied
};

// Maps an SQLite result to a platform code. `writing` picks the write or read
// fault for I/O errors.
OvRc ovPrfRc(int sqliteRc, sqlite3 *db, bool writing);

// The file to open into out: path itself, or (null) the system profile's
// path. The directory of a place the kit chose (no path, no ORVANE_PROFILE)
// is made when makeDir; a place the user named must have its directory
// (OV_ERROR_PATH_NOT_FOUND otherwise).
OvRc ovPrfPlace(const char *path, bool makeDir, char *out, size_t outSize);

// Opens the file at path for reading only (read.cpp): never makes it or its
// directory. A missing file gives a handle that reads as empty.
OvRc ovPrfOpenRead(const char *path, OvProfile **out);

// Gives the connection to use: prf itself, or a fresh system-profile
// connection (read-only unless writing) that ovPrfRelease then closes.
OvRc ovPrfAcquire(OvProfile *prf, bool writing, OvProfile **use);
void ovPrfRelease(OvProfile *prf, OvProfile *use);

// True for a usable application or key name.
bool ovPrfNameOk(const char *name);
