// Start-up and stop steps shared by the peer daemons.
//
// A daemon blocks its stop signals (SIGTERM, SIGINT, SIGHUP) before it makes
// anything, so that a stop asked during start-up is kept until it waits. It
// then claims its objects, makes them, writes its pid file and waits for a
// stop. The rules every daemon follows:
//  - Single instance. A daemon claims the objects it owns under one name
//    (daemonClaim). The claim is a kernel lock on a file of the runtime
//    directory, so it ends with its holder whatever way that dies. While a
//    live instance holds it, a second one refuses to start and touches
//    nothing. Once claimed, any object of that name still present was left
//    by a dead instance and is the claimant's to remove and recreate.
//  - Objects shared by daemons of different ports (the print relay's result
//    table) are joined (daemonShareJoin): the first live user makes them,
//    later ones open them, and only the last one to leave removes them. A
//    user that dies simply stops counting.
//  - Pid files are written without following links and removed only while
//    they still name the writer.
// Lock files are "claim.<name>" and "users.<name>" beside the objects, by the
// naming rule of orvane/names.h; they are opened like every object file
// (ovObjectFileOpen: no links, only the user's or root's regular files).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include "orvane/errors.h"
#include "orvane/names.h"

// ---- stop signals (daemon.cpp) ----

// Blocks the stop signals in the calling thread (threads started later
// inherit the mask) and fills *set with them for daemonWaitStop.
void daemonBlockStopSignals(sigset_t *set);

// Waits until one of the signals in *set arrives; returns its number.
int daemonWaitStop(const sigset_t *set);

// ---- pid file (pidfile.cpp) ----

// Writes the process id and a newline to path: a fresh file of a temporary
// name in the same directory (exclusive create, no link followed) renamed
// over path, so a link planted at path is replaced, never written through,
// and a reader never sees half a file. False when it cannot (errno set).
bool daemonWritePidFile(const char *path);

// Removes path if it still holds this process's id (a later instance's file
// stays).
void daemonRemovePidFile(const char *path);

// ---- single instance (claim.cpp) ----

struct DaemonClaim {
    int fd;                   // the locked file; -1 when not claimed
    char path[OV_MAX_PATH];   // its path, unlinked again at the release
};

enum DaemonClaimResult {
    DAEMON_CLAIMED = 0,  // this process owns the objects of the name now
    DAEMON_RUNNING = 1,  // a live instance owns them; nothing was touched
    DAEMON_CLAIM_FAILED = 2  // the lock file could not be made or locked
};

// Claims the objects that go by `name` (an object name such as
// "\SHAREMEM\SNMPREQ"). DAEMON_RUNNING puts the live owner's pid in *holder
// (0 when unknown); DAEMON_CLAIM_FAILED puts the cause in *rc. Both may be
// NULL. *claim is valid only after DAEMON_CLAIMED.
DaemonClaimResult daemonClaim(const char *name, DaemonClaim *claim, pid_t *holder, OvRc *rc);

// Gives up the claim (at the clean stop, after the objects were removed).
void daemonUnclaim(DaemonClaim *claim);

// Claims `name` for the daemon `prog`, printing why not on standard error
// ("PROG: already running (pid N) for NAME; not started" or the cause of a
// failure). True when claimed.
bool daemonClaimOrSay(const char *prog, const char *name, DaemonClaim *claim);

// ---- objects shared by several daemons (share.cpp) ----

struct DaemonShare {
    int fd;                   // the users' lock file; -1 when not joined
    char path[OV_MAX_PATH];
};

// What a joining user does while no other user can come or go: with first
// != 0 nobody else lives to use the objects, so it removes whatever is left
// and makes them anew; with first == 0 it opens the existing ones. A result
// other than OV_OK ends the join (nothing stays joined).
typedef OvRc (*DaemonShareOpen)(int first, void *ctx);

// What the last user to leave does: remove the objects.
typedef void (*DaemonShareRemove)(void *ctx);

// Joins the users of the objects that go by `name`, running openStep as above.
// Returns openStep's result, or the cause when the lock file cannot be used.
OvRc daemonShareJoin(const char *name, DaemonShare *share, DaemonShareOpen openStep, void *ctx);

// Leaves; when no other user remains, runs removeLast (while no one can
// join) before the lock file goes. Callers close their own mappings first.
void daemonShareLeave(DaemonShare *share, DaemonShareRemove removeLast, void *ctx);
