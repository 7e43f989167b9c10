// The host's file system on POSIX systems (Linux: O_PATH, O_TMPFILE, memfd).
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/host_files.h"
#include "dos/posix/name_changes.h"

namespace zelk {

namespace host {
namespace {

FileKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::plain;
    if (S_ISDIR(mode))
        return FileKind::folder;
    if (S_ISLNK(mode))
        return FileKind::link;
    return FileKind::other;
}

FileState state_from(const struct stat& st)
{
    FileState state;
    state.kind = kind_of(st.st_mode);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    state.posix = PosixOwnership{static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
    // True only when nobody has a write bit: 0444 is read-only, 0464 is not. It does not tell
    // whether this process may write.
    state.read_only = (st.st_mode & 0222) == 0;
    state.links = st.st_nlink;
    state.size = st.st_size;
    state.device = st.st_dev;
    state.inode = st.st_ino;
    state.accessed = {st.st_atim.tv_sec, st.st_atim.tv_nsec};
    state.modified = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return state;
}

int access_flags(Access access)
{
    switch (access) {
    case Access::read:
        return O_RDONLY;
    case Access::write:
        return O_WRONLY;
    case Access::read_write:
        // Leaves the switch for the return below, which also serves a value outside the enum.
        break;
    }
    return O_RDWR;
}

// Without blocking, and never as a controlling terminal: a FIFO would wait
// here for a writer that never comes.
int open_flags(const OpenRequest& request)
{
    int flags = access_flags(request.access) | O_NOCTTY | O_CLOEXEC;
    if (request.nonblocking_open)
        flags |= O_NONBLOCK;
    if (request.create)
        flags |= O_CREAT;
    if (request.exclusive)
        flags |= O_EXCL;
    return flags;
}

// Whatever is not a plain file is refused before anything is read from it:
// a FIFO or a device never ends (/dev/zero), and a folder would pass for an
// empty file, where DOS refuses all of them.
OpenResult kept_if_plain(int fd, const OpenRequest& request)
{
    OpenResult out;
    if (fd < 0) {
        // The open call is made in the caller's argument list, so errno must be read here before
        // another call can change it.
        out.error = errno;
        return out;
    }
    out.fd.reset(fd);
    // Without plain_only nothing more is asked of the system, and the state in the result stays
    // unfilled.
    if (!request.plain_only)
        return out;
    struct stat st {};
    int e = ::fstat(fd, &st) != 0 ? errno
            : S_ISREG(st.st_mode)  ? 0
            : S_ISDIR(st.st_mode)  ? EISDIR
                                   : request.not_plain;
    // The flags F_SETFL changes are none of those opened with but
    // O_NONBLOCK: they need not be read first.
    if (e == 0 && !request.stay_nonblocking && request.nonblocking_open && ::fcntl(fd, F_SETFL, 0) == -1)
        e = errno;
    // The reason was saved in e beforehand, so giving up the descriptor cannot disturb it. A
    // caller gets either a descriptor with its state or an error, not both.
    if (e != 0) {
        out.fd.reset();
        out.error = e;
    } else {
        out.state = state_from(st);
    }
    return out;
}

// Whether an open may have made a name that a DOS path looks up.
void note_if_made(const OpenRequest& request)
{
    if (request.create && request.looked_up_name)
        note_name_change();
}

}  // namespace

OpenResult open_file(const HostPath& path, const OpenRequest& request)
{
    // Noted before the open and so counted even when it fails: a needless count only costs another
    // reading of the folder, a missed one would leave an old listing in use.
    note_if_made(request);
    // O_NOFOLLOW looks at the last part of the path only; links among the folders before it are
    // still followed.
    int flags = open_flags(request) | (request.follow_link ? 0 : O_NOFOLLOW);
    return kept_if_plain(::open(path.text.c_str(), flags, 0666), request);
}

OpenResult open_in(int folder, const std::string& name, const OpenRequest& request)
{
    note_if_made(request);
    // A link in the last place is refused here whatever request.follow_link says.
    return kept_if_plain(::openat(folder, name.c_str(), open_flags(request) | O_NOFOLLOW, 0666), request);
}

OpenResult open_root(const HostPath& root)
{
    OpenResult out;
    const char* folder = root.empty() ? "." : root.text.c_str();
    // O_PATH needs no read permission on the folder. The descriptor serves as a starting point for
    // the calls that take a folder, but cannot itself be read or synced.
    out.fd.reset(::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!out.fd)
        out.error = errno;
    return out;
}

Entry open_entry(int folder, const std::string& name)
{
    Entry out;
    // With these two flags a link is opened itself, not its target, and a FIFO or device is held
    // without being started or waited for. The state is then taken from the descriptor, so it
    // describes the very object held even if the name changes meanwhile.
    out.fd.reset(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!out.fd) {
        out.error = errno;
        return out;
    }
    struct stat st;
    if (::fstat(out.fd.get(), &st) != 0) {
        out.error = errno;
        out.fd.reset();
        return out;
    }
    out.state = state_from(st);
    return out;
}

StateResult entry_state_in(int folder, const std::string& name)
{
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {{}, errno};
    return {state_from(st), 0};
}

OpenResult open_folder_without_links(const HostPath& path)
{
    OpenResult out;
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    // Refuses a symbolic link in any part of the path, where O_NOFOLLOW would check only the last.
    how.resolve = RESOLVE_NO_SYMLINKS;
    // The size tells the kernel which form of the structure is passed. A kernel without the call
    // gives ENOSYS, which goes back to the caller like any other error; there is no fallback to a
    // plain open.
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.empty() ? "." : path.text.c_str(), &how, sizeof how);
    if (fd < 0)
        out.error = errno;
    else
        out.fd.reset(static_cast<int>(fd));
    return out;
}

OpenResult duplicate(int fd)
{
    OpenResult out;
    // The copy shares the file offset and the open-file-description locks with the original; only
    // the number and its close-on-exec flag are its own.
    out.fd.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!out.fd)
        out.error = errno;
    return out;
}

LinkText read_link(int link)
{
    char target[4096];
    // The empty name makes the call read the link that the descriptor itself stands for, so it
    // must come from an open with O_PATH and O_NOFOLLOW, as in open_entry. The text has no
    // terminator, hence the length below.
    ssize_t n = ::readlinkat(link, "", target, sizeof target - 1);
    if (n < 0)
        return {{}, errno};
    return {std::string(target, static_cast<std::size_t>(n)), 0};
}

StateResult state_of(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {{}, errno};
    return {state_from(st), 0};
}

StateResult state_in(int folder, const std::string& name)
{
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {{}, errno};
    return {state_from(st), 0};
}

StateResult state_at(const HostPath& path, bool follow_link)
{
    struct stat st;
    if (path.empty())
        return {{}, ENOENT};
    if ((follow_link ? ::stat(path.text.c_str(), &st) : ::lstat(path.text.c_str(), &st)) != 0)
        return {{}, errno};
    return {state_from(st), 0};
}

bool name_exists(const HostPath& path)
{
    struct stat st;
    // A link whose target is missing still counts as a name. Any failure reads as no name, a
    // folder that may not be searched included.
    return ::lstat(path.text.c_str(), &st) == 0;
}

FileError access_error_in(int folder, const std::string& name, Permission permission)
{
    int result = 0;
    switch (permission) {
    case Permission::write_as_real_user:
        // Flags of 0 ask for the real user and group; AT_EACCESS in the other cases asks for the
        // effective ones.
        result = ::faccessat(folder, name.c_str(), W_OK, 0);
        break;
    case Permission::read_and_write:
        result = ::faccessat(folder, name.c_str(), R_OK | W_OK, AT_EACCESS);
        break;
    case Permission::add_names:
        // Making a name in a folder takes the right to search it as well as to write it.
        result = ::faccessat(folder, name.c_str(), W_OK | X_OK, AT_EACCESS);
        break;
    }
    return {result == 0 ? 0 : errno};
}

FileError remove_in(int folder, const std::string& name)
{
    note_name_change();
    // Without AT_REMOVEDIR a folder is refused, not removed.
    return {::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno};
}

FileError remove_file(const HostPath& path)
{
    note_name_change();
    return {::unlink(path.text.c_str()) == 0 ? 0 : errno};
}

FileError rename_in(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name)
{
    note_name_change();
    // A file already under the new name is replaced in one step, so no moment passes without that
    // name.
    return {::renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str()) == 0 ? 0 : errno};
}

FileError rename_in_new(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name)
{
    note_name_change();
    // Tries three ways in turn, each only when the one before is not supported here. A taken name
    // gives EEXIST from any of them and leaves the existing file alone.
    if (::renameat2(from_folder, from_name.c_str(), to_folder, to_name.c_str(), RENAME_NOREPLACE) == 0)
        return {0};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return {errno};
    // A file system without the flag: a hard link is made only where the
    // name is free; then the old name goes.
    if (::linkat(from_folder, from_name.c_str(), to_folder, to_name.c_str(), 0) == 0) {
        // Both names exist until this succeeds. If the old one cannot go, the new one is taken
        // back, so the file is left as it was.
        if (::unlinkat(from_folder, from_name.c_str(), 0) == 0)
            return {0};
        // Saved first, as the unlink that follows may change errno.
        int error = errno;
        ::unlinkat(to_folder, to_name.c_str(), 0);
        return {error};
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return {errno};
    // Nor hard links: the name is looked at first. The nodes that keep a
    // day take turns under the lock of the board's day.
    struct stat there {};
    if (::fstatat(to_folder, to_name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return {EEXIST};
    return {::renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str()) == 0 ? 0 : errno};
}

FileError cut_file_to(int fd, std::int64_t size)
{
    // A size beyond the present end lengthens the file with zero bytes; the descriptor's offset
    // does not move.
    return {::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno};
}

FileError set_times(int fd, FileTime accessed, FileTime modified)
{
    // futimens takes the access time first and the modification time second.
    struct timespec times[2] = {{static_cast<time_t>(accessed.seconds), accessed.nanoseconds},
                                {static_cast<time_t>(modified.seconds), modified.nanoseconds}};
    return {::futimens(fd, times) == 0 ? 0 : errno};
}

FileError sync_file(int fd, Sync what)
{
    // fdatasync may leave out times, but still writes what is needed to read the data back, such
    // as a new size.
    int result = what == Sync::data ? ::fdatasync(fd) : ::fsync(fd);
    return {result == 0 ? 0 : errno};
}

void sync_folder(int folder)
{
    // Opened anew for reading because fsync refuses an O_PATH descriptor, which is what open_root
    // gives. Failure is not reported.
    UniqueFd opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened)
        ::fsync(opened.get());
}

// Only starts the writing and does not wait for it, so it is no substitute for sync_file.
void start_writeback(int fd, std::int64_t from, std::int64_t length)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    static_cast<void>(fd), static_cast<void>(from), static_cast<void>(length);
#endif
}

ReadResult read_some(int fd, void* buffer, std::size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return {0, errno};
    // A count of 0 without an error is the end of the file.
    return {static_cast<std::size_t>(n), 0};
}

ReadResult read_at(int fd, void* buffer, std::size_t size, std::int64_t offset)
{
    auto* p = static_cast<unsigned char*>(buffer);
    ReadResult out;
    while (out.count < size) {
        // pread leaves the descriptor's offset alone. Asking 100 bytes of a 60-byte file from
        // offset 0 gets 60, then 0, and returns 60 without an error.
        ssize_t n = ::pread(fd, p + out.count, size - out.count, static_cast<off_t>(offset + static_cast<std::int64_t>(out.count)));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes read before the failure stay in the count, so a result can hold both a count and
        // an error.
        if (n < 0)
            out.error = errno;
        if (n <= 0)
            break;
        out.count += static_cast<std::size_t>(n);
    }
    return out;
}

FileError write_all(int fd, const void* buffer, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {errno};
        // Nothing written and no error would keep the loop turning for ever.
        if (n == 0)
            return {EIO};
        done += static_cast<std::size_t>(n);
    }
    return {0};
}

WriteResult write_at(int fd, const void* buffer, std::size_t size, std::int64_t offset)
{
    ssize_t n;
    do
        n = ::pwrite(fd, buffer, size, static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return {0, errno};
    // A short write is not continued; the caller must compare the count with the size it asked
    // for.
    return {static_cast<std::size_t>(n), 0};
}

OpenResult open_scratch(bool in_memory)
{
    OpenResult out;
    if (!in_memory) {
        const char* folder = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both lead to /tmp.
        std::string dir = folder && *folder ? folder : "/tmp";
        // The file never has a name, so it vanishes with its last descriptor, even when the run is
        // killed.
        out.fd.reset(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (out.fd)
            return out;
        // A file system without nameless files: a name, given up at once.
        std::string name = dir + "/.zelk-XXXXXX";
        // mkostemp writes the name it chose over the X's, so it needs the string's own buffer, and
        // the unlink then finds the right file.
        out.fd.reset(::mkostemp(name.data(), O_CLOEXEC));
        if (out.fd) {
            ::unlink(name.c_str());
            return out;
        }
    }
    // Reached when memory was asked for, or when neither way of making a file in the folder
    // worked.
    out.fd.reset(::memfd_create("zelk-scratch", MFD_CLOEXEC));
    if (!out.fd)
        out.error = errno;
    return out;
}

// EINTR is not tried again: Linux has already freed the number by then, and a second close could
// hit a descriptor opened since.
FileError close_descriptor(int fd) { return {::close(fd) == 0 ? 0 : errno}; }

int stale_handle_reason() { return ESTALE; }

HostPath real_path(const HostPath& path)
{
    // Given no buffer, realpath allocates one that must be freed here. A path that does not
    // resolve, such as a missing file, gives an empty result.
    char* resolved = ::realpath(path.text.c_str(), nullptr);
    if (!resolved)
        return {};
    HostPath out(resolved);
    std::free(resolved);
    return out;
}

std::string mount_table()
{
    int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char block[8192];
    for (;;) {
        // Files under /proc report no useful size, so the table is read in blocks until nothing
        // more comes.
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

}  // namespace host

}  // namespace zelk
