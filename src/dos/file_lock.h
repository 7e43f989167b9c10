// Advisory whole-file locks on a data file that several BBS nodes share,
// possibly from several machines (fcntl record locks reach NFS servers).
//
// The locks belong to the open file, not to the process: a lock stays held
// while other descriptors of the same file are opened and closed, and two
// descriptors of one process conflict like two processes do. Code that holds
// a lock therefore hands its descriptor on instead of opening the file again.
//
// A file may be deleted (and made anew) by the node that held it while we
// waited; a lock on a deleted file protects nothing, so open_locked() makes
// sure the descriptor it returns is still the file found under the path.
//
// A network folder may serve reads through a descriptor from what its client
// cached when that descriptor was opened (a GlusterFS mount does, for about a
// second): bytes another machine wrote under the lock before ours was had
// would not be seen. What is read or written under the lock therefore goes
// through a descriptor opened after the lock was had; clients that check
// their caches at open (NFS's close-to-open rule, GlusterFS without its
// caches) then show the last write.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "dos/file_replace.h"

namespace zelk {

enum class LockKind { shared, exclusive };

// How long a node waits for another node's lock before giving up: 10 s, or
// ZELK_LOCK_WAIT milliseconds from the environment.
std::chrono::milliseconds lock_wait();
// A ZELK_LOCK_WAIT value: whole milliseconds, 0 to 3600000; nullopt for
// anything else.
std::optional<std::chrono::milliseconds> read_lock_wait_setting(const char* text);
// Why a lock could not be had in time, for a diagnostic line: "held by
// another run for more than N ms", N the wait.
std::string lock_held_reason();
// Tests set the wait directly; nullopt gives the usual one back.
void set_lock_wait_for_testing(std::optional<std::chrono::milliseconds> wait);

// Takes a lock on the whole file, retrying with short sleeps until `wait`
// has passed; false when it could not be had by then. A shared lock needs
// the file open for reading, an exclusive one open for writing. Closing the
// descriptor gives the lock back.
bool lock_whole_file(int fd, LockKind kind, std::chrono::milliseconds wait);
// The same, saying why not: ETIMEDOUT when the wait ran out, else the
// system's reason (a lock that failed is never taken for one).
FileError lock_whole_file_within(int fd, LockKind kind, std::chrono::milliseconds wait);

// A lock file of its own for a file that is replaced whole (a lock would go
// with the old file): `name` in the opened folder `folder`, opened or made
// and locked exclusively, waiting lock_wait() at most. Empty where the file
// cannot be opened; a lock that did not come in time is not waited out
// longer, and the file is given back unlocked.
UniqueFd take_lock_file(int folder, const std::string& name);

enum class LockedOpen {
    locked,     // fd holds the lock on the file now under the path
    missing,    // no such file (shared locks only: they never create it)
    failed,     // the file cannot be opened or created
    timed_out,  // another node held it longer than lock_wait(); error ETIMEDOUT
};

struct LockedFile {
    LockedOpen status = LockedOpen::failed;
    UniqueFd fd;           // open while locked: it holds the lock
    UniqueFd fresh;        // locked: the same file opened again once the lock
                           // was held; read and write through this one. Give
                           // both up together: where only the process's
                           // record lock is had, closing either drops it.
    bool created = false;  // the file did not exist and was made to lock it
    // locked: the fresh open's size, where the open looked at the file; no
    // other node changes it while the lock is held.
    std::int64_t fresh_size = -1;
    FileRefusal refused = FileRefusal::none;  // failed: a rule for shared folders said no
    int error = 0;         // missing, failed, timed_out: the reason (ENOENT for a
                           // drive without its folder, ETIMEDOUT for the wait)
};

// Shared: opened read-only and never created. Exclusive: opened for reading
// and writing, created when missing (readable and writable by everyone the
// umask allows). Both under the rules of open_board_file and
// open_for_writing (file_replace.h) for folders that others may write.
LockedFile open_locked(const DosPath& path, LockKind kind);

// The locked file open at `held` opened once more under `path`, as
// open_locked opens it for `kind`, for a read that met a handle the network
// folder no longer knows (ESTALE). Empty, with the reason, when it cannot
// be opened or the path now names another file (ESTALE then, ENOENT on
// Windows).
OpenResult reopen_locked(const DosPath& path, int held, LockKind kind);

// Whether a read's reason is such a handle (Windows has no such reason).
bool stale_handle(int error);

}  // namespace zelk
