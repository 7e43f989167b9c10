#include "dos/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "dos/file_replace.h"

namespace zelk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds usual_wait{10000};
std::optional<std::chrono::milliseconds> wait_for_testing;

// One try. Open-file-description locks where the kernel has them; the
// classic record lock on kernels before 3.15 and on file systems that turn
// the others down.
bool try_lock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EINVAL)
            return false;
        lock.l_pid = 0;
        return ::fcntl(fd, F_SETLK, &lock) == 0;
    }
}

void nap(std::chrono::microseconds length)
{
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(length.count() / 1000000);
    ts.tv_nsec = static_cast<long>(length.count() % 1000000 * 1000);
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// A little different for every process, so that nodes woken together do
// not keep meeting each other.
std::chrono::microseconds jitter(std::chrono::microseconds up_to)
{
    static unsigned state = static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::clock());
    state = state * 1103515245u + 12345u;
    return std::chrono::microseconds(static_cast<long>((state >> 8) % static_cast<unsigned>(up_to.count() + 1)));
}

enum class Wait { locked, timed_out };

Wait lock_until(int fd, LockKind kind, Clock::time_point deadline)
{
    short type = kind == LockKind::exclusive ? F_WRLCK : F_RDLCK;
    std::chrono::microseconds pause{500};
    for (;;) {
        if (try_lock(fd, type))
            return Wait::locked;
        // A file system without record locks (an NFS mount whose lock
        // service is down, say) is used unlocked: a board on such a mount
        // would otherwise count no call at all.
        if (errno != EAGAIN && errno != EACCES)
            return Wait::locked;
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return Wait::timed_out;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        nap(std::min(pause + jitter(pause), left));
        pause = std::min(pause * 2, std::chrono::microseconds{20000});
    }
}

int open_for(const std::string& host, LockKind kind, bool& created, FileRefusal& refusal)
{
    created = false;
    // Read or written, no link of another user in a folder others may
    // write; written, no file of another user or with other names either.
    if (kind == LockKind::shared)
        return open_board_file_for_reading(host, refusal);
    for (;;) {
        int fd = open_for_writing(host, O_RDWR, 0666, refusal);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // Only the node that makes the file says it did.
        fd = open_for_writing(host, O_RDWR | O_CREAT | O_EXCL, 0666, refusal);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST)
            return fd;
    }
}

}  // namespace

std::chrono::milliseconds lock_wait()
{
    if (wait_for_testing)
        return *wait_for_testing;
    if (const char* text = std::getenv("ZELK_LOCK_WAIT"); text && *text)
        if (auto wait = read_lock_wait_setting(text))
            return *wait;
    return usual_wait;
}

std::optional<std::chrono::milliseconds> read_lock_wait_setting(const char* text)
{
    if (!text || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long ms = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || ms > 3600000)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::string lock_held_reason()
{
    return "held by another run for more than " + std::to_string(lock_wait().count()) + " ms";
}

void set_lock_wait_for_testing(std::optional<std::chrono::milliseconds> wait) { wait_for_testing = wait; }

bool lock_whole_file(int fd, LockKind kind, std::chrono::milliseconds wait)
{
    return lock_until(fd, kind, Clock::now() + wait) == Wait::locked;
}

namespace {

// True while fd is the file that `host_path` names and it has not been deleted.
bool still_names(int fd, const char* host_path)
{
    struct stat held, named;
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0)
        return false;
    if (::stat(host_path, &named) != 0)
        return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

LockedFile open_locked(std::string_view dos_path, LockKind kind)
{
    Clock::time_point deadline = Clock::now() + lock_wait();
    LockedFile result;
    for (;;) {
        // Looked up afresh each time: the file under the path may be a new one.
        std::string host = host_path(dos_path);
        if (host.empty())
            return result;
        bool created = false;
        int fd = open_for(host, kind, created, result.refused);
        if (fd < 0) {
            result.status = kind == LockKind::shared && errno == ENOENT ? LockedOpen::missing : LockedOpen::failed;
            return result;
        }
        if (lock_until(fd, kind, deadline) == Wait::timed_out) {
            ::close(fd);
            result.status = LockedOpen::timed_out;
            errno = ETIMEDOUT;
            return result;
        }
        if (still_names(fd, host.c_str())) {
            result.status = LockedOpen::locked;
            result.fd = fd;
            result.created = created;
            return result;
        }
        // Deleted, or replaced, while we waited: lock the file there now.
        ::close(fd);
    }
}

}  // namespace zelk
