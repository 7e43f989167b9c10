// Record locks on a whole file, as the platform has them; the waiting and
// the rules for who holds what are in file_lock.cpp and file_replace.cpp.
#pragma once

namespace zelk::host {

enum class LockTry {
    locked,       // the lock is ours
    held,         // another open file holds one in the way
    unsupported,  // the file system keeps no such locks
    failed,       // the system refused for another reason (an I/O error, a
                  // handle a network folder lost): errno says which
};

// A lock that belongs to the open file, not to the process (two descriptors
// of one process conflict as two processes do). One try, again after a
// signal.
LockTry lock_open_file(int fd, bool exclusive);
// The same where the kernel has such locks; the classic record lock of the
// process on kernels and file systems that turn those down.
LockTry lock_open_file_or_process(int fd, bool exclusive);
// Whether any open file holds a lock on the file: `locked` when none does.
LockTry anyone_holds(int fd);

}  // namespace zelk::host
