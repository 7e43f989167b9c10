#include "dos/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <set>
#include <utility>

#include "dos/dos_file.h"

namespace zelk {
namespace {

constexpr int max_link_hops = 40;

std::deque<std::string> names_of(const std::string& path)
{
    std::deque<std::string> names;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty())
                names.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        names.push_back(current);
    return names;
}

bool others_may_write(const struct stat& folder) { return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The kernel's protected-symlinks rule, for every folder others may write.
bool may_follow(int folder_fd, const struct stat& link)
{
    struct stat folder;
    if (::fstat(folder_fd, &folder) != 0)
        return false;
    if (!others_may_write(folder))
        return true;
    return link.st_uid == 0 || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The users whose files count as the board's in a folder others may write.
bool trusted_owner(const struct stat& file, const struct stat& folder)
{
    if (!others_may_write(folder))
        return true;
    return file.st_uid == 0 || file.st_uid == ::geteuid() || file.st_uid == folder.st_uid;
}

int open_root(bool absolute)
{
    return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Open-file-description locks only: a temporary is held by its writer's
// open file, and a cleaner must never mistake "no locks here" for "dead".
enum class Try { locked, held, unsupported };

Try try_lock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return Try::locked;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? Try::held : Try::unsupported;
    }
}

// Whether any open file holds a lock on the temporary: its writer holds a
// write lock while it writes, a read lock from the moment it has closed its
// writing descriptor until the rename. `locked`: nobody does.
Try anyone_holds(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;  // asks about every lock, read locks too
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return Try::unsupported;
    return lock.l_type == F_UNLCK ? Try::locked : Try::held;
}

bool temporary_name(const char* name)
{
    if (std::strlen(name) != 17 || std::strncmp(name, ".ZELK", 5) != 0 || std::strcmp(name + 13, ".TMP") != 0)
        return false;
    for (int i = 5; i < 13; ++i)
        if (!std::strchr("0123456789ABCDEF", name[i]))
            return false;
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A temporary left by a killed run: nobody holds it. On a file system
// without such locks only one untouched for an hour counts as left behind.
void remove_stale_temporaries(int dir)
{
    int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* folder = ::fdopendir(listing);
    if (!folder) {
        ::close(listing);
        return;
    }
    struct stat folder_state;
    bool shared = ::fstat(listing, &folder_state) == 0 && others_may_write(folder_state);
    std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        if (!temporary_name(entry->d_name))
            continue;
        int fd = ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st, named;
        // In a shared folder only our own: the name is no proof of origin.
        bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (!shared || st.st_uid == ::geteuid());
        if (candidate) {
            Try held = anyone_holds(fd);
            bool dead = held == Try::locked || (held == Try::unsupported && now - st.st_mtime > 3600);
            if (dead && ::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, named))
                ::unlinkat(dir, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(folder);
}

void remove_stale_once(int dir)
{
    static std::set<std::pair<dev_t, ino_t>> done;
    struct stat st;
    if (::fstat(dir, &st) != 0 || !done.insert({st.st_dev, st.st_ino}).second)
        return;
    remove_stale_temporaries(dir);
}

// A new name in `dir` that nobody else uses, created, locked, and still
// under that name once locked (a cleaner may have taken it for dead before).
int create_temporary(int dir, std::string& name)
{
    static unsigned counter = 0;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long seed = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long value = seed + 7919ul * ++counter;
        char tag[32];
        std::snprintf(tag, sizeof tag, ".ZELK%08lX.TMP", value & 0xFFFFFFFFul);
        // 0666 lets the umask decide, as for any new file. Readable too, so
        // that its lock can become a read lock before the descriptor goes.
        int fd = ::openat(dir, tag, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat mine, named;
        Try locked = try_lock(fd, F_WRLCK);
        if (locked != Try::held && ::fstat(fd, &mine) == 0 &&
            ::fstatat(dir, tag, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(mine, named)) {
            name = tag;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

WritePlace::WritePlace(WritePlace&& other) noexcept
    : dir(std::exchange(other.dir, -1)),
      name(std::move(other.name)),
      error(other.error),
      refused_link(other.refused_link)
{
}

WritePlace& WritePlace::operator=(WritePlace&& other) noexcept
{
    if (this != &other) {
        if (dir >= 0)
            ::close(dir);
        dir = std::exchange(other.dir, -1);
        name = std::move(other.name);
        error = other.error;
        refused_link = other.refused_link;
    }
    return *this;
}

WritePlace::~WritePlace()
{
    if (dir >= 0)
        ::close(dir);
}

WritePlace find_write_place(const std::string& host_path)
{
    WritePlace out;
    auto fail = [&](int error, int dir) {
        if (dir >= 0)
            ::close(dir);
        out.error = error;
        return std::move(out);
    };
    if (host_path.empty())
        return fail(ENOENT, -1);
    std::deque<std::string> names = names_of(host_path);
    int dir = open_root(host_path[0] == '/');
    if (dir < 0)
        return fail(errno, -1);
    int hops = 0;
    while (!names.empty()) {
        std::string name = std::move(names.front());
        names.pop_front();
        bool last = names.empty();
        if (name == ".") {
            if (last)
                return fail(EISDIR, dir);
            continue;
        }
        int fd = ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT && last && name != "..") {
                out.dir = dir;
                out.name = name;
                return out;
            }
            return fail(errno, dir);
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            int e = errno;
            ::close(fd);
            return fail(e, dir);
        }
        if (S_ISLNK(st.st_mode)) {
            if (++hops > max_link_hops) {
                ::close(fd);
                return fail(ELOOP, dir);
            }
            if (!may_follow(dir, st)) {
                ::close(fd);
                out.refused_link = true;
                return fail(ELOOP, dir);
            }
            char target[4096];
            ssize_t n = ::readlinkat(fd, "", target, sizeof target - 1);
            ::close(fd);
            if (n <= 0)
                return fail(n < 0 ? errno : ENOENT, dir);
            std::string to(target, static_cast<std::size_t>(n));
            std::deque<std::string> more = names_of(to);
            names.insert(names.begin(), more.begin(), more.end());
            if (to[0] == '/') {
                ::close(dir);
                dir = open_root(true);
                if (dir < 0)
                    return fail(errno, -1);
            }
            if (names.empty())
                return fail(EISDIR, dir);  // a link to "/"
            continue;
        }
        if (last) {
            ::close(fd);
            if (name == "..")
                return fail(EISDIR, dir);
            out.dir = dir;
            out.name = name;
            return out;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(fd);
            return fail(ENOTDIR, dir);
        }
        ::close(dir);
        dir = fd;
    }
    return fail(EISDIR, dir);  // the path names a folder
}

const char* file_refusal_text(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::none:
        break;
    case FileRefusal::foreign_link:
        return "not following a link of another user in a folder others may write";
    case FileRefusal::hard_links:
        return "not written in place: it has other hard links, in a folder others may write";
    case FileRefusal::foreign_owner:
        return "not written in place: it belongs to another user, in a folder others may write";
    }
    return "";
}

bool made_by_trusted_user(int fd, int folder_fd)
{
    struct stat file, folder;
    if (::fstat(fd, &file) != 0 || ::fstat(folder_fd, &folder) != 0)
        return false;
    return trusted_owner(file, folder);
}

namespace {

// Whether the file open at `fd` in the folder `dir` may be written in place.
FileRefusal in_place_refusal(int fd, int dir)
{
    struct stat file, folder;
    if (::fstat(fd, &file) != 0 || ::fstat(dir, &folder) != 0 || !others_may_write(folder))
        return FileRefusal::none;
    // Another name of the file, elsewhere, is someone else's to keep.
    if (S_ISREG(file.st_mode) && file.st_nlink > 1)
        return FileRefusal::hard_links;
    if (!trusted_owner(file, folder))
        return FileRefusal::foreign_owner;
    return FileRefusal::none;
}

int refusal_errno(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::none:
        break;
    case FileRefusal::foreign_link:
        return ELOOP;
    case FileRefusal::hard_links:
        return EMLINK;
    case FileRefusal::foreign_owner:
        return EPERM;
    }
    return 0;
}

}  // namespace

int open_for_writing(const std::string& host_path, int flags, mode_t mode, FileRefusal& refusal)
{
    refusal = FileRefusal::none;
    WritePlace place = find_write_place(host_path);
    if (!place.ok()) {
        if (place.refused_link)
            refusal = FileRefusal::foreign_link;
        errno = place.error;
        return -1;
    }
    // Truncated only once the file may be written at all.
    int fd = ::openat(place.dir, place.name.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                      mode);
    if (fd < 0)
        return -1;
    // A FIFO or a device where a file is to be written is told as EINVAL
    // ("Invalid argument" in the batch's diagnostics), one only read as ENXIO.
    fd = keep_plain_file(fd, flags & ~O_NONBLOCK, EINVAL);
    if (fd < 0)
        return -1;
    refusal = in_place_refusal(fd, place.dir);
    int error = refusal_errno(refusal);
    if (error == 0 && (flags & O_TRUNC) && ::ftruncate(fd, 0) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int open_for_writing(const std::string& host_path, int flags, mode_t mode)
{
    FileRefusal refusal;
    return open_for_writing(host_path, flags, mode, refusal);
}

int open_board_file_for_reading(const std::string& host_path, FileRefusal& refusal, bool* trusted)
{
    refusal = FileRefusal::none;
    WritePlace place = find_write_place(host_path);
    if (!place.ok()) {
        if (place.refused_link)
            refusal = FileRefusal::foreign_link;
        errno = place.error;
        return -1;
    }
    int fd = ::openat(place.dir, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A link put there since the walk is not followed either.
        if (errno == ELOOP)
            refusal = FileRefusal::foreign_link;
        return -1;
    }
    fd = keep_plain_file(fd, O_RDONLY);
    if (fd >= 0 && trusted)
        *trusted = made_by_trusted_user(fd, place.dir);
    return fd;
}

int open_board_file_for_reading(const std::string& host_path)
{
    FileRefusal refusal;
    return open_board_file_for_reading(host_path, refusal);
}

bool set_aside(const std::string& from, const std::string& to)
{
    WritePlace source = find_write_place(from);
    WritePlace target = find_write_place(to);
    for (const WritePlace* place : {&source, &target}) {
        if (!place->ok()) {
            errno = place->error;
            return false;
        }
    }
    return ::renameat(source.dir, source.name.c_str(), target.dir, target.name.c_str()) == 0;
}

FileReplacement::~FileReplacement() { abandon(); }

namespace {

// The target found by the walk, and whether it may be replaced at all;
// `ready` when nothing stands in the way before the temporary is made.
ReplaceStart examine_target(const WritePlace& place, const ReplaceOptions& options, struct stat& old)
{
    const char* name = place.name.c_str();
    if (::fstatat(place.dir, name, &old, AT_SYMLINK_NOFOLLOW) != 0) {
        old = {};
        return ReplaceStart::ready;
    }
    // A link swapped in since the walk is not followed.
    if (S_ISLNK(old.st_mode))
        return ReplaceStart::refused_link;
    if (!S_ISREG(old.st_mode))
        return ReplaceStart::not_writable;
    bool writable = ::geteuid() == 0 && options.root_respects_read_only ? (old.st_mode & 0222) != 0
                                                                         : ::faccessat(place.dir, name, W_OK, 0) == 0;
    return writable ? ReplaceStart::ready : ReplaceStart::not_writable;
}

// A read-only descriptor of the temporary `name` that `writing` was opened
// as, holding a read lock in place of the writer's lock; -1 with errno.
int hold_for_reading(int dir, const std::string& name, int writing)
{
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat mine, opened;
    if (::fstat(writing, &mine) != 0 || ::fstat(fd, &opened) != 0 || !same_file(mine, opened)) {
        ::close(fd);
        errno = ESTALE;  // the name is no longer our temporary
        return -1;
    }
    // Two open files of one process conflict as two processes do: the
    // writer's lock becomes a read lock first, which the new one can share.
    // Where the file system has no such locks there is none to hand over.
    if (try_lock(writing, F_RDLCK) == Try::locked)
        try_lock(fd, F_RDLCK);
    return fd;
}

bool in_my_groups(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    gid_t groups[256];
    int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (groups[i] == gid)
            return true;
    return false;
}

}  // namespace

ReplacePlan plan_replacement(const std::string& host_path, const ReplaceOptions& options, bool allow_in_place)
{
    ReplacePlan plan;
    WritePlace place = find_write_place(host_path);
    if (!place.ok()) {
        plan.error = place.error;
        plan.start = place.refused_link ? ReplaceStart::refused_link : ReplaceStart::failed;
        return plan;
    }
    plan.name = place.name;
    ::fstat(place.dir, &plan.folder);
    plan.start = examine_target(place, options, plan.old);
    if (plan.start != ReplaceStart::ready)
        return plan;
    // The temporary is made in the folder and renamed over the target: the
    // folder must take new names, and in a folder with the sticky bit only
    // the owners of the file or the folder may replace the file.
    bool sticky_refuses = plan.old.st_mode != 0 && (plan.folder.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 &&
                          ::geteuid() != plan.old.st_uid && ::geteuid() != plan.folder.st_uid;
    int error = 0;
    if (::faccessat(place.dir, ".", W_OK | X_OK, AT_EACCESS) != 0)
        error = errno;
    else if (sticky_refuses)
        error = EPERM;
    if (error == 0)
        return plan;
    plan.error = error;
    // A folder that refuses new files gets an existing target written in
    // place; a sticky folder takes the temporary and refuses the rename.
    bool refused = (error == EACCES || error == EPERM) && !sticky_refuses;
    if (allow_in_place && refused && plan.old.st_mode != 0) {
        plan.start = ReplaceStart::in_place;
        return plan;
    }
    plan.start = ReplaceStart::failed;
    return plan;
}

OwnerAfterReplace owner_after_replace(const struct stat& old)
{
    // As commit() gives them: the owner where the system lets us give the
    // file away, the group where we belong to it.
    OwnerAfterReplace out;
    uid_t me = ::geteuid();
    out.owner_kept = me == 0 || me == old.st_uid;
    out.group_kept = me == 0 || in_my_groups(old.st_gid);
    return out;
}

int check_open_for_writing(const std::string& host_path, bool create, FileRefusal& refusal)
{
    refusal = FileRefusal::none;
    WritePlace place = find_write_place(host_path);
    if (!place.ok()) {
        if (place.refused_link)
            refusal = FileRefusal::foreign_link;
        return place.error;
    }
    struct stat st;
    if (::fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            refusal = FileRefusal::foreign_link;
            return ELOOP;
        }
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (!S_ISREG(st.st_mode))
            return EINVAL;
        struct stat folder;
        if (::fstat(place.dir, &folder) == 0 && others_may_write(folder)) {
            if (st.st_nlink > 1)
                refusal = FileRefusal::hard_links;
            else if (!trusted_owner(st, folder))
                refusal = FileRefusal::foreign_owner;
            if (refusal != FileRefusal::none)
                return refusal_errno(refusal);
        }
        return ::faccessat(place.dir, place.name.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
    if (errno != ENOENT)
        return errno;
    if (!create)
        return ENOENT;
    return ::faccessat(place.dir, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int check_open_for_writing(const std::string& host_path, bool create, bool& refused_link)
{
    FileRefusal refusal;
    int error = check_open_for_writing(host_path, create, refusal);
    refused_link = refusal == FileRefusal::foreign_link;
    return error;
}

ReplaceStart FileReplacement::begin(const std::string& host_path, const ReplaceOptions& options, bool allow_in_place)
{
    abandon();
    options_ = options;
    place_ = find_write_place(host_path);
    if (!place_.ok()) {
        error_ = place_.error;
        return place_.refused_link ? ReplaceStart::refused_link : ReplaceStart::failed;
    }
    const char* name = place_.name.c_str();
    if (ReplaceStart start = examine_target(place_, options, old_); start != ReplaceStart::ready)
        return start;

    remove_stale_once(place_.dir);
    fd_ = create_temporary(place_.dir, temporary_);
    if (fd_ >= 0)
        return ReplaceStart::ready;
    error_ = errno;
    // Only a folder that refuses us new files gets the file written in
    // place; a full disk (no inode left) must not cost the old contents.
    if (!allow_in_place || (error_ != EACCES && error_ != EPERM))
        return ReplaceStart::failed;
    fd_ = ::openat(place_.dir, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        fd_ = keep_plain_file(fd_, O_WRONLY);
    if (fd_ >= 0 && in_place_refusal(fd_, place_.dir) != FileRefusal::none) {
        ::close(fd_);
        fd_ = -1;
        return ReplaceStart::not_writable;
    }
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
        error_ = errno;
        ::close(fd_);
        fd_ = -1;
        return ReplaceStart::failed;
    }
    if (fd_ < 0) {
        error_ = errno;
        return ReplaceStart::failed;
    }
    in_place_ = true;
    return ReplaceStart::in_place;
}

bool FileReplacement::commit()
{
    if (fd_ < 0)
        return false;
    if (in_place_) {
        bool ok = ::close(fd_) == 0;
        fd_ = -1;
        reset();
        return ok;
    }
    bool ok = true;
    auto check = [&](bool step) {
        if (ok && !step) {
            ok = false;
            error_ = errno;
        }
    };
    if (old_.st_mode != 0) {
        // The owner where the system lets us give the file away; else the
        // file becomes the saving user's, in the old group where we may.
        if (::fchown(fd_, old_.st_uid, old_.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), old_.st_gid) != 0) {
            // Our own group then, as for any file we create.
        }
        struct stat now;
        mode_t mode = old_.st_mode & 07777;
        if (::fstat(fd_, &now) == 0) {
            // Never a set-id bit for someone the file did not belong to.
            if (now.st_uid != old_.st_uid)
                mode &= static_cast<mode_t>(~S_ISUID);
            if (now.st_gid != old_.st_gid)
                mode &= static_cast<mode_t>(~S_ISGID);
        }
        check(::fchmod(fd_, mode) == 0);
        if (options_.keep_times) {
            struct timespec times[2] = {old_.st_atim, old_.st_mtim};
            check(::futimens(fd_, times) == 0);
        }
    }
    // The new file takes the target's name only once nothing has it open
    // for writing: a program started from that name in the moment after
    // the rename would otherwise meet "Text file busy". A read-only
    // descriptor keeps the temporary held (a read lock, taken over from the
    // writer's lock without a gap) and flushes it.
    int held = -1;
    if (ok) {
        held = hold_for_reading(place_.dir, temporary_, fd_);
        check(held >= 0);
    }
    // Some file systems report a full disk only when a file is closed.
    check(::close(fd_) == 0);
    fd_ = -1;
    if (ok && options_.to_disk)
        check(::fsync(held) == 0);
    const char* temp = temporary_.c_str();
    if (ok)
        check(::renameat(place_.dir, temp, place_.dir, place_.name.c_str()) == 0);
    if (!ok)
        ::unlinkat(place_.dir, temp, 0);
    if (held >= 0)
        ::close(held);
    if (ok && options_.to_disk) {
        int folder = ::openat(place_.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    int error = error_;
    reset();
    error_ = error;
    return ok;
}

void FileReplacement::abandon()
{
    if (fd_ >= 0) {
        if (!in_place_)
            ::unlinkat(place_.dir, temporary_.c_str(), 0);
        ::close(fd_);
    }
    reset();
}

void FileReplacement::reset()
{
    fd_ = -1;
    in_place_ = false;
    error_ = 0;
    temporary_.clear();
    place_ = WritePlace();
}

}  // namespace zelk
