// Record locks on Windows. A lock there is mandatory for the bytes it
// covers, so the lock that stands for the whole file is taken on one token
// byte far past any data: reads and writes of the file go on beside it.
// Locks belong to the handle, as the portable code wants them to belong to
// the open file.
#include <windows.h>

#include <cerrno>

#include "dos/host_locks.h"
#include "dos/windows/handle_table.h"
#include "dos/windows/win32_error.h"

namespace zelk::host {
namespace {

OVERLAPPED token_range()
{
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = token_lock_offset_high;
    return at;
}

LockTry failed_try(DWORD error)
{
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION || error == ERROR_IO_PENDING)
        return LockTry::held;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION)
        return LockTry::unsupported;
    errno = errno_from_win32(error);
    return LockTry::failed;
}

bool unlock(HANDLE handle)
{
    OVERLAPPED at = token_range();
    return UnlockFileEx(handle, 0, 1, 0, &at) != 0;
}

}  // namespace

LockTry lock_open_file(int fd, bool exclusive)
{
    OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return LockTry::unsupported;
    int wanted = exclusive ? 2 : 1;
    if (opened->lock == wanted)
        return LockTry::locked;
    // A handle's locks stack on Windows where POSIX's replace each other:
    // the one held goes first.
    if (opened->lock != 0) {
        unlock(opened->handle);
        opened->lock = 0;
    }
    OVERLAPPED at = token_range();
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (!LockFileEx(opened->handle, flags, 0, 1, 0, &at))
        return failed_try(GetLastError());
    opened->lock = wanted;
    return LockTry::locked;
}

LockTry lock_open_file_or_process(int fd, bool exclusive) { return lock_open_file(fd, exclusive); }

LockTry anyone_holds(int fd)
{
    const OpenHandle* opened = find_handle(fd);
    if (!opened || opened->handle == INVALID_HANDLE_VALUE)
        return LockTry::unsupported;
    // An exclusive lock is refused while any other lock is there.
    OVERLAPPED at = token_range();
    if (!LockFileEx(opened->handle, LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at))
        return failed_try(GetLastError());
    unlock(opened->handle);
    return LockTry::locked;
}

}  // namespace zelk::host
