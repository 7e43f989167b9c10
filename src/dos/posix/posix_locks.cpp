// Record locks on POSIX systems: open-file-description locks (Linux 3.15
// and later), the classic per-process lock where those are turned down.
#include <fcntl.h>

#include <cerrno>

#include "dos/host_locks.h"

namespace zelk::host {
namespace {

struct flock whole_file(bool exclusive)
{
    struct flock lock {};
    lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    return lock;
}

// Held by another; no locks on this file system (an NFS mount without its
// lock service), which the caller may choose to work without; or a failure
// of the file or the folder, which no caller may take for a lock.
LockTry failed_try(int error)
{
    if (error == EAGAIN || error == EACCES)
        return LockTry::held;
    if (error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL)
        return LockTry::unsupported;
    errno = error;
    return LockTry::failed;
}

}  // namespace

LockTry lock_open_file(int fd, bool exclusive)
{
    struct flock lock = whole_file(exclusive);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return LockTry::locked;
        if (errno != EINTR)
            return failed_try(errno);
    }
}

LockTry lock_open_file_or_process(int fd, bool exclusive)
{
    struct flock lock = whole_file(exclusive);
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return LockTry::locked;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL)
            return failed_try(errno);
        lock.l_pid = 0;
        return ::fcntl(fd, F_SETLK, &lock) == 0 ? LockTry::locked : failed_try(errno);
    }
}

LockTry anyone_holds(int fd)
{
    struct flock lock = whole_file(true);  // a write lock asks about every lock, read locks too
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return LockTry::unsupported;
    return lock.l_type == F_UNLCK ? LockTry::locked : LockTry::held;
}

}  // namespace zelk::host
