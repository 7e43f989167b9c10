#include "run/caller_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "bulletin/caller_record.h"
#include "dos/diagnostics.h"
#include "dos/dos_file.h"
#include "dos/file_lock.h"
#include "run/bbs_environment.h"
#include "run/file_problem_window.h"
#include "window/program_exit.h"

namespace zelk {
namespace {

constexpr off_t record_size = sizeof(CallerRecord);

// Writes one whole record at a record boundary: 0, or the system's reason
// why it could not (taken at the call that failed: what runs after it may
// change errno). A write the disk cannot take is undone, so that the log
// never keeps part of a record; the record that was there before (if any)
// is put back.
int put_record(int fd, const CallerRecord& record, off_t at, const CallerRecord* before)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::size_t done = 0;
    int error = 0;
    // A short write is asked again for the rest: the system then says why
    // (no room, the file-size limit).
    while (done < sizeof record) {
        ssize_t n = ::pwrite(fd, bytes + done, sizeof record - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the lock goes, so that a node on another machine
    // reads what we wrote.
    if (error == 0 && ::fdatasync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (error != 0) {
        if (before) {
            if (::pwrite(fd, before, sizeof *before, at) != static_cast<ssize_t>(sizeof *before)) {
                // Nothing more can be done; the record stays as far as it got.
            }
        } else if (::ftruncate(fd, at) != 0) {
            // Nothing more can be done; the next append replaces the part.
        }
    }
    return error;
}

[[noreturn]] void report_log(const char* what, const std::string& path, TextWindow& status, const std::string& reason)
{
    diagnose_file(std::strcmp(what, "Unable to Write") == 0 ? "cannot write the caller log" : "cannot open the caller log",
                  path, reason);
    show_file_problem(status, Color::yellow, what, path);
    end_program(1);
}

// Why the log could not be had: the rule for shared folders, the wait for
// another node, or the system's reason.
[[noreturn]] void report_unopened(const LockedFile& log, int error, const std::string& path, TextWindow& status)
{
    if (log.refused != FileRefusal::none)
        report_log("Unable to Open", path, status, file_refusal_text(log.refused));
    if (log.status == LockedOpen::timed_out)
        report_log("Unable to Open", path, status, lock_held_reason());
    report_file_unusable("Unable to Open", "cannot open the caller log", path, status, error);
}

void copy_text(char (&field)[31], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min<std::size_t>(text.size(), 30));
}

}  // namespace

void report_file_unusable(const char* what, const char* told, const std::string& path, TextWindow& status, int error)
{
    diagnose_file(told, path, error);
    // Already on the screen when a call is being counted; not always when
    // the bulletins find the log held by another node.
    show_file_problem(status, Color::yellow, what, path);
    end_program(1);
}

void report_log_unusable(const char* what, const std::string& path, TextWindow& status)
{
    // A log another node kept locked longer than the wait (open_locked's
    // timed_out, passed on by the bulletins) is told as such.
    if (errno == ETIMEDOUT)
        report_log(what, path, status, lock_held_reason());
    report_file_unusable(what,
                         std::strcmp(what, "Unable to Write") == 0 ? "cannot write the caller log"
                                                                    : "cannot open the caller log",
                         path, status, errno);
}

LogOutcome update_caller_log(const char* caller_name, const UserControlRecord& user, TextWindow& status)
{
    std::string path = data_dir() + caller_log_name;
    // Several nodes may count calls in one log: the search and the write
    // that follows it must not interleave with another node's.
    LockedFile log = open_locked(path, LockKind::exclusive);
    if (log.status != LockedOpen::locked)
        report_unopened(log, errno, path, status);
    int fd = log.fd;

    // The log holds only the low 16 bits of the BBS's count; comparing those
    // is exact for every count.
    const auto count = static_cast<std::uint16_t>(user_total_calls(user) & 0xFFFF);
    std::size_t caller_length = ::strnlen(caller_name, 31);

    constexpr std::size_t per_block = 512;
    CallerRecord block[per_block];  // 33 KiB: the whole log of a small board in one read
    off_t offset = 0;
    for (;;) {
        std::size_t got = pread_fully(fd, block, sizeof block, offset);
        // A read that fails is no end of the log: a record appended there
        // would overwrite the callers after it.
        if (got < sizeof block && errno != 0) {
            int error = errno;
            ::close(fd);
            report_file_unusable("Unable to Open", "cannot read the caller log", path, status, error);
        }
        std::size_t whole = got / sizeof(CallerRecord);
        for (std::size_t i = 0; i < whole; ++i) {
            CallerRecord& record = block[i];
            if (!same_name(record.name, sizeof record.name, caller_name, caller_length))
                continue;
            if (static_cast<std::uint16_t>(record.total_calls) == count) {
                ::close(fd);
                return LogOutcome::incomplete_logon;
            }
            CallerRecord before = record;
            record.total_calls = static_cast<std::int16_t>(count);
            record.calls_today = static_cast<std::int16_t>(record.calls_today + 1);
            off_t at = offset + static_cast<off_t>(i) * record_size;
            int error = put_record(fd, record, at, &before);
            ::close(fd);
            if (error != 0)
                report_file_unusable("Unable to Write", "cannot write the caller log", path, status, error);
            return LogOutcome::logged;
        }
        offset += static_cast<off_t>(whole) * record_size;
        if (got < sizeof block)
            break;
    }

    // A new caller of the day goes at the last whole-record boundary, so a
    // record left short by a crash is replaced and the file is aligned again.
    CallerRecord record;
    std::memset(&record, 0, sizeof record);
    copy_text(record.name, caller_name);
    copy_text(record.city, user_city(user));
    record.total_calls = static_cast<std::int16_t>(count);
    record.calls_today = 1;
    int error = put_record(fd, record, offset, nullptr);
    ::close(fd);
    if (error != 0)
        report_file_unusable("Unable to Write", "cannot write the caller log", path, status, error);
    return LogOutcome::logged;
}

}  // namespace zelk
