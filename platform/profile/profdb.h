// Private to orvane_profile: the open connection and the helpers that the
// query and write operations share.
#pragma once
#include <sqlite3.h>
#include <stddef.h>
#include <stdint.h>
#include "orvane/profile.h"

struct OvProfile {
    sqlite3 *db;
};

// Maps an SQLite result to a platform code. `writing` picks the write or read
// fault for I/O errors.
OvRc ovPrfRc(int sqliteRc, sqlite3 *db, bool writing);

// Makes the directory that will hold the file at path (every missing
// component, mode 0755).
OvRc ovPrfMakeParentDir(const char *path);

// Gives the connection to use: prf itself, or a fresh system-profile
// connection that ovPrfRelease then closes.
OvRc ovPrfAcquire(OvProfile *prf, OvProfile **use);
void ovPrfRelease(OvProfile *prf, OvProfile *use);

// True for a usable application or key name.
bool ovPrfNameOk(const char *name);
