#include "dos/file_lock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "dos/dos_path.h"
#include "dos/file_replace.h"
#include "dos/host_files.h"
#include "dos/host_locks.h"
#include "dos/host_rights.h"
#include "dos/host_system.h"

namespace zelk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds usual_wait{10000};
std::optional<std::chrono::milliseconds> wait_for_testing;

// A little different for every process, so that nodes woken together do
// not keep meeting each other.
std::chrono::microseconds jitter(std::chrono::microseconds up_to)
{
    static unsigned state = host::process_id() * 2654435761u ^ static_cast<unsigned>(std::clock());
    state = state * 1103515245u + 12345u;
    return std::chrono::microseconds(static_cast<long>((state >> 8) % static_cast<unsigned>(up_to.count() + 1)));
}

// Locked, or ETIMEDOUT once the deadline has passed, or why the system
// refused the lock.
FileError lock_until(int fd, LockKind kind, Clock::time_point deadline)
{
    std::chrono::microseconds pause{500};
    for (;;) {
        host::LockTry tried = host::lock_open_file_or_process(fd, kind == LockKind::exclusive);
        if (tried == host::LockTry::failed)
            return {errno != 0 ? errno : EIO};
        // A file system without record locks (an NFS mount whose lock
        // service is down, say) is used unlocked: a board on such a mount
        // would otherwise count no call at all.
        if (tried != host::LockTry::held)
            return {};
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return {ETIMEDOUT};
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause + jitter(pause), left));
        pause = std::min(pause * 2, std::chrono::microseconds{20000});
    }
}

// Read or written, no link of another user in a folder others may write;
// written, no file of another user or with other names either.
struct OpenedFor {
    BoardFile file;
    bool created = false;  // only the node that makes the file says it did
};
OpenedFor open_for(const HostPath& host, LockKind kind)
{
    if (kind == LockKind::shared)
        return {open_board_file(host)};
    for (;;) {
        BoardFile opened = open_for_writing(host, WriteRequest{});
        if (opened.ok() || opened.error != ENOENT)
            return {std::move(opened)};
        opened = open_for_writing(host, WriteRequest{true, true, false});
        if (opened.ok())
            return {std::move(opened), true};
        if (opened.error != EEXIST)
            return {std::move(opened)};
    }
}

// What an open of the file's name found, kept when it is still the file
// locked as `held` and has not been deleted. Empty with error 0 when it no
// longer is (the lock is to be taken again on the file there now), or with
// the reason it could not be opened.
OpenResult same_as_held(OpenResult again, int held)
{
    if (!again.ok())
        return {UniqueFd(), again.error != ENOENT ? again.error : 0};
    // The rules the first open was held to hold for the same file. The held
    // file is looked at now: it may have lost its name while we waited.
    StateResult locked = host::state_of(held);
    StateResult named = host::state_of_opened(again);
    if (!locked.ok() || !named.ok() || locked.state.links == 0 || !same_file(locked.state, named.state))
        return {};
    return again;
}

// The name opened again for `kind` once the lock on `held` is had, looked
// up afresh in the folder the first open found it in.
OpenResult open_again(const WritePlace& place, int held, LockKind kind)
{
    host::OpenRequest request;
    request.access = kind == LockKind::shared ? host::Access::read : host::Access::read_write;
    return same_as_held(host::open_in(place.dir.get(), place.name, request), held);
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
    return lock_until(fd, kind, Clock::now() + wait).ok();
}

FileError lock_whole_file_within(int fd, LockKind kind, std::chrono::milliseconds wait)
{
    return lock_until(fd, kind, Clock::now() + wait);
}

LockedFile open_locked(const DosPath& path, LockKind kind)
{
    Clock::time_point deadline = Clock::now() + lock_wait();
    LockedFile result;
    for (;;) {
        // Looked up afresh each time: the file under the path may be a new one.
        HostPath host = host_path(path);
        if (host.empty()) {
            result.error = ENOENT;
            return result;
        }
        OpenedFor found = open_for(host, kind);
        BoardFile& opened = found.file;
        result.refused = opened.refusal;
        if (!opened.ok()) {
            bool missing = kind == LockKind::shared && opened.error == ENOENT;
            result.status = missing ? LockedOpen::missing : LockedOpen::failed;
            result.error = opened.error;
            return result;
        }
        if (int refused = lock_until(opened.fd.get(), kind, deadline).error; refused != 0) {
            result.status = refused == ETIMEDOUT ? LockedOpen::timed_out : LockedOpen::failed;
            result.error = refused;
            return result;
        }
        OpenResult fresh = open_again(opened.place, opened.fd.get(), kind);
        if (fresh.ok()) {
            result.status = LockedOpen::locked;
            result.fd = std::move(opened.fd);
            if (fresh.state)
                result.fresh_size = fresh.state->size;
            result.fresh = std::move(fresh.fd);
            result.created = found.created;
            return result;
        }
        if (fresh.error != 0) {
            result.status = LockedOpen::failed;
            result.error = fresh.error;
            return result;
        }
        // Deleted, or replaced, while we waited: lock the file there now.
    }
}

UniqueFd take_lock_file(int folder, const std::string& name)
{
    host::OpenRequest request;
    request.access = host::Access::read_write;
    request.create = true;
    request.stay_nonblocking = true;
    OpenResult opened = host::open_in(folder, name, request);
    if (!opened.ok())
        return std::move(opened.fd);
    host::join_folder_group(opened.fd.get(), folder);
    lock_whole_file(opened.fd.get(), LockKind::exclusive, lock_wait());
    return std::move(opened.fd);
}

OpenResult reopen_locked(const DosPath& path, int held, LockKind kind)
{
    HostPath host = host_path(path);
    if (host.empty())
        return {UniqueFd(), ENOENT};
    // Walked to anew: a handle the network folder lost may be the folder's.
    forget_walked_folders();
    BoardFile walked = kind == LockKind::shared ? open_board_file(host) : open_for_writing(host, WriteRequest{});
    OpenResult again = same_as_held({std::move(walked.fd), walked.error, walked.state}, held);
    if (!again.ok() && again.error == 0)
        again.error = host::stale_handle_reason() != 0 ? host::stale_handle_reason() : ENOENT;
    return again;
}

bool stale_handle(int error) { return error != 0 && error == host::stale_handle_reason(); }

}  // namespace zelk
