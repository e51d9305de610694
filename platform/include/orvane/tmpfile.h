/* tmpfile.h: unnamed scratch files for data too large to keep in memory.
 * The file lives in $TMPDIR (default /tmp) and has no name, so nothing is
 * left behind whatever way the process ends. */
#ifndef ORVANE_TMPFILE_H
#define ORVANE_TMPFILE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a new unnamed file for reading and writing, close-on-exec. Where the
 * file system has no unnamed files, a named one (prefix.XXXXXX) is made and
 * removed at once. Returns the descriptor, or -1 with errno set. */
int ovUnnamedFile(const char *prefix);

#ifdef __cplusplus
}
#endif

#endif
